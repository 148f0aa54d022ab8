// The outer loop program on a call whose line is a socket (Synchronet's Socket I/O, WWIV's
// DOOR32 mode): every door it runs gets the caller's socket as its standard input and output,
// and the socket's number in GATEWELL_SOCKET, whatever descriptor the BBS left it on.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_helpers.h"
#include "tests/socket_helpers.h"
#include "tests/test_helpers.h"

namespace {

// A DOOR32.SYS of comm type 2 (a socket) with the handle.
std::string Door32(int handle) {
  return "2\r\n" + std::to_string(handle) +
         "\r\n38400\r\nSynchronet 3.22a\r\n5\r\nJohn Doe\r\nJohn\r\n20\r\n45\r\n1\r\n1\r\n";
}

SocketDoor::Setup LoopOnSocket(const TempDir& dir, std::vector<std::string> args) {
  SocketDoor::Setup s;
  s.dir = dir.path();
  s.program = GATEWELL_LOOP_BINARY;  // its gatewell: the one built beside it
  s.args = std::move(args);
  s.descriptor = 29;  // where Synchronet left it with 16 nodes
  return s;
}

// The socket named by /T: (with another drop file) or by DOOR32.SYS itself.
TEST(LoopSocket, EveryDoorTalksOnTheSocketAndIsToldItsNumber) {
  struct Case {
    const char* how;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"/T:29 with DORINFO1.DEF", {"1", "DORINFO1.DEF", "/T:29"}},
      {"DOOR32.SYS comm type 2", {"1", "DOOR32.SYS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TempDir dir;
    WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 45));
    WriteFile(dir / "DOOR32.SYS", Door32(29));
    WriteFile(dir / "DOORS.LST", "F1,E1;Go\r\nEcho;ECHO.BAT\r\n");
    WriteFile(dir / "ECHO.BAT",
              "echo \"socket $GATEWELL_SOCKET\"\n[ -S /dev/fd/$GATEWELL_SOCKET ] && echo open\n"
              "read -r line\necho \"got $line\"\n");
    SocketDoor run(LoopOnSocket(dir, c.args));
    run.Answer("[1-1]: ", "1\r");
    ASSERT_TRUE(run.WaitFor("socket 29\nopen\n"));  // and the number is the socket still
    run.Type("typed in the door\n");
    ASSERT_TRUE(run.WaitFor("got typed in the door\n"));
    run.Answer("[1-1]: ", "\r");  // Gatewell again, on the socket
    EXPECT_EQ(run.Finish(), 100);
    EXPECT_EQ(run.standardOutput(), "");
    EXPECT_EQ(run.UnreadInput(), "typed on stdin");  // the BBS's standard input left alone
  }
}

// The sample doors, as shipped, on a socket line: a caller whose Enter is a bare CR (as
// Synchronet passes it), or CR NUL with telnet commands in between (WWIV's own connection), and
// the door echoes what is typed. A hang-up inside a door: Gatewell starts again, logs the return
// and ends on the closed socket.
TEST(LoopSocket, TheSampleDoorsWorkOnTheSocket) {
  TempDir dir;
  std::filesystem::copy(std::string(GATEWELL_SOURCE_DIR) + "/examples/site", dir.path(),
                        std::filesystem::copy_options::recursive);
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 45));
  SocketDoor run(LoopOnSocket(dir, {"1", "DORINFO1.DEF", "/T:29"}));
  run.Answer("[1-4]: ", "1\r");
  ASSERT_TRUE(run.WaitFor("\r\n  Your fortune: ")) << run.output() << run.error();
  ASSERT_TRUE(run.WaitFor("Press Enter to go back to the menu. "));
  run.Type("\r");
  run.Answer("[1-4]: ", "2\r");
  ASSERT_TRUE(run.WaitFor("Guess 1: "));
  // 25 is above every secret, so a second guess always comes.
  run.Type("2\xff\xfb\x27");  // IAC WILL NEW-ENVIRON from the telnet client
  run.Type("9\b5\r");
  run.Type(std::string("\0", 1));
  ASSERT_TRUE(run.WaitFor("29\b \b5\r\n  Lower.\r\n"));  // echoed, with the Backspace
  ASSERT_TRUE(run.WaitFor("Guess 2: ")) << run.output();
  run.HangUp();
  EXPECT_EQ(run.Finish(), 1);
  EXPECT_EQ(run.standardOutput(), "");
  std::string log = ReadFile(dir / "DOOR.LOG");
  EXPECT_NE(log.find("Executed door: Fortune Cookie"), std::string::npos);
  EXPECT_NE(log.find("Executed door: Guess the Number"), std::string::npos);
  EXPECT_NE(log.rfind("Returned from door"), log.find("Returned from door"));  // twice
}

// Synchronet's Socket I/O ends a call with SIGHUP to the loop: the socket door (no terminal, a
// process group of its own) gets it passed on, and nothing starts again.
TEST(LoopSocket, AHangUpSignalInASocketDoorEndsTheCall) {
  TempDir dir;
  WriteFile(dir / "DOOR32.SYS", Door32(29));
  WriteFile(dir / "DOORS.LST", "F1,E1;Go\r\nWait;WAIT.BAT\r\n");
  WriteFile(dir / "WAIT.BAT", "echo door waits\nread -r line\necho \"door got $line\"\n");
  SocketDoor run(LoopOnSocket(dir, {"1", "DOOR32.SYS"}));
  run.Answer("[1-1]: ", "1\r");
  ASSERT_TRUE(run.WaitFor("door waits\n"));
  kill(run.pid(), SIGHUP);
  EXPECT_EQ(run.Finish(2500), 1);
  EXPECT_EQ(run.output().find("door got"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "DOOR.LOG").find("Returned from door"), std::string::npos);
}

}  // namespace
