// The sysop's messages in the system log: one readable line each, whatever a caller or a file
// put into them; never a wait on a log that does not take them; a message with nowhere to go
// said on the sysop's own commands, and foreseen by the check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/internal.h"
#include "kit/kit.h"
#include "tests/e2e_helpers.h"
#include "tests/syslog_catcher.h"
#include "tests/test_helpers.h"

namespace {

TEST(SystemLog, ControlCharactersOfACallerOrAFileAreShownVisibly) {
  SyslogCatcher log;
  KitSysopLog(false, "/bbs/\x1b]0;x\x07.sys", "no caller: %s",
              "Jo\xc2\x9b"
              "2J\r\nroot\x9b");
  std::vector<std::string> lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(": no caller: Jo\\u009B2J^M^Jroot\\x9B: /bbs/^[]0;x^G.sys"),
            std::string::npos)
      << lines[0];
  for (unsigned char c : lines[0]) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << static_cast<int>(c);
}

// A stream socket whose backlog is full: a blocking connect would wait until the daemon accepts.
class StuckLog {
 public:
  explicit StuckLog(const std::string& path) : path_(path) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener_, 0), 0);
    for (int i = 0; i < 64; ++i) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      int r = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      if (r != 0 && errno == EAGAIN) {
        close(fd);
        full_ = true;
        break;
      }
      waiting_.push_back(fd);
    }
  }
  ~StuckLog() {
    for (int fd : waiting_) close(fd);
    close(listener_);
  }
  bool full() const { return full_; }
  std::string Env() const { return "GATEWELL_SYSLOG_SOCKET=" + path_; }

 private:
  std::string path_;
  int listener_ = -1;
  bool full_ = false;
  std::vector<int> waiting_;
};

class SystemLogPlaces : public ::testing::Test {
 protected:
  void SetUp() override { KitResetState(); }  // no start directory: the current one
  void TearDown() override {
    KitSysopLogTellLoss(false);
    unsetenv("GATEWELL_SYSLOG_SOCKET");
  }
  // What the sysop's messages write on standard error while body runs.
  template <typename Body>
  std::string StandardError(Body body) {
    fflush(stderr);
    int saved = dup(2);
    int file = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
    body();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return ReadFile(dir / "stderr.txt");
  }
  TempDir dir;
};

TEST_F(SystemLogPlaces, AStuckStreamLogCostsTheMessageItsWayNotTheCallerAWait) {
  StuckLog stuck(dir / "log.sock");
  ASSERT_TRUE(stuck.full());
  setenv("GATEWELL_SYSLOG_SOCKET", (dir / "log.sock").c_str(), 1);
  ScopedChdir inside(dir.path());
  int64_t start = NowMs();
  KitSysopLog(true, "", "first message");
  KitSysopLog(false, "", "second message");
  EXPECT_LT(NowMs() - start, 500);
  std::string fallback = ReadFile(dir / "gatewell.err");
  EXPECT_NE(fallback.find("node 1: first message\n"), std::string::npos) << fallback;
  EXPECT_NE(fallback.find("node 1: second message\n"), std::string::npos) << fallback;
}

TEST_F(SystemLogPlaces, AMessageWithNowhereToGoIsSaidOnceOnTheSysopsOwnCommand) {
  setenv("GATEWELL_SYSLOG_SOCKET", (dir / "none.sock").c_str(), 1);
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "gatewell.err").c_str()), 0);
  ScopedChdir inside(dir.path());
  // A door run: the caller's screen is standard error, so nothing is said there.
  EXPECT_EQ(StandardError([] { KitSysopLog(false, "", "for the log"); }), "");
  KitSysopLogTellLoss(true);
  std::string said = StandardError([] {
    KitSysopLog(false, "/x", "refused");
    KitSysopLog(false, "", "again");
  });
  EXPECT_EQ(said, "gatewell: the sysop's messages are lost: the system log " + dir / "none.sock" +
                      " takes none (No such file or directory) and gatewell.err cannot be "
                      "written (it is a symbolic link, which is not followed); this one was: "
                      "node 1: "
                      "refused: /x\n");
  EXPECT_FALSE(FileThere(dir / "elsewhere"));
}

// A log that does not accept must not keep the caller from the run's first words, nor a hang-up
// from ending the run.
TEST(SystemLogRun, AStuckLogNeverHoldsTheRunBeforeItsMenu) {
  TempDir dir;
  StuckLog stuck(dir / "log.sock");
  ASSERT_TRUE(stuck.full());
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 45));
  DoorRun::Setup s;
  s.dir = dir.path();
  s.args = {"/L:MISSING.LST"};  // the critical error: a message at once, then a pause
  s.env = {stuck.Env()};
  DoorRun run(s);
  ASSERT_TRUE(run.WaitFor(": ", 2000)) << run.output();
  run.Signal(SIGHUP);
  int status = run.Finish(2000);
  EXPECT_TRUE(status == 0 || status == 1) << status;  // the critical error's, or the hang-up's
  EXPECT_NE(ReadFile(dir / "gatewell.err").find("No door list could be read."), std::string::npos);
}

}  // namespace
