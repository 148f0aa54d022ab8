// Configuration settings that show only in a whole run of the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

// The only door asks for level 10, and the list holds one door, so each prompt made from it ends
// in "[1-1]: ".
const char kDoorList[] = "F1,E1;Go\r\nWord Hunt;WORDHUNT.BAT;10\r\n";

class Configured : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "DOORS.LST", kDoorList);
    WriteFile(dir / "WORDHUNT.BAT", "echo hunt\n");
  }
  // Writes door.cfg and returns the set-up; the program starts only when a DoorRun is made from
  // it. Each call overwrites the file, so finish one run before preparing the next. /N:1 is passed
  // every time, so a node from the configuration or environment has to win over it.
  DoorRun::Setup Run(const std::string& config, std::vector<std::string> env = {}) {
    WriteFile(dir / "door.cfg", config);
    DoorRun::Setup s;
    s.dir = dir.path();
    s.args = {"/L:DOORS.LST", "/N:1"};
    s.env = std::move(env);
    return s;
  }
  TempDir dir;
};

TEST_F(Configured, DoorDirHoldsTheListTheLogAndTheTempBatchFile) {
  // Both directories hold a DOORS.LST, and the header text "In doors" in the prompt tells which
  // one was read. The drop file stays in the start directory and must be found there.
  mkdir((dir / "doors").c_str(), 0755);
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 45));
  WriteFile(dir / "doors/DOORS.LST", "F1,E1;In doors\r\nChess;chess.bat\r\n");
  WriteFile(dir / "doors/chess.bat", "echo chess\n");
  DoorRun run(Run("DoorDir doors\\\r\nLogFileName games.log\r\n"));
  run.Answer("In doors [1-1]: ", "1\r");
  // A run that starts a door ends with 200, while Enter at the prompt ends it with 100 in the
  // other tests. The chosen batch file is copied to temp1.bat.
  EXPECT_EQ(run.Finish(), 200);
  EXPECT_EQ(ReadFile(dir / "doors/temp1.bat"), "echo chess\n");
  EXPECT_NE(ReadFile(dir / "doors/games.log").find("Executed door: Chess at"), std::string::npos);
  EXPECT_FALSE(FileThere(dir / "temp1.bat"));
}

TEST_F(Configured, LocalModeNeedsNoDropFile) {
  // No drop file is written here, so the 60 minutes come from the local set-up.
  DoorRun run(Run("LocalMode\r\nSysopName Sam Sysop\r\n"));
  ASSERT_TRUE(run.WaitFor("60 Minutes Left!"));
  run.Answer("[1-1]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  // No security level: the door of level 10 cannot be started.
  EXPECT_EQ(run.error(), "");
}

TEST_F(Configured, MaximumDoorTimeCutsAndGivesBack) {
  // DOOR.SYS: line 19 holds the minutes left; it is written back at exit.
  std::string doorSys;
  for (int line = 1; line <= 31; ++line) {
    const char* value = "0";
    if (line == 1) value = "COM1:";
    if (line == 2) value = "9600";
    if (line == 10) value = "John Doe";
    if (line == 15) value = "20";
    if (line == 18) value = "2700";
    if (line == 19) value = "45";
    if (line == 20) value = "NG";
    doorSys.append(value).append("\r\n");
  }
  WriteFile(dir / "DOOR.SYS", doorSys);
  DoorRun run(Run("MaximumDoorTime 10\r\n"));
  // The caller sees the smaller of 45 and 10 minutes. The 35 held back have to be added again
  // before the file is written, or the next program would find the caller's time cut.
  ASSERT_TRUE(run.WaitFor("10 Minutes Left!"));
  run.Answer("[1-1]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_EQ(ReadFile(dir / "DOOR.SYS"), doorSys);  // 45 minutes again: nothing to change
}

TEST_F(Configured, NodeAndTaskPickTheNodesDropFile) {
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("One", "Caller", 0, 20, 11));
  WriteFile(dir / "DORINFO2.DEF", DorinfoFile("Two", "Caller", 0, 20, 22));
  WriteFile(dir / "DORINFO3.DEF", DorinfoFile("Three", "Caller", 0, 20, 33));
  // The minutes tell which file was read. Without other settings it is node 1, Node in door.cfg
  // beats /N:1, and TASK beats both.
  const struct {
    const char* config;
    std::vector<std::string> env;
    const char* minutes;
  } cases[] = {
      {"", {}, "11 Minutes Left!"},
      {"Node 2\r\n", {}, "22 Minutes Left!"},
      {"Node 2\r\n", {"TASK=3"}, "33 Minutes Left!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    DoorRun run(Run(c.config, c.env));
    EXPECT_TRUE(run.WaitFor(c.minutes));
    run.Answer("[1-1]: ", "\r");
    EXPECT_EQ(run.Finish(), 100);
  }
}

TEST_F(Configured, BbsDirMayNameTheDropFile) {
  mkdir((dir / "node7").c_str(), 0755);
  // The file's name is in small letters while the setting uses capitals and a backslash, and both
  // must still meet. The file in the start directory, with 99 minutes, would show if BBSDir were
  // ignored.
  WriteFile(dir / "node7/dorinfo1.def", DorinfoFile("Seven", "Caller", 0, 20, 17));
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("Other", "Caller", 0, 20, 99));
  DoorRun run(Run("BBSDir node7\\DORINFO1.DEF\r\n"));
  EXPECT_TRUE(run.WaitFor("17 Minutes Left!"));
  run.Answer("[1-1]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
}

// The warning ten seconds before is shown on the fake clock (whole_program_test.cc); a
// time-out of one second has none, so the real clock ends the run at once.
TEST_F(Configured, InactivityTimeoutEndsTheRun) {
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 45));
  // The clock starts before the program does. Time spent starting up can only lengthen the
  // measured span, so the lower bound of one second holds on a slow machine.
  auto start = std::chrono::steady_clock::now();
  DoorRun run(Run("InactivityTimeout 1\r\n"));
  ASSERT_TRUE(run.WaitFor("[1-1]: "));
  EXPECT_EQ(run.Finish(), 4);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  const std::string end = "\n\rMaximum user inactivity time has elapsed, please call again.\n\r";
  // "[1-1]: " has 7 characters, so this compares everything after the prompt: the time-out message
  // and nothing else.
  EXPECT_EQ(run.output().substr(run.output().find("[1-1]: ") + 7), end);
}

}  // namespace
