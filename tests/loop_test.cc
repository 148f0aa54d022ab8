// The outer loop, the program and the sample script, with the built program: a door visit and
// back, node by node.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

TEST(OuterLoop, RunsTheDoorAndComesBackOnTheNodesOwnDropFile) {
  for (const std::string& loop : LoopsAtHand()) {
    SCOPED_TRACE(loop);
    TempDir dir;
    WriteFile(dir / "DORINFO1.DEF", DorinfoFile("Node", "One", 0, 100, 11));
    WriteFile(dir / "DORINFO2.DEF", DorinfoFile("Node", "Two", 0, 20, 22));
    WriteFile(dir / "DOORS.LST", "F1,E1;Go\r\nSysop only;SYSOP.BAT;100\r\nHello;HELLO.BAT\r\n");
    WriteFile(dir / "HELLO.BAT", "echo hello from the door\n");
    DoorRun run(LoopRun(loop, dir.path(), {}, {"NODE=2"}));
    ASSERT_TRUE(run.WaitFor("22 Minutes Left!"));  // node 2's caller, not node 1's
    run.Answer("[1-2]: ", "1\r");                  // level 100 is above this caller's 20
    ASSERT_TRUE(run.WaitFor("22 Minutes Left!"));
    run.Answer("[1-2]: ", "2\r");
    ASSERT_TRUE(run.WaitFor("hello from the door\n"));
    ASSERT_TRUE(run.WaitFor("22 Minutes Left!"));  // started again after the door
    run.Answer("[1-2]: ", "\r");
    EXPECT_EQ(run.Finish(), 100);  // Gatewell's own status, for the BBS's log
    std::string log = ReadFile(dir / "DOOR.LOG");
    EXPECT_NE(log.find("    Executed door: Hello at "), std::string::npos);
    EXPECT_NE(log.find("\r\n\r        Returned from door at "), std::string::npos);
    EXPECT_FALSE(FileThere(dir / "temp2.bat"));
  }
}

TEST(OuterLoop, RunsTheDoorInTheDoorDirectory) {
  for (const std::string& loop : LoopsAtHand()) {
    SCOPED_TRACE(loop);
    TempDir dir;
    WriteFile(dir / "DORINFO1.DEF", DorinfoFile("Node", "One", 0, 20, 33));
    WriteFile(dir / "door.cfg", "DoorDir games\r\n");
    mkdir((dir / "games").c_str(), 0755);
    WriteFile(dir / "games/DOORS.LST", "F1,E1;Go\r\nHello;HELLO.BAT\r\n");
    WriteFile(dir / "games/HELLO.BAT", "pwd\n");
    DoorRun run(LoopRun(loop, dir.path(), {}, {"DOORDIR=games"}));
    run.Answer("[1-1]: ", "1\r");
    ASSERT_TRUE(run.WaitFor("/games\n"));  // the door ran where the temporary batch file lies
    run.Answer("[1-1]: ", "\r");
    EXPECT_EQ(run.Finish(), 100);  // Gatewell's own status, for the BBS's log
    EXPECT_NE(ReadFile(dir / "games/DOOR.LOG").find("Returned from door at "), std::string::npos);
  }
}

}  // namespace
