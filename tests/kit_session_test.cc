// The kit's session on a fake clock and line: the time limit, the inactivity time-out, carrier
// loss and the exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "kit/internal.h"
#include "kit/kit.h"
#include "tests/fake_platform.h"
#include "tests/test_helpers.h"

namespace {

class KitSession : public KitTest {};

std::string Warning(const std::string& text) {
  return "\n\r" + text + "\n\r";
}

const std::string kTimeUp = Warning("Sorry, you have used up of your time for this session.");
const std::string kIdleOut =
    Warning("Maximum user inactivity time has elapsed, please call again.");
const std::string kIdleWarning =
    Warning("You will be disconnected in 10 seconds unless you press a key.");

TEST_F(KitSession, MinutesLeftGoDownEachMinuteWithWarnings) {
  KitControl.MinutesLeft = 5;
  KitControl.InactivityTimeout = 1000;
  struct Step {
    int64_t advanceMs;
    int minutesLeft;
    std::string sent;
  };
  const Step steps[] = {
      {59999, 5, ""},
      {1, 4, ""},
      {60000, 3, Warning("You have 3 minutes left for this session.")},
      {30000, 3, ""},
      {30000, 2, Warning("You have 2 minutes left for this session.")},
      {60000, 1, Warning("You have 1 minute left for this session.")},
  };
  for (const Step& step : steps) {
    Fake.Advance(step.advanceMs);
    Fake.Type("k");  // keys do not stop the clock
    KitKernel();
    EXPECT_EQ(KitControl.MinutesLeft, step.minutesLeft) << Fake.ms - kStartMs;
    EXPECT_EQ(TakeSent(), step.sent) << Fake.ms - kStartMs;
  }
  Fake.Advance(60000);
  EXPECT_EQ(ExitLevel([] { KitKernel(); }), 3);
  EXPECT_EQ(KitControl.MinutesLeft, 0);
  EXPECT_EQ(Fake.sent, kTimeUp);
}

// Waiting for a key, the kit wakes in time for each minute and ends the call on the minute.
TEST_F(KitSession, TimeRunsOutWhileWaiting) {
  KitControl.MinutesLeft = 4;
  KitControl.InactivityTimeout = 1000;
  EXPECT_EQ(ExitLevel([] { KitWaitKey(); }), 3);
  EXPECT_EQ(Fake.ms - kStartMs, 4 * 60000);
  EXPECT_EQ(Fake.sent, Warning("You have 3 minutes left for this session.") +
                           Warning("You have 2 minutes left for this session.") +
                           Warning("You have 1 minute left for this session.") + kTimeUp);
  EXPECT_EQ(Fake.zeroWaitReads, 0);
}

TEST_F(KitSession, NoTimeLeftAtTheStart) {
  for (int16_t minutes : {0, -1, -300}) {
    FreshState();
    KitControl.MinutesLeft = minutes;
    Fake.reads = 0;
    EXPECT_EQ(ExitLevel([] { KitKernel(); }), 3) << minutes;
    EXPECT_EQ(Fake.sent, kTimeUp) << minutes;
    EXPECT_EQ(Fake.reads, 0) << "waited for the line first";
  }
}

TEST_F(KitSession, InactivityWarnsThenEndsTheCall) {
  EXPECT_EQ(ExitLevel([] { KitWaitKey(); }), 4);
  EXPECT_EQ(Fake.ms - kStartMs, 200000);
  EXPECT_EQ(Fake.sent, kIdleWarning + kIdleOut);
}

// One pass of the kernel at a point of time from the start, without waiting there.
void KernelAt(int64_t ms) {
  Fake.ms = KitTest::kStartMs + ms;
  Fake.Quiet(0);
  KitKernel();
}

TEST_F(KitSession, InactivityWarningComesTenSecondsBefore) {
  KitControl.InactivityTimeout = 30;
  KernelAt(19999);
  EXPECT_EQ(TakeSent(), "");
  KernelAt(20000);
  EXPECT_EQ(TakeSent(), kIdleWarning);
  KernelAt(29999);
  EXPECT_EQ(TakeSent(), "");
  EXPECT_EQ(ExitLevel([] { KernelAt(30000); }), 4);
  EXPECT_EQ(Fake.sent, kIdleOut);
}

TEST_F(KitSession, ShortTimeOutHasNoWarning) {
  KitControl.InactivityTimeout = 8;  // no room for a warning 10 seconds before
  Fake.Type("a");
  KitWaitKey();
  EXPECT_EQ(ExitLevel([] { KitWaitKey(); }), 4);
  EXPECT_EQ(Fake.ms - kStartMs, 8000);
  EXPECT_EQ(Fake.sent, kIdleOut);
}

TEST_F(KitSession, AKeyStartsTheInactivityTimeAgain) {
  // Keys after 150 s and, past the warning, after 345 s.
  Fake.Quiet(150000);
  Fake.Type("a");
  Fake.Quiet(195000);
  Fake.Type("b");
  EXPECT_EQ(KitWaitKey(), 'a');
  EXPECT_EQ(TakeSent(), "");
  EXPECT_EQ(KitWaitKey(), 'b');
  EXPECT_EQ(TakeSent(), kIdleWarning);
  EXPECT_EQ(ExitLevel([] { KitWaitKey(); }), 4);
  EXPECT_EQ(Fake.ms - kStartMs, 345000 + 200000);
  EXPECT_EQ(Fake.sent, kIdleWarning + kIdleOut);  // warned again
}

TEST_F(KitSession, CarrierLostOnTheLine) {
  KitPrintf("Hello");
  Fake.Type("ab");
  Fake.HangUp();
  char buffer[8];
  EXPECT_EQ(ExitLevel([&] { KitInputString(buffer, 5, ' ', '~'); }), 1);
  EXPECT_EQ(Fake.sent, "Helloab");
  EXPECT_EQ(Fake.writesAfterHangUp, 0);
  EXPECT_TRUE(KitLineIsDead());
}

TEST_F(KitSession, CarrierLostWhileWriting) {
  KitPrintf("Hello");
  Fake.writeFails = true;
  EXPECT_EQ(ExitLevel([] { KitKernel(); }), 1);
  EXPECT_EQ(Fake.writesRefused, 1);
  // Nothing more is tried on the dead line, also by a later exit.
  KitPrintf("more");
  EXPECT_EQ(ExitLevel([] { KitExit(3, false); }), 3);
  EXPECT_EQ(Fake.writesRefused, 1);
  EXPECT_EQ(Fake.sent, "");
}

// A caller who stops reading is inactive like one who stops typing: a write that nothing takes
// ends the call at the inactivity time-out or at the end of the time, whichever comes first,
// also in the exit, and a caller who reads slowly keeps the call.
TEST_F(KitSession, ACallerWhoReadsNothingEndsTheCallAtTheFirstLimit) {
  struct Case {
    const char* what;
    int16_t minutes;
    uint16_t idleSeconds;
    int64_t typedAtMs;  // a key before the write; -1 none
    int level;
    int64_t endsAtMs;
  } cases[] = {
      {"inactivity first", 60, 20, -1, 4, 20000},
      {"the time first", 1, 200, -1, 3, 60000},
      {"a key moves the inactivity on", 60, 20, 5000, 4, 25000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshState();
    Fake.ms = kStartMs;
    KitSetMinuteStartMs(Fake.ms);
    KitActivity();
    KitControl.MinutesLeft = c.minutes;
    KitControl.InactivityTimeout = c.idleSeconds;
    if (c.typedAtMs >= 0) {
      Fake.Quiet(c.typedAtMs);
      Fake.Type("k", 0);
      EXPECT_EQ(KitWaitKey(), 'k');
    }
    Fake.takes = 1000;  // the kernel's buffer fills, then the caller reads nothing
    std::string screen(4 << 20, 'x');
    EXPECT_EQ(ExitLevel([&] { KitSend(screen.data(), screen.size()); }), c.level);
    EXPECT_EQ(Fake.ms - kStartMs, c.endsAtMs);
    EXPECT_EQ(Fake.sent.size(), 1000u);
    EXPECT_TRUE(KitLineIsDead());
    Fake.takes = -1;
    Fake.sent.clear();
  }

  // The exit's last write: the status says why, nothing waits longer.
  FreshState();
  KitControl.MinutesLeft = 60;
  KitControl.InactivityTimeout = 20;
  KitSendText("Bye");
  Fake.takes = 0;
  int64_t start = Fake.ms;
  EXPECT_EQ(ExitLevel([] { KitExit(200, false); }), 4);
  EXPECT_EQ(Fake.ms - start, 20000);
  Fake.takes = -1;

  // One byte every 15 seconds is reading: the call lasts to the end of its time.
  FreshState();
  KitControl.MinutesLeft = 2;
  KitControl.InactivityTimeout = 20;
  start = Fake.ms;
  static int64_t lastTaken;
  lastTaken = Fake.ms;
  KitStreams.WriteBytes = [](const uint8_t* data, size_t, int timeoutMs) -> long {
    Fake.ms += timeoutMs;
    if (Fake.ms - lastTaken < 15000) return 0;
    lastTaken = Fake.ms;
    Fake.sent.push_back(static_cast<char>(data[0]));
    return 1;
  };
  std::string text(100, 'y');
  EXPECT_EQ(ExitLevel([&] {
              KitSend(text.data(), text.size());
              KitFlush();
            }),
            3);
  EXPECT_EQ(Fake.ms - start, 120000);
  EXPECT_EQ(Fake.sent, std::string(8, 'y'));
}

TEST_F(KitSession, CarrierLostAtThePagePrompt) {
  TempDir dir;
  ScopedChdir inside(dir.path());
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\r\n";
  WriteFile(dir / "PAGE.ASC", text);
  Fake.HangUp();
  EXPECT_EQ(ExitLevel([] { KitSendFile("PAGE"); }), 1);
  EXPECT_EQ(Fake.writesAfterHangUp, 0);
}

TEST_F(KitSession, KitExitGoesBackToTheStartAndGivesBackHeldMinutes) {
  TempDir start;
  TempDir doors;
  ScopedChdir inside(start.path());
  static std::string doorDir;
  doorDir = doors.path();
  // The configuration hook as a door's reader would do it: a custom drop file's values, then
  // the door directory.
  KitControl = {};
  KitControl.ConfigReaderHook = [](const char*) {
    KitControl.CustomDropFileRead = true;
    KitControl.ConnectRate = 2400;
    KitControl.MinutesLeft = 50;
    KitControl.MaximumDoorTime = 20;
    KitStartSession();
    KitChangeDir(doorDir.c_str());
  };
  KitInit();
  EXPECT_FALSE(KitControl.LocalCall);
  EXPECT_EQ(KitControl.MinutesLeft, 20);
  EXPECT_EQ(KitControl.HeldBackMinutes, 30);
  char cwd[1024];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  EXPECT_EQ(std::string(cwd), doorDir);
  KitPrintf("menu");
  EXPECT_EQ(ExitLevel([] { KitExit(5, false); }), 5);
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  EXPECT_EQ(std::string(cwd), start.path());
  EXPECT_EQ(KitControl.MinutesLeft, 50);
  EXPECT_EQ(KitControl.HeldBackMinutes, 0);
  EXPECT_EQ(Fake.sent, "menu");  // written before the end; nothing of KitInit's own
  EXPECT_EQ(ScreenRow(0), "");   // the local screen is reset
}

TEST_F(KitSession, GivenBackMinutesNeverWrapAround) {
  KitControl.MinutesLeft = 32760;
  KitControl.HeldBackMinutes = 100;
  EXPECT_EQ(ExitLevel([] { KitExit(100, false); }), 100);
  EXPECT_EQ(KitControl.MinutesLeft, 32767);
}

}  // namespace
