// The drop file's write-back failed or killed at each of its system calls (strace's fault
// injection on the built program): the drop file is always the old one or the whole new one,
// a failed write-back still ends the run the way the caller chose, and a hang-up during it
// lets it finish.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

// DOOR.SYS of a local call: minutes on lines 18 (seconds) and 19.
std::string DoorSys(int minutes) {
  return DoorSysFor("COM0:", "0", minutes);
}

int TempFilesIn(const std::string& dir) {
  int count = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) count += std::string(e->d_name).rfind(".gatewell-", 0) == 0;
  closedir(d);
  return count;
}

TEST(WriteBack, FailedOrKilledAtEachSystemCallLeavesTheOldOrTheWholeNewFile) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  struct Point {
    const char* calls;
    const char* action;
    int status;
    bool written;  // the new content is in place
  };
  const Point points[] = {
      {"fchmod", "error=EPERM", 100, true},  // the mode and owner are kept where they can be
      {"fchown", "error=EPERM", 100, true},
      {"fsync", "error=EIO", 100, false},
      {"rename,renameat,renameat2", "error=EIO", 100, false},
      // A hang-up in the middle: the write-back is finished, the run ends with 1.
      {"fsync", "signal=HUP", 1, true},
      {"rename,renameat,renameat2", "signal=TERM", 1, true},
      {"fchmod", "signal=KILL", 137, false},
      {"fsync", "signal=KILL", 137, false},
      {"rename,renameat,renameat2", "signal=KILL", 137, false},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(std::string(p.calls) + " " + p.action);
    TempDir dir;
    WriteFile(dir / "DOORS.LST", "F1,E1;Go\r\nHello;HELLO.BAT\r\n");
    WriteFile(dir / "DOOR.SYS", DoorSys(45));
    // No node console: its state file is written with the same calls.
    WriteFile(dir / "no-console", "");
    WriteFile(dir / "door.cfg", "ConsoleDir no-console\r\n");
    DoorRun::Setup setup;
    setup.dir = dir.path();
    setup.program = "/usr/bin/strace";
    // Of these calls, the program makes only the write-back's.
    std::string inject = std::string("inject=") + p.calls + ":" + p.action;
    setup.args = {"-f", "-qq", "-o", "/dev/null", "-e", inject, GATEWELL_BINARY, "/L:DOORS.LST"};
    setup.env = {"ASAN_OPTIONS=detect_leaks=0"};  // the leak checker refuses to run under ptrace
    setup.terminal = true;
    setup.rows = 25;
    setup.columns = 80;
    DoorRun run(setup);
    ASSERT_TRUE(run.WaitFor("[1-1]: ", 10000)) << run.output();
    run.Type("\033[A");  // the sysop gives a minute: the write-back has something to write
    ASSERT_TRUE(run.WaitFor("Time left 46 min"));
    run.Type("\r");
    EXPECT_EQ(run.Finish(10000), p.status);
    EXPECT_EQ(ReadFile(dir / "DOOR.SYS"), DoorSys(p.written ? 46 : 45));
    if (p.status != 137) {
      EXPECT_EQ(TempFilesIn(dir.path()), 0);  // a failed write-back cleans up after itself
    }
  }
}

}  // namespace
