// Colour descriptions and the ANSI and AVATAR attribute encoders, byte for byte.
#include "kit/attrib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/kit.h"

namespace {

struct DescriptionCase {
  std::string text;
  long length;
  uint8_t attribute;
};

TEST(ColourDescription, Words) {
  const std::string long39 = std::string(39, 'x');
  const DescriptionCase cases[] = {
      {"bright white black", -1, 0x0F},
      {"red blue", -1, 0x14},
      {"bright yellow flashing blue", -1, 0x9E},
      {"", -1, 0x07},
      {"   \t ", -1, 0x07},
      {"BrIgHt WHITE bLuE", -1, 0x1F},
      {"\tred\t\tblue  ", -1, 0x14},
      {"red purple blue", -1, 0x14},
      {"purple", -1, 0x07},
      {"brown grey", -1, 0x76},
      {"black", -1, 0x00},
      {"cyan magenta green", -1, 0x23},  // every later colour word replaces the background
      {"blue bright", -1, 0x09},         // bright wherever it stands
      {"white flashing red bright", -1, 0xCF},
      {"flashing", -1, 0x87},
      {"bright bright", -1, 0x0F},
      {"redblue", -1, 0x07},
      {"re", -1, 0x07},
      {"reds", -1, 0x07},
      // A word is one word however long: its first 39 characters do not match, and nothing of
      // it starts another word.
      {long39 + "red", -1, 0x07},
      {"red" + std::string(37, 'x'), -1, 0x07},
      {"bright " + std::string(40, 'b') + " red", -1, 0x0C},
      // Only length characters are read.
      {"red blue", 3, 0x04},
      {"red blue", 5, 0x04},
      {"red blue", 8, 0x14},
      {"red blue", 0, 0x07},
      {"bright", 3, 0x07},
  };
  for (const DescriptionCase& c : cases) {
    EXPECT_EQ(KitColourDescription(c.text.c_str(), c.length), c.attribute)
        << "\"" << c.text << "\" length " << c.length;
  }
}

struct EncodeCase {
  int last;
  uint8_t wanted;
  std::string bytes;
};

std::string Ansi(int last, uint8_t wanted) {
  char out[32];
  size_t n = KitAnsiAttrib(last, wanted, out, sizeof out);
  return std::string(out, n);
}

std::string Avatar(int last, uint8_t wanted) {
  char out[8];
  size_t n = KitAvatarAttrib(last, wanted, out, sizeof out);
  return std::string(out, n);
}

TEST(AnsiAttrib, Sequences) {
  const int unknown = KitAttribUnknown;
  const EncodeCase cases[] = {
      // Equal: nothing.
      {0x07, 0x07, ""},
      {0x9E, 0x9E, ""},
      // Unknown: a full sequence from 0.
      {unknown, 0x07, "\x1b[0;37;40m"},
      {unknown, 0x00, "\x1b[0;30;40m"},
      {unknown, 0x0F, "\x1b[0;1;37;40m"},
      {unknown, 0x9E, "\x1b[0;1;5;33;44m"},
      // Bright or flashing going off: full.
      {0x0F, 0x07, "\x1b[0;37;40m"},
      {0x87, 0x07, "\x1b[0;37;40m"},
      {0x9E, 0x1E, "\x1b[0;1;33;44m"},
      {0x9E, 0x96, "\x1b[0;5;33;44m"},
      {0x8F, 0x0F, "\x1b[0;1;37;40m"},
      // Otherwise only what changed.
      {0x07, 0x0F, "\x1b[1m"},
      {0x07, 0x87, "\x1b[5m"},
      {0x07, 0x8F, "\x1b[1;5m"},
      {0x0F, 0x0E, "\x1b[33m"},
      {0x07, 0x1E, "\x1b[1;33;44m"},
      {0x14, 0x1C, "\x1b[1m"},
      {0x14, 0x24, "\x1b[42m"},
      // PC colours 0 to 7 are ANSI 0, 4, 2, 6, 1, 5, 3, 7.
      {0x07, 0x00, "\x1b[30m"},
      {0x00, 0x01, "\x1b[34m"},
      {0x00, 0x02, "\x1b[32m"},
      {0x00, 0x03, "\x1b[36m"},
      {0x00, 0x04, "\x1b[31m"},
      {0x00, 0x05, "\x1b[35m"},
      {0x00, 0x06, "\x1b[33m"},
      {0x00, 0x07, "\x1b[37m"},
      {0x07, 0x17, "\x1b[44m"},
      {0x07, 0x27, "\x1b[42m"},
      {0x07, 0x37, "\x1b[46m"},
      {0x07, 0x47, "\x1b[41m"},
      {0x07, 0x57, "\x1b[45m"},
      {0x07, 0x67, "\x1b[43m"},
      {0x07, 0x77, "\x1b[47m"},
      {0x17, 0x07, "\x1b[40m"},
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(Ansi(c.last, c.wanted), c.bytes) << "last " << c.last << " wanted " << +c.wanted;
  }
}

TEST(AnsiAttrib, NeverWritesPastItsBuffer) {
  char out[12];
  memset(out, '#', sizeof out);
  // "\x1b[0;1;5;33;44m" needs 15 bytes and its zero.
  EXPECT_EQ(KitAnsiAttrib(KitAttribUnknown, 0x9E, out, 8), 0u);
  EXPECT_EQ(std::string(out + 8, 4), "####");
  EXPECT_EQ(KitAnsiAttrib(0x07, 0x0F, out, 5), 4u);
}

TEST(AvatarAttrib, Sequences) {
  const EncodeCase cases[] = {
      {0x07, 0x07, ""},
      {KitAttribUnknown, 0x07, "\x16\x01\x07"},
      {0x07, 0x9E, "\x16\x01\x9E"},  // the flashing bit as it stands
      {0x9E, 0x1E, "\x16\x01\x1E"},
      {0x0F, 0x00, std::string("\x16\x01\x00", 3)},
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(Avatar(c.last, c.wanted), c.bytes) << "last " << c.last << " wanted " << +c.wanted;
  }
  char small[2] = {'#', '#'};
  EXPECT_EQ(KitAvatarAttrib(0x07, 0x1E, small, sizeof small), 0u);
  EXPECT_EQ(small[0], '#');
}

}  // namespace
