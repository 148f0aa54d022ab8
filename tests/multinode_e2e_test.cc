// A multi-node BBS as it runs Gatewell: the real loop script per node with the drop file the
// BBS names for the call, bad drop files, and the sysop's messages in a system log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gatewell_version.h"
#include "tests/e2e_helpers.h"
#include "tests/syslog_catcher.h"
#include "tests/test_helpers.h"

namespace {

const char kCritical[] =
    "Critical Error [Gatewell]: Unable to read door information (drop) file.\n";

std::string Fixture(const std::string& name) {
  return ReadFile(std::string(GATEWELL_SOURCE_DIR) + "/tests/fixtures/dropfiles/" + name);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// A site with a door list, two doors and a trap: drop files in the current directory and in
// BBSDir that no call may read.
void MakeSite(const TempDir& dir) {
  WriteFile(dir / "DOORS.LST", "F1,E1;Go\r\nSysop only;SYSOP.BAT;100\r\nHello;HELLO.BAT\r\n");
  WriteFile(dir / "SYSOP.BAT", "echo sysop door ran\n");
  WriteFile(dir / "HELLO.BAT", "echo hello from the door\n");
  WriteFile(dir / "door.cfg", "BBSDir bbs\r\n");
  std::filesystem::create_directories(dir / "bbs");
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("Stand", "In", 0, 65535, 77));
  WriteFile(dir / "bbs/DORINFO1.DEF", DorinfoFile("Other", "Node", 0, 65535, 88));
}

DoorRun::Setup Loop(const TempDir& dir, const std::vector<std::string>& args,
                    const std::string& logEnv) {
  return LoopScriptRun(dir.path(), args, {logEnv});
}

TEST(MultiNode, TwoNodesAtOnceEachWithItsOwnDropFileAndLevel) {
  TempDir dir;
  MakeSite(dir);
  SyslogCatcher log;
  // ENiGMA½-style: a directory per node. Node 1: the sysop (level 100) in a DORINFO1.DEF;
  // node 2: a level-30 caller in the DOOR32.SYS Synchronet wrote.
  std::filesystem::create_directories(dir / "drop/node1");
  std::filesystem::create_directories(dir / "drop/node2");
  WriteFile(dir / "drop/node1/DORINFO1.DEF", DorinfoFile("Sam", "Sysop", 1, 100, 41));
  WriteFile(dir / "drop/node2/DOOR32.SYS", Fixture("synchronet/door32-stdio/DOOR32.SYS"));
  DoorRun one(Loop(dir, {"1", "drop/node1"}, log.Env()));
  DoorRun two(Loop(dir, {"2", dir / "drop/node2/DOOR32.SYS"}, log.Env()));
  ASSERT_TRUE(one.WaitFor("41 Minutes Left!"));
  ASSERT_TRUE(two.WaitFor("59 Minutes Left!"));
  two.Answer("[1-2]: ", "1\r");  // level 100 is above this caller's 30: the menu again
  one.Answer("[1-2]: ", "1\r");
  ASSERT_TRUE(one.WaitFor("sysop door ran\n"));
  ASSERT_TRUE(two.WaitFor("59 Minutes Left!"));
  two.Answer("[1-2]: ", "2\r");
  ASSERT_TRUE(two.WaitFor("hello from the door\n"));
  one.Answer("[1-2]: ", "\r");
  two.Answer("[1-2]: ", "\r");
  EXPECT_EQ(one.Finish(), 100);
  EXPECT_EQ(two.Finish(), 100);
  EXPECT_EQ(two.output().find("sysop door ran"), std::string::npos);
  std::string doorLog = ReadFile(dir / "DOOR.LOG");
  EXPECT_NE(doorLog.find("Executed door: Sysop only"), std::string::npos) << doorLog;
  EXPECT_NE(doorLog.find("Executed door: Hello"), std::string::npos) << doorLog;
  EXPECT_FALSE(FileThere(dir / "temp1.bat"));
  EXPECT_FALSE(FileThere(dir / "temp2.bat"));
  EXPECT_EQ(log.Take().size(), 0u);  // nothing for the sysop to look at
}

TEST(MultiNode, ABadDropFileOfTheCallIsTheCriticalErrorAndNothingElseIsRead) {
  TempDir dir;
  MakeSite(dir);
  std::filesystem::create_directories(dir / "empty");
  ASSERT_EQ(symlink((dir / "gone/DOOR.SYS").c_str(), (dir / "dangling.sys").c_str()), 0);
  std::filesystem::create_directories(dir / "fifo");
  ASSERT_EQ(mkfifo((dir / "fifo/DOOR.SYS").c_str(), 0600), 0);
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 7919 + i / 3) & 0xFF);
  std::filesystem::create_directories(dir / "noise");
  WriteFile(dir / "noise/DOOR.SYS", noise);
  WriteFile(dir / "door32.sys", "2\n5\n38400\n");
  WriteFile(dir / "caller.txt", "Carol Caller\n30\n60\n");
  struct Case {
    std::vector<std::string> args;  // after the program: options or loop arguments
    std::string variable;           // GATEWELL_DROPFILE
    std::string named;              // the file the sysop's line names
  } cases[] = {
      {{"/L:DOORS.LST", "/D:" + dir / "missing/DOOR.SYS"}, "", "missing/DOOR.SYS"},
      {{"/L:DOORS.LST"}, dir / "missing", "missing"},
      {{"/L:DOORS.LST", "/D:empty"}, "", "/empty"},
      {{"/L:DOORS.LST", "/D:dangling.sys"}, "", "dangling.sys"},
      {{"/L:DOORS.LST", "/D:fifo/DOOR.SYS"}, "", "fifo/DOOR.SYS"},
      {{"/L:DOORS.LST", "/D:noise"}, "", "noise/DOOR.SYS"},
      {{"/L:DOORS.LST", "/D:door32.sys"}, "", "/door32.sys"},
      {{"/L:DOORS.LST", "/D:caller.txt"}, "", "/caller.txt"},
  };
  for (const Case& c : cases) {
    SyslogCatcher log;
    DoorRun::Setup setup;
    setup.dir = dir.path();
    setup.args = c.args;
    setup.env = {log.Env()};
    if (!c.variable.empty()) setup.env.push_back("GATEWELL_DROPFILE=" + c.variable);
    DoorRun run(setup);
    EXPECT_EQ(run.Finish(), 0) << c.named;  // at once: a FIFO is not waited on
    // The caller's one line, no path, on the caller's output as well as on standard error.
    EXPECT_EQ(run.output(), std::string(kCritical, sizeof kCritical - 2) + "\r\n") << c.named;
    EXPECT_EQ(run.error(), kCritical) << c.named;
    std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u) << c.named << Joined(lines);
    EXPECT_EQ(lines[0].rfind("<11>", 0), 0u) << lines[0];  // user facility, error
    EXPECT_NE(lines[0].find("gatewell["), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("node 1: " + std::string(kCritical, sizeof kCritical - 2)),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
  }
  EXPECT_FALSE(FileThere(dir / "DOOR.LOG"));
}

// The facility of door.cfg's "SyslogFacility" goes on every line, a name it does not know is
// a warning of its own and leaves the user facility.
TEST(MultiNode, SyslogFacilityRoutesTheSysopsLines) {
  struct Case {
    const char* config;
    std::vector<std::string> starts;  // of the lines, sorted (the site's warnings may come last)
  } cases[] = {
      {"SyslogFacility local3\r\n", {"<155>"}},  // local3 (19) * 8 + error (3)
      {"syslogfacility LOCAL7\r\n", {"<187>"}},
      {"SyslogFacility user\r\n", {"<11>"}},
      {"SyslogFacility local8\r\n", {"<11>", "<12>"}},  // the error and the line's warning
  };
  for (const Case& c : cases) {
    TempDir dir;
    MakeSite(dir);
    WriteFile(dir / "door.cfg", c.config);
    SyslogCatcher log;
    DoorRun::Setup setup;
    setup.dir = dir.path();
    setup.args = {"/L:DOORS.LST", "/D:missing/DOOR.SYS"};
    setup.env = {log.Env()};
    DoorRun run(setup);
    EXPECT_EQ(run.Finish(), 0) << c.config;
    std::vector<std::string> lines = log.Take();
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), c.starts.size()) << c.config << Joined(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind(c.starts[i], 0), 0u) << c.config << lines[i];
    }
    if (lines.size() == 2) {
      EXPECT_NE(lines[1].find("SyslogFacility \"local8\" is none of the values it takes, so the "
                              "default is used"),
                std::string::npos)
          << lines[1];
    }
  }
}

TEST(MultiNode, WithoutASystemLogTheSysopsLinesAreKeptInTheStartDirectory) {
  TempDir dir;
  MakeSite(dir);
  DoorRun::Setup setup;
  setup.dir = dir.path();
  setup.args = {"/D:nowhere/DOOR.SYS"};
  setup.env = {"GATEWELL_SYSLOG_SOCKET=" + dir / "no-such-socket"};
  DoorRun run(setup);
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(run.error(), kCritical);
  std::string kept = ReadFile(dir / "gatewell.err");
  EXPECT_NE(kept.find("node 1: Critical Error [Gatewell]"), std::string::npos) << kept;
  EXPECT_NE(kept.find(dir / "nowhere/DOOR.SYS"), std::string::npos) << kept;
}

TEST(MultiNode, NoDoorListIsToldToTheSysopWithoutAPathToTheCaller) {
  TempDir dir;
  MakeSite(dir);
  SyslogCatcher log;
  DoorRun::Setup setup;
  setup.dir = dir.path();
  setup.args = {"/L:" + dir / "NOLIST.LST", "/D:" + dir / "door32.sys"};
  WriteFile(dir / "door32.sys", Fixture("synchronet/door32-stdio/DOOR32.SYS"));
  setup.env = {log.Env()};
  DoorRun run(setup);
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(run.error(), "Critical Error [Gatewell]: No door list could be read.\n");
  std::string lines = Joined(log.Take());
  EXPECT_NE(lines.find("node 1: Critical Error [Gatewell]: No door list could be read. (No such "
                       "file or directory): " +
                       dir / "NOLIST.LST"),
            std::string::npos)
      << lines;
}

// ---- The outer loop, the program and the sample script ----

// A loop with a stand-in for Gatewell, which notes its arguments and ends with status (after
// 200 it hands over a door, then ends with 100).
DoorRun::Setup FakeLoop(const TempDir& dir, int status, const std::vector<std::string>& args,
                        const std::string& loop) {
  WriteFile(dir / "fake.sh",
            "#!/bin/sh\n"
            "printf '%s|' \"$@\" >>args.txt; echo >>args.txt\n"
            "status=$(cat status)\n"
            "if [ \"$status\" = 200 ]; then echo 100 >status; echo 'echo door' >\"temp$TASK.bat\"; "
            "fi\n"
            "exit $status\n");
  chmod((dir / "fake.sh").c_str(), 0755);
  WriteFile(dir / "status", std::to_string(status) + "\n");
  return LoopRun(loop, dir.path(), args, {"GATEWELL=./fake.sh"});
}

TEST(LoopScript, EndsWithGatewellsOwnStatusAndPassesItsArguments) {
  for (const std::string& loop : LoopsAtHand()) {
    for (int status : {0, 1, 2, 3, 4, 5, 100}) {
      TempDir dir;
      DoorRun run(FakeLoop(dir, status, {"3", "/bbs/drop dir/node3", "/S:MENU", "/H"}, loop));
      EXPECT_EQ(run.Finish(), status) << loop;
      EXPECT_EQ(ReadFile(dir / "args.txt"),
                "/L:DOORS.LST|/N:3|/D:/bbs/drop dir/node3|/S:MENU|/H|\n")
          << loop;
    }
  }
}

TEST(LoopScript, RunsTheDoorOnTwoHundredAndNamesNoDropFileForADash) {
  for (const std::string& loop : LoopsAtHand()) {
    TempDir dir;
    DoorRun run(FakeLoop(dir, 200, {"4", "-", "/C:local.cfg"}, loop));
    EXPECT_EQ(run.Finish(), 100) << loop;
    EXPECT_EQ(run.output(), "door\n") << loop;
    EXPECT_EQ(ReadFile(dir / "args.txt"),
              "/L:DOORS.LST|/N:4|/C:local.cfg|\n/L:DOORS.LST|/N:4|/C:local.cfg|\n")
        << loop;
  }
}

TEST(LoopScript, AStaleTemporaryBatchFileIsRemovedBeforeTheFirstStart) {
  for (const std::string& loop : LoopsAtHand()) {
    TempDir dir;
    MakeSite(dir);
    // A call that ended inside a door left node 2's temporary batch file; node 3's is its own.
    WriteFile(dir / "temp2.bat", "echo stale door\n");
    WriteFile(dir / "door32.sys", Fixture("synchronet/door32-stdio/DOOR32.SYS"));
    WriteFile(dir / "temp3.bat", "echo node three\n");
    SyslogCatcher log;
    DoorRun run(LoopRun(loop, dir.path(), {"2", "door32.sys"}, {log.Env()}));
    run.Answer("[1-2]: ", "\r");
    EXPECT_EQ(run.Finish(), 100) << loop;
    EXPECT_FALSE(FileThere(dir / "temp2.bat")) << loop;
    EXPECT_TRUE(FileThere(dir / "temp3.bat")) << loop;
    EXPECT_EQ(ReadFile(dir / "DOOR.LOG").find("Returned from door"), std::string::npos) << loop;
  }
}

// The script ends with 0, the status of a call that could not start; the program with 2, the
// status of a usage error, and says how to get help.
TEST(LoopScript, ANodeThatIsNoNumberStartsNothing) {
  for (const std::string& loop : LoopsAtHand()) {
    for (const char* node : {"../1", "1a", "123456789"}) {
      if (loop != kLoopProgram && strlen(node) > 8) continue;  // the script takes any digits
      TempDir dir;
      DoorRun run(FakeLoop(dir, 100, {node, "drop"}, loop));
      EXPECT_EQ(run.Finish(), loop == kLoopProgram ? 2 : 0) << loop << " " << node;
      EXPECT_FALSE(FileThere(dir / "args.txt")) << loop << " " << node;
    }
  }
}

}  // namespace
