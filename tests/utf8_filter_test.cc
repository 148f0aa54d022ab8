// The UTF-8 filter on its own: code page 437 text out, UTF-8 keys in, with the keys cut at
// every byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/utf8.h"

namespace {

// Converts text between code page 437 and UTF-8 and compares the bytes that come out. FromCp437
// makes room for three bytes per input byte and cuts the result to the length returned. ToCp437
// feeds keys in pieces through one decoder state, so that a sequence split between reads can be
// checked against the same keys given whole.
std::string FromCp437(const std::string& text) {
  std::string out(text.size() * 3, '\0');
  size_t n = Utf8FromCp437(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                           reinterpret_cast<uint8_t*>(out.data()));
  return out.substr(0, n);
}

// The cuts must ascend and lie within the keys. Each piece is converted in place, so its output
// must never outgrow it; the state is reset once only, as it carries an unfinished sequence into
// the next piece.
std::string ToCp437(const std::string& keys, const std::vector<size_t>& cuts) {
  KitUtf8 utf8;
  Utf8Reset(&utf8);
  std::string result;
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(keys.size());
  for (size_t end : ends) {
    std::string piece = keys.substr(from, end - from);
    size_t n = Utf8ToCp437(&utf8, reinterpret_cast<const uint8_t*>(piece.data()), piece.size(),
                           reinterpret_cast<uint8_t*>(piece.data()));
    result += piece.substr(0, n);
    from = end;
  }
  return result;
}

TEST(Utf8Filter, TextOut) {
  EXPECT_EQ(FromCp437("\xc9\xcd\xbb"), "\u2554\u2550\u2557");  // a frame
  EXPECT_EQ(FromCp437("\x82t\xe9"), "\u00e9t\u0398");
  // Control bytes and escape sequences pass as they are, not as their glyphs.
  EXPECT_EQ(FromCp437("\x1b[1;33m\r\n\f\x7f"), "\x1b[1;33m\r\n\f\x7f");
}

struct KeyCase {
  const char* what;
  std::string keys;
  std::string cp437;
};

// Some literals are split because a \x escape swallows every hex digit after it. Of the overlong
// forms, C0 B1 would decode to "1" if let through, but only the "3" may remain.
const KeyCase kKeys[] = {
    {"ASCII", "1a\r", "1a\r"},
    {"two bytes", "\u00e9", "\x82"},
    {"three bytes", "\u2554\u2588", "\xc9\xdb"},
    {"outside the code page: dropped whole", "a\u20ac\U0001F600b", "ab"},
    {"control glyphs are no control keys", "\u263a\u2302", ""},
    {"a stray continuation byte",
     "\x80"
     "1",
     "1"},
    {"a broken sequence: its breaking byte counts",
     "\xe2\x95"
     "1\xc3"
     "2",
     "12"},
    {"a lead that breaks a sequence starts one", "\xe2\xc3\xa9", "\x82"},
    {"overlong forms",
     "\xc0\xb1\xe0\x80\xb1\xf0\x80\x80\xb1"
     "3",
     "3"},
    {"a surrogate",
     "\xed\xa0\x80"
     "4",
     "4"},
    {"past U+10FFFF",
     "\xf4\x90\x80\x80\xf5\x80"
     "5",
     "5"},
    {"raw code page 437 bytes are not UTF-8",
     "\xc9\xcd\xff"
     "6",
     "6"},
};

TEST(Utf8Filter, KeysInCutAtEveryByte) {
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToCp437(c.keys, {}), c.cp437);
    // For the two bytes C3 A9 the one cut gives nothing from the first piece and 82 from the
    // second.
    for (size_t cut = 1; cut < c.keys.size(); ++cut) {
      EXPECT_EQ(ToCp437(c.keys, {cut}), c.cp437) << "cut at " << cut;
    }
    std::vector<size_t> every;
    for (size_t cut = 1; cut < c.keys.size(); ++cut) every.push_back(cut);
    EXPECT_EQ(ToCp437(c.keys, every), c.cp437);
  }
}

TEST(Utf8Filter, EveryUpperHalfByteComesBack) {
  // An int can pass 0xff and end the loop, which a char could not.
  for (int c = 0x80; c <= 0xff; ++c) {
    std::string byte(1, static_cast<char>(c));
    EXPECT_EQ(ToCp437(FromCp437(byte), {}), byte) << c;
  }
}

}  // namespace
