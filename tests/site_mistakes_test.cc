// The mistakes sysops really make in a site: each is a finding of `gatewell --check` with its
// fix, and a run that meets one tells the system log (the test's own socket) with the file, the
// reason and the node, while the caller gets one short line at most.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e_helpers.h"
#include "tests/syslog_catcher.h"
#include "tests/test_helpers.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

struct Finding {
  const char* start;     // file, line and severity
  const char* fragment;  // the fix, in the words of the finding
};

// A small correct site and a remote caller on node 2; each test adds its mistake.
class Mistakes : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "DOORS.LST", "F1,E1,91;Pick a door\r\nFortune;FORTUNE.BAT;0\r\n");
    WriteFile(dir / "FORTUNE.BAT", "echo fortune\n");
    WriteFile(dir / "DORINFO2.DEF", DorinfoFile("John", "Doe", 1, 20, 45));
  }

  // The check's output lines and status.
  int Check(std::vector<std::string>* lines, std::vector<std::string> args = {"/L:DOORS.LST"}) {
    DoorRun::Setup s;
    s.dir = dir.path();
    args.insert(args.begin(), "--check");
    s.args = args;
    s.env = {"TASK=2"};
    DoorRun run(s);
    int status = run.Finish(20000);
    std::istringstream in(run.output());
    for (std::string line; std::getline(in, line);) lines->push_back(line);
    return status;
  }

  void ExpectFindings(const std::vector<Finding>& expected, int status) {
    std::vector<std::string> lines;
    EXPECT_EQ(Check(&lines), status);
    std::string all = Joined(lines);
    int findings = 0;
    for (const std::string& line : lines) {
      if (line.find(": warning: ") != std::string::npos ||
          line.find(": error: ") != std::string::npos) {
        ++findings;
      }
    }
    for (const Finding& f : expected) {
      bool found = false;
      for (const std::string& line : lines) {
        if (line.rfind(f.start, 0) == 0 && line.find(f.fragment) != std::string::npos) found = true;
      }
      EXPECT_TRUE(found) << f.start << "..." << f.fragment << "\n" << all;
    }
    EXPECT_EQ(findings, static_cast<int>(expected.size())) << all;
  }

  DoorRun::Setup Run(std::vector<std::string> args = {"/L:DOORS.LST", "/N:2"}) {
    DoorRun::Setup s;
    s.dir = dir.path();
    s.args = std::move(args);
    s.env = {"TASK=2", log.Env()};
    return s;
  }

  // The log's lines that hold every fragment.
  static int LinesWith(const std::vector<std::string>& lines,
                       const std::vector<std::string>& fragments) {
    int n = 0;
    for (const std::string& line : lines) {
      bool all = true;
      for (const std::string& f : fragments) all = all && line.find(f) != std::string::npos;
      if (all) ++n;
    }
    return n;
  }

  TempDir dir;
  SyslogCatcher log;
};

TEST_F(Mistakes, NumbersWithTextAndValuesOutsideTheirNames) {
  WriteFile(dir / "door.cfg",
            "InactivityTimeout 5m\n"     // 1: read as 5 seconds
            "Personality RemoteAcess\n"  // 2: a slip
            "Personality Fancy\n"        // 3: no name near it
            "MaximumDoorTime 2000\n"     // 4: never used
            "Node 2x\n"                  // 5
            "CustomFileLine UserNmae\n"  // 6
            "MaximumDoorTime 0\n"        // 7: no limit, as meant
            "Personality pcboard\n");    // 8: fine, case aside
  ExpectFindings(
      {{"door.cfg:1: warning: ", "InactivityTimeout \"5m\" is read as 5 seconds"},
       {"door.cfg:2: warning: ", "did you mean \"RemoteAccess\"?"},
       {"door.cfg:3: warning: ", "write one of Standard, RemoteAccess, Wildcat, PCBoard"},
       {"door.cfg:4: warning: ", "MaximumDoorTime 2000 minutes is outside 0 to 1440"},
       {"door.cfg:5: warning: ", "Node \"2x\" is read as 2"},
       {"door.cfg:6: warning: ", "is no line type"}},
      1);
  WriteFile(dir / "door.cfg", "InactivityTimeout 12\nInactivityTimeout 0\nInactivityTimeout 30\n");
  ExpectFindings({{"door.cfg:1: warning: ", "InactivityTimeout 12 seconds is very short"},
                  {"door.cfg:2: warning: ", "outside 1 to 32767, so it is not used"}},
                 1);
}

// The run keeps reading 5m as 5 seconds, as it always has, but the sysop is told where and why.
TEST_F(Mistakes, RunLogsTheValuesItReadsOtherwiseThanWritten) {
  WriteFile(dir / "door.cfg", "InactivityTimeout 5m\nPersonality RemoteAcess\n");
  DoorRun run(Run());
  ASSERT_TRUE(run.WaitFor("Pick a door [1-1]: "));
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 100);
  std::vector<std::string> lines = log.Take();
  EXPECT_EQ(LinesWith(lines, {"node 2: ", "line 1: InactivityTimeout \"5m\" is read as 5 seconds",
                              "door.cfg"}),
            1)
      << Joined(lines);
  EXPECT_EQ(LinesWith(lines, {"node 2: ", "line 2: Personality \"RemoteAcess\"", "door.cfg"}), 1)
      << Joined(lines);
}

// Copied as root with mode 0600: the door's user may not read the list. No wait can mend that,
// so the call ends at once with the critical error and the reason goes to the sysop.
TEST_F(Mistakes, DoorListTheDoorsUserCannotReadEndsTheCallAtOnce) {
  chmod((dir / "DOORS.LST").c_str(), 0600);
  DoorRun::Setup s = Run();
  if (geteuid() == 0) {  // root reads every file: run as nobody, as a BBS's user would be
    chmod(dir.path().c_str(), 0777);
    s.args.insert(s.args.begin(),
                  {"--reuid=65534", "--regid=65534", "--clear-groups", GATEWELL_BINARY});
    s.program = "/usr/bin/setpriv";
    s.env = {"TASK=2", "GATEWELL_SYSLOG_SOCKET=" + dir / "none"};  // nobody's: gatewell.err
  } else {
    chmod((dir / "DOORS.LST").c_str(), 0);
    s.env = {"TASK=2", "GATEWELL_SYSLOG_SOCKET=" + dir / "none"};
  }
  int64_t start = NowMs();
  DoorRun run(s);
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_LT(NowMs() - start, 2000);  // not 25 seconds on a blank screen
  EXPECT_EQ(run.output(), "Critical Error [Gatewell]: No door list could be read.\r\n");
  std::string kept = ReadFile(dir / "gatewell.err");
  EXPECT_NE(kept.find("node 2: Critical Error [Gatewell]: No door list could be read. "
                      "(Permission denied): DOORS.LST"),
            std::string::npos)
      << kept;
}

// The BBS clears the screen the moment the door ends: the critical error stays up to 3 seconds
// on a caller's terminal, ended early by a key or a hang-up.
TEST_F(Mistakes, CriticalErrorStaysOnTheCallersScreenUntilAKeyOrAHangUp) {
  unlink((dir / "DORINFO2.DEF").c_str());
  const std::string line =
      "Critical Error [Gatewell]: Unable to read door information (drop) file.";
  DoorRun::Setup s = Run();
  s.terminal = true;
  for (int ending = 0; ending < 3; ++ending) {
    SCOPED_TRACE(ending);
    DoorRun run(s);
    ASSERT_TRUE(run.WaitFor(line + "\r\n"));
    int64_t shown = NowMs();
    EXPECT_FALSE(run.WaitFor("never", 500)) << "ended without a pause";
    if (ending == 0) run.Type("x");
    if (ending == 1) run.HangUp();
    int status = run.Finish(5000);
    int64_t held = NowMs() - shown;
    EXPECT_EQ(status, 0);
    if (ending < 2) {
      EXPECT_LT(held, 2000);
    } else {
      EXPECT_GE(held, 2500);
    }
  }
  std::vector<std::string> lines = log.Take();
  EXPECT_EQ(LinesWith(lines, {"node 2: ", line}), 3) << Joined(lines);
}

TEST_F(Mistakes, RefusedStartStaysOnTheScreenTooAndANormalStartHasNoPause) {
  WriteFile(dir / "DORINFO2.DEF", DorinfoFile("John", "Doe", 1, 20, 0));
  DoorRun::Setup s = Run();
  s.terminal = true;
  DoorRun refused(s);
  ASSERT_TRUE(refused.WaitFor("Sorry, you have used up of your time for this session."));
  EXPECT_FALSE(refused.WaitFor("never", 500)) << "ended without a pause";
  refused.Type("x");
  EXPECT_EQ(refused.Finish(1500), 3);

  WriteFile(dir / "DORINFO2.DEF", DorinfoFile("John", "Doe", 1, 20, 30));
  DoorRun normal(s);
  ASSERT_TRUE(normal.WaitFor("Pick a door [1-1]: "));
  normal.Type("\r");
  EXPECT_EQ(normal.Finish(1000), 100);
}

// Lets another user (nobody, below) reach the test's log socket.
void OpenToEveryone(const std::string& logEnv) {
  std::string socket = logEnv.substr(logEnv.find('=') + 1);
  chmod(socket.substr(0, socket.rfind('/')).c_str(), 0777);
  chmod(socket.c_str(), 0777);
}

// A door whose batch file is gone: no hand-off, no "Executed door", the sysop told which file and
// why, and the caller back at the menu after one line.
TEST_F(Mistakes, DoorThatCannotBeHandedOffIsLoggedAndTheMenuComesBack) {
  WriteFile(dir / "DOORS.LST", "F1,E1,91;Pick a door\r\nGone;GONE.BAT;0\r\nBig;BIG.BAT;0\r\n");
  WriteFile(dir / "BIG.BAT", Repeat("echo a line of the door's batch file\n", 200));
  WriteFile(dir / "temp2.bat", "echo the door before\n");
  WriteFile(dir / ".temp2.bat.tmp", "left by a run of this node that was killed\n");
  DoorRun::Setup s = Run();
  // A file size limit cuts the copy in mid-line, as a full disk does.
  s.args.insert(s.args.begin(),
                {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\"", GATEWELL_BINARY});
  s.program = "/bin/sh";
  DoorRun run(s);
  for (const char* pick : {"1\r", "2\r"}) {
    run.Answer("Pick a door [1-2]: ", pick);
    int64_t asked = NowMs();
    ASSERT_TRUE(run.WaitFor("\n\rThat door cannot be started now.\n\r", 2000)) << run.output();
    EXPECT_LT(NowMs() - asked, 2000);  // the line at once, not after the 3 s pause
    run.Type(" ");                     // read, so the menu comes again at once
  }
  run.Answer("Pick a door [1-2]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_FALSE(FileThere(dir / "temp2.bat"));  // neither the door before nor a cut copy
  EXPECT_FALSE(FileThere(dir / ".temp2.bat.tmp"));
  EXPECT_EQ(ReadFile(dir / "DOOR.LOG").find("Executed door"), std::string::npos);
  std::vector<std::string> lines = log.Take();
  EXPECT_EQ(LinesWith(lines, {"node 2: door \"Gone\" not started: its batch file cannot be read "
                              "(No such file or directory): " +
                              dir / "GONE.BAT"}),
            1)
      << Joined(lines);
  EXPECT_EQ(LinesWith(lines, {"node 2: door \"Big\" not started: the temporary batch file could "
                              "not be written whole (File too large): " +
                              dir / "temp2.bat"}),
            1)
      << Joined(lines);
}

// A door directory that takes no file at all: every door would fail, so the call ends.
TEST_F(Mistakes, DoorDirectoryThatCannotBeWrittenIsTheCriticalError) {
  DoorRun::Setup s = Run();
  if (geteuid() == 0) {  // root writes every directory: the door's user is nobody
    OpenToEveryone(log.Env());
    chmod(dir.path().c_str(), 0755);
    WriteFile(dir / "DOOR.LOG", "");
    chmod((dir / "DOOR.LOG").c_str(), 0666);
    s.args.insert(s.args.begin(),
                  {"--reuid=65534", "--regid=65534", "--clear-groups", GATEWELL_BINARY});
    s.program = "/usr/bin/setpriv";
  } else {
    chmod(dir.path().c_str(), 0555);
  }
  DoorRun run(s);
  run.Answer("Pick a door [1-1]: ", "1\r");
  ASSERT_TRUE(
      run.WaitFor("Critical Error [Gatewell]: Unable to write the temporary batch file.\r\n"));
  EXPECT_EQ(run.Finish(), 0);  // at once: a pipe is no screen to keep the line on
  chmod(dir.path().c_str(), 0755);
  EXPECT_FALSE(FileThere(dir / "temp2.bat"));
  std::vector<std::string> lines = log.Take();
  EXPECT_EQ(LinesWith(lines, {"node 2: Critical Error [Gatewell]: Unable to write the temporary "
                              "batch file. (Permission denied): " +
                              dir / "temp2.bat"}),
            1)
      << Joined(lines);
}

// The files a run writes: the check says which cannot be written, and a run that meets one
// tells the system log what was lost.
TEST_F(Mistakes, FilesTheRunWritesMustBeWritable) {
  WriteFile(dir / "door.cfg", "LogFileName nowhere/DOOR.LOG\n");
  ExpectFindings({{"nowhere/DOOR.LOG: warning: the log cannot be written (its directory does not "
                   "exist)",
                   "make its directory"},
                  // The usage log lies beside the log.
                  {"configuration: warning: the usage log nowhere/USAGE.LOG", "UsageLog"}},
                 1);

  DoorRun run(Run());
  run.Answer("Pick a door [1-1]: ", "1\r");
  EXPECT_EQ(run.Finish(), 200);
  std::vector<std::string> lines = log.Take();
  EXPECT_EQ(LinesWith(lines, {"node 2: the log cannot be written (No such file or directory); the "
                              "line was \"    Executed door: Fortune at ",
                              dir / "nowhere/DOOR.LOG"}),
            1)
      << Joined(lines);

  // The door directory as the door's user finds it.
  WriteFile(dir / "door.cfg", "");
  std::vector<std::string> out;
  DoorRun::Setup s = Run({"--check", "/L:DOORS.LST", "/N:2"});
  if (geteuid() == 0) {
    s.args.insert(s.args.begin(),
                  {"--reuid=65534", "--regid=65534", "--clear-groups", GATEWELL_BINARY});
    s.program = "/usr/bin/setpriv";
  } else {
    chmod(dir.path().c_str(), 0555);
  }
  chmod((dir / "DOORS.LST").c_str(), 0644);
  DoorRun check(s);
  EXPECT_EQ(check.Finish(), 2);
  chmod(dir.path().c_str(), 0700);
  EXPECT_NE(check.output().find("temp2.bat: error: the temporary batch file cannot be written in "
                                "the door directory (Permission denied)"),
            std::string::npos)
      << check.output();
}

// Once a call: the returns from doors start Gatewell again, but the sysop reads each of the
// site's notes once; a start that ends in a critical error still tells them.
TEST_F(Mistakes, TheSitesNotesAreLoggedOnceACall) {
  WriteFile(dir / "door.cfg", "Personality RemoteAcess\n");
  DoorRun run(LoopScriptRun(dir.path(), {"2", dir / "DORINFO2.DEF"}, {log.Env()}));
  for (int visit = 0; visit < 3; ++visit) run.Answer("Pick a door [1-1]: ", "1\r");
  run.Answer("Pick a door [1-1]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  std::vector<std::string> lines = log.Take();
  EXPECT_EQ(LinesWith(lines, {"Personality \"RemoteAcess\""}), 1) << Joined(lines);

  unlink((dir / "DORINFO2.DEF").c_str());
  DoorRun critical(Run());
  EXPECT_EQ(critical.Finish(), 0);
  lines = log.Take();
  EXPECT_EQ(LinesWith(lines, {"node 2: ", "Personality \"RemoteAcess\"", "door.cfg"}), 1)
      << Joined(lines);
  EXPECT_EQ(LinesWith(lines, {"node 2: Critical Error"}), 1) << Joined(lines);
}

// The check takes the node from /N: as a run under the loop does (which sets TASK to it): node
// 16's drop file is the DORINFO10.DEF Synchronet writes, not node 1's file beside it.
TEST_F(Mistakes, CheckTakesTheNodeOfTheCommandLine) {
  mkdir((dir / "node16").c_str(), 0755);
  WriteFile(dir / "node16/DORINFO10.DEF", DorinfoFile("Sixteen", "Caller", 1, 30, 16));
  WriteFile(dir / "node16/DORINFO1.DEF", DorinfoFile("Other", "Node", 1, 99, 1));
  DoorRun::Setup s;
  s.dir = dir.path();
  s.args = {"--check", "/L:DOORS.LST", "/N:16", "/D:" + dir / "node16"};
  DoorRun check(s);  // no TASK, as a sysop's shell has none
  EXPECT_EQ(check.Finish(), 0) << check.output();
  EXPECT_NE(check.output().find("node: 16 (/N: on the command line)"), std::string::npos)
      << check.output();
  EXPECT_NE(check.output().find("drop file: " + dir / "node16/DORINFO10.DEF: Sixteen Caller"),
            std::string::npos)
      << check.output();
}

// Options that look right and do something else: each a finding of the check with the fix, and
// a line in the run's system log.
TEST_F(Mistakes, OptionsThatDoNotSayWhatTheyMean) {
  std::vector<std::string> lines;
  std::vector<std::string> args = {"/L:DOORS.LST", "/SMENU", "/C", "door.cfg",
                                   "/X:1",         "xN:2",   "-h"};
  EXPECT_EQ(Check(&lines, args), 1);
  std::string all = Joined(lines);
  for (const char* finding : {
           "command line: warning: the value of /S starts at its fourth character, so it is "
           "\"ENU\": write /S:MENU",
           "command line: warning: /C has no value and \"door.cfg\" is no option: write "
           "/C:door.cfg, without a blank",
           "command line: warning: unknown option \"/X:1\" is ignored",
           "command line: warning: \"xN:2\" is no option (an option starts with / or -): write "
           "it with / first",
           "command line: warning: -h starts no door run: it is --help; to show locked doors as "
           "stars write /H",
       }) {
    EXPECT_NE(all.find(finding), std::string::npos) << finding << "\n" << all;
  }

  args.pop_back();  // -h would show the help
  args.push_back("/N:2");
  DoorRun run(Run(args));
  run.Answer("Pick a door [1-1]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  std::vector<std::string> logged = log.Take();
  EXPECT_EQ(LinesWith(logged, {"node 2: command line: warning"}), 0) << Joined(logged);
  EXPECT_EQ(LinesWith(logged, {"node 2: the value of /S starts at its fourth character"}), 1)
      << Joined(logged);
  EXPECT_EQ(LinesWith(logged, {"node 2: unknown option \"/X:1\" is ignored"}), 1) << Joined(logged);
}

// A door list and a configuration written in UTF-8: callers get code page 437, the check
// shows what they get, and a character the code page lacks is a warning.
TEST_F(Mistakes, Utf8SiteFilesAreWhatTheCallerGets) {
  WriteFile(
      dir / "DOORS.LST",
      "F1,E1,91;Pick a door\r\nCaf\xC3\xA9;FORTUNE.BAT;0\r\nStar \xE2\x98\x85;FORTUNE.BAT;0\r\n");
  WriteFile(dir / "door.cfg",
            "SystemName Gr\xC3\xBC\xC3\x9F Gott \xE2\x82\xAC\nPersonality Fanc\xC3\xA9\n");
  ExpectFindings({{"DOORS.LST:3: warning: \"\u2605\" is not in code page 437", "\"?\""},
                  {"door.cfg:1: warning: \"\u20AC\" is not in code page 437", "\"?\""},
                  // What the file says, in the sysop's characters.
                  {"door.cfg:2: warning: Personality \"Fanc\u00E9\" is none of the values", ""}},
                 1);
  std::vector<std::string> lines;
  Check(&lines, {"/L:DOORS.LST", "--as", "0", "--rip"});
  std::string all = Joined(lines);
  EXPECT_NE(all.find("  button 01: \"Caf\u00E9\""), std::string::npos) << all;
  EXPECT_NE(all.find("  button 02: \"Star ?\""), std::string::npos) << all;

  DoorRun run(Run());
  run.Answer("Pick a door [1-2]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_NE(run.output().find("Caf\x82"), std::string::npos);  // code page 437 on the line
  EXPECT_NE(run.output().find("Star ?"), std::string::npos);
  EXPECT_EQ(run.output().find("\xC3\xA9"), std::string::npos);
}

}  // namespace
