/*
 * Feeds bytes to a KitScreen and checks what it leaves behind: characters and attributes in the
 * cells, the cursor, the window, the marks on changed rows and the saved image. One fixture resets
 * the screen before each test, and the table suites derive from it, so a row of a table is an
 * input with the state expected after it. Positions inside the sequences count from 1, while the
 * checks count rows and columns from 0. The caller's window is rows 0 to 22 after a reset, and
 * rows 23 and 24 are status rows that fed text must not reach.
 */
#include "kit/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/test_helpers.h"

namespace {

using namespace std::string_literals;

// Names the instances of a table after the name field of its rows.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& c) {
  // GoogleTest builds the test's name from this, so the names within one table must be unique and
  // hold only letters, digits and underscores.
  return c.param.name;
}

// GoogleTest makes a new fixture object for each test, so no screen state passes from one test to
// the next.
class ScreenTest : public testing::Test {
 protected:
  void SetUp() override { ScreenReset(&screen); }

  void Feed(const std::string& bytes) {
    // The length goes along because NUL is a legal input byte. A literal holding one needs the s
    // suffix, or the string would end at the NUL before it got here.
    ScreenFeed(&screen, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }

  // Packs the attribute bytes of a run of cells into a string, so that a whole run is compared at
  // once. Nothing is clipped here: first + count must not pass column 80.
  std::string Attributes(int row, int first, int count) const {
    std::string bytes;
    for (int c = first; c < first + count; ++c) {
      bytes += static_cast<char>(screen.cells[row][c].attribute);
    }
    return bytes;
  }

  // A reset leaves every row marked, so a test of the marks has to clear them before the step it
  // looks at.
  void ClearMarks() {
    for (bool& changed : screen.rowChanged) changed = false;
  }

  // Rows 0 to 2 of the door's window hold ABCDEFGH, cursor in row 1 on the D.
  void FillThreeRows() { Feed("ABCDEFGH\r\nABCDEFGH\r\nABCDEFGH\x1b[2;4H"); }

  KitScreen screen;
};

TEST_F(ScreenTest, ResetGivesBlankScreenAndFullWindow) {
  // Leaves text, a colour, a moved cursor and an unfinished sequence behind, so that the reset has
  // each of them to undo.
  Feed("junk\x1b[1;44m\x1b[10;10H\x1b[");
  SetScreenWindow(&screen, 5, 5, 10, 10);
  ScreenReset(&screen);
  for (int r = 0; r < KitScreenRows; ++r) {
    EXPECT_EQ(ScreenRow(screen, r), "") << r;
    EXPECT_EQ(Attributes(r, 0, 80), std::string(80, '\x07')) << r;
    EXPECT_TRUE(screen.rowChanged[r]);
  }
  EXPECT_EQ(screen.attribute, 0x07);
  EXPECT_EQ(screen.cursorRow, 0);
  EXPECT_EQ(screen.cursorColumn, 0);
  EXPECT_EQ(screen.windowLeft, 0);
  EXPECT_EQ(screen.windowTop, 0);
  EXPECT_EQ(screen.windowRight, 79);
  EXPECT_EQ(screen.windowBottom, 22);
  // Were the parser still inside ESC [, this m would end the sequence as an attribute reset and no
  // letter would show.
  Feed("m");  // the half sequence is gone
  EXPECT_EQ(ScreenRow(screen, 0), "m");
}

struct PlainCase {
  const char* name;
  std::string input;
  // Only the rows listed are compared. ScreenRow gives a row without its trailing blanks, so ""
  // claims that the row is blank.
  std::vector<std::string> rows;  // from row 0
  int cursorRow, cursorColumn;
};

class ScreenPlainTextTest : public ScreenTest, public testing::WithParamInterface<PlainCase> {};

TEST_P(ScreenPlainTextTest, Shows) {
  const PlainCase& c = GetParam();
  Feed(c.input);
  for (size_t r = 0; r < c.rows.size(); ++r)
    EXPECT_EQ(ScreenRow(screen, static_cast<int>(r)), c.rows[r]) << r;
  EXPECT_EQ(screen.cursorRow, c.cursorRow);
  EXPECT_EQ(screen.cursorColumn, c.cursorColumn);
}

// Tab stops lie every 8 columns: a, b and c land in 0, 8 and 16. From column 78 the next stop
// would be 80, so the tab halts at 79, and the X written there wraps the cursor to row 1, column
// 0. The wrap comes with the 80th character and does not wait for the next one. That is why 80
// letters and a line end leave row 1 blank: the cursor is already on row 1 when the line feed
// takes it to row 2.
INSTANTIATE_TEST_SUITE_P(
    Controls, ScreenPlainTextTest,
    testing::Values(
        PlainCase{"Text", "Hello", {"Hello", ""}, 0, 5},
        PlainCase{"CarriageReturn", "ab\rX", {"Xb"}, 0, 1},
        PlainCase{"LineFeedKeepsColumn", "ab\nc", {"ab", "  c"}, 1, 3},
        PlainCase{"LineEndLfCr", "ab\n\rc", {"ab", "c"}, 1, 1},
        PlainCase{"Backspace", "ab\bX", {"aX"}, 0, 2},
        PlainCase{"BackspaceStopsAtLeft", "\b\bX", {"X"}, 0, 1},
        PlainCase{"Tab", "a\tb\tc", {"a       b       c"}, 0, 17},
        PlainCase{"TabStopsAtRightEdge",
                  std::string(78, '.') + "\tX",
                  {std::string(78, '.') + " X", ""},
                  1,
                  0},
        PlainCase{"BellAndNulShowNothing", "a\a\0b"s, {"ab"}, 0, 2},
        PlainCase{"FormFeedClearsAndHomes", "abc\r\ndef\x0cX", {"X", ""}, 0, 1},
        PlainCase{"OtherControlsAreGlyphs", "\x01\x0b\x1a\x7f", {"\x01\x0b\x1a\x7f"}, 0, 4},
        PlainCase{"WrapAtRightEdge", std::string(80, 'a') + "b", {std::string(80, 'a'), "b"}, 1, 1},
        PlainCase{"EightyColumnsThenLineEnd",
                  std::string(80, 'a') + "\r\nb",
                  {std::string(80, 'a'), "", "b"},
                  2,
                  1}),
    CaseName<PlainCase>);

TEST_F(ScreenTest, ScrollKeepsStatusRowsAndBlanksInCurrentAttribute) {
  // Row 23 lies below the window and can be filled only directly, not by feeding.
  ScreenPutText(&screen, 23, 0, "STATUS", 0x70);
  std::string text;
  // The line ends stand between the lines and not after the last, so L0 to L22 fill the 23 rows
  // without scrolling.
  for (int i = 0; i < 23; ++i) text += (i ? "\r\nL" : "L") + std::to_string(i);
  Feed(text);
  EXPECT_EQ(ScreenRow(screen, 22), "L22");
  // Blue background turns 0x07 into 0x17. The line feed on row 22 then scrolls L0 away, and the
  // new bottom row must take 0x17 in all its cells, not just under the X.
  Feed("\x1b[44m\r\nX");
  EXPECT_EQ(ScreenRow(screen, 0), "L1");
  EXPECT_EQ(ScreenRow(screen, 21), "L22");
  EXPECT_EQ(ScreenRow(screen, 22), "X");
  EXPECT_EQ(Attributes(22, 1, 79), std::string(79, '\x17'));
  EXPECT_EQ(ScreenRow(screen, 23), "STATUS");
  EXPECT_EQ(Attributes(23, 0, 1), "\x70");
  EXPECT_EQ(screen.cursorRow, 22);
  EXPECT_EQ(screen.cursorColumn, 1);
}

TEST_F(ScreenTest, WritingTheLastCellScrolls) {
  // The A fills row 22, column 79, and the wrap scrolls at once: "top" is lost, the A moves up to
  // row 21 and the B starts the new row 22.
  Feed("top\x1b[23;80HAB");
  EXPECT_EQ(ScreenRow(screen, 0), "");
  EXPECT_EQ(ScreenRow(screen, 21), std::string(79, ' ') + "A");
  EXPECT_EQ(ScreenRow(screen, 22), "B");
}

TEST_F(ScreenTest, NarrowWindowWrapsAndScrollsInside) {
  // Fills one row more than the window on each side, so that a write or a scroll that leaves the
  // window shows up as a missing x.
  for (int r = 4; r <= 8; ++r) ScreenPutText(&screen, r, 0, std::string(80, 'x').c_str(), 0x07);
  SetScreenWindow(&screen, 10, 5, 19, 7);
  Feed("\x0C");  // a form feed clears the window
  // Thirty characters fill the three rows of ten. The last one lands in the window's last cell and
  // scrolls it, so A to J are gone, row 7 is blank and the cursor stands at its left edge, column
  // 10.
  Feed("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  EXPECT_EQ(ScreenRow(screen, 4), std::string(80, 'x'));
  EXPECT_EQ(ScreenRow(screen, 5), std::string(10, 'x') + "KLMNOPQRST" + std::string(60, 'x'));
  EXPECT_EQ(ScreenRow(screen, 6), std::string(10, 'x') + "UVWXYZ0123" + std::string(60, 'x'));
  EXPECT_EQ(ScreenRow(screen, 7),
            std::string(10, 'x') + std::string(10, ' ') + std::string(60, 'x'));
  EXPECT_EQ(ScreenRow(screen, 8), std::string(80, 'x'));
  EXPECT_EQ(screen.cursorRow, 7);
  EXPECT_EQ(screen.cursorColumn, 10);
  Feed("\x1b[1;1H");  // clamped to the window's corner
  EXPECT_EQ(screen.cursorRow, 5);
  EXPECT_EQ(screen.cursorColumn, 10);
}

struct AttributeCase {
  const char* name;
  std::string input;
  // The PC attribute byte: bits 0 to 3 are the foreground with its intensity, bits 4 to 6 the
  // background, bit 7 flashing.
  uint8_t attribute;
};

class ScreenAttributeTest : public ScreenTest, public testing::WithParamInterface<AttributeCase> {};

TEST_P(ScreenAttributeTest, Sets) {
  // The A shows that the sequence itself printed nothing, as it must land in column 0, and that
  // the attribute reaches the cell and not only the screen's state.
  Feed(GetParam().input + "A");
  EXPECT_EQ(screen.attribute, GetParam().attribute);
  EXPECT_EQ(screen.cells[0][0].attribute, GetParam().attribute);
  EXPECT_EQ(ScreenRow(screen, 0), "A");
}

// ANSI and the PC number red and blue the other way round. For 1;33;44 yellow becomes 6, intensity
// adds 8 and blue background adds 0x10, which gives 0x1E. Reverse is a state and not a swap of the
// byte: a second 7 changes nothing, and red chosen while reversed shows as 0x40 and comes back as
// 0x04 after 27. In the last row the second 0x16 is the attribute's value and must not start a new
// command.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ScreenAttributeTest,
    testing::Values(AttributeCase{"BrightYellowOnBlue", "\x1b[1;33;44m", 0x1E},
                    AttributeCase{"Reset", "\x1b[1;33;44m\x1b[0m", 0x07},
                    AttributeCase{"EmptyIsReset", "\x1b[1;31m\x1b[m", 0x07},
                    AttributeCase{"Flashing", "\x1b[5m", 0x87},
                    AttributeCase{"FlashingOff", "\x1b[5m\x1b[25m", 0x07},
                    AttributeCase{"NormalIntensity22", "\x1b[1m\x1b[22m", 0x07},
                    AttributeCase{"NormalIntensity2", "\x1b[1m\x1b[2m", 0x07},
                    AttributeCase{"AnsiRedIsPcRed", "\x1b[31m", 0x04},
                    AttributeCase{"AnsiBlueIsPcBlue", "\x1b[34m", 0x01},
                    AttributeCase{"AnsiCyanIsPcCyan", "\x1b[36m", 0x03},
                    AttributeCase{"RedBackground", "\x1b[41m", 0x47},
                    AttributeCase{"DefaultForeground", "\x1b[1;31m\x1b[39m", 0x0F},
                    AttributeCase{"DefaultBackground", "\x1b[44m\x1b[49m", 0x07},
                    AttributeCase{"AnyOrder", "\x1b[33;1;44;5m", 0x9E},
                    AttributeCase{"Reverse", "\x1b[7m", 0x70},
                    AttributeCase{"ReverseTwiceThenOff", "\x1b[7m\x1b[7m\x1b[27m", 0x07},
                    AttributeCase{"ColourWhileReversed", "\x1b[7m\x1b[31m", 0x40},
                    AttributeCase{"ColourSurvivesReverseOff", "\x1b[7m\x1b[31m\x1b[27m", 0x04},
                    AttributeCase{"ReverseOffAloneDoesNothing", "\x1b[27m", 0x07},
                    AttributeCase{"ResetEndsReverse", "\x1b[7m\x1b[0;31m", 0x04},
                    AttributeCase{"UnknownCodesSkipped", "\x1b[4;38;100;31m", 0x04},
                    AttributeCase{"AvatarAttribute", "\x16\x01\x9E", 0x9E},
                    AttributeCase{"AvatarFlashing", "\x16\x01\x1E\x16\x02", 0x9E},
                    AttributeCase{"AvatarAttributeMayBeAnyByte", "\x16\x01\x16", 0x16}),
    CaseName<AttributeCase>);

struct CursorCase {
  const char* name;
  std::string input;
  int row, column;
};

class ScreenCursorTest : public ScreenTest, public testing::WithParamInterface<CursorCase> {};

TEST_P(ScreenCursorTest, Moves) {
  Feed(GetParam().input);
  EXPECT_EQ(screen.cursorRow, GetParam().row);
  EXPECT_EQ(screen.cursorColumn, GetParam().column);
  // Moving the cursor must leave each row blank, so a sequence that leaks a byte as text fails
  // here.
  for (int r = 0; r < KitScreenRows; ++r) EXPECT_EQ(ScreenRow(screen, r), "") << r;
}

// Missing and zero numbers count as 1, in ANSI and in the AVATAR goto alike, so 5;10 is row 4,
// column 9. Moves stop at the window's edge and never scroll. The twenty-digit count starts from
// row 22 and must end at row 0: a number that wrapped round on overflow could stop elsewhere. Of
// forty parameters the position uses the first two.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ScreenCursorTest,
    testing::Values(
        CursorCase{"Position", "\x1b[5;10H", 4, 9}, CursorCase{"PositionF", "\x1b[5;10f", 4, 9},
        CursorCase{"Home", "\x1b[5;5H\x1b[H", 0, 0}, CursorCase{"MissingRow", "\x1b[;7H", 0, 6},
        CursorCase{"RowOnly", "\x1b[7H", 6, 0}, CursorCase{"Zeros", "\x1b[9;9H\x1b[0;0H", 0, 0},
        CursorCase{"ClampedToWindow", "\x1b[999;999H", 22, 79},
        CursorCase{"Up", "\x1b[10;10H\x1b[3A", 6, 9},
        CursorCase{"DownDefault", "\x1b[10;10H\x1b[B", 10, 9},
        CursorCase{"Right", "\x1b[10;10H\x1b[2C", 9, 11},
        CursorCase{"LeftZeroIsOne", "\x1b[10;10H\x1b[0D", 9, 8},
        CursorCase{"UpClamped", "\x1b[3;3H\x1b[50A", 0, 2},
        CursorCase{"DownClampedNoScroll", "\x1b[50B", 22, 0},
        CursorCase{"RightClamped", "\x1b[200C", 0, 79},
        CursorCase{"LeftClamped", "\x1b[5;5H\x1b[9D", 4, 0},
        CursorCase{"SaveRestore", "\x1b[3;4H\x1b[s\x1b[10;10H\x1b[u", 2, 3},
        CursorCase{"StatusReportIgnored", "\x1b[6n", 0, 0},
        CursorCase{"AvatarGoto", "\x16\x08\x05\x0A", 4, 9},
        CursorCase{"AvatarGotoClamped", "\x16\x08\xFF\xFF", 22, 79},
        CursorCase{"AvatarGotoZero", "\x1b[5;5H\x16\x08\x00\x00"s, 0, 0},
        CursorCase{"AvatarUpRight", "\x16\x08\x05\x0A\x16\x03\x16\x06", 3, 10},
        CursorCase{"AvatarDownLeft", "\x16\x08\x05\x0A\x16\x04\x16\x05", 5, 8},
        CursorCase{"AvatarMovesClamped", "\x16\x03\x16\x05", 0, 0},
        CursorCase{"HugeNumber", "\x1b[23;1H\x1b[99999999999999999999A", 0, 0},
        CursorCase{"FortyParameters", "\x1b[" + Repeat("5;", 39) + "5H", 4, 4}),
    CaseName<CursorCase>);

struct EraseCase {
  const char* name;
  std::string sequence;
  // The rows FillThreeRows filled, as they should stand after the sequence.
  std::string row0, row1, row2;
  int row, column;
};

class ScreenEraseTest : public ScreenTest, public testing::WithParamInterface<EraseCase> {};

TEST_P(ScreenEraseTest, Erases) {
  const EraseCase& c = GetParam();
  FillThreeRows();
  Feed(c.sequence);
  EXPECT_EQ(ScreenRow(screen, 0), c.row0);
  EXPECT_EQ(ScreenRow(screen, 1), c.row1);
  EXPECT_EQ(ScreenRow(screen, 2), c.row2);
  EXPECT_EQ(screen.cursorRow, c.row);
  EXPECT_EQ(screen.cursorColumn, c.column);
}

// The cell under the cursor, the D in column 3, is erased in both directions: to the end leaves
// ABC, to the cursor leaves four blanks before EFGH. Only clearing the whole display, by 2J or a
// form feed, homes the cursor.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ScreenEraseTest,
    testing::Values(EraseCase{"LineToEnd", "\x1b[K", "ABCDEFGH", "ABC", "ABCDEFGH", 1, 3},
                    EraseCase{"LineToEnd0", "\x1b[0K", "ABCDEFGH", "ABC", "ABCDEFGH", 1, 3},
                    EraseCase{"LineToCursor", "\x1b[1K", "ABCDEFGH", "    EFGH", "ABCDEFGH", 1, 3},
                    EraseCase{"WholeLine", "\x1b[2K", "ABCDEFGH", "", "ABCDEFGH", 1, 3},
                    EraseCase{"DisplayToEnd", "\x1b[J", "ABCDEFGH", "ABC", "", 1, 3},
                    EraseCase{"DisplayToCursor", "\x1b[1J", "", "    EFGH", "ABCDEFGH", 1, 3},
                    EraseCase{"WholeDisplayHomes", "\x1b[2J", "", "", "", 0, 0},
                    EraseCase{"UnknownModeNothing", "\x1b[3J\x1b[5K", "ABCDEFGH", "ABCDEFGH",
                              "ABCDEFGH", 1, 3},
                    EraseCase{"AvatarClearToEnd", "\x16\x07", "ABCDEFGH", "ABC", "ABCDEFGH", 1, 3},
                    EraseCase{"FormFeed", "\x0c", "", "", "", 0, 0}),
    CaseName<EraseCase>);

TEST_F(ScreenTest, ErasingUsesCurrentAttributeAndKeepsIt) {
  FillThreeRows();
  // Columns 0 to 2 keep the attribute they were written with, and the 77 cells from the cursor on
  // take the new 0x17.
  Feed("\x1b[44m\x1b[K");
  EXPECT_EQ(Attributes(1, 0, 3), std::string(3, '\x07'));
  EXPECT_EQ(Attributes(1, 3, 77), std::string(77, '\x17'));
  Feed("\x1b[2J");
  EXPECT_EQ(Attributes(22, 0, 80), std::string(80, '\x17'));
  EXPECT_EQ(screen.attribute, 0x17);
}

// A sequence that is cut short or not known, with the text and attribute that must be left after
// it.
struct BrokenCase {
  const char* name;
  std::string input;
  std::string row0;
  uint8_t attribute;
};

class ScreenBrokenSequenceTest : public ScreenTest,
                                 public testing::WithParamInterface<BrokenCase> {};

TEST_P(ScreenBrokenSequenceTest, DoesNotEatText) {
  Feed(GetParam().input);
  EXPECT_EQ(ScreenRow(screen, 0), GetParam().row0);
  EXPECT_EQ(screen.attribute, GetParam().attribute);
}

// A control, a high byte, ESC or an AVATAR command inside ESC [ ends the sequence and then has its
// own effect: the \r returns, \xC9 shows. An unknown but complete sequence is dropped with its
// final letter. Some literals are split because \x1E followed by A would be read as one longer hex
// escape. In the overlong case 31 is the 41st parameter and is not applied, so only intensity
// remains: 0x0F, where red would give 0x0C.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ScreenBrokenSequenceTest,
    testing::Values(BrokenCase{"ControlBreaksCsi", "\x1b[1;3\rAB", "AB", 0x07},
                    BrokenCase{"HighByteBreaksCsi", "\x1b[3\xC9ok", "\xC9ok", 0x07},
                    BrokenCase{"EscRestarts", "\x1b[3\x1b[31mA", "A", 0x04},
                    BrokenCase{"DoubleEsc", "\x1b\x1b[31mA", "A", 0x04},
                    BrokenCase{"EscOtherDropsOneByte", "\x1b(BHello", "BHello", 0x07},
                    BrokenCase{"EscLetter", "\x1bXok", "ok", 0x07},
                    BrokenCase{"PrivateMarker", "\x1b[?25lA\x1b[?7hB", "AB", 0x07},
                    BrokenCase{"PrivateWithParams", "\x1b[>1;2cA", "A", 0x07},
                    BrokenCase{"Intermediate", "\x1b[1 qA", "A", 0x07},
                    BrokenCase{"PrivateMarkerLate", "\x1b[1;?31mA", "A", 0x07},
                    BrokenCase{"AvatarBreaksCsi",
                               "\x1b[3\x16\x01\x1E"
                               "A",
                               "A", 0x1E},
                    BrokenCase{"UnknownAvatarDropped",
                               "\x16\x7F"
                               "A",
                               "A", 0x07},
                    BrokenCase{"OverlongSgrKeepsFirstSixteen", "\x1b[" + Repeat("1;", 40) + "31mok",
                               "ok", 0x0F}),
    CaseName<BrokenCase>);

TEST_F(ScreenTest, SequencesSurviveSplitFeeds) {
  // The cuts fall inside a number, after the AVATAR lead byte, before the attribute value and
  // before the repeat's character and its count, so the parser must keep its place between calls.
  // The 3 and the 1 have to join to 31, red.
  Feed("\x1b[3");
  Feed("1mA\x16");
  Feed("\x01");
  Feed(
      "\x1E"
      "B\x19");
  Feed("-");
  Feed("\x03");
  EXPECT_EQ(ScreenRow(screen, 0), "AB---");
  EXPECT_EQ(Attributes(0, 0, 5), "\x04\x1E\x1E\x1E\x1E");
}

TEST_F(ScreenTest, AvatarRepeat) {
  // The order is lead byte, character, count. A count of 0 prints nothing but still uses up its
  // three bytes, and each | shows where normal text goes on.
  Feed("\x19X\x05|\x19Y\x00|"s);
  EXPECT_EQ(ScreenRow(screen, 0), "XXXXX||");
  // From column 78 two of the four dashes fit on row 1, and the other two wrap to row 2.
  Feed("\x1b[2;79H\x19-\x04");
  EXPECT_EQ(ScreenRow(screen, 1), std::string(78, ' ') + "--");
  EXPECT_EQ(ScreenRow(screen, 2), "--");
  Feed("\x19\n\x03");  // a repeated control acts as one
  // The cursor was on row 2 after the dashes, and three line feeds bring it to row 5.
  EXPECT_EQ(screen.cursorRow, 5);
}

TEST_F(ScreenTest, RandomBytesStayInBounds) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    std::string chunk;
    for (int i = 0; i < 500; ++i) {
      seed = seed * 1103515245 + 12345;
      // Takes bits 16 to 23, as the lowest bits of such a generator repeat after a few steps.
      uint8_t b = static_cast<uint8_t>(seed >> 16);
      // Lean towards the bytes that steer the reader.
      static const char kSteer[] = "\x1b[;0123456789HfABCDJKmsu?\x16\x19\x08\x0c\r\n";
      // Odd bytes, about half, are replaced by one from the table. The - 1 leaves out the
      // literal's closing NUL.
      if (b & 1) b = static_cast<uint8_t>(kSteer[(b >> 1) % (sizeof kSteer - 1)]);
      chunk += static_cast<char>(b);
    }
    // The screen is not reset between rounds, so a sequence cut off at the end of one chunk goes
    // on in the next.
    Feed(chunk);
    ASSERT_GE(screen.cursorRow, screen.windowTop);
    ASSERT_LE(screen.cursorRow, screen.windowBottom);
    ASSERT_GE(screen.cursorColumn, screen.windowLeft);
    ASSERT_LE(screen.cursorColumn, screen.windowRight);
    // However many parameters the bytes string together, the count must stop at 17.
    ASSERT_LE(screen.parser.paramCount, 17);
  }
  // Nothing reached the status rows.
  EXPECT_EQ(ScreenRow(screen, 23), "");
  EXPECT_EQ(ScreenRow(screen, 24), "");
}

TEST_F(ScreenTest, ChangedRowsAreMarked) {
  ClearMarks();
  // Only the X marks a row. The cursor moves before and after it change no cell, so row 9, where
  // the cursor ends, stays unmarked.
  Feed("\x1b[5;1HX\x1b[10;1H");
  for (int r = 0; r < KitScreenRows; ++r) EXPECT_EQ(screen.rowChanged[r], r == 4) << r;
  ClearMarks();
  // A line feed on the window's last row scrolls, which changes rows 0 to 22 but not the status
  // rows.
  Feed("\x1b[23;1H\n");
  for (int r = 0; r < KitScreenRows; ++r) EXPECT_EQ(screen.rowChanged[r], r < 23) << r;
}

TEST_F(ScreenTest, SaveRestoreRoundTrip) {
  // Ends with two attributes in the cells, flashing 0x87 as the current one and the cursor at row
  // 11, column 39, so that each saved value differs from its default.
  Feed("\x1b[1;33;44mHello\x1b[0m\r\n\xC9\xCD\xBB\x1b[5m\x1b[12;40H");
  ScreenPutText(&screen, 24, 0, "status", 0x70);
  KitScreen before = screen;

  // The image is 4 bytes of header and 25 rows of 80 cells at 2 bytes each, 4004 in all. The 16
  // bytes after it keep their 0xAA unless the save writes too far.
  uint8_t image[4004 + 16];
  memset(image, 0xAA, sizeof image);
  ASSERT_TRUE(ScreenSave(&screen, image));
  EXPECT_EQ(image[0], 39);  // column
  EXPECT_EQ(image[1], 11);  // row
  EXPECT_EQ(image[2], 0x87);
  EXPECT_EQ(image[3], 0);
  EXPECT_EQ(image[4], 'H');
  EXPECT_EQ(image[5], 0x1E);
  // Each cell is its character and then its attribute, row by row: row 1 starts at 4 + 160 = 164.
  // The status rows are saved too, row 24 from byte 3844.
  EXPECT_EQ(image[4 + 2 * 80], 0xC9);
  EXPECT_EQ(image[4 + 2 * (24 * 80)], 's');
  EXPECT_EQ(image[4 + 2 * (24 * 80) + 1], 0x70);
  for (size_t i = 4004; i < sizeof image; ++i) EXPECT_EQ(image[i], 0xAA) << i;

  // Changes the text, the cursor and the attribute, so the restore has to bring back all three.
  Feed("\x0cother\x1b[32m");
  ClearMarks();
  ScreenRestore(&screen, image);
  EXPECT_EQ(memcmp(screen.cells, before.cells, sizeof screen.cells), 0);
  EXPECT_EQ(screen.cursorRow, 11);
  EXPECT_EQ(screen.cursorColumn, 39);
  EXPECT_EQ(screen.attribute, 0x87);
  // The restore replaces the cells of the whole screen, so each row has to be marked, the status
  // rows included.
  for (bool changed : screen.rowChanged) EXPECT_TRUE(changed);
}

TEST_F(ScreenTest, RestoreClampsCursorIntoWindow) {
  uint8_t image[4004];
  ASSERT_TRUE(ScreenSave(&screen, image));
  // Bytes 0 and 1 are the saved column and row. 200 fits a byte but lies outside the window, so
  // the restore must pull both back to its last cell.
  image[0] = 200;
  image[1] = 200;
  ScreenRestore(&screen, image);
  EXPECT_EQ(screen.cursorRow, 22);
  EXPECT_EQ(screen.cursorColumn, 79);
}

TEST_F(ScreenTest, SaveRefusesNarrowWindow) {
  uint8_t image[4004] = {};
  // The save needs the full width: a left edge after 0 or a right edge before 79 refuses it. Fewer
  // rows, as in the last window here, do not.
  SetScreenWindow(&screen, 10, 0, 79, 22);
  EXPECT_FALSE(ScreenSave(&screen, image));
  SetScreenWindow(&screen, 0, 0, 78, 22);
  EXPECT_FALSE(ScreenSave(&screen, image));
  SetScreenWindow(&screen, 0, 3, 79, 10);
  EXPECT_TRUE(ScreenSave(&screen, image));
}

TEST_F(ScreenTest, PutTextClipsAndLeavesCursor) {
  Feed("\x1b[5;5H");
  ClearMarks();
  // Columns 75 to 79 hold five letters, so the sixth is cut and does not wrap to row 24.
  ScreenPutText(&screen, 23, 75, "Status", 0x70);
  EXPECT_EQ(ScreenRow(screen, 23), std::string(75, ' ') + "Statu");
  EXPECT_EQ(Attributes(23, 75, 5), std::string(5, '\x70'));
  EXPECT_EQ(Attributes(23, 74, 1), "\x07");
  EXPECT_TRUE(screen.rowChanged[23]);
  EXPECT_EQ(screen.cursorRow, 4);
  EXPECT_EQ(screen.cursorColumn, 4);
  EXPECT_EQ(screen.attribute, 0x07);
  // Rows 25 and -1 are off the screen and must be ignored. With column -2 the a and b fall left of
  // the edge, and the c lands in column 0.
  ScreenPutText(&screen, 25, 0, "x", 0x70);
  ScreenPutText(&screen, -1, 0, "x", 0x70);
  ScreenPutText(&screen, 24, -2, "abc", 0x70);
  EXPECT_EQ(ScreenRow(screen, 24), "c");
}

}  // namespace
