// The exit on a fake line that breaks at any byte of it, and the clear of typed-ahead keys
// against the pending prompt.
#include <gtest/gtest.h>

#include <string>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"
#include "tests/fake_platform.h"
#include "tests/test_helpers.h"

namespace {

// DOOR.SYS of a remote caller: security on line 15, seconds on 18, minutes on 19.
std::string RemoteDoorSys(int minutes) {
  return DoorSysFor("COM1:", "38400", minutes);
}

std::string Line(const std::string& text, int number) {
  size_t at = 0;
  for (int i = 1; i < number; ++i) at = text.find("\r\n", at) + 2;
  return text.substr(at, text.find("\r\n", at) - at);
}

// The line takes this many more bytes, then is gone.
size_t bytesLeft = 0;

long BreakingWrite(const uint8_t* data, size_t length, int) {
  if (bytesLeft == 0) return -1;
  size_t n = length < bytesLeft ? length : bytesLeft;
  Fake.sent.append(reinterpret_cast<const char*>(data), n);
  bytesLeft -= n;
  return static_cast<long>(n);
}

class KitExitTest : public KitTest {};

TEST_F(KitExitTest, ALineCutAtAnyByteOfTheExitStillWritesBackAndGivesBackTheTime) {
  const std::string farewell(300, 'x');
  for (size_t cut = 0; cut <= farewell.size(); cut += 7) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
    TempDir dir;
    ScopedChdir inside(dir.path());
    WriteFile(dir / "DOOR.SYS", RemoteDoorSys(50));
    FreshState();
    KitControl = {};
    KitControl.MaximumDoorTime = 20;
    KitStartSession();
    ASSERT_EQ(KitControl.MinutesLeft, 20);
    KitControl.MinutesLeft -= 3;  // used in the session
    KitControl.Security = 30;
    KitSend(farewell.data(), farewell.size());  // pending: the exit writes it
    bytesLeft = cut;
    KitStreams.WriteBytes = BreakingWrite;
    int level = ExitLevel([] { KitExit(200, false); });
    EXPECT_EQ(level, cut < farewell.size() ? 1 : 200);
    EXPECT_EQ(Fake.sent, farewell.substr(0, cut));
    std::string doorSys = ReadFile(dir / "DOOR.SYS");
    EXPECT_EQ(Line(doorSys, 15), "30");
    EXPECT_EQ(Line(doorSys, 18), std::to_string(47 * 60));
    EXPECT_EQ(Line(doorSys, 19), "47");
    EXPECT_FALSE(KitExiting());
  }
}

TEST_F(KitExitTest, AnExitReachedAgainFromInsideTheExitFinishesTheFirstOnce) {
  // A hang-up seen by the exit's own flush: the old kit ended the process on the spot.
  TempDir dir;
  ScopedChdir inside(dir.path());
  WriteFile(dir / "DOOR.SYS", RemoteDoorSys(40));
  KitControl = {};
  KitStartSession();
  KitControl.MinutesLeft = 35;
  KitPrintf("bye");
  Fake.writeFails = true;
  EXPECT_EQ(ExitLevel([] { KitExit(100, false); }), 1);
  EXPECT_EQ(Fake.writesRefused, 1);
  EXPECT_EQ(Line(ReadFile(dir / "DOOR.SYS"), 19), "35");
}

TEST_F(KitExitTest, ClearDropsOnlyKeysTypedBeforeThePromptGoesOut) {
  struct Case {
    const char* name;
    std::string before;  // on the line when the clear starts
    std::string after;   // arrives once the prompt has been written
    std::string kept;
  };
  const Case cases[] = {
      {"answer at once", "", "7\r", "7\r"},
      {"typed ahead", "12\r", "", ""},
      {"typed ahead, then answered", "12\r", "3\r", "3\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshState();
    Fake.script.clear();
    if (!c.before.empty()) Fake.Type(c.before);
    KitPrintf("Pick a door [1-9]: ");
    static std::string after;
    after = c.after;
    KitStreams.WriteBytes = [](const uint8_t* data, size_t length, int) {
      Fake.sent.append(reinterpret_cast<const char*>(data), length);
      if (!after.empty()) Fake.Type(after);  // the caller answers the moment the prompt shows
      after.clear();
      return static_cast<long>(length);
    };
    KitClearInput();
    EXPECT_EQ(Fake.sent, "Pick a door [1-9]: ");
    std::string kept;
    for (int i = 0; i < 8; ++i) KitService(0);
    while (KitKeyWaiting()) kept += static_cast<char>(KitTakeKey());
    EXPECT_EQ(kept, c.kept);
  }
}

TEST_F(KitExitTest, TheRingStampsActivityAndDropsWhenFull) {
  Fake.Advance(5000);
  KitPushKey('a');
  EXPECT_EQ(KitLastActivityMs(), Fake.ms);
  for (int i = 0; i < 300; ++i) KitPushKey('b');
  EXPECT_EQ(KitKeyRoom(), 0);
  EXPECT_EQ(KitPeekKey(), 'a');
  int count = 0;
  while (KitTakeKey()) ++count;
  EXPECT_EQ(count, 255);
}

}  // namespace
