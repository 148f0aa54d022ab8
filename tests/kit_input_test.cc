// Line input from the caller with its echo, and discarding keys typed ahead.
#include <gtest/gtest.h>

#include <string>

#include "kit/internal.h"
#include "kit/kit.h"
#include "tests/fake_platform.h"

namespace {

class KitInput : public KitTest {};

struct InputCase {
  std::string keys;
  int maxLength;
  unsigned char lowest, highest;
  std::string text;
  std::string echo;
};

TEST_F(KitInput, InputString) {
  const InputCase cases[] = {
      {"abc\r", 10, ' ', '~', "abc", "abc\r\n"},
      {"\r", 10, ' ', '~', "", "\r\n"},
      {"\rabc", 10, ' ', '~', "", "\r\n"},
      {"12345\r", 3, '0', '9', "123", "123\r\n"},
      {"1a2 3\r", 5, '0', '9', "123", "123\r\n"},
      {"\x01\n\x1b"
       "7\r",
       5, ' ', '~', "7", "7\r\n"},
      {"ab\bc\r", 10, ' ', '~', "ac", "ab\b \bc\r\n"},
      {"ab\x7f\x7f\x7f"
       "c\r",
       10, ' ', '~', "c", "ab\b \b\b \bc\r\n"},
      {"\b\x7f\r", 10, ' ', '~', "", "\r\n"},
      {"abc\bde\r", 3, ' ', '~', "abd", "abc\b \bd\r\n"},
      {"\x80\xff\r", 5, 0x80, 0xff, "\x80\xff", "\x80\xff\r\n"},
      {"9\r", 0, '0', '9', "", "\r\n"},
  };
  for (const InputCase& c : cases) {
    FreshState();
    Fake.script.clear();
    Fake.Type(c.keys);
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    KitInputString(buffer, c.maxLength, c.lowest, c.highest);
    EXPECT_EQ(std::string(buffer), c.text) << c.keys;
    EXPECT_EQ(TakeSent(), c.echo) << c.keys;
  }
}

TEST_F(KitInput, KeysAfterEnterWaitForTheNextInput) {
  Fake.Type("12\r34\r");
  char first[8], second[8];
  KitInputString(first, 5, '0', '9');
  KitInputString(second, 5, '0', '9');
  EXPECT_STREQ(first, "12");
  EXPECT_STREQ(second, "34");
}

TEST_F(KitInput, EnterAsCrLfOrCrNulIsOneKey) {
  Fake.Type(std::string("5\r\n6\r\0", 6));
  char first[8], second[8];
  KitInputString(first, 2, '0', '9');
  KitInputString(second, 2, '0', '9');
  EXPECT_STREQ(first, "5");
  EXPECT_STREQ(second, "6");
  EXPECT_FALSE(KitKeyWaiting());  // nothing left over to answer a later prompt
}

// Waiting blocks on the line with a time-out; it does not spin.
TEST_F(KitInput, WaitsWithoutSpinning) {
  Fake.Quiet(20000);
  Fake.Type("x\r");
  char buffer[4];
  KitInputString(buffer, 3, ' ', '~');
  EXPECT_STREQ(buffer, "x");
  EXPECT_EQ(Fake.ms - kStartMs, 20000);
  EXPECT_LE(Fake.reads, 25);
  EXPECT_EQ(Fake.zeroWaitReads, 0);
}

TEST_F(KitInput, EchoIsWrittenBeforeTheNextWait) {
  Fake.Type("a");
  Fake.Quiet(3000);
  Fake.Type("\r");
  char buffer[4];
  KitInputString(buffer, 3, ' ', '~');
  // The echo of "a" went out while the caller was still typing.
  EXPECT_EQ(Fake.sent, "a");
  EXPECT_EQ(Sent(), "a\r\n");
}

TEST_F(KitInput, ClearInputDiscardsKeysTypedAhead) {
  Fake.Type("zz");
  KitKernel();  // in the kit's ring by now
  ASSERT_TRUE(KitKeyWaiting());
  Fake.Type("abc");  // still on the line
  Fake.Quiet(50);
  Fake.Type("x\r");
  KitClearInput();
  EXPECT_FALSE(KitKeyWaiting());
  char buffer[8];
  KitInputString(buffer, 5, ' ', '~');
  EXPECT_STREQ(buffer, "x");
}

}  // namespace
