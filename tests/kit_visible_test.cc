// Text from a caller or a site file on the sysop's terminal: control characters made visible.
#include <gtest/gtest.h>

#include <string>

#include "kit/kit.h"

namespace {

std::string Visible(const std::string& text, size_t size = 200) {
  char out[200];
  KitVisible(out, size, text.c_str());
  return out;
}

TEST(KitVisible, ControlCharactersOfEveryKindAreShownNotSent) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Ann Local", "Ann Local"},
      {"\x1b]0;owned\x07\x1b[2J", "^[]0;owned^G^[[2J"},  // a title and a clear screen
      {"a\tb\r\nc\x7f", "a^Ib^M^Jc^?"},
      {"\x01\x1f", "^A^_"},
      {"raw \x9b"
       "2J and \x85",
       "raw \\x9B2J and \\x85"},  // C1 in an 8-bit terminal
      {"utf \xc2\x9b"
       "2J \xc2\x80",
       "utf \\u009B2J \\u0080"},  // C1 in UTF-8
      {"J\xc3\xb6rg \xc2\xa0\xe2\x80\x9b \xf0\x9f\x98\x80",
       "J\xc3\xb6rg \xc2\xa0\xe2\x80\x9b \xf0\x9f\x98\x80"},
      {"cp437 J\x94rg \xb0\xdb", "cp437 J\\x94rg \xb0\xdb"},  // a continuation byte alone
      {"cut \xe2\x80", "cut \xe2\\x80"},                      // a sequence cut short
      {"overlong \xc0\x9b \xe0\x82\x9b", "overlong \xc0\\x9B \xe0\\x82\\x9B"},
      {"^ and \\ stay", "^ and \\ stay"},
  };
  for (const Case& c : cases) EXPECT_EQ(Visible(c.text), c.shown) << c.shown;
}

TEST(KitVisible, BoundedAndNeverCutsAnEscapeInHalf) {
  EXPECT_EQ(Visible("abcdef", 4), "abc");
  EXPECT_EQ(Visible("ab\x1b", 4), "ab");    // "^[" does not fit after "ab"
  EXPECT_EQ(Visible("a\xc2\x9b", 6), "a");  // nor "\u009B"
  EXPECT_EQ(Visible("a\xc3\xb6", 3), "a");  // a character is not cut either
  EXPECT_EQ(Visible("", 1), "");
  char untouched[4] = "xyz";
  KitVisible(untouched, 0, "abc");
  EXPECT_STREQ(untouched, "xyz");
  KitVisible(untouched, sizeof untouched, nullptr);
  EXPECT_STREQ(untouched, "");
}

}  // namespace
