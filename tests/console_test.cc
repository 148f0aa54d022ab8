/*
 * Draws a screen model through a writer that keeps the bytes, and compares them with the exact
 * escape sequences and UTF-8 expected on the terminal. A test changes the screen through Feed,
 * ScreenPutText or the cells themselves, and Draw hands ConsoleDraw the Capture function, which
 * appends to a shared string. What one draw has sent decides what the next leaves out, so tests of
 * a later draw call Clear in between.
 */
#include "kit/console.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string captured;
int writeCalls;
bool writerFails;

// A call counts even when it fails, but a failed one keeps no bytes; the false return is what
// tells ConsoleDraw that the terminal missed them.
bool Capture(const uint8_t* data, size_t length) {
  ++writeCalls;
  if (writerFails) return false;
  captured.append(reinterpret_cast<const char*>(data), length);
  return true;
}

class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    ScreenReset(&screen);
    // Makes the next draw start over, colour code included, so that no test builds on what an
    // earlier one had sent.
    ConsoleInvalidate(&screen);
    Clear();
    writerFails = false;
  }

  void Clear() {
    captured.clear();
    writeCalls = 0;
  }

  void Feed(const std::string& bytes) {
    ScreenFeed(&screen, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }

  void Draw() { ConsoleDraw(&screen, Capture); }

  KitScreen screen;
};

std::string Blanks(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

TEST_F(ConsoleTest, FirstDrawCoversEveryRow) {
  Draw();
  std::string expected;
  for (int row = 1; row <= 25; ++row) {
    expected += "\x1b[" + std::to_string(row) + ";1H";
    if (row == 1) expected += "\x1b[0;37;40m";
    expected += Blanks(80);
  }
  expected += "\x1b[1;1H";
  EXPECT_EQ(captured, expected);
  EXPECT_EQ(writeCalls, 1);
  for (bool changed : screen.rowChanged) EXPECT_FALSE(changed);
}

TEST_F(ConsoleTest, NoChangeWritesOnlyTheCursor) {
  Draw();
  Feed("\x1b[5;10H");
  Clear();
  Draw();
  EXPECT_EQ(captured, "\x1b[5;10H");
}

TEST_F(ConsoleTest, ChangedCellRedrawsOnlyItsRow) {
  Draw();
  Feed("\x1b[3;1HX");
  Clear();
  Draw();
  EXPECT_EQ(captured, "\x1b[3;1HX" + Blanks(79) + "\x1b[3;2H");
}

// Going from bold red to plain, or from blinking to steady, the codes start with 0, as the reset
// turns both off. Steps that only add or recolour send just the difference: 44 for C, 5;40 for D.
TEST_F(ConsoleTest, AttributesSentOnlyWhenTheyChange) {
  Draw();
  Feed("\x1b[1;31mA\x1b[0mB\x1b[44mC\x1b[0;5mD\x1b[0m");
  Clear();
  Draw();
  EXPECT_EQ(captured,
            "\x1b[1;1H\x1b[1;31mA\x1b[0;37;40mB\x1b[44mC\x1b[5;40mD"
            "\x1b[0;37;40m" +
                Blanks(76) + "\x1b[1;5H");
  // The terminal is left in 0x07, so the next row needs no codes.
  Feed("\x1b[2;1HE");
  Clear();
  Draw();
  EXPECT_EQ(captured, "\x1b[2;1HE" + Blanks(79) + "\x1b[2;2H");
}

TEST_F(ConsoleTest, InvalidateAndResetForgetTheAttribute) {
  Draw();
  ConsoleInvalidate(&screen);
  Clear();
  Draw();
  EXPECT_EQ(captured.substr(0, 16), "\x1b[1;1H\x1b[0;37;40m");

  Clear();
  // The reset is given no screen and marks no row, so the next draw sends just the row that Feed
  // changed, yet with its colour code in full.
  ConsoleReset(Capture);
  EXPECT_EQ(captured, "\x1b[0m\x1b[2J\x1b[H");
  Feed("x");
  Clear();
  Draw();
  EXPECT_EQ(captured, "\x1b[1;1H\x1b[0;37;40mx" + Blanks(79) + "\x1b[1;2H");
}

TEST_F(ConsoleTest, BoxDrawingAsUtf8) {
  ScreenPutText(&screen, 0, 0, "\xC9\xCD\xBA", 0x07);
  Draw();
  EXPECT_NE(captured.find("\x1b[1;1H\x1b[0;37;40m\u2554\u2550\u2551 "), std::string::npos);
}

struct GlyphCase {
  uint8_t byte;
  const char* utf8;
};

TEST(Cp437Test, KnownGlyphs) {
  const GlyphCase cases[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x0D, "\u266A"}, {0x1B, "\u2190"},
      {0x20, " "},      {0x41, "A"},      {0x7E, "~"},      {0x7F, "\u2302"},
      {0x80, "\u00C7"}, {0xB0, "\u2591"}, {0xC9, "\u2554"}, {0xCD, "\u2550"},
      {0xBA, "\u2551"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFF, "\u00A0"},
  };
  for (const GlyphCase& c : cases) EXPECT_STREQ(Cp437ToUtf8(c.byte), c.utf8) << int{c.byte};
}

// Every byte has a glyph of its own (NUL shows as a blank), in well-formed UTF-8 without
// control characters.
TEST(Cp437Test, EveryByteHasItsOwnPrintableForm) {
  std::set<std::string> forms;
  // Starts at 1 because 0 shows as the same blank as 0x20 and would count as a duplicate.
  for (int b = 1; b < 256; ++b) {
    std::string form = Cp437ToUtf8(static_cast<uint8_t>(b));
    ASSERT_GE(form.size(), 1u);
    ASSERT_LE(form.size(), 3u);
    auto lead = static_cast<uint8_t>(form[0]);
    size_t expected = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    EXPECT_EQ(form.size(), expected) << b;
    for (size_t i = 1; i < form.size(); ++i) {
      EXPECT_EQ(static_cast<uint8_t>(form[i]) & 0xC0, 0x80) << b;
    }
    EXPECT_GE(lead, 0x20) << b;
    EXPECT_NE(lead, 0x7F) << b;
    forms.insert(form);
  }
  EXPECT_EQ(forms.size(), 255u);
}

TEST_F(ConsoleTest, NoCellByteGoesOutRaw) {
  for (int r = 0; r < KitScreenRows; ++r) {
    for (int c = 0; c < KitScreenColumns; ++c) {
      int n = r * KitScreenColumns + c;
      // The 2000 cells take the byte through all 256 values, and the step of 37 gives neighbours
      // different attributes, so colour codes keep falling between the glyphs.
      screen.cells[r][c] = KitCell{static_cast<uint8_t>(n), static_cast<uint8_t>(n * 37)};
    }
  }
  Draw();
  EXPECT_GT(writeCalls, 1);  // more than one buffer's worth
  int glyphs = 0;
  int positions = 0;
  for (size_t i = 0; i < captured.size();) {
    auto b = static_cast<uint8_t>(captured[i]);
    if (b == 0x1B) {
      ASSERT_LT(i + 1, captured.size());
      ASSERT_EQ(captured[i + 1], '[') << i;
      size_t j = i + 2;
      // A sequence ends at its first byte from 0x40 to 0x7E; what stands before that must be a
      // parameter byte, 0x30 or above.
      while (j < captured.size() && (static_cast<uint8_t>(captured[j]) < 0x40 ||
                                     static_cast<uint8_t>(captured[j]) > 0x7E)) {
        ASSERT_GE(static_cast<uint8_t>(captured[j]), 0x30) << j;
        ++j;
      }
      ASSERT_LT(j, captured.size());
      ASSERT_TRUE(captured[j] == 'm' || captured[j] == 'H') << j;
      if (captured[j] == 'H') ++positions;
      i = j + 1;
      continue;
    }
    ASSERT_GE(b, 0x20) << "raw control byte at " << i;
    ASSERT_NE(b, 0x7F) << i;
    size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : 3;
    ASSERT_NE(b & 0xC0, 0x80) << "stray continuation byte at " << i;
    i += length;
    ++glyphs;
  }
  EXPECT_EQ(glyphs, KitScreenRows * KitScreenColumns);
  // One for each row, and a last one that puts the cursor in its place.
  EXPECT_EQ(positions, KitScreenRows + 1);
}

TEST_F(ConsoleTest, FailedWriteRedrawsEverythingNextTime) {
  Draw();
  Feed("x");
  writerFails = true;
  Draw();
  writerFails = false;
  Clear();
  Draw();
  // Only row 1 had changed, so row 25 is here because the failed write left the whole screen in
  // doubt.
  EXPECT_NE(captured.find("\x1b[25;1H"), std::string::npos);
  EXPECT_EQ(captured.substr(0, 16), "\x1b[1;1H\x1b[0;37;40m");
}

}  // namespace
