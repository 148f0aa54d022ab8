// `gatewell --check`: the built program run on sites with known mistakes, as a sysop runs it.
#include "check/check.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sitefiles/config.h"
#include "sitefiles/notes.h"
#include "tests/e2e_helpers.h"
#include "tests/syslog_catcher.h"
#include "tests/test_helpers.h"

namespace {

// Every check in these tests ends up in one of these. The output is kept twice: whole, for
// fragments that may sit anywhere, and cut into lines, for Has, Starting and Findings. All three
// read only lines, so whoever fills output has to fill lines as well.
struct CheckResult {
  int status;
  std::string output;
  std::vector<std::string> lines;
  // The whole line has to be equal. A missing word, a trailing CR or a changed number makes this
  // false, so use it for text that must not drift, and Starting when only the beginning matters.
  bool Has(const std::string& line) const {
    for (const std::string& l : lines) {
      if (l == line) return true;
    }
    return false;
  }
  // The one line that starts with prefix, or "" when there is none or more than one.
  std::string Starting(const std::string& prefix) const {
    // The matches are counted so that a finding printed twice fails a test just as a missing one
    // does: EXPECT_NE(Starting(x), "") asserts exactly one such line.
    std::string found;
    int count = 0;
    for (const std::string& l : lines) {
      // A line shorter than the prefix simply compares unequal. Position 0 is valid even for an
      // empty line, so compare cannot throw here.
      if (l.compare(0, prefix.size(), prefix) == 0) {
        found = l;
        ++count;
      }
    }
    return count == 1 ? found : "";
  }
  // The separators belong to the pattern. The closing summary ("3 errors, 21 warnings") and the
  // preview's "; warning: " remarks lack the ": " before the word, so neither is counted; a line
  // holding both words counts once.
  int Findings() const {
    int n = 0;
    for (const std::string& l : lines) {
      if (l.find(": warning: ") != std::string::npos || l.find(": error: ") != std::string::npos) {
        ++n;
      }
    }
    return n;
  }
};

// Runs the built program once in dir and collects what it leaves. args is taken by value because
// "--check" is put in front of the caller's options, so no test passes it itself.
CheckResult RunCheck(const std::string& dir, std::vector<std::string> args,
                     std::vector<std::string> env = {}, bool terminal = false) {
  DoorRun::Setup s;
  s.dir = dir;
  s.terminal = terminal;  // the sysop's terminal: the preview in colour
  args.insert(args.begin(), "--check");
  s.args = args;
  s.env = std::move(env);
  DoorRun run(s);
  CheckResult r;
  r.status = run.Finish(20000);
  r.output = run.output();
  // getline drops the LF but keeps a CR before it, and keeps empty lines as empty strings. A last
  // line without a line end still counts, and a final LF adds no extra entry.
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line)) r.lines.push_back(line);
  return r;
}

// Every name in a directory tree with its size and modification time.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  // Only files get an entry, keyed by their path below dir; a directory shows through the files in
  // it, and one that cannot be opened gives an empty map. Two snapshots are compared with ==, so a
  // file added, removed, resized or rewritten between them shows as a difference.
  std::map<std::string, std::string> files;
  DIR* d = opendir(dir.c_str());
  if (!d) return files;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string path = dir + "/" + name;
    // stat follows symbolic links, so a link is listed with its target's size and time, and one
    // that leads nowhere is left out.
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // The recursive call returns names relative to the subdirectory, so the directory's name
      // goes in front: MENU.ANS in art becomes "art/MENU.ANS".
      for (auto& [sub, value] : Snapshot(path)) files[name + "/" + sub] = value;
    } else {
      files[name] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec);
    }
  }
  closedir(d);
  return files;
}

// Copies a single level: each name goes through ReadFile and WriteFile, with no step down into
// directories. The function returns void because ASSERT_NE needs that. A failed assertion leaves
// only CopyTree; the calling test goes on with the failure recorded.
void CopyTree(const std::string& from, const std::string& to) {
  DIR* d = opendir(from.c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    WriteFile(to + "/" + name, ReadFile(from + "/" + name));
  }
  closedir(d);
}

std::string Doors(int count) {
  std::string list = "F1,E1,91;Pick a door\n";
  for (int i = 1; i <= count; ++i) list += "Door " + std::to_string(i) + ";D.BAT;0\n";
  return list;
}

// A site of small, correct files; each test adds its one mistake.
class CheckSite : public ::testing::Test {
 protected:
  // The door list ends its lines with CR LF but the batch files with LF alone, since CR LF in a
  // batch file is itself an error to the check. D.BAT is not in this list; it is there for the
  // tests that write their own.
  void SetUp() override {
    WriteFile(dir / "DOORS.LST", "F1,E1,91;Pick a door\r\nFortune;FORTUNE.BAT;0\r\n");
    WriteFile(dir / "FORTUNE.BAT", "echo fortune\n");
    WriteFile(dir / "D.BAT", "echo door\n");
  }
  // The default arguments only name the door list. A test that passes its own replaces them all
  // and has to repeat /L:DOORS.LST, and Check({}) is therefore a run with no door list.
  CheckResult Check(std::vector<std::string> args = {"/L:DOORS.LST"},
                    std::vector<std::string> env = {}) {
    return RunCheck(dir.path(), std::move(args), std::move(env));
  }
  // Same run with a terminal as output, which is what lets colour through. It has no default
  // arguments and adds nothing to the environment.
  CheckResult CheckOnTerminal(std::vector<std::string> args) {
    return RunCheck(dir.path(), std::move(args), {}, true);
  }
  // googletest builds a new fixture object for each test, so each one gets its own directory and
  // no mistake written by one test reaches the next.
  TempDir dir;
};

TEST_F(CheckSite, CleanSiteHasNoFindingAndWritesNothing) {
  // The node is given both here and as /N:2. The report has to name the configuration file as its
  // source.
  WriteFile(dir / "door.cfg", "LogFileName DOOR.LOG\nInactivityTimeout 300\nNode 2\n");
  WriteFile(dir / "DORINFO2.DEF", DorinfoFile("John", "Doe", 1, 20, 45));
  WriteFile(dir / "temp2.bat", "left by the last door\n");  // a run would log and remove it
  // Taken after the last file is written and before the run. The comparison at the end covers
  // modification times too, so temp2.bat must be neither removed nor rewritten and no log or other
  // file may appear.
  auto before = Snapshot(dir.path());
  CheckResult r = Check({"/L:DOORS.LST", "/N:2"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.Findings(), 0) << r.output;
  EXPECT_TRUE(r.Has("gatewell --check: no findings")) << r.output;
  EXPECT_TRUE(r.Has("node: 2 (Node in the configuration file)")) << r.output;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST(SampleSite, ChecksClean) {
  TempDir dir;
  // The check runs on a copy, so the program never works in the source tree itself. A change to
  // the example site that brings in a finding fails here.
  CopyTree(std::string(GATEWELL_SOURCE_DIR) + "/examples/site", dir.path());
  CheckResult r = RunCheck(dir.path(), {"/L:DOORS.LST", "/N:1"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.Findings(), 0) << r.output;
}

// One site with every trap of the door list and the configuration file; each finding names the
// file, the line and the fix.
TEST_F(CheckSite, EachTrapIsOneFindingWithItsFix) {
  // The fixed part has 23 characters and the x's add 60, so 83 stand before the line end. That is
  // more than one read takes, and the finding speaks of two doors.
  std::string longLine = "Long line door;D.BAT;0;" + std::string(60, 'x');
  WriteFile(dir / "DOORS.LST",
            "F1,E1,F1;Pick a door\r\n"                            // 1: white RIP labels on white
            "Fortune;FORTUNE.BAT;0\r\n"                           // 2: fine
                + longLine + "\r\n" +                             // 3: 86 characters
                "\r\n"                                            // 4: an empty line
                "Minus;D.BAT;-1\r\n"                              // 5
                "Huge;D.BAT;70000\r\n"                            // 6
                "Open;D.BAT;high\r\n"                             // 7
                "Dos;DOS.BAT;5\r\n"                               // 8
                "Gone;GONE.BAT;5\r\n"                             // 9
                "Void;EMPTY.BAT;5\r\n"                            // 10
                "The name that runs out of a button;D.BAT;5\r\n"  // 11: 34 characters
                "Pipe|Dream;D.BAT;5\r\n"                          // 12
                "Mail @Home;D.BAT;5\r\n"                          // 13
                "Red `red` Door;D.BAT;5\r\n"                      // 14
                "No batch\r\n");                                  // 15
  WriteFile(dir / "DOS.BAT", "echo dos\r\n");
  WriteFile(dir / "EMPTY.BAT", "");
  WriteFile(dir / "door.cfg",
            "Node=2\n"                                                                // 1
            "InactivityTimout 300\n"                                                  // 2
            "BBSDir /srv/bbs/a-directory-name-that-is-long/and-longer-still/node1\n"  // 3
            "ChatUserColour bright purple\n"                                          // 4
            "SerialPort 1\n"                                                          // 5
            "LocalMode no\n"                                                          // 6
            "Wibble 3\n"                                                              // 7
            "MaximumDoorTime lots\n");                                                // 8
  CheckResult r = Check();
  struct Case {
    const char* start;     // file, line and severity
    const char* fragment;  // the fix, in the words of the finding
  };
  const Case cases[] = {
      {"door.cfg:1: warning: ", "write \"Node 2\""},
      {"door.cfg:2: warning: ", "did you mean \"InactivityTimeout\"?"},
      {"door.cfg:3: warning: ", "BBSDir is cut to 59 characters"},
      {"door.cfg:4: warning: ", "colour \"bright purple\" is not understood"},
      {"door.cfg:5: warning: ", "SerialPort does nothing under Linux"},
      {"door.cfg:6: warning: ", "write LocalMode alone"},
      {"door.cfg:7: warning: ", "remove the line, or see the README"},
      {"door.cfg:8: warning: ", "has no digits"},
      {"DOORS.LST:1: warning: ", "no label can be read"},
      {"DOORS.LST:3: warning: line is longer", "two doors"},
      {"DOORS.LST:4: warning: ", "empty line is a door of its own"},
      {"DOORS.LST:5: warning: ", "level -1 means 65535"},
      {"DOORS.LST:6: warning: ", "level 70000 means 4464"},
      {"DOORS.LST:7: warning: ", "every caller may start this door"},
      {"DOORS.LST:8: error: ", "CR LF line ends"},
      {"DOORS.LST:9: error: ", "GONE.BAT does not exist"},
      {"DOORS.LST:10: warning: ", "EMPTY.BAT is empty"},
      {"DOORS.LST:11: warning: the name is 34", "RIP button: keep it to 22"},
      {"DOORS.LST:11: warning: the name is 34", "text menu's right border"},
      {"DOORS.LST:12: warning: ", "\"|\""},
      {"DOORS.LST:13: warning: ", "\"@\""},
      {"DOORS.LST:14: warning: ", "back-quote"},
      {"DOORS.LST:15: error: ", "names no batch file"},
  };
  for (const Case& c : cases) {
    bool found = false;
    for (const std::string& line : r.lines) {
      // rfind with position 0 can match only at the very beginning, which makes it a prefix test.
      if (line.rfind(c.start, 0) == 0 && line.find(c.fragment) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << c.start << "..." << c.fragment << "\n" << r.output;
  }
  // Line 11 has two findings about its name; the split line's first door one about its text.
  EXPECT_EQ(r.Findings(), static_cast<int>(std::size(cases)) + 1) << r.output;
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.Has("gatewell --check: 3 errors, 21 warnings")) << r.output;
}

// The status has three steps, and this is the middle one: 0 without findings, 1 when there are
// only warnings, 2 as soon as there is an error. "Node=2" is the mistake, as blanks and not "="
// part a keyword from its value.
TEST_F(CheckSite, WarningsAloneGiveStatusOne) {
  WriteFile(dir / "door.cfg", "Node=2\n");
  CheckResult r = Check();
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(r.Findings(), 1);
}

TEST_F(CheckSite, DoorListThatCannotBeReadIsAnError) {
  CheckResult none = Check({});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.Starting("command line: error: no door list"), "") << none.output;
  CheckResult missing = Check({"/L:NOPE.LST"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.Starting("NOPE.LST: error: the door list cannot be read (no such file)"), "");
  if (geteuid() != 0) {  // root reads it anyway
    // Mode 0 makes the list unreadable from here on, so this case comes last. Permission bits do
    // not hold back root, hence the test on the user above.
    chmod((dir / "DOORS.LST").c_str(), 0);
    CheckResult denied = Check();
    EXPECT_EQ(denied.status, 2);
    EXPECT_NE(denied.Starting("DOORS.LST: error: the door list cannot be read (access denied)"), "")
        << denied.output;
  }
}

// With /R a TRIBBS.SYS that cannot be read is a warning; one that is not there is no finding.
TEST_F(CheckSite, TribbsSysThatCannotBeReadIsAWarning) {
  // BBSDir points at the test's own directory, where TRIBBS.SYS is then looked for. The path has
  // to fit in the 59 characters BBSDir keeps; a longer one would be cut with a warning and the
  // first status below would not be 0.
  WriteFile(dir / "door.cfg", "BBSDir " + dir.path() + "\r\n");
  CheckResult none = Check({"/L:DOORS.LST", "/R"});
  EXPECT_EQ(none.status, 0) << none.output;
  // The case without the file has already been checked by now, so under root only the second half
  // is skipped.
  if (geteuid() == 0) return;  // root reads it anyway
  WriteFile(dir / "TRIBBS.SYS", "1\r\n");
  chmod((dir / "TRIBBS.SYS").c_str(), 0);
  CheckResult denied = Check({"/L:DOORS.LST", "/R"});
  EXPECT_EQ(denied.status, 1) << denied.output;
  EXPECT_EQ(denied.Findings(), 1) << denied.output;
  EXPECT_NE(denied.output.find("tribbs.sys cannot be read (access denied)"), std::string::npos)
      << denied.output;
}

TEST_F(CheckSite, DoorsPastTheTableAndRowsPastTheScreen) {
  WriteFile(dir / "DOORS.LST", Doors(100));
  CheckResult r = Check();
  EXPECT_NE(r.Starting("DOORS.LST:100: warning: the door list holds 98 doors: lines 100 to 101 "
                       "are dropped"),
            "")
      << r.output;
  EXPECT_NE(r.Starting("DOORS.LST:36: warning: the text menu with 98 doors needs 57 rows"), "");
  EXPECT_NE(r.Starting("DOORS.LST:38: warning: the RIP menu has buttons for 36 doors"), "");

  // 34 doors fit on 25 rows; 36 need 26.
  WriteFile(dir / "DOORS.LST", Doors(34));
  // 34 / 2 + 8 = 25 rows just fit, so there must be no finding at all.
  EXPECT_EQ(Check().status, 0);
  WriteFile(dir / "DOORS.LST", Doors(36));
  r = Check();
  // With 36 doors only the rows are exceeded, 36 / 2 + 8 = 26. The RIP menu has exactly enough
  // buttons and must not add a second finding.
  EXPECT_EQ(r.Findings(), 1) << r.output;
  EXPECT_NE(r.Starting("DOORS.LST:36: warning: the text menu with 36 doors needs 26 rows"), "");
}

TEST_F(CheckSite, ScreenFilesByLevelRangeAndTerminal) {
  // The files leave gaps on purpose: level 20 has only an ANSI file, level 65535 only an ASCII
  // one, and there is no plain MENU.ASC. The name menu20.ans is written in small letters to show
  // that case does not matter in the search.
  mkdir((dir / "art").c_str(), 0755);
  WriteFile(dir / "art/MENU.ANS", "ansi\n");
  WriteFile(dir / "art/menu20.ans", "level 20\n");
  WriteFile(dir / "art/MENU.RIP", "rip\n");
  WriteFile(dir / "art/MENU-1.ASC", "top level\n");  // level 65535 in a run's naming
  // A file for the caller's own level wins over a general one for a better terminal: at level 20 a
  // RIP caller gets MENU20.ANS although MENU.RIP exists. Terminals fall back downwards only, RIP
  // to ANSI to ASCII, so an ASCII caller is never given the ANSI files and sees the built-in menu.
  CheckResult r = Check({"/L:DOORS.LST", "/S:art/MENU"});
  EXPECT_TRUE(
      r.Has("screens: ASCII callers: level 20: the built-in text menu; level 65535: "
            "art/MENU-1.ASC; levels 0-19, 21-65534: the built-in text menu"))
      << r.output;
  EXPECT_TRUE(
      r.Has("screens: ANSI callers: level 20: art/MENU20.ANS; level 65535: "
            "art/MENU-1.ASC; levels 0-19, 21-65534: art/MENU.ANS"))
      << r.output;
  EXPECT_TRUE(
      r.Has("screens: RIP callers: level 20: art/MENU20.ANS; level 65535: "
            "art/MENU-1.ASC; levels 0-19, 21-65534: art/MENU.RIP"))
      << r.output;
  EXPECT_EQ(r.status, 0);

  // Level 20 is looked up as MENU20, without a leading zero. No level produces the name MENU020,
  // so the file can only lie there unused, and the check has to say so.
  WriteFile(dir / "art/MENU020.ANS", "never\n");
  r = Check({"/L:DOORS.LST", "/S:art/MENU"});
  EXPECT_NE(r.Starting("art/MENU020.ANS: warning: this screen file is never sent"), "") << r.output;
}

TEST_F(CheckSite, DropFileThisNodeWouldRead) {
  // With no node given anywhere the search is for node 1, hence DORINFO1.DEF in the message. The
  // directory must still be without a drop file at this point.
  CheckResult none = Check();
  EXPECT_EQ(none.status, 0) << none.output;  // the BBS writes one for each call
  EXPECT_NE(none.Starting("drop file: none in reach now; a call would read the newest of "
                          "DORINFO1.DEF, CHAIN.TXT"),
            "")
      << none.output;

  mkdir((dir / "node3").c_str(), 0755);
  // The report is built from these fields: 1 stands for ANSI, then come level 20 and 45 minutes,
  // and the line speed makes the caller remote at 2400 bps. Further down, 0 gives ASCII and a
  // speed of 0 gives a local caller.
  WriteFile(dir / "node3/DORINFO3.DEF", DorinfoFile("John", "Doe", 1, 20, 45, "2400 BAUD,N,8,1"));
  CheckResult perCall = Check({"/L:DOORS.LST", "/D:" + dir / "node3"}, {"TASK=3"});
  EXPECT_TRUE(perCall.Has("node: 3 (TASK)")) << perCall.output;
  EXPECT_TRUE(perCall.Has("drop file: " + dir / "node3/DORINFO3.DEF" +
                          ": John Doe, level 20, 45 minutes, ANSI, remote at 2400 bps"))
      << perCall.output;
  // The call's drop file as a run takes it: from the environment as well, never cut, and an
  // empty name is no search.
  CheckResult fromEnv = Check({"/L:DOORS.LST"}, {"TASK=3", "GATEWELL_DROPFILE=" + dir / "node3"});
  EXPECT_NE(fromEnv.Starting("drop file: " + dir / "node3/DORINFO3.DEF: John Doe"), "")
      << fromEnv.output;
  // Each "/." leaves the path pointing at the same directory, so only its length changes, to 300
  // characters or a little more. If the value were cut anywhere, a warning would spoil status 0.
  std::string deep = dir / "node3";
  while (deep.size() < 300) deep += "/.";
  CheckResult longPath = Check({"/L:DOORS.LST", "/D:" + deep}, {"TASK=3"});
  EXPECT_EQ(longPath.status, 0) << longPath.output;
  EXPECT_NE(longPath.Starting("drop file: "), "") << longPath.output;
  EXPECT_EQ(longPath.output.find("none in reach"), std::string::npos) << longPath.output;
  CheckResult empty = Check({"/L:DOORS.LST", "/D:"});
  EXPECT_NE(empty.Starting("drop file: none in reach now; a call would read nothing: the call's "
                           "drop file is named empty"),
            "")
      << empty.output;

  // Written last because the first check of this test needs a start directory without a drop file.
  // Found in the start directory itself, it is reported by its bare name.
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("Ann", "Local", 0, 5, 30, "0 BAUD,N,8,1"));
  CheckResult here = Check();
  EXPECT_NE(here.Starting("drop file: DORINFO1.DEF: Ann Local, level 5, 30 minutes, ASCII, local"),
            "")
      << here.output;
}

// The caller's name and the site's door names reach the sysop's terminal with every control
// character made visible: no title, no clear screen, no C1 control raw or in UTF-8.
TEST_F(CheckSite, CallerAndSiteTextIsShownWithItsControlsVisible) {
  // The literal is split because a hex escape takes in every hex digit that follows: "\x9b2J" in
  // one piece would swallow the 2. The first name thus holds the C1 control CSI twice, once as the
  // UTF-8 pair C2 9B and once as the single byte 9B.
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("\xc2\x9b"
                                              "2J\x9b"
                                              "2J",
                                              "Doe\x1b]0;owned\x07", 0, 5, 30, "0 BAUD,N,8,1"));
  WriteFile(dir / "DOORS.LST", "F1,E1,91;Pick a door\r\nFortune\x1b[2J;FORTUNE.BAT;0\r\n");
  // The RIP preview lists the button labels, which brings the door's name into the output as well
  // as the caller's. The two show an ESC differently: "?" in the drop file's line, "^[" in a
  // label.
  CheckResult r = Check({"/L:DOORS.LST", "--as", "0", "--rip"});
  EXPECT_NE(r.Starting("drop file: DORINFO1.DEF: \\u009B2J\\x9B2J Doe?]0;owned?, level 5"), "")
      << r.output;
  EXPECT_NE(r.Starting("  button 01: \"Fortune^[[2J\""), "") << r.output;
  // unsigned char keeps bytes from 0x80 up positive, so they pass the test against 0x20. Apart
  // from LF no control is allowed, and 0x9B is refused even as one byte of a longer UTF-8
  // character.
  for (unsigned char c : r.output) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7F && c != 0x9B)) << static_cast<int>(c);
  }
  EXPECT_EQ(r.output.find("\xc2\x9b"), std::string::npos) << r.output;
}

// Where a run's messages would go: the system log, else gatewell.err in the start directory,
// else nowhere, which is worth a warning.
TEST_F(CheckSite, SaysWhereTheRunsMessagesWouldGo) {
  // No socket is ever made under this name, so reaching the system log fails with "No such file or
  // directory", the reason quoted in both messages below.
  std::string noLog = "GATEWELL_SYSLOG_SOCKET=" + dir / "none.sock";
  CheckResult fallback = Check({"/L:DOORS.LST"}, {noLog});
  EXPECT_EQ(fallback.status, 0) << fallback.output;
  EXPECT_NE(fallback.Starting("sysop's messages: gatewell.err (the system log " +
                              dir / "none.sock takes none: No such file or directory)"),
            "")
      << fallback.output;
  // Now something is listening at the socket, so the report has to name the system log. The check
  // may only find out whether the log takes messages: Take() must come back empty.
  SyslogCatcher log;
  CheckResult logged = Check({"/L:DOORS.LST"}, {log.Env()});
  EXPECT_NE(logged.Starting("sysop's messages: the system log "), "") << logged.output;
  EXPECT_EQ(log.Take().size(), 0u);  // looked at, nothing sent

  // The link's target does not exist. Opening gatewell.err through the link for writing could
  // create it, so the last line of the test looks for that file to prove the link was not
  // followed.
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "gatewell.err").c_str()), 0);
  CheckResult lost = Check({"/L:DOORS.LST"}, {noLog});
  EXPECT_EQ(lost.status, 1) << lost.output;
  EXPECT_TRUE(
      lost.Has("system log: warning: the system log " +
               dir / "none.sock takes none (No such file or directory) and gatewell.err cannot "
                     "be written (it is a symbolic link, which is not followed), so a run's "
                     "messages would have nowhere to go: start the system log, or let Gatewell "
                     "write gatewell.err in the directory it starts in"))
      << lost.output;
  EXPECT_FALSE(FileThere(dir / "elsewhere"));
}

// A hidden door (/H): named to a caller of its level, stars to one below it.
TEST_F(CheckSite, PreviewShowsWhatTheCallerSeesFirst) {
  WriteFile(dir / "DOORS.LST",
            "F1,E1,91;Pick a door\r\nFortune;FORTUNE.BAT;0\r\nSysop Tools;D.BAT;100\r\n");
  // Level 100 is exactly what the second door asks for, and it has to be enough: the comparison
  // lets in a caller of the same level.
  CheckResult high = Check({"/L:DOORS.LST", "/H", "--as", "100"});
  EXPECT_TRUE(high.Has("as a caller of level 100 with ANSI:")) << high.output;
  EXPECT_NE(high.output.find("Sysop Tools"), std::string::npos) << high.output;
  EXPECT_NE(high.output.find("\u2554\u2550\u2550"), std::string::npos);  // the frame, as UTF-8
  EXPECT_EQ(high.output.find("\x1b["), std::string::npos);  // no colour into a pipe or file
  EXPECT_EQ(high.status, 0);
  CheckResult coloured = CheckOnTerminal({"/L:DOORS.LST", "/H", "--as", "100"});
  EXPECT_NE(coloured.output.find("\x1b["), std::string::npos);  // in colour on a terminal

  CheckResult low = Check({"/L:DOORS.LST", "/H", "--as", "10"});
  EXPECT_EQ(low.output.find("Sysop Tools"), std::string::npos) << low.output;
  // The hidden door keeps its number, so the numbers of the doors do not shift between callers.
  // The eight stars do not follow the name's length: "Sysop Tools" has 11 characters.
  EXPECT_NE(low.output.find("02..********"), std::string::npos) << low.output;

  // "--as=10" is the other way to write "--as 10". An ASCII caller's preview has no escape
  // sequences, yet still shows the frame's line-drawing characters.
  CheckResult plain = Check({"/L:DOORS.LST", "/H", "--as=10", "--ascii"});
  EXPECT_EQ(plain.output.find("\x1b["), std::string::npos) << plain.output;
  EXPECT_NE(plain.output.find("\u2551"), std::string::npos);

  CheckResult rip = Check({"/L:DOORS.LST", "/H", "--as", "10", "--rip"});
  EXPECT_TRUE(rip.Has("  button 01: \"Fortune\"")) << rip.output;
  EXPECT_TRUE(rip.Has("  button 02: \"********\" (hidden: needs a higher level)")) << rip.output;
  CheckResult ripHigh = Check({"/L:DOORS.LST", "/H", "--as", "100", "--rip"});
  EXPECT_TRUE(ripHigh.Has("  button 02: \"Sysop Tools\"")) << ripHigh.output;
}

TEST_F(CheckSite, TerminalOptions) {
  WriteFile(dir / "DOORS.LST", "F1,E1,91;Pick a door\r\nFortune;FORTUNE.BAT;0\r\n");
  // Each option is paired with the name the preview's heading must use. The level is 0 throughout,
  // which the only door allows, so nothing but the terminal changes between passes.
  const std::pair<const char*, const char*> named[] = {
      {"--ascii", "ASCII"}, {"--ansi", "ANSI"}, {"--avatar", "AVATAR"}, {"--rip", "RIP"}};
  for (const auto& [option, name] : named) {
    CheckResult r = Check({"/L:DOORS.LST", "--as", "0", option});
    EXPECT_TRUE(r.Has(std::string("as a caller of level 0 with ") + name + ":")) << r.output;
    EXPECT_EQ(r.status, 0) << option;
  }
  // Only those four, written so.
  for (const char* option : {"--ANSI", "--avt", "--avatar-only", "--"}) {
    // Capitals, a short form, a longer word that begins with a valid option and a bare "--" are
    // each refused. So options are compared whole and in lower case, and "--" does not mean the
    // end of the options here.
    CheckResult r = Check({"/L:DOORS.LST", "--as", "0", option});
    EXPECT_TRUE(r.Has(std::string("command line: error: unknown option \"") + option +
                      "\": the check takes --as LEVEL and one of --ascii, --ansi, --avatar, --rip"))
        << r.output;
    EXPECT_EQ(r.status, 2) << option;
  }
}

TEST_F(CheckSite, PreviewOfScreenFileAndOfUnreadableRipButtons) {
  // The bytes C9 CD BB are line-drawing characters of DOS code page 437. The preview has to turn
  // them into UTF-8, U+2554 U+2550 U+2557. Into a pipe the colour sequence before them is dropped;
  // on a terminal it stays.
  WriteFile(dir / "MENU.ANS", "\x1b[1;33mWelcome \xC9\xCD\xBB\r\nsecond line\r\n");
  CheckResult file = Check({"/L:DOORS.LST", "/S:MENU", "--as", "20"});
  EXPECT_TRUE(file.Has("  screen file MENU.ANS; its first lines:")) << file.output;
  EXPECT_NE(file.output.find("\nWelcome \u2554\u2550\u2557\r\n"), std::string::npos) << file.output;
  file = CheckOnTerminal({"/L:DOORS.LST", "/S:MENU", "--as", "20"});
  EXPECT_NE(file.output.find("\x1b[1;33mWelcome \u2554\u2550\u2557"), std::string::npos);
  // Colours and moves go to the sysop's terminal; a title, a clear screen, a status report the
  // terminal would answer as typed keys do not.
  WriteFile(dir / "MENU.ANS",
            "\x1b]0;owned\x07\x1b[2J\x1b[H\x1b[6n\x1b[1;33mA\x1b[5CB\x1b[K\x1bP1$r\r\n");
  // Three things can happen to a sequence. Colour, the move right and erase to the end of the line
  // pass unchanged; clear screen, cursor home and the status request vanish whole; the ESC that
  // opens a title or a device control string is shown as "^[", so the text after it is harmless
  // print.
  CheckResult hostile = CheckOnTerminal({"/L:DOORS.LST", "/S:MENU", "--as", "20"});
  EXPECT_NE(hostile.output.find("^[]0;owned\x1b[1;33mA\x1b[5CB\x1b[K^[P1$r"), std::string::npos)
      << hostile.output;
  // The exact text above covers one line only. This loop makes sure none of the refused sequences
  // got through anywhere else in the output.
  for (const char* left : {"\x1b]", "\x1b[2J", "\x1b[H", "\x1b[6n", "\x1bP", "\x07"}) {
    EXPECT_EQ(hostile.output.find(left), std::string::npos) << left;
  }

  // The seventh character of the header, F, sets the RIP button colour to white, the same as the
  // labels. The name has 29 characters, more than the 22 a button holds.
  WriteFile(dir / "DOORS.LST", "1E,4F,F1;Pick\r\nA door name of thirty letters;D.BAT;0\r\n");
  CheckResult rip = Check({"/L:DOORS.LST", "--as", "0", "--rip"});
  EXPECT_TRUE(
      rip.Has("  the built-in RIP menu: buttons in white (F), labels in white (F); "
              "warning: no label can be read"))
      << rip.output;
  EXPECT_TRUE(
      rip.Has("  button 01: \"A door name of thirty letters\"; warning: label runs out "
              "of the button"))
      << rip.output;
  // The remarks in the preview are set off by "; warning: " and are not counted by Findings(), so
  // the status is what shows that the site was found at fault.
  EXPECT_EQ(rip.status, 1);
}

TEST(CheckNotes, WordsForTheReadersNotes) {
  // Notes are built by hand, so only their wording is tested and no file is read. The two texts
  // after the kind are the keyword as written and its value; the last number is used for a cut
  // value, as the length kept.
  struct Case {
    SiteNote note;
    const char* text;
  };
  // "Node=2" has no blank in it, so the reader's note holds it all as the keyword and leaves the
  // value empty. The advice takes it apart at the "=" and spells the keyword the reader's way:
  // bbsdir becomes BBSDir.
  const Case cases[] = {
      {{"door.cfg", 1, SiteConfigUnknownKeyword, "Node=2", "", 0},
       "\"Node=2\" is not read: a keyword and its value are parted by blanks, not \"=\"; write "
       "\"Node 2\""},
      {{"door.cfg", 2, SiteConfigUnknownKeyword, "bbsdir=/bbs", "", 0},
       "\"bbsdir=/bbs\" is not read: a keyword and its value are parted by blanks, not \"=\"; "
       "write \"BBSDir /bbs\""},
      {{"door.cfg", 3, SiteConfigUnknownKeyword, "Personalty", "PCBoard", 0},
       "unknown keyword \"Personalty\" is skipped: did you mean \"Personality\"?"},
      {{"door.cfg", 4, SiteConfigTextCut, "SysopName", "Sam", 39},
       "SysopName is cut to 39 characters, to \"Sam\": use a shorter value"},
      {{"DOORS.LST", 7, SiteDoorEmptyLine, "", "", 0},
       "empty line is a door of its own (a nameless entry): remove the line"},
  };
  for (const Case& c : cases) {
    char text[600];
    // Starts as true so that the EXPECT_FALSE below proves that SiteDescribeNote sets it, not just
    // that it leaves it alone.
    bool error = true;
    SiteDescribeNote(c.note, text, sizeof text, &error);
    EXPECT_STREQ(text, c.text);
    EXPECT_FALSE(error);
  }
  // Case is ignored and one missing letter is bridged. A word that resembles no keyword has to
  // give a null pointer, not the least distant guess.
  EXPECT_STREQ(SiteNearestKeyword("logfilname"), "LogFileName");
  EXPECT_STREQ(SiteNearestKeyword("DOORDIR"), "DoorDir");
  EXPECT_EQ(SiteNearestKeyword("Banana"), nullptr);
}

TEST_F(CheckSite, NormalRunIsUnchangedByTheHooks) {
  // The check would warn about the first line. A normal run has to skip it without a word to the
  // caller, even though the same reader code now also makes notes. LocalMode lets the run start
  // without a drop file.
  WriteFile(dir / "door.cfg", "Node=2\nLocalMode\n");
  DoorRun::Setup s;
  s.dir = dir.path();
  s.args = {"/L:DOORS.LST", "/N:1"};
  DoorRun run(s);
  run.Answer("Pick a door [1-1]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_EQ(run.output().find("warning"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(CheckSite, CommandLineValuesThatDoNotDoWhatTheySay) {
  // Three mistakes at once show that the check goes on after each of them. The nine digits of /N
  // lose their last one, and the error from --as outweighs both warnings and makes the status 2.
  CheckResult r = Check({"/L:DOORS.LST", "/S:MENUS", "/N:123456789", "--as", "x"});
  EXPECT_TRUE(
      r.Has("command line: warning: the value of /N is cut to 8 characters, to "
            "\"12345678\": use a shorter one"))
      << r.output;
  EXPECT_NE(r.Starting("command line: warning: /S:MENUS names no screen file"), "") << r.output;
  EXPECT_TRUE(
      r.Has("command line: error: --as needs a security level from 0 to 65535, not "
            "\"x\""))
      << r.output;
  EXPECT_EQ(r.status, 2);
}

}  // namespace

namespace {

TEST_F(CheckSite, HeaderFaults) {
  WriteFile(dir / "DOORS.LST", "\r\nFortune;FORTUNE.BAT;0\r\n");
  CheckResult empty = Check();
  EXPECT_NE(empty.Starting("DOORS.LST:1: warning: the header line is empty"), "") << empty.output;
  EXPECT_EQ(empty.Findings(), 1) << empty.output;

  WriteFile(dir / "DOORS.LST", "11,66,G1;Pick\r\nFortune;FORTUNE.BAT;0\r\n");
  CheckResult colours = Check();
  EXPECT_NE(colours.Starting("DOORS.LST:1: warning: the text menu's frame is blue on blue"), "")
      << colours.output;
  EXPECT_NE(colours.Starting("DOORS.LST:1: warning: the text menu's door names are brown on brown"),
            "");
  EXPECT_NE(colours.Starting("DOORS.LST:1: warning: the RIP button colour, character 7 of the "
                             "header, \"G\", is no colour"),
            "")
      << colours.output;
}

}  // namespace
