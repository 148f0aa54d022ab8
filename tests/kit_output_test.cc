// What the caller receives and the local screen shows from the kit's output operations:
// formatted text with colour codes, attributes, repeats, clearing, display files with the page
// prompt, and the saved screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/screen.h"
#include "tests/fake_platform.h"
#include "tests/test_helpers.h"

namespace {

// Goes through KitLocalScreen() on each call, so a test reads the cells as they stand at that
// moment.
KitScreen& Screen() {
  return *KitLocalScreen();
}

class KitOutput : public KitTest {
 protected:
  // Sets all three flags each time, so nothing carries over from an earlier call. FreshState()
  // leaves them alone: the Printf cases set ANSI once, before their loop, and still expect its
  // codes after each fresh start.
  static void Modes(bool rip, bool avatar, bool ansi) {
    SetCallerTakes(KitGraphicsRip, rip);
    SetCallerTakes(KitGraphicsAvatar, avatar);
    SetCallerTakes(KitGraphicsAnsi, ansi);
  }
};

// One text for KitPrintf with the bytes the caller gets and what stays visible locally once the
// colour codes are taken out.
struct PrintfCase {
  std::string text;
  std::string sent;
  std::string shown;  // row 1 of the local screen
};

// A description between back-quotes, or an at sign with one attribute byte, becomes an ANSI
// sequence. The first one is sent in full and later ones carry just the difference: red then blue
// adds "34", red then red adds nothing. The byte is background in the high half and foreground in
// the low half: a second at sign is 0x40, black on red, "30;41". A byte of 0xFF, or an at sign at
// the very end, changes no colour.
TEST_F(KitOutput, PrintfTakesColourCodesOut) {
  Modes(false, false, true);
  const PrintfCase cases[] = {
      {"plain", "plain", "plain"},
      {"a`red`b", "a\x1b[0;31;40mb", "ab"},
      {"`bright white black`Hi", "\x1b[0;1;37;40mHi", "Hi"},
      {"a`red", "a\x1b[0;31;40m", "a"},  // an open description runs to the end
      {"a`red b", "a\x1b[0;31;40m", "a"},
      {"``x", "\x1b[0;37;40mx", "x"},
      {"a`red`b`blue`c", "a\x1b[0;31;40mb\x1b[34mc", "abc"},
      {"`red`x`red`y", "\x1b[0;31;40mxy", "xy"},
      {"x@\x1Ey", "x\x1b[0;1;33;44my", "xy"},
      {"x@\xFFy", "xy", "xy"},
      {"x@", "x", "x"},
      {"@@y", "\x1b[0;30;41my", "y"},
      {"@`red", "\x1b[0;30;43mred", "red"},  // the at sign takes the back-quote as its byte
      {"", "", ""},
  };
  for (const PrintfCase& c : cases) {
    // Makes the caller's colour unknown again, so that each case's first colour is a full sequence
    // starting with "0;".
    FreshState();
    KitPrintf("%s", c.text.c_str());
    EXPECT_EQ(TakeSent(), c.sent) << c.text;
    EXPECT_EQ(ScreenRow(0), c.shown) << c.text;
  }
}

TEST_F(KitOutput, PrintfInterpretsTextFromItsArguments) {
  Modes(false, false, true);
  // Codes are read after formatting, so those inside the %s argument count as well. `bright` gives
  // 0x0F; `blue` then gives 0x01, not 0x09, and needs the "0;" to turn bright off. Going on to
  // 0x1F adds bright, white and a blue background without a reset.
  KitPrintf("Left: %d `bright`%s", 5, "`blue`x@\x1F!");
  // Each description starts from 0x07 again.
  EXPECT_EQ(Sent(), "Left: 5 \x1b[0;1;37;40m\x1b[0;34;40mx\x1b[1;37;44m!");
  EXPECT_EQ(ScreenRow(0), "Left: 5 x!");
  EXPECT_EQ(Screen().cells[0][8].attribute, 0x01);
  EXPECT_EQ(Screen().cells[0][9].attribute, 0x1F);
}

// The limit applies to the formatted result: 600 characters are cut to 511, while 510 and the "!"
// make exactly 511 and arrive whole.
TEST_F(KitOutput, PrintfKeepsAtMost511Characters) {
  KitPrintf("%s", std::string(600, 'x').c_str());
  EXPECT_EQ(TakeSent(), std::string(511, 'x'));
  KitPrintf("%s!", std::string(510, 'y').c_str());
  EXPECT_EQ(TakeSent(), std::string(510, 'y') + "!");
}

// Tries a description, an attribute byte and KitSetAttrib in turn. With no colour mode on, none of
// them sends a byte or alters the local attribute, so all 12 cells of "Hi there====" stay 0x07.
TEST_F(KitOutput, PlainCallerGetsNoAttributesAndTheScreenKeepsItsColour) {
  KitPrintf("%s", "`bright white blue`Hi@\x1E there");
  KitSetAttrib(0x4E);
  KitRepeat('=', 4);
  EXPECT_EQ(Sent(), "Hi there====");
  EXPECT_EQ(ScreenRow(0), "Hi there====");
  for (int column = 0; column < 12; ++column) {
    EXPECT_EQ(Screen().cells[0][column].attribute, 0x07) << column;
  }
}

TEST_F(KitOutput, AnsiCallerGetsAFullSequenceAfterAClear) {
  Modes(false, false, true);
  KitSetAttrib(0x1E);
  EXPECT_EQ(TakeSent(), "\x1b[0;1;33;44m");
  KitSetAttrib(0x1E);
  EXPECT_EQ(TakeSent(), "");
  // From 0x1E to 0x1F the foreground alone changes, yellow to white, so bright and the blue
  // background are not sent again.
  KitSetAttrib(0x1F);
  EXPECT_EQ(TakeSent(), "\x1b[37m");
  KitClearScreen();
  EXPECT_EQ(TakeSent(), "\f\x1b[2J\x1b[H");  // the form feed alone clears no xterm
  // The same attribute as before the clear. It is sent again in full because a clear makes the kit
  // forget what colour the caller has.
  KitSetAttrib(0x1F);
  EXPECT_EQ(TakeSent(), "\x1b[0;1;37;44m");
  KitRepeat('-', 3);
  KitRepeat('-', 0);
  EXPECT_EQ(TakeSent(), "---");
  EXPECT_EQ(ScreenRow(0), "---");
  EXPECT_EQ(Screen().cells[0][0].attribute, 0x1F);
}

// A colour is 0x16 0x01 and the attribute byte, a repeat is 0x19, the character and the count.
// Setting an attribute already in force sends nothing, nor does a repeat of zero. The clear is a
// bare form feed even with ANSI on, and after it 0x9E has to be sent again.
TEST_F(KitOutput, AvatarCallerGetsAvatarCodes) {
  // With ANSI as well, AVATAR codes are used.
  for (bool ansi : {false, true}) {
    FreshState();
    Modes(false, true, ansi);
    KitSetAttrib(0x1E);
    KitSetAttrib(0x1E);
    KitSetAttrib(0x9E);
    KitRepeat('x', 5);
    KitRepeat('x', 0);
    EXPECT_EQ(TakeSent(), "\x16\x01\x1E\x16\x01\x9E\x19x\x05") << ansi;
    EXPECT_EQ(ScreenRow(0), "xxxxx");
    EXPECT_EQ(Screen().cells[0][4].attribute, 0x9E);
    KitClearScreen();
    KitSetAttrib(0x9E);
    EXPECT_EQ(TakeSent(), "\f\x16\x01\x9E");
  }
}

// 255 is the largest count that fits the single count byte of the AVATAR code; without AVATAR the
// characters are written out one by one.
TEST_F(KitOutput, RepeatOfAFullCount) {
  Modes(false, true, false);
  KitRepeat('\xCD', 255);
  EXPECT_EQ(TakeSent(), "\x19\xCD\xFF");
  Modes(false, false, false);
  KitRepeat('\xCD', 255);
  EXPECT_EQ(TakeSent(), std::string(255, '\xCD'));
}

TEST_F(KitOutput, ClearScreen) {
  KitPrintf("abc");
  TakeSent();
  // With clearing switched off the call does nothing on either side: no byte goes out and the
  // local text stays.
  KitControl.ScreenClearing = false;
  KitClearScreen();
  EXPECT_EQ(TakeSent(), "");
  EXPECT_EQ(ScreenRow(0), "abc");

  KitControl.ScreenClearing = true;
  KitClearScreen();
  EXPECT_EQ(TakeSent(), "\f");
  EXPECT_EQ(ScreenRow(0), "");

  // A RIP caller's windows are reset too; the local screen is left blank.
  Modes(true, false, true);
  KitPrintf("abc");
  TakeSent();
  KitClearScreen();
  // The order is the RIP reset, the form feed, then the ANSI clear, which is there because this
  // caller has ANSI as well.
  EXPECT_EQ(TakeSent(), "!|*|w0000270O12\r\n\f\x1b[2J\x1b[H");
  for (int row = 0; row < KitDoorRows; ++row) EXPECT_EQ(ScreenRow(row), "") << row;
}

// Display files, in a directory of their own.
class KitSendFileTest : public KitOutput {
 protected:
  KitSendFileTest() : inside_(dir_.path()) {}
  void Write(const std::string& name, const std::string& bytes) { WriteFile(dir_ / name, bytes); }
  // The names in the order they were tried, including those that could not be opened. The list
  // grows until a test clears it.
  std::vector<std::string> Opened() const { return Fake.opened; }

  // Must stay declared before inside_: members are initialised in this order and inside_ takes its
  // path from dir_. Destruction runs the other way round, so inside_ goes first.
  TempDir dir_;
  ScopedChdir inside_;
};

// Numbered lines from first to last, both included, each 9 bytes long with its CR LF for two-digit
// numbers. PagePromptAtTheEndOfARead counts on that length.
std::string Lines(int first, int last) {
  std::string text;
  char line[24];
  for (int i = first; i <= last; ++i) {
    snprintf(line, sizeof line, "Line %02d\r\n", i);
    text += line;
  }
  return text;
}

// The prompt is 17 characters wide; a return, 17 blanks and another return wipe it out, so the
// next line of the file starts on a clean row. It holds no line feed.
const std::string kPrompt = "Continue? [Y/n/=]\r" + std::string(17, ' ') + "\r";

struct VariantCase {
  bool rip, avatar, ansi;
  std::string sent;
};

// All four files exist and each contains its own extension, so the bytes sent tell which one was
// chosen. RIP goes before AVATAR, AVATAR before ANSI, and the plain file is what remains.
TEST_F(KitSendFileTest, ExtensionFromTheTerminalModes) {
  Write("MENU.RIP", "rip");
  Write("MENU.AVT", "avt");
  Write("MENU.ANS", "ans");
  Write("MENU.ASC", "asc");
  const VariantCase cases[] = {
      {true, true, true, "rip"},   {true, false, false, "rip"}, {false, true, true, "avt"},
      {false, true, false, "avt"}, {false, false, true, "ans"}, {false, false, false, "asc"},
  };
  for (const VariantCase& c : cases) {
    FreshState();
    Modes(c.rip, c.avatar, c.ansi);
    EXPECT_TRUE(KitSendFile("MENU"));
    EXPECT_EQ(TakeSent(), c.sent) << c.rip << c.avatar << c.ansi;
  }
}

// With no file present the whole search order shows in the opened names. A failed send returns
// false and sends nothing to the caller.
TEST_F(KitSendFileTest, TriesTheVariantsInOrder) {
  Modes(true, true, true);
  EXPECT_FALSE(KitSendFile("MENU"));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"MENU.RIP", "MENU.AVT", "MENU.ANS", "MENU.ASC"}));
  EXPECT_EQ(Sent(), "");

  // A RIP file is no variant for a caller without RIP.
  Write("MENU.RIP", "rip");
  Fake.opened.clear();
  Modes(false, false, true);
  EXPECT_FALSE(KitSendFile("MENU"));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"MENU.ANS", "MENU.ASC"}));
  Fake.opened.clear();
  Modes(false, false, false);
  EXPECT_FALSE(KitSendFile("MENU"));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"MENU.ASC"}));
  EXPECT_EQ(Sent(), "");
}

// A full stop in the name switches off the choice by mode: MENU.ANS is sent although this caller
// has no ANSI, and a missing MENU.ANS20 does not fall back to another file.
TEST_F(KitSendFileTest, NameWithAFullStopIsOpenedAsItStands) {
  Write("MENU.ANS", "ans");
  Write("MENU.ASC", "asc");
  EXPECT_TRUE(KitSendFile("MENU.ANS"));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"MENU.ANS"}));
  EXPECT_EQ(TakeSent(), "ans");
  Fake.opened.clear();
  EXPECT_FALSE(KitSendFile("MENU.ANS20"));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"MENU.ANS20"}));
  EXPECT_EQ(TakeSent(), "");
}

TEST_F(KitSendFileTest, LowerCaseFilesAreFound) {
  Write("menu.ans", "ans");
  Modes(false, false, true);
  EXPECT_TRUE(KitSendFile("MENU"));
  EXPECT_EQ(Sent(), "ans");
}

TEST_F(KitSendFileTest, CtrlZEndsTheFile) {
  // The literal is split because d, e and f are hex digits and would otherwise be read as part of
  // the \x1A escape.
  Write("A.ASC", std::string("abc\x1A", 4) + "def");
  // Puts the Ctrl-Z past the first 512-byte read, so the end mark must be noticed in a later read
  // too.
  Write("B.ASC", std::string(600, 'x') + "\x1A" + "tail");
  Write("C.RIP", std::string("!|rip\x1A", 6) + "junk");
  EXPECT_TRUE(KitSendFile("A"));
  EXPECT_EQ(TakeSent(), "abc");
  EXPECT_TRUE(KitSendFile("B"));
  EXPECT_EQ(TakeSent(), std::string(600, 'x'));
  Modes(true, false, false);
  EXPECT_TRUE(KitSendFile("C"));
  EXPECT_EQ(TakeSent(), "!|rip");
}

// The file's length in lines, the keys waiting as answers, and the whole of what the caller should
// receive.
struct PageCase {
  int lines;
  std::string answers;
  std::string sent;
};

TEST_F(KitSendFileTest, PagePromptAfterEachScreenful) {
  const PageCase cases[] = {
      {30, "Y", Lines(1, 22) + kPrompt + Lines(23, 30)},
      {30, "y", Lines(1, 22) + kPrompt + Lines(23, 30)},
      {30, "\r", Lines(1, 22) + kPrompt + Lines(23, 30)},
      {30, "n", Lines(1, 22) + kPrompt},
      {30, "N", Lines(1, 22) + kPrompt},
      {30, "\x03", Lines(1, 22) + kPrompt},
      {30, "\x0B", Lines(1, 22) + kPrompt},
      {30, "\x18", Lines(1, 22) + kPrompt},
      {70, "=", Lines(1, 22) + kPrompt + Lines(23, 70)},
      {70, "YYY",
       Lines(1, 22) + kPrompt + Lines(23, 44) + kPrompt + Lines(45, 66) + kPrompt + Lines(67, 70)},
      {70, "Yn", Lines(1, 22) + kPrompt + Lines(23, 44) + kPrompt},
      {23, "Y", Lines(1, 22) + kPrompt + Lines(23, 23)},
      {22, "", Lines(1, 22)},  // nothing follows the screenful: no prompt
  };
  for (const PageCase& c : cases) {
    FreshState();
    Write("PAGE.ASC", Lines(1, c.lines));
    Fake.script.clear();
    Fake.Type(c.answers);
    EXPECT_TRUE(KitSendFile("PAGE"));
    EXPECT_EQ(TakeSent(), c.sent) << c.lines << " lines, answers " << c.answers;
    // The answer is used up by the prompt and must not turn up as input for whatever the door asks
    // next.
    EXPECT_FALSE(KitKeyWaiting()) << c.answers;
  }
}

// The screenful ends with the last byte of a read: the prompt comes before the next read's
// bytes, and a key typed meanwhile is its answer.
TEST_F(KitSendFileTest, PagePromptAtTheEndOfARead) {
  const std::string first = std::string(321, '-') + "\r\n";
  ASSERT_EQ((first + Lines(2, 22)).size(), 512u);
  Write("PAGE.ASC", first + Lines(2, 30));
  for (const char* answer : {"Y", "n"}) {
    FreshState();
    Fake.Type(answer);
    EXPECT_TRUE(KitSendFile("PAGE"));
    EXPECT_EQ(TakeSent(), first + Lines(2, 22) + kPrompt + (answer[0] == 'Y' ? Lines(23, 30) : ""))
        << answer;
  }
}

TEST_F(KitSendFileTest, PagingFollowsScreenLengthAndPagePausing) {
  Write("PAGE.ASC", Lines(1, 30));
  KitControl.ScreenLength = 10;
  Fake.Type("YYY");
  EXPECT_TRUE(KitSendFile("PAGE"));
  EXPECT_EQ(TakeSent(), Lines(1, 9) + kPrompt + Lines(10, 18) + kPrompt + Lines(19, 27) + kPrompt +
                            Lines(28, 30));
  KitControl.PagePausing = false;
  EXPECT_TRUE(KitSendFile("PAGE"));
  EXPECT_EQ(TakeSent(), Lines(1, 30));
}

TEST_F(KitSendFileTest, PagePromptInItsColourThenTheFilesAgain) {
  Modes(false, false, true);
  Write("PAGE.ANS", Lines(1, 30));
  // Makes the caller's colour known beforehand. The prompt's 0x0F then differs from 0x07 by bright
  // alone and costs just "1m"; going back needs a reset, since bright has to be turned off.
  KitSetAttrib(0x07);
  TakeSent();
  Fake.Type("Y");
  EXPECT_TRUE(KitSendFile("PAGE"));
  EXPECT_EQ(TakeSent(), Lines(1, 22) + "\x1b[1m" + kPrompt + "\x1b[0;37;40m" + Lines(23, 30));
}

// After a clear nothing is known of the caller's colour, but the file's own codes set it.
TEST_F(KitSendFileTest, PagePromptGivesBackTheColourTheFileSet) {
  Modes(false, false, true);
  Write("PAGE.ANS", "\x1b[31m" + Lines(1, 30));
  KitClearScreen();
  TakeSent();
  Fake.Type("Y");
  EXPECT_TRUE(KitSendFile("PAGE"));
  // The prompt's colour goes out in full because the clear left the caller's colour unknown. The
  // one restored afterwards is 0x04, red on black, picked up from the file's own "31m".
  EXPECT_EQ(TakeSent(), "\x1b[31m" + Lines(1, 22) + "\x1b[0;1;37;40m" + kPrompt + "\x1b[0;31;40m" +
                            Lines(23, 30));
  EXPECT_EQ(Screen().attribute, 0x04);
}

TEST_F(KitSendFileTest, AvatarPagePromptRepeatsTheBlanks) {
  Modes(false, true, false);
  Write("PAGE.AVT", Lines(1, 23));
  KitSetAttrib(0x07);
  TakeSent();
  Fake.Type("Y");
  EXPECT_TRUE(KitSendFile("PAGE"));
  // The 17 blanks travel as one repeat code with the count 0x11. The literals are split after 0x0F
  // because the C of "Continue" is a hex digit.
  EXPECT_EQ(TakeSent(), Lines(1, 22) + "\x16\x01\x0F" + "Continue? [Y/n/=]\r\x19 \x11\r" +
                            "\x16\x01\x07" + Lines(23, 23));
}

TEST_F(KitSendFileTest, StopAndPauseKeysWhileSending) {
  KitControl.PagePausing = false;
  // Longer than several reads, so that keys are looked at while part of the file is still to come.
  const std::string big(3000, 'x');
  Write("BIG.ASC", big);
  // A stop key: the rest is not sent, and the file counts as sent.
  Fake.Type("\x18");
  EXPECT_TRUE(KitSendFile("BIG"));
  std::string sent = TakeSent();
  // How much goes out before the key is noticed is left open; it has to be less than the whole and
  // an unchanged beginning of it.
  EXPECT_LT(sent.size(), big.size());
  EXPECT_EQ(sent, big.substr(0, sent.size()));
  EXPECT_FALSE(KitKeyWaiting());

  // Ctrl-S pauses until the next key, which goes on.
  Fake.Type("\x13");
  Fake.Quiet(5000);
  Fake.Type("a");
  int64_t before = Fake.ms;
  EXPECT_TRUE(KitSendFile("BIG"));
  EXPECT_EQ(TakeSent(), big);
  EXPECT_GE(Fake.ms - before, 5000);
  // The key that ends the pause is swallowed, unlike the "z" typed without a pause further down.
  EXPECT_FALSE(KitKeyWaiting());

  // Ctrl-S then a stop key stops.
  Fake.Type("\x13");
  Fake.Quiet(1000);
  Fake.Type("\x03");
  EXPECT_TRUE(KitSendFile("BIG"));
  EXPECT_LT(TakeSent().size(), big.size());

  // Any other key typed meanwhile is kept for what follows.
  Fake.Type("z");
  EXPECT_TRUE(KitSendFile("BIG"));
  EXPECT_EQ(TakeSent(), big);
  ASSERT_TRUE(KitKeyWaiting());
  EXPECT_EQ(KitTakeKey(), 'z');
}

// The RIP bytes would mean nothing on the local screen, so it shows the next variant the caller's
// modes allow, here the ANSI one in bright yellow, 0x0E. The caller gets none of that second file.
TEST_F(KitSendFileTest, RipFileGoesToTheCallerAndAnotherVariantToTheScreen) {
  const std::string rip = "!|*|c0F|@0000Hello\r\n" + Lines(1, 30);
  Write("MENU.RIP", rip);
  Write("MENU.ANS", "\x1b[1;33mANSI screen");
  Modes(true, false, true);
  EXPECT_TRUE(KitSendFile("MENU"));
  EXPECT_EQ(TakeSent(), rip);  // whole, without a page prompt
  EXPECT_EQ(ScreenRow(0), "ANSI screen");
  EXPECT_EQ(Screen().cells[0][0].attribute, 0x0E);
}

TEST_F(KitSendFileTest, RipFileWithoutAnotherVariantShowsANotice) {
  Write("MENU.RIP", "!|*");
  Modes(true, false, false);
  EXPECT_TRUE(KitSendFile("MENU"));
  EXPECT_EQ(TakeSent(), "!|*");
  // The frame is drawn to the width of this text, so a longer file name makes a wider box. It
  // appears locally and is not sent.
  const std::string inner = " RIPscrip file sent: MENU.RIP ";
  EXPECT_EQ(ScreenRow(0), std::string("\xC9").append(inner.size(), '\xCD') + "\xBB");
  EXPECT_EQ(ScreenRow(1), "\xBA" + inner + "\xBA");
  EXPECT_EQ(ScreenRow(2), std::string("\xC8").append(inner.size(), '\xCD') + "\xBC");
}

// A name with .RIP in it is a RIPscrip file whatever the caller's modes.
TEST_F(KitSendFileTest, NamedRipFileForAnyCaller) {
  const std::string rip = Lines(1, 30);
  Write("menu.rip", rip);
  Write("menu.asc", "plain screen");
  // The caller has no RIP mode, but the name decides: 30 lines go out without a page prompt, and
  // menu.asc is looked up for the local screen.
  EXPECT_TRUE(KitSendFile("menu.rip"));
  EXPECT_EQ(TakeSent(), rip);
  EXPECT_EQ(ScreenRow(0), "plain screen");
}

// A window has to reach from column 0 to column 79 to be saved; its rows may be fewer, as with 2
// to 20.
TEST_F(KitOutput, SaveScreenRefusesANarrowWindow) {
  struct Window {
    int left, top, right, bottom;
    bool saved;
  };
  const Window windows[] = {
      {1, 0, 79, 22, false}, {0, 0, 78, 22, false}, {10, 5, 60, 15, false},
      {0, 2, 79, 20, true},  {0, 0, 79, 22, true},
  };
  for (const Window& w : windows) {
    FreshState();
    SetScreenWindow(&Screen(), w.left, w.top, w.right, w.bottom);
    // Filled with a marker byte to show that a refused save leaves the buffer untouched.
    std::vector<uint8_t> image(KitScreenImageSize, 0xAA);
    EXPECT_EQ(KitSaveScreen(image.data()), w.saved) << w.left << " " << w.right;
    if (!w.saved) {
      EXPECT_EQ(image, std::vector<uint8_t>(KitScreenImageSize, 0xAA));
    }
  }
}

// The caller's terminal, as the kit models one: fed with what the caller received.
KitScreen CallerScreen(const std::string& bytes) {
  KitScreen screen;
  // Starts from a reset screen, so the result depends on the given bytes alone and not on anything
  // sent before them.
  ScreenReset(&screen);
  ScreenFeed(&screen, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return screen;
}

void ExpectSameDoorRows(const KitScreen& screen, const uint8_t* image) {
  for (int row = 0; row < KitDoorRows; ++row) {
    for (int column = 0; column < KitScreenColumns; ++column) {
      // The image has 4 header bytes, then a character and an attribute for each cell, row by row.
      // With 80 columns, row 1 column 2 is at 4 + 82 * 2 = 168.
      const uint8_t* cell = image + 4 + (row * KitScreenColumns + column) * 2;
      const KitCell& got = screen.cells[row][column];
      // The colour of a blank is not compared, so a cell the redraw skipped or cleared may differ
      // there.
      if (got.character != cell[0] || (got.character != ' ' && got.attribute != cell[1])) {
        ADD_FAILURE() << "row " << row << " column " << column << ": '" << got.character << "' "
                      << +got.attribute << " instead of '" << cell[0] << "' " << +cell[1];
        // Stops at the first difference, or one shifted row would report hundreds of cells.
        return;
      }
    }
  }
}

TEST_F(KitOutput, SaveAndRestoreTheScreen) {
  for (bool fullRow : {false, true}) {
    for (bool avatar : {false, true}) {
      SCOPED_TRACE(std::string(avatar ? "avatar" : "ansi") + " caller" +
                   (fullRow ? ", a row of 80 characters" : ""));
      FreshState();
      Modes(false, avatar, true);
      KitPrintf("`bright white blue`Hello\n\r`red`World\n\r");
      if (fullRow) {
        // No line end follows here: after 80 characters the cursor is already on the next row, so
        // both forms put "end" on row 3.
        KitPrintf("%s", std::string(80, '=').c_str());  // the cursor wraps to the next row
      } else {
        KitPrintf("%s\n\r", std::string(79, '=').c_str());
      }
      KitPrintf("`green`end");
      uint8_t image[KitScreenImageSize];
      ASSERT_TRUE(KitSaveScreen(image));
      EXPECT_EQ(image[0], 3);  // cursor column
      EXPECT_EQ(image[1], 3);  // cursor row
      EXPECT_EQ(image[2], 0x02);
      EXPECT_EQ(image[3], 0);
      EXPECT_EQ(image[4], 'H');
      EXPECT_EQ(image[5], 0x1F);

      // Changes the text, the cursor and the colour, so that the restore has all three to bring
      // back.
      KitClearScreen();
      KitPrintf("`yellow`chat text");
      // Drops what was sent so far; what is taken later is the restore's output alone.
      TakeSent();
      KitRestoreScreen(image);
      uint8_t again[KitScreenImageSize];
      ASSERT_TRUE(KitSaveScreen(again));
      // Compares the header as well, so the cursor and the current attribute must come back along
      // with the cells.
      EXPECT_EQ(memcmp(image, again, sizeof image), 0) << "local screen";

      // The caller's screen is drawn anew from the image.
      std::string sent = TakeSent();
      ASSERT_FALSE(sent.empty());
      // The redraw has to begin with a clear, since the chat text is still on the caller's screen.
      EXPECT_EQ(sent[0], '\f');
      KitScreen caller = CallerScreen(sent);
      ExpectSameDoorRows(caller, image);
      // The redraw must also leave the cursor and colour where the door had them, or its next
      // output would land in the wrong place.
      EXPECT_EQ(caller.cursorRow, 3);
      EXPECT_EQ(caller.cursorColumn, 3);
      EXPECT_EQ(caller.attribute, 0x02);
    }
  }
}

}  // namespace
