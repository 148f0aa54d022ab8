// The caller's timing and keyboard against the built program: answers typed the instant the
// prompt shows, Ctrl-C and Ctrl-\ at every stage through the sample loop script, hang-up and
// termination signals the moment the program runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

void Pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string ProcText(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A signal mask line of /proc/PID/status ("SigBlk", "SigIgn") holds the signal.
bool MaskHolds(pid_t pid, const std::string& field, int signal) {
  std::string status = ProcText(pid, "status");
  size_t at = status.find(field + ":\t");
  if (at == std::string::npos) return false;
  unsigned long long mask = strtoull(status.c_str() + at + field.size() + 2, nullptr, 16);
  return (mask >> (signal - 1)) & 1;
}

// The running gatewell started by the loop script, 0 while there is none.
pid_t GatewellChild(pid_t shell) {
  std::stringstream children(ProcText(shell, "task/" + std::to_string(shell) + "/children"));
  pid_t child;
  while (children >> child) {
    if (ProcText(child, "comm") == "gatewell\n") return child;
  }
  return 0;
}

template <typename Condition>
bool PollUntil(Condition condition, int timeoutMs = 10000) {
  for (int waited = 0; waited < timeoutMs; ++waited) {
    if (condition()) return true;
    Pause(1);
  }
  return false;
}

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "DORINFO1.DEF", DorinfoFile("Quick", "Caller", 0, 20, 45));
    WriteFile(dir / "DOORS.LST", "F1,E1;Go\r\nHello;HELLO.BAT\r\n");
    WriteFile(dir / "HELLO.BAT", "echo hello from the door\n");
  }
  TempDir dir;
};

TEST_F(Keyboard, AnAnswerTypedTheInstantThePromptShowsIsNeverLost) {
  DoorRun::Setup setup;
  setup.dir = dir.path();
  setup.args = {"/L:DOORS.LST"};
  setup.terminal = true;
  DoorRun run(setup);
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(run.WaitFor("[1-1]: ")) << "round " << round;
    run.Type("7\r");  // no such door: the menu again, at once
  }
  ASSERT_TRUE(run.WaitFor("[1-1]: "));
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 100);
}

// Ctrl-C and Ctrl-\ at each stage of a visit, through the loop script on a terminal in the
// mode a BBS gives (cooked, signals from the keyboard on).
TEST_F(Keyboard, CtrlCAndCtrlBackslashEndNeitherTheProgramNorTheLoop) {
  DoorRun::Setup setup = LoopScriptRun(dir.path(), {"1", "-"});
  setup.terminal = true;
  DoorRun run(setup);
  const std::string storm = "\x03\x1c";
  pid_t gatewell = 0;
  // From the program's first instruction (keyboard signals ignored) to its prompt.
  ASSERT_TRUE(PollUntil([&] {
    gatewell = GatewellChild(run.pid());
    return gatewell && MaskHolds(gatewell, "SigIgn", SIGINT);
  }));
  bool prompted = false;
  for (int i = 0; i < 5000 && !prompted; ++i) {
    run.Type(storm);
    prompted = run.WaitFor("[1-1]: ", 2);
  }
  ASSERT_TRUE(prompted);
  struct Stage {
    const char* name;
    const char* keys;  // typed first
  };
  for (const Stage& stage : {Stage{"menu", ""}, Stage{"after the choice", "1"}}) {
    SCOPED_TRACE(stage.name);
    run.Type(stage.keys);
    for (int i = 0; i < 10; ++i) {
      run.Type(storm);
      Pause(2);
    }
  }
  // After Enter, with it: a key the terminal holds for whoever reads next. Signals made from
  // keys typed later would reach the door, which gets the terminal's normal signals.
  run.Type("\r" + storm);
  ASSERT_TRUE(run.WaitFor("hello from the door")) << run.output();
  ASSERT_TRUE(run.WaitFor("[1-1]: "));  // started again after the door
  // Leaving: while the program ends on the restored terminal, to the loop's end.
  run.Type("\r");
  while (GatewellChild(run.pid())) run.Type(storm);
  EXPECT_EQ(run.Finish(), 100);  // the loop ends with Gatewell's own status
  EXPECT_NE(ReadFile(dir / "DOOR.LOG").find("Executed door: Hello at "), std::string::npos);
}

TEST_F(Keyboard, HangUpOrTerminationTheMomentTheProgramRunsEndsWithOne) {
  for (int signal : {SIGHUP, SIGTERM}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::to_string(signal) + " round " + std::to_string(round));
      DoorRun::Setup setup;
      setup.dir = dir.path();
      setup.args = {"/L:DOORS.LST"};
      DoorRun run(setup);
      // The first instruction of main has run once the signal is held.
      ASSERT_TRUE(PollUntil([&] { return MaskHolds(run.pid(), "SigBlk", signal); }));
      run.Signal(signal);
      EXPECT_EQ(run.Finish(), 1);
    }
  }
}

}  // namespace
