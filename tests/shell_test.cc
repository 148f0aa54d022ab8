// The sysop's shell: on the fake terminal in a unit test, and on a real one for what the shell
// inherits from the program.
#include <gtest/gtest.h>

#include <string>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"
#include "tests/e2e_helpers.h"
#include "tests/fake_platform.h"
#include "tests/test_helpers.h"

namespace {

// The fake RunShell captures nothing, so it leaves the program it was given here for the test to
// read.
std::string shellRun;

class SysopShell : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // Both tables are global, so they are copied before the fakes go in and put back in TearDown,
    // or later tests would run with them.
    savedTerminal_ = KitTerminal;
    savedProcess_ = KitProcess;
    // A global outlives the fixture, so a value from an earlier test could pass for this one's.
    shellRun.clear();
    KitTerminal.Size = [](int*, int*) { return false; };
    KitTerminal.Resized = [] { return false; };
    KitTerminal.RunShell = [](const char* program) {
      shellRun = program;
      Fake.Advance(10 * 60000);  // the sysop takes ten minutes
    };
    KitProcess.Environment = [](const char* name) -> const char* {
      // Any other variable reads as not set.
      return std::string(name) == "COMSPEC" ? "/opt/sysop/shell" : nullptr;
    };
    KitControl.LocalCall = true;
    KitControl.ConnectRate = 0;
    StartSession();
  }
  void TearDown() override {
    KitTerminal = savedTerminal_;
    KitProcess = savedProcess_;
    KitTest::TearDown();
  }

 private:
  KitTerminalOps savedTerminal_;
  KitProcessOps savedProcess_;
};

TEST_F(SysopShell, RunsTheConfiguredShellWithTheCallersClockStopped) {
  Fake.Type("\033j");
  KitService(0);
  EXPECT_EQ(shellRun, "/opt/sysop/shell");
  EXPECT_NE(Fake.sent.find("Type exit to return to the door."), std::string::npos);
  // This second call comes after the ten minutes: a clock that had run on would leave 50 minutes
  // here, not 60.
  KitService(0);
  EXPECT_EQ(KitControl.MinutesLeft, 60);  // neither minutes nor the inactivity time ran
  EXPECT_FALSE(KitInactivityWarned());
}

TEST(SysopShellOnATerminal, GetsDefaultSignalsAndTheMaskTheProgramWasStartedWith) {
  TempDir dir;
  WriteFile(dir / "DORINFO1.DEF",
            "Test BBS\r\nAda\r\nLovelace\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\n"
            "John\r\nDoe\r\nSpringfield\r\n1\r\n20\r\n45\r\n-1\r\n");
  WriteFile(dir / "DOORS.LST", "F1,E1;Go\r\nHello;HELLO.BAT\r\n");
  // Blocked and ignored signals are inherited through fork and exec, so grep, reading its own
  // status, shows what the shell was given.
  WriteFile(dir / "shell.sh", "#!/bin/sh\ngrep -E '^Sig(Blk|Ign)' /proc/self/status > sig.txt\n");
  // Makes shell.sh executable, then exec puts the program in this script's place, so its exit
  // status is the one the run reports.
  WriteFile(dir / "run.sh", "#!/bin/sh\nchmod +x shell.sh\nexec \"$@\"\n");
  DoorRun::Setup setup;
  setup.dir = dir.path();
  setup.program = "/bin/sh";
  setup.args = {"./run.sh", GATEWELL_BINARY, "/L:DOORS.LST"};
  setup.env = {"COMSPEC=" + dir / "shell.sh"};
  setup.terminal = true;
  DoorRun run(setup);
  ASSERT_TRUE(run.WaitFor("[1-1]: "));
  run.Type("\033j");
  ASSERT_TRUE(run.WaitFor("[1-1]: "));  // the screen drawn anew after the shell
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 100);
  // Zero masks mean that no signal is blocked and none ignored.
  EXPECT_EQ(ReadFile(dir / "sig.txt"), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

}  // namespace
