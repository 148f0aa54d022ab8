// The whole program in this process, from its command line to its exit, on the fake clock and
// line: what a run shows only after minutes or seconds of waiting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "menu/startup.h"
#include "options/options.h"
#include "sitefiles/logfile.h"
#include "tests/e2e_helpers.h"
#include "tests/fake_platform.h"
#include "tests/test_helpers.h"

namespace {

class WholeProgram : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    KitControl = {};  // as a new process finds it
    unsetenv("TASK");
    WriteFile(dir / "DOORS.LST", "F1,E1;Go\r\nWord Hunt;WORDHUNT.BAT;10\r\n");
    WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 45));
  }
  void TearDown() override {
    KitTest::TearDown();
    Options = {};
    LogFileUse("");
  }
  // The errorlevel the run ends with.
  int Run() {
    ScopedChdir in(dir.path());
    const char* argv[] = {"gatewell", "/L:DOORS.LST", "/N:1", nullptr};
    return ExitLevel([&] { GatewellMain(3, const_cast<char**>(argv)); });
  }
  TempDir dir;
};

TEST_F(WholeProgram, InactivityTimeoutWarnsThenEnds) {
  WriteFile(dir / "door.cfg", "InactivityTimeout 11\r\n");
  EXPECT_EQ(Run(), 4);
  const std::string prompt = "Go [1-1]: ";
  const std::string warning =
      "\n\rYou will be disconnected in 10 seconds unless you press a key.\n\r";
  const std::string end = "\n\rMaximum user inactivity time has elapsed, please call again.\n\r";
  size_t at = Fake.sent.find(prompt);
  ASSERT_NE(at, std::string::npos) << Fake.sent;
  EXPECT_EQ(Fake.sent.substr(at + prompt.size()), warning + end);
  // Eleven seconds from the start, and the start's fixed pauses.
  EXPECT_GE(Fake.ms - kStartMs, 11000);
  EXPECT_LE(Fake.ms - kStartMs, 11000 + 50);
}

}  // namespace
