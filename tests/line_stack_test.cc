// The caller's line as the kit uses it: the UTF-8 filter over the standard streams, and the
// telnet filter over a scripted byte-wise transport like the socket's.
#include <gtest/gtest.h>

#include <string>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/line.h"
#include "kit/platform.h"
#include "tests/fake_platform.h"

namespace {

class CallerUtf8 : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    KitControl.CallerUTF8 = true;
  }
  std::string Input(unsigned char lowest = ' ', unsigned char highest = 0xff) {
    char buffer[16];
    KitInputString(buffer, 10, lowest, highest);
    return buffer;
  }
};

TEST_F(CallerUtf8, TextAndKeysOnTheStandardStreams) {
  KitSendText("\x1b[0;1m\xc9\xcd\xbb\r\n");
  EXPECT_EQ(TakeSent(), "\x1b[0;1m\u2554\u2550\u2557\r\n");
  // A frame character, a letter, a character outside the code page, then Enter.
  Fake.Type("\u2554\u00e9\u20ac1\r");
  EXPECT_EQ(Input(),
            "\xc9\x82"
            "1");
  EXPECT_EQ(TakeSent(), "\u2554\u00e91\r\n");  // the echo in UTF-8 as well
}

TEST_F(CallerUtf8, SequenceSplitAcrossReadsAndInvalidOnes) {
  Fake.Type("\xe2\x95");
  Fake.Quiet(300);
  Fake.Type(
      "\x94\xc3"
      "2\xff"
      "3\r");
  EXPECT_EQ(Input(),
            "\xc9"
            "23");
}

TEST_F(CallerUtf8, RipAndAvatarCallsKeepCodePage437) {
  for (bool rip : {true, false}) {
    SCOPED_TRACE(rip ? "RIP" : "AVATAR");
    FreshState();
    Fake.script.clear();
    SetCallerTakes(KitGraphicsRip, rip);
    SetCallerTakes(KitGraphicsAvatar, !rip);
    KitSendText("!|c0F\xc9\xcd");
    EXPECT_EQ(TakeSent(), "!|c0F\xc9\xcd");
    Fake.Type("\xc9\x82\r");
    EXPECT_EQ(Input(), "\xc9\x82");
  }
}

// A socket-like transport: a byte at a time from a script, everything written kept.
std::string pending;
std::string wire;
int reads;
long wireRoom = -1;  // bytes the caller still takes; -1: all
int writes, zeroWaitWrites;

int ScriptRead(uint8_t* buffer, int max, int) {
  ++reads;
  if (pending.empty()) return 0;
  size_t n = std::min(pending.size(), static_cast<size_t>(max));
  memcpy(buffer, pending.data(), n);
  pending.erase(0, n);
  return static_cast<int>(n);
}
long ScriptWrite(const uint8_t* data, size_t length, int timeoutMs) {
  ++writes;
  if (timeoutMs == 0) ++zeroWaitWrites;
  if (wireRoom >= 0 && length > static_cast<size_t>(wireRoom))
    length = static_cast<size_t>(wireRoom);
  if (wireRoom >= 0) wireRoom -= static_cast<long>(length);
  wire.append(reinterpret_cast<const char*>(data), length);
  return static_cast<long>(length);
}
bool ScriptPeek(uint8_t* byte) {
  if (pending.empty()) return false;
  *byte = static_cast<uint8_t>(pending[0]);
  return true;
}
void ScriptClose() {}

class TelnetLine : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    pending.clear();
    wire.clear();
    reads = 0;
    wireRoom = -1;
    writes = zeroWaitWrites = 0;
    LineUse({ScriptRead, ScriptWrite, ScriptPeek, ScriptClose, true}, true);
  }
  void TearDown() override {
    LineReset();
    KitTest::TearDown();
  }
};

TEST_F(TelnetLine, CommandsRemovedOptionsRefusedAndNothingReadPastTheKey) {
  pending =
      "\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0"
      "1\xff\xff\r\nX";
  EXPECT_EQ(KitWaitKey(), '1');
  EXPECT_EQ(wire, "\xff\xfc\x18");  // DO TERMINAL-TYPE refused; the subnegotiation gone
  EXPECT_EQ(KitWaitKey(), 0xff);
  EXPECT_EQ(KitWaitKey(), '\r');
  // The LF of the Enter went with the CR; what was typed after it is still on the line.
  EXPECT_EQ(pending, "X");
  EXPECT_FALSE(KitKeyWaiting());
}

// A peer that floods requests and reads nothing: one answer an option, queued, never a wait in
// the read path; what the caller does not take yet goes out before the next text.
TEST_F(TelnetLine, AnswersAreQueuedOnceAnOptionAndNeverWaitedFor) {
  std::string flood;
  for (int i = 0; i < 5000; ++i) flood += "\xff\xfd\x01\xff\xfb\x18";
  pending = flood + "1";
  wireRoom = 0;  // the caller reads nothing
  EXPECT_EQ(KitWaitKey(), '1');
  EXPECT_EQ(wire, "");
  EXPECT_EQ(zeroWaitWrites, writes);  // every answer was tried without a wait
  wireRoom = 4;                       // room for one answer and a byte of the next
  pending.assign(1, '2');
  EXPECT_EQ(KitWaitKey(), '2');
  EXPECT_EQ(wire, "\xff\xfb\x01\xff");
  wireRoom = -1;
  KitSendText("menu");
  KitFlush();
  EXPECT_EQ(wire, "\xff\xfb\x01\xff\xfe\x18menu");
}

TEST_F(TelnetLine, CrNulIsOneEnterAndTheNextKeyStays) {
  pending = std::string(
      "\r\0"
      "5",
      3);
  EXPECT_EQ(KitWaitKey(), '\r');
  EXPECT_EQ(pending, "5");
  EXPECT_EQ(KitWaitKey(), '5');
}

TEST_F(TelnetLine, OutputDoubles0xFFAndUtf8GoesUnderTelnet) {
  KitSendText(
      "a\xff"
      "b");
  KitFlush();
  EXPECT_EQ(wire,
            "a\xff\xff"
            "b");
  wire.clear();
  KitControl.CallerUTF8 = true;
  KitSendText("\xc9\xff");
  KitFlush();
  EXPECT_EQ(wire, "\u2554\u00a0");
}

// The check's preview is a transport of its own under the line: the seam to the system is left as
// it was, and the line put back afterwards carries the caller's bytes as they are.
using PreviewLine = KitTest;

TEST_F(PreviewLine, ShowsTheCallersTextAndLeavesTheSeamAlone) {
  const KitStreamOps before = KitStreams;
  KitPreviewStart();
  EXPECT_EQ(KitStreams.ReadBytes, before.ReadBytes);
  EXPECT_EQ(KitStreams.WriteBytes, before.WriteBytes);
  Fake.Type("k");
  KitPrintf("\xb0x\r\n");
  EXPECT_EQ(TakeSent(), "\u2591x\r\n");
  uint8_t keys[4];
  EXPECT_EQ(LineRead(keys, 4, 0), 0);  // no key is read

  LineReset();
  KitPrintf("\xb0x");
  EXPECT_EQ(TakeSent(), "\xb0x");
  EXPECT_EQ(LineRead(keys, 4, 0), 1);
  EXPECT_EQ(keys[0], 'k');
}

}  // namespace
