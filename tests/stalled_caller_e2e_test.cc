// A caller who stops reading, on every transport the BBS may give: a screen file of megabytes
// that nobody takes, and a telnet peer that floods requests and reads nothing. The call ends at
// the inactivity time-out with status 4 instead of holding the node.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/e2e_helpers.h"
#include "tests/socket_helpers.h"
#include "tests/test_helpers.h"

namespace {

constexpr int kIdleSeconds = 3;
// The start of the program and the last wait's rounding; the call itself ends on time.
constexpr int64_t kSlackMs = 1500;

class StalledCaller : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 1, 20, 45));
    WriteFile(dir / "DOORS.LST", "F1,E1,91;Pick a door\r\nFortune;FORTUNE.BAT;0\r\n");
    WriteFile(dir / "FORTUNE.BAT", "echo fortune\n");
    WriteFile(dir / "BIG.ASC", std::string(4 << 20, 'x'));
  }
  void Config(const std::string& extra = "") {
    WriteFile(dir / "door.cfg",
              "InactivityTimeout " + std::to_string(kIdleSeconds) + "\r\n" + extra);
  }
  static void ExpectOnTime(int64_t startMs) {
    int64_t took = NowMs() - startMs;
    EXPECT_GE(took, kIdleSeconds * 1000);
    EXPECT_LE(took, kIdleSeconds * 1000 + kSlackMs);
  }
  TempDir dir;
};

TEST_F(StalledCaller, AScreenNobodyReadsEndsTheCallOnTheStandardStreams) {
  Config();
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "pseudo-terminal" : "pipe");
    DoorRun::Setup s;
    s.dir = dir.path();
    s.args = {"/L:DOORS.LST", "/S:BIG"};
    s.terminal = terminal;
    int64_t start = NowMs();
    DoorRun run(s);
    EXPECT_EQ(run.FinishUnread(kIdleSeconds * 1000 + 5000), 4);
    ExpectOnTime(start);
  }
}

TEST_F(StalledCaller, AScreenNobodyReadsEndsTheCallOnASocket) {
  Config();
  for (bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "loopback TCP" : "socket pair");
    SocketDoor::Setup s;
    s.dir = dir.path();
    s.args = {"/L:DOORS.LST", "/S:BIG", "/T:15"};
    s.tcp = tcp;
    s.bufferBytes = 65536;  // loopback TCP would take megabytes before it stops taking more
    int64_t start = NowMs();
    SocketDoor door(s);
    EXPECT_EQ(door.FinishUnread(kIdleSeconds * 1000 + 5000), 4);
    ExpectOnTime(start);
    EXPECT_GT(door.output().size(), 0u);
    EXPECT_LT(door.output().size(), 4u << 20);
  }
}

// Each request would be a 3-byte answer: the peer gets one for the option (echo, in force),
// however many came.
TEST_F(StalledCaller, ATelnetFloodThatIsNeverReadGetsOneAnswerAndEndsTheCall) {
  Config("SocketTelnet\r\n");
  SocketDoor::Setup s;
  s.dir = dir.path();
  s.args = {"/L:DOORS.LST", "/T:15"};
  s.tcp = true;
  int64_t start = NowMs();
  SocketDoor door(s);
  std::atomic<bool> stop{false};
  std::atomic<long> sent{0};
  std::thread flood([&] {
    std::string requests;
    for (int i = 0; i < 1000; ++i) requests += "\xff\xfd\x01";
    while (!stop) {
      size_t n = door.Offer(requests);
      sent += static_cast<long>(n);
      if (n < requests.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  bool ended = WaitUntilEnded(door.pid(), kIdleSeconds * 1000 + 5000);
  stop = true;
  flood.join();
  ASSERT_TRUE(ended);
  ExpectOnTime(start);
  EXPECT_EQ(door.Finish(), 4);
  EXPECT_GT(sent, 100000);  // the program took the flood as it came
  const std::string& got = door.output();
  size_t answers = 0;
  for (size_t at = got.find("\xff\xfb\x01"); at != std::string::npos;
       at = got.find("\xff\xfb\x01", at + 1)) {
    ++answers;
  }
  EXPECT_EQ(answers, 1u) << got.size();
}

}  // namespace
