// The outer loop program under the BBSes' real hang-up patterns: the signal at the menu and in a
// door, to the loop's pid or its process group, with SIGHUP ignored on entry or not, and in the
// first moments of the call. A shell cannot do this (it cannot catch a signal ignored on entry,
// and dies by one before it passes a status on), so these run the program only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

void MakeSite(const TempDir& dir, const std::string& door) {
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 30));
  WriteFile(dir / "DOORS.LST", "F1,E1;Go\r\nWait;WAIT.BAT\r\n");
  WriteFile(dir / "WAIT.BAT", "echo $$ >door.pid\n" + door);
}

// A door that waits for the caller's line.
const char kReadingDoor[] = "echo door waits\nread -r line\necho \"door got $line\"\n";

bool Gone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    if (kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The loop has passed its first instruction when it catches SIGHUP (it blocks it first; while
// it waits in sigwaitinfo the kernel shows the signal as not blocked).
bool Holding(pid_t pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return (strtoull(line.c_str() + 7, nullptr, 16) >> (SIGHUP - 1)) & 1;
    }
  }
  return false;
}

void WaitUntilHolding(pid_t pid) {
  for (int i = 0; i < 20000 && !Holding(pid); ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// The loop's child once it is the program file path (an exec done, its first line not yet run).
pid_t ChildRunning(pid_t loop, const std::string& path) {
  std::string children =
      "/proc/" + std::to_string(loop) + "/task/" + std::to_string(loop) + "/children";
  for (int i = 0; i < 100000; ++i) {
    std::istringstream list(ReadFile(children));
    pid_t child;
    while (list >> child) {
      char exe[PATH_MAX];
      std::string link = "/proc/" + std::to_string(child) + "/exe";
      ssize_t n = readlink(link.c_str(), exe, sizeof exe - 1);
      if (n > 0 && std::string(exe, static_cast<size_t>(n)) == path) return child;
    }
  }
  return -1;
}

std::string RealPath(const char* path) {
  char real[PATH_MAX];
  return realpath(path, real) ? real : path;
}

// How each BBS ends a call (measured under each): what it sends, to whom, and whether the loop
// was started with SIGHUP ignored.
struct HangUp {
  const char* bbs;
  bool hangUpIgnored;
  bool toGroup;
  int signal;  // 0: the terminal closes (the kernel's SIGHUP to the session)
};
const HangUp kHangUps[] = {
    // SIGTERM follows 5 s later: the call must have ended long before.
    {"Synchronet: SIGHUP, ignored on entry, to the loop's pid", true, false, SIGHUP},
    {"Synchronet: SIGTERM to the loop's pid", true, false, SIGTERM},
    {"ENiGMA: one SIGHUP to the loop's pid", false, false, SIGHUP},
    {"SIGHUP to the process group", false, true, SIGHUP},
    {"SIGHUP to the process group, ignored on entry", true, true, SIGHUP},
    {"the terminal closes", false, false, 0},
};

DoorRun::Setup OnATerminal(const TempDir& dir, const HangUp& hangUp) {
  DoorRun::Setup setup = LoopRun(kLoopProgram, dir.path(), {"1", "DORINFO1.DEF"});
  setup.terminal = true;  // setsid: the loop's process group is its pid
  setup.hangUpIgnored = hangUp.hangUpIgnored;
  return setup;
}

void Send(DoorRun& run, const HangUp& hangUp) {
  if (hangUp.signal == 0) {
    run.HangUp();
  } else {
    kill(hangUp.toGroup ? -run.pid() : run.pid(), hangUp.signal);
  }
}

TEST(LoopHangUp, AtTheMenuStatusOneAtOnce) {
  for (const HangUp& hangUp : kHangUps) {
    SCOPED_TRACE(hangUp.bbs);
    TempDir dir;
    MakeSite(dir, kReadingDoor);
    DoorRun run(OnATerminal(dir, hangUp));
    ASSERT_TRUE(run.WaitFor("[1-1]: "));
    Send(run, hangUp);
    EXPECT_EQ(run.Finish(2500), 1);  // Gatewell's status for a hang-up, never the signal's
  }
}

TEST(LoopHangUp, InADoorThePassedOnSignalEndsItAndNothingStartsAgain) {
  for (const HangUp& hangUp : kHangUps) {
    SCOPED_TRACE(hangUp.bbs);
    TempDir dir;
    MakeSite(dir, kReadingDoor);
    DoorRun run(OnATerminal(dir, hangUp));
    run.Answer("[1-1]: ", "1\r");
    ASSERT_TRUE(run.WaitFor("door waits"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the door is in its read
    Send(run, hangUp);
    EXPECT_EQ(run.Finish(2500), 1);
    EXPECT_TRUE(Gone(std::stoi(ReadFile(dir / "door.pid"))));
    EXPECT_EQ(run.output().find("door got"), std::string::npos);
    // Gatewell was not started again: the door's return is not logged.
    EXPECT_EQ(ReadFile(dir / "DOOR.LOG").find("Returned from door"), std::string::npos);
  }
}

// The door had the terminal's foreground and its own process group: the caller's keys reached
// it, and the menu gets the terminal back afterwards.
TEST(LoopHangUp, ADoorGetsTheTerminalAndGivesItBack) {
  TempDir dir;
  MakeSite(dir, kReadingDoor);
  DoorRun run(OnATerminal(dir, kHangUps[2]));
  run.Answer("[1-1]: ", "1\r");
  ASSERT_TRUE(run.WaitFor("door waits"));
  run.Answer("", "typed\r");
  ASSERT_TRUE(run.WaitFor("door got typed"));
  run.Answer("[1-1]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
}

// A door stopped by the terminal's Ctrl-Z (its own process group, in the foreground) would hold
// the call for good: the loop lets it go on.
TEST(LoopHangUp, ADoorThatIsStoppedGoesOn) {
  TempDir dir;
  MakeSite(dir, "kill -TSTP $$\necho went on\n");
  DoorRun run(OnATerminal(dir, kHangUps[2]));
  run.Answer("[1-1]: ", "1\r");
  ASSERT_TRUE(run.WaitFor("went on"));
  run.Answer("[1-1]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
}

TEST(LoopHangUp, ADoorThatIgnoresHangUpsIsEndedWithinTheSecond) {
  TempDir dir;
  MakeSite(dir, "trap '' HUP TERM\necho door waits\nwhile :; do sleep 1; done\n");
  DoorRun run(OnATerminal(dir, kHangUps[0]));
  run.Answer("[1-1]: ", "1\r");
  ASSERT_TRUE(run.WaitFor("door waits"));
  run.Signal(SIGHUP);
  EXPECT_EQ(run.Finish(2500), 1);
  EXPECT_TRUE(Gone(std::stoi(ReadFile(dir / "door.pid"))));
}

// A hang-up in the first moments of the call: to the loop as soon as it holds its signals, at
// once and a little later, and to the whole group (which reaches Gatewell itself).
TEST(LoopHangUp, InTheFirstMillisecondsStatusOne) {
  for (bool toGroup : {false, true}) {
    for (int delayUs : {0, 100, 300, 1000, 2000, 4000, 8000, 16000, 32000}) {
      SCOPED_TRACE(std::to_string(delayUs) + (toGroup ? " us, to the group" : " us, to the pid"));
      TempDir dir;
      MakeSite(dir, kReadingDoor);
      DoorRun::Setup setup = LoopRun(kLoopProgram, dir.path(), {"1", "DORINFO1.DEF"});
      setup.ownGroup = true;
      DoorRun run(setup);
      WaitUntilHolding(run.pid());
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      kill(toGroup ? -run.pid() : run.pid(), SIGHUP);
      EXPECT_EQ(run.Finish(), 1);
    }
  }
}

// As soon as the loop's child is the Gatewell program, before its first line, a SIGHUP to it
// alone (as a terminal's hang-up reaches each process of its foreground): it must wait for
// Gatewell rather than kill it, and Gatewell's own status 1 is the call's.
TEST(LoopHangUp, TheMomentGatewellIsStartedStatusOne) {
  std::string gatewell = RealPath(GATEWELL_BINARY);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    TempDir dir;
    MakeSite(dir, kReadingDoor);
    DoorRun::Setup setup = LoopRun(kLoopProgram, dir.path(), {"1", "DORINFO1.DEF"});
    setup.ownGroup = true;
    DoorRun run(setup);
    pid_t child = ChildRunning(run.pid(), gatewell);
    ASSERT_GT(child, 0);
    kill(child, SIGHUP);
    EXPECT_EQ(run.Finish(), 1);
  }
}

}  // namespace
