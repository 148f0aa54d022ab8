// The program on a socket the BBS passed, as Synchronet, WWIV 5 and Talisman run it: the caller
// at the other end of a real connection, every byte on it checked against a run on the standard
// streams, then the status, the log, the temporary batch file, and the socket left for the next
// program.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "tests/e2e_helpers.h"
#include "tests/socket_helpers.h"
#include "tests/syslog_catcher.h"
#include "tests/test_helpers.h"

namespace {

const std::string kPrompt = "[1-2]: ";

class SocketSite : public ::testing::Test {
 protected:
  static void Fill(const TempDir& site, const std::string& config) {
    WriteFile(site / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 45));
    // 0xFF in the prompt: doubled on a telnet line.
    WriteFile(site / "DOORS.LST",
              "1E,4F,F1;Pick a\xff"
              "door\r\nWord Hunt;WORDHUNT.BAT;10\r\nChess;CHESS.BAT;30\r\n");
    WriteFile(site / "WORDHUNT.BAT", "#!/bin/sh\necho word hunt\n");
    if (!config.empty()) WriteFile(site / "door.cfg", config);
  }
  void SetUp() override { Fill(dir, ""); }

  // What a caller on the standard streams receives for keys typed at the prompt.
  static std::string OnTheStreams(const std::string& keys) {
    TempDir site;
    Fill(site, "");
    DoorRun::Setup s;
    s.dir = site.path();
    s.args = {"/L:DOORS.LST", "/N:2"};
    DoorRun run(s);
    run.Answer(kPrompt, keys);
    EXPECT_EQ(run.Finish(), keys == "\r" ? 100 : 200);
    return run.output();
  }

  SocketDoor::Setup Run(std::vector<std::string> args = {"/L:DOORS.LST", "/N:2", "/T:15"}) {
    SocketDoor::Setup s;
    s.dir = dir.path();
    s.args = std::move(args);
    return s;
  }

  void ExpectHandOff(SocketDoor& door) {
    EXPECT_EQ(ReadFile(dir / "temp2.bat"), "#!/bin/sh\necho word hunt\n");
    EXPECT_NE(ReadFile(dir / "DOOR.LOG").find("Executed door: Word Hunt"), std::string::npos);
    EXPECT_EQ(door.standardOutput(), "");
    EXPECT_EQ(door.UnreadInput(), "typed on stdin");
    EXPECT_EQ(door.error(), "");
  }

  TempDir dir;
};

TEST_F(SocketSite, CleanBytesTextCycleAndHandOff) {
  const std::string streams = OnTheStreams("1\r");
  for (bool nonBlocking : {false, true}) {
    SCOPED_TRACE(nonBlocking ? "left non-blocking by the BBS" : "blocking");
    unlink((dir / "temp2.bat").c_str());
    unlink((dir / "DOOR.LOG").c_str());
    SocketDoor::Setup s = Run();
    s.nonBlocking = nonBlocking;
    SocketDoor door(s);
    int found = door.ProgramEndFlags();
    door.Answer(kPrompt, "1\r");
    EXPECT_EQ(door.Finish(), 200);
    EXPECT_EQ(door.output(), streams);
    EXPECT_EQ(door.ProgramEndFlags(), found);
    EXPECT_EQ((found & O_NONBLOCK) != 0, nonBlocking);
    ExpectHandOff(door);
  }
}

TEST_F(SocketSite, TelnetNegotiationsRemovedAnsweredAndRefused) {
  Fill(dir, "SocketTelnet\r\n");
  const std::string streams = OnTheStreams("1\r");
  SocketDoor door(Run());
  ASSERT_TRUE(door.WaitFor(TelnetEscaped(kPrompt)));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  // Terminal type asked for, window size offered with its subnegotiation, the server's echo and
  // suppress-go-ahead confirmed late (the BBS put them in force) and again, an IAC IAC key (not
  // a digit: not taken), then the door and Enter as CR NUL; a byte a write.
  door.TypeByteByByte(
      std::string("\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0"
                  "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
                  "\xff\xfd\x01\xff\xfd\x03\xff\xfd\x01"
                  "\xff\xff"
                  "1\r\0",
                  35));
  EXPECT_EQ(door.Finish(), 200);
  size_t menuEnd = streams.find(kPrompt) + kPrompt.size();
  EXPECT_EQ(door.output(), TelnetEscaped(streams.substr(0, menuEnd)) +
                               "\xff\xfc\x18\xff\xfe\x1f\xff\xfb\x01\xff\xfb\x03" +
                               TelnetEscaped(streams.substr(menuEnd)));
  EXPECT_NE(door.output().find("Pick a\xff\xff"
                               "door"),
            std::string::npos);
  ExpectHandOff(door);
}

// The loop's next door on the same socket: it finds what was typed after the Enter that ended
// the menu, and reads blocking as before.
TEST_F(SocketSite, NextProgramReadsTheSocketAfterUs) {
  SocketDoor::Setup s = Run({"-c",
                             "\"$0\" \"$@\"; s=$?; IFS= read -r line <&9; "
                             "printf 'next door got %s|%s\\r\\n' \"$s\" \"$line\" >&9",
                             GATEWELL_BINARY, "/L:DOORS.LST", "/N:2", "/T:9"});
  s.program = "/bin/sh";  // whose redirections reach descriptor 9 at most
  s.descriptor = 9;
  SocketDoor door(s);
  int found = door.ProgramEndFlags();
  door.Answer(kPrompt, "1\r\nX");
  ASSERT_TRUE(door.WaitFor("1\r\n\f"));
  // Long enough for a read left non-blocking to fail at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(door.ProgramEndFlags(), found);
  door.Type("yz\n");
  EXPECT_TRUE(door.WaitFor("next door got 200|Xyz\r\n")) << door.output();
  EXPECT_EQ(door.Finish(), 0);
}

TEST_F(SocketSite, HangUpIsCarrierLoss) {
  struct Case {
    const char* what;
    bool tcp, reset, beforeTheMenu;
    int signal = 0;  // sent instead of a hang-up on the socket
  };
  const Case cases[] = {
      {"end of stream", false, false, false},
      {"a reset connection", true, true, false},
      {"gone before the first byte is written", false, false, true},
      {"reset before the first byte", true, true, true},
      {"SIGHUP while waiting on the socket", false, false, false, SIGHUP},
      {"SIGTERM while waiting on the socket", false, false, false, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SocketDoor::Setup s = Run();
    s.tcp = c.tcp;
    SocketDoor door(s);
    if (!c.beforeTheMenu) {
      ASSERT_TRUE(door.WaitFor(kPrompt));
    }
    if (c.signal) {
      kill(door.pid(), c.signal);
    } else if (c.reset) {
      door.Reset();
    } else {
      door.HangUp();
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(door.Finish(3000), 1);  // never a SIGPIPE death
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(door.error(), "");
    EXPECT_EQ(door.standardOutput(), "");
  }
}

TEST_F(SocketSite, Utf8CallerOnTelnet) {
  Fill(dir, "SocketTelnet\r\nCallerUTF8\r\n");
  const std::string streams = OnTheStreams("1\r");
  SocketDoor door(Run());
  // A broken sequence, whose breaking byte is the key; a character outside the code page.
  door.Answer(Utf8Of(kPrompt),
              "\xe2\x95"
              "1\u20ac\r\n");
  EXPECT_EQ(door.Finish(), 200);
  EXPECT_EQ(door.output(), Utf8Of(streams));
  EXPECT_EQ(door.output().substr(0, 10), "\f\u2554\u2550\u2550");  // the frame
  EXPECT_NE(door.output().find("Pick a\u00a0door"), std::string::npos);
  ExpectHandOff(door);
}

TEST_F(SocketSite, HandleThatIsNoSocketIsACriticalError) {
  struct Case {
    const char* option;
    SocketDoor::Handle handle;
    const char* message;
  };
  const Case cases[] = {
      {"/T:15", SocketDoor::kFile, "Comm handle 15 is not an open socket (a file)."},
      {"/T:15", SocketDoor::kNothing, "Comm handle 15 is not an open socket (no open descriptor)."},
      {"/T:1", SocketDoor::kNothing, "Comm handle 1 is not an open socket (a pipe)."},
      {"/T:2000000", SocketDoor::kNothing,
       "Comm handle 2000000 is not an open socket (no open descriptor)."},
      {"/T:-3", SocketDoor::kNothing, "Comm handle -3 is not an open socket (no open descriptor)."},
      {"/T:x7", SocketDoor::kNothing, "Comm handle is not a descriptor number."},
      {"/T:99999999999", SocketDoor::kNothing, "Comm handle is not a descriptor number."},
  };
  SyslogCatcher log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    SocketDoor::Setup s = Run({"/L:DOORS.LST", "/N:2", c.option});
    s.handle = c.handle;
    SocketDoor door(s);
    EXPECT_EQ(door.Finish(), 0);
    // The caller's side gets the kit's line; the reason goes to the sysop only.
    EXPECT_EQ(door.error(), "Critical Error [Gatewell]: Unable to open the caller's line.\n");
    std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::string("(") + c.message + ")"), std::string::npos) << lines[0];
    EXPECT_EQ(door.standardOutput(), "");  // no fall back to the standard streams
    EXPECT_EQ(door.UnreadInput(), "typed on stdin");
    EXPECT_FALSE(FileThere(dir / "DOOR.LOG"));
  }
}

}  // namespace

namespace {

// -1 is the invalid socket BBSes write for a caller on the standard streams (ENiGMA½ writes
// comm type 2 with it).
TEST_F(SocketSite, HandleMinusOneIsTheStandardStreams) {
  const std::string streams = OnTheStreams("1\r");
  DoorRun::Setup s;
  s.dir = dir.path();
  s.args = {"/L:DOORS.LST", "/N:2", "/T:-1"};
  DoorRun run(s);
  run.Answer(kPrompt, "1\r");
  EXPECT_EQ(run.Finish(), 200);
  EXPECT_EQ(run.output(), streams);
  EXPECT_EQ(run.error(), "");
}

}  // namespace

namespace {

// A drop file written with a rate of 0 (a telnet BBS's placeholder) does not take the caller
// off the socket: the menu goes there, not to the local terminal.
TEST_F(SocketSite, SocketWinsOverARateOfZero) {
  const std::string streams = OnTheStreams("1\r");
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 45, "0 BAUD,N,8,1"));
  SocketDoor door(Run());
  door.Answer(kPrompt, "1\r");
  EXPECT_EQ(door.Finish(), 200);
  EXPECT_EQ(door.output(), streams);
  ExpectHandOff(door);
}

}  // namespace
