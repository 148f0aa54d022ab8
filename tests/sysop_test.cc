// The sysop's side of a local call inside one process: the key filter with a scripted keyboard
// and clock, chat with the door's hooks, the status-line styles and the console on a terminal
// of another size.
#include "kit/sysop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gatewell_version.h"
#include "kit/console.h"
#include "kit/defaults.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/status.h"
#include "menu/chat.h"
#include "tests/fake_platform.h"
#include "tests/test_helpers.h"

namespace {

KitScreen& Screen() {
  return *KitLocalScreen();
}

// Keys that reach the filter afterMs after the previous ones.
struct Chunk {
  std::string bytes;
  int afterMs;
};

// What the console wrote, for the tests of its drawing.
std::string console;

bool Capture(const uint8_t* data, size_t length) {
  console.append(reinterpret_cast<const char*>(data), length);
  return true;
}

bool Discard(const uint8_t*, size_t) {
  return true;
}

// A status row: texts placed at their columns, blanks between and after, 80 in all.
std::string Columns(const std::vector<std::pair<size_t, std::string>>& fields) {
  // Resize pads up to each field's column and would cut a text that runs into it. The last one
  // fills the row to its full width, because the rows of StatusCompose are compared whole.
  std::string row;
  for (const auto& [column, text] : fields) {
    row.resize(column, ' ');
    row += text;
  }
  row.resize(KitScreenColumns, ' ');
  return row;
}

int FindRow(const KitScreen& screen, const std::string& text) {
  for (int row = 0; row < KitScreenRows; ++row) {
    if (ScreenRow(screen, row).find(text) != std::string::npos) return row;
  }
  return -1;
}

// A local call in this process, started by hand: the fields a drop file would give.
class SysopTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    savedTerminal_ = KitTerminal;
    Reset();
  }

  // Also between the rows of a table.
  void Reset() {
    InstallFakeOs();
    Fake.ms = kStartMs;
    Fake.weekday = 1;
    Fake.hour = 12;
    Fake.minute = 0;
    // No size is reported, so the terminal the tests happen to run in cannot shape the results.
    KitTerminal.Size = [](int*, int*) { return false; };
    // The block is cleared and given its defaults first, and the caller's fields go on top; set
    // any earlier they would be cleared again.
    KitControl = {};
    KitSetStartDefaults(&KitControl);
    KitSetSessionDefaults(&KitControl);
    KitCopy(KitControl.UserName, sizeof KitControl.UserName, "John Doe");
    KitCopy(KitControl.Location, sizeof KitControl.Location, "Springfield");
    KitCopy(KitControl.ProgramName, sizeof KitControl.ProgramName, "Gatewell v" GATEWELL_VERSION);
    KitControl.Security = 20;
    KitControl.MinutesLeft = 45;
    KitControl.Node = 1;
    KitControl.LocalCall = true;
    SetCallerTakes(KitGraphicsAnsi, true);
    FreshState();
    StartSession();
  }

  void TearDown() override {
    KitTerminal = savedTerminal_;
    KitTest::TearDown();
    // The console's own state outlives a test: back to 80 by 25 with nothing pending.
    ConsoleSetSize(0, 0);
    KitScreen blank;
    ScreenReset(&blank);
    ConsoleDraw(&blank, Discard);
    ConsoleInvalidate(nullptr);
  }

  static std::string TakeRing() {
    std::string keys;
    while (KitKeyWaiting()) keys += static_cast<char>(KitTakeKey());
    return keys;
  }

  // Feeds reads to the filter as the kernel would, carrying out an exit the keys ask for, and
  // gives back the caller's keys in order; at the end the keyboard stays quiet long enough for
  // an open sequence to time out.
  static std::string Filter(const std::vector<Chunk>& chunks) {
    std::string keys;
    uint8_t buffer[256];
    // One byte more than a read, because an Escape held back from the read before can come out
    // with this one's keys: "x\033" and then "\ry" gives three keys for the second read's two
    // bytes.
    uint8_t out[sizeof buffer + 1];
    auto taken = [&](int n) { return std::string(reinterpret_cast<char*>(out), n); };
    auto filter = [&](int count) {
      int n = SysopFilterKeys(buffer, count, out, sizeof out);
      // The filter just records an exit; it is carried out here, so that ExitLevel can see it.
      int level;
      if (KitExitRequested(&level)) KitExit(level, true);
      return n;
    };
    for (const Chunk& c : chunks) {
      Fake.Advance(c.afterMs);
      // A chunk must fit the 256 bytes; the longest here, kLongRead, has 208.
      memcpy(buffer, c.bytes.data(), c.bytes.size());
      int n = filter(static_cast<int>(c.bytes.size()));
      // Keys that went to the ring during the call are older than those handed back in out, so
      // they come first.
      keys += TakeRing() + taken(n);
    }
    // 100 ms is past the 50 that an open sequence may take, and the empty read gives the filter
    // the chance to let go of what it holds.
    Fake.Advance(100);
    int n = filter(0);
    return keys + TakeRing() + taken(n);
  }

  KitTerminalOps savedTerminal_ = KitTerminal;
};

struct KeyCase {
  const char* name;
  std::vector<Chunk> chunks;
  std::string keys;  // what the door gets
  int minutes;       // change of the minutes left
  bool help;
};

class SysopKeys : public SysopTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(SysopKeys, TakesSysopKeysOutOfTheTypedKeys) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(Filter(c.chunks), c.keys);
  EXPECT_EQ(KitControl.MinutesLeft, 45 + c.minutes);
  SysopDrawStatus();
  EXPECT_EQ(ScreenRow(Screen(), KitDoorRows).find(" Alt: C Chat") == 0, c.help);
}

// Looks like Up, with its A at the end, but has 20 digits in between: it must be dropped whole and
// leave the minutes alone.
const std::string kLongSequence = "\033[" + std::string(20, '1') + "A";
// More keys in one read than the sysop's side takes in one go: the keyboard goes off and on
// again at its place.
const std::string kLongRead =
    std::string(100, 'x') + "\033k" + std::string(100, 'y') + "\033K" + "z\033[A";

// The pauses sit on both sides of the 50 ms limit. With 20 ms between its parts F9 still counts;
// with 60 ms the opening \033[2 is lost and 0~ arrives as two plain keys. An Escape with a letter
// 60 ms behind it is two keys, while \033x in one read is an unknown Alt key and vanishes. In
// LongRead the 100 y fall between keyboard off and on, so x and z remain, and Up adds a minute.
INSTANTIATE_TEST_SUITE_P(
    Reads, SysopKeys,
    testing::Values(KeyCase{"PlainKeys", {{"ab\r", 0}}, "ab\r", 0, false},
                    KeyCase{"UpInBothForms", {{"\033[A\033OA", 0}}, "", 2, false},
                    KeyCase{"DownInBothForms", {{"x\033[By\033OB", 0}}, "xy", -2, false},
                    KeyCase{"ModifiedUp", {{"\033[1;2A", 0}}, "", 1, false},
                    KeyCase{"SplitAcrossReads", {{"\033", 0}, {"[", 10}, {"A", 10}}, "", 1, false},
                    KeyCase{"F9", {{"\033[20~", 0}}, "", 0, true},
                    KeyCase{"F9Twice", {{"\033[20~\033[20~", 0}}, "", 0, false},
                    KeyCase{"F9Split", {{"\033[2", 0}, {"0~", 20}}, "", 0, true},
                    KeyCase{"LoneEscapeThenLetter", {{"\033", 0}, {"c", 60}}, "\033c", 0, false},
                    KeyCase{"TrailingEscape", {{"ab\033", 0}}, "ab\033", 0, false},
                    KeyCase{"EscapeBeforeSequence", {{"\033\033[A", 0}}, "\033", 1, false},
                    KeyCase{"EscapeBeforeEnter", {{"\033\r", 0}}, "\033\r", 0, false},
                    KeyCase{
                        "EscapeFromTheLastRead", {{"x\033", 0}, {"\ry", 10}}, "x\033\ry", 0, false},
                    KeyCase{"BrokenSequenceDropped", {{"\033[2", 0}, {"0~", 60}}, "0~", 0, false},
                    KeyCase{"UnknownKeysDropped",
                            {{"\033[1;5C\033[[A\033OP\033x\033[15~\033[200~", 0}},
                            "",
                            0,
                            false},
                    KeyCase{"OverlongSequenceDropped", {{kLongSequence + "z", 0}}, "z", 0, false},
                    KeyCase{"LongRead", {{kLongRead, 0}}, std::string(100, 'x') + "z", 1, false}),
    [](const testing::TestParamInfo<KeyCase>& c) { return std::string(c.param.name); });

// The limit is what is left of the 50 ms since the Escape, or the caller's own wait if that is
// shorter: after 30 ms 20 remain, and after 60 ms the answer is 0, not a negative wait.
TEST_F(SysopTest, WaitsNoLongerThanAnOpenSequenceMayTake) {
  EXPECT_EQ(SysopWaitLimit(1000), 1000);
  uint8_t escape[] = {0x1B};
  uint8_t out[2];
  EXPECT_EQ(SysopFilterKeys(escape, 1, out, sizeof out), 0);
  EXPECT_EQ(SysopWaitLimit(1000), 50);
  EXPECT_EQ(SysopWaitLimit(10), 10);
  Fake.Advance(30);
  EXPECT_EQ(SysopWaitLimit(1000), 20);
  Fake.Advance(30);
  EXPECT_EQ(SysopWaitLimit(1000), 0);
  ASSERT_EQ(SysopFilterKeys(escape, 0, out, sizeof out), 1);  // the Escape nothing followed
  EXPECT_EQ(out[0], 0x1B);
  EXPECT_EQ(SysopWaitLimit(1000), 1000);
}

TEST_F(SysopTest, ExitKeysEndTheCallWithTheirErrorlevels) {
  struct Case {
    const char* keys;
    int level;
    uint16_t security;
  };
  const Case cases[] = {
      {"\033h", 2, 20}, {"\033H", 2, 20}, {"\033l", 2, 0}, {"\033L", 2, 0}, {"\033d", 5, 20},
  };
  for (const Case& c : cases) {
    // The exit before ended the call, and Alt-L set the security to 0, so each case starts over.
    Reset();
    EXPECT_EQ(ExitLevel([&] { Filter({{c.keys, 0}}); }), c.level) << c.keys + 1;
    EXPECT_EQ(KitControl.Security, c.security) << c.keys + 1;
  }
  // Nothing after an exit is acted on.
  Reset();
  // All three keys come in one read. After Alt-D asks for the exit, Alt-L would set the security
  // to 0 and Up would make it 46 minutes; neither happens.
  EXPECT_EQ(ExitLevel([&] { Filter({{"\033d\033l\033[A", 0}}); }), 5);
  EXPECT_EQ(KitControl.Security, 20);
  EXPECT_EQ(KitControl.MinutesLeft, 45);
}

TEST_F(SysopTest, KeyboardOffKeepsTheKeysFromTheDoor) {
  EXPECT_EQ(Filter({{"\033kab", 0}}), "");
  SysopDrawStatus();
  EXPECT_NE(ScreenRow(Screen(), KitDoorRows + 1).find("Kbd off"), std::string::npos);
  // With the keyboard still off, the timed-out Escape and the x are dropped like other keys for
  // the door. Up counts, Alt-K with a capital turns the keyboard on, and cd get through.
  EXPECT_EQ(Filter({{"\033", 0}, {"x", 60}, {"\033[A\033Kcd", 0}}), "cd");
  EXPECT_EQ(KitControl.MinutesLeft, 46);  // sysop keys work all the same
}

// A sysop key keeps the inactivity time-out away like the caller's keys, though the door gets
// no key of it.
TEST_F(SysopTest, SysopKeysAreActivity) {
  KitControl.InactivityTimeout = 1000;
  // 200 seconds, within the 1000 allowed, so the time-out does not strike before the key is read.
  Fake.Advance(200000);
  Fake.Type("\033[A");
  KitService(0);
  EXPECT_EQ(KitLastActivityMs(), Fake.ms);
  EXPECT_FALSE(KitKeyWaiting());
  EXPECT_EQ(KitControl.MinutesLeft, 43);  // three minutes ran, the key gave one more
}

TEST_F(SysopTest, MinutesStayWithinTheirRange) {
  // The highest value of the 16-bit field: one minute more would wrap round to -32768, so Up has
  // to leave it.
  KitControl.MinutesLeft = INT16_MAX;
  Filter({{"\033[A", 0}});
  EXPECT_EQ(KitControl.MinutesLeft, INT16_MAX);
}

// Nothing from the caller's line is a sysop key.
TEST_F(SysopTest, RemoteCallTakesEveryByteAsTheCallersKey) {
  KitControl.LocalCall = false;
  KitControl.ConnectRate = 2400;
  // The closing Escape comes through in the same KitService call, not held back for a sequence as
  // on a local call.
  Fake.Type("\033h\033[A\033c\033");
  KitService(0);
  EXPECT_EQ(TakeRing(), "\033h\033[A\033c\033");
  EXPECT_EQ(KitControl.MinutesLeft, 45);
}

KitScreen duringChat;
int hookCalls;

void BeforeChat() {
  ++hookCalls;
  SaveScreenBeforeChat();
}

void AfterChat() {
  ++hookCalls;
  // Has to come before the restore, which overwrites the chat's rows.
  duringChat = Screen();
  RestoreScreenAfterChat();
}

class SysopChat : public SysopTest {
 protected:
  void SetUp() override {
    SysopTest::SetUp();
    // After the base SetUp, whose Reset clears the control block and the hooks with it.
    KitControl.BeforeChatHook = BeforeChat;
    KitControl.AfterChatHook = AfterChat;
    hookCalls = 0;
    KitPrintf("`bright yellow blue`Door menu\r\n\r\n`white black`Pick a door [1-2]: ");
  }
};

TEST_F(SysopChat, ChatsOnACleanScreenAndPutsTheMenuBack) {
  KitScreen before = Screen();
  // Five minutes of chat, ended by a lone Escape.
  Fake.Type("\033c");
  // The x is rubbed out by the backspace of the next read, which leaves hi! as the line.
  Fake.Type("hix", 100);
  Fake.Type("\x08!\r", 100);
  Fake.Type("\033", 300000);
  // One call carries the whole chat: the scripted keys and their 300000 ms are used up inside it.
  KitService(0);
  EXPECT_EQ(hookCalls, 2);
  EXPECT_EQ(ScreenRow(duringChat, 1), "Chat with the sysop.");
  EXPECT_EQ(ScreenRow(duringChat, 3), "hi!");
  EXPECT_EQ(duringChat.cells[3][0].attribute, 0x0C);
  EXPECT_EQ(FindRow(duringChat, "Pick a door"), -1);
  for (int row = 0; row < KitDoorRows; ++row) {
    EXPECT_EQ(ScreenRow(Screen(), row), ScreenRow(before, row)) << row;
  }
  // 0x1E is the menu's bright yellow on blue; the text of a row alone would not show lost colours.
  EXPECT_EQ(Screen().cells[0][0].attribute, 0x1E);
  EXPECT_EQ(Screen().cursorRow, before.cursorRow);
  EXPECT_EQ(Screen().cursorColumn, before.cursorColumn);
  EXPECT_EQ(Screen().attribute, before.attribute);
  // The caller's time stood still, and so did the inactivity time-out.
  EXPECT_EQ(KitControl.MinutesLeft, 45);
  EXPECT_EQ(KitLastActivityMs(), Fake.ms);
  EXPECT_FALSE(KitKeyWaiting());
}

// The 1 before the first Alt-C and the 2 after the second are the door's; abc, spread over two
// reads, is the chat's. The second chat waits for the next KitService, so duringChat still holds
// the first one when it is checked.
TEST_F(SysopChat, KeysAroundTheChatKeepTheirOrder) {
  Fake.Type("1\033cab");
  Fake.Type("c\033c2", 100);
  Fake.Type("\033cd\033c3");
  KitService(0);
  EXPECT_EQ(ScreenRow(duringChat, 3), "abc");
  EXPECT_EQ(TakeRing(), "12");
  KitService(0);
  EXPECT_EQ(ScreenRow(duringChat, 3), "d");
  EXPECT_EQ(TakeRing(), "3");
}

// The door's save needs the full 80 columns: with a narrower window nothing is put back.
TEST_F(SysopChat, NarrowWindowLeavesTheScreenAsTheChatLeftIt) {
  SetScreenWindow(&Screen(), 0, 0, 59, KitDoorRows - 1);
  Fake.Type("\033c");
  Fake.Type("yo\033c", 100);
  KitService(0);
  EXPECT_EQ(hookCalls, 2);
  EXPECT_EQ(FindRow(Screen(), "Pick a door"), -1);
  EXPECT_GE(FindRow(Screen(), "yo"), 0);
  EXPECT_GE(FindRow(Screen(), "Chat ended."), 0);
}

TEST_F(SysopTest, StatusRowsChangeOnlyWhenTheirValuesDo) {
  SysopDrawStatus();
  // ScreenRow gives the row without its trailing blanks, so the 80 columns are cut where the last
  // text ends: 64 + 11 = 75.
  EXPECT_EQ(ScreenRow(Screen(), KitDoorRows),
            Columns({{1, "John Doe"}, {37, "Springfield"}, {64, "Security 20"}}).substr(0, 75));
  EXPECT_EQ(Screen().cells[KitDoorRows][0].attribute, 0x70);
  for (bool& changed : Screen().rowChanged) changed = false;
  SysopDrawStatus();
  EXPECT_FALSE(Screen().rowChanged[KitDoorRows]);
  EXPECT_FALSE(Screen().rowChanged[KitDoorRows + 1]);
  KitControl.MinutesLeft = 44;
  SysopDrawStatus();
  EXPECT_FALSE(Screen().rowChanged[KitDoorRows]);
  EXPECT_TRUE(Screen().rowChanged[KitDoorRows + 1]);
}

// The status styles' text.

KitControlBlock Caller() {
  KitControlBlock c = {};
  KitCopy(c.UserName, sizeof c.UserName, "John Doe");
  KitCopy(c.Location, sizeof c.Location, "Springfield");
  c.Security = 20;
  c.MinutesLeft = 45;
  c.Node = 2;
  c.ConnectRate = 38400;
  c.Terminal = KitTerminalKind::Avatar;
  c.PagingStart = c.PagingEnd = 1440;
  return c;
}

// The first flag of the view shows the help, and its last number is the minute of the day that the
// paging hours are held against.
StatusLine Compose(const KitControlBlock& c, StatusView view = {}) {
  StatusLine line;
  StatusCompose(c, view, &line);
  return line;
}

TEST(StatusLine, EachStyleArrangesTheCallerAndTheCall) {
  struct Case {
    KitStatusStyle style;
    uint8_t attribute;
    std::string top, bottom;
  };
  // (PAGE ON) carries a blank at its end to be as long as (PAGE OFF): 70 + 10 fills the 80
  // columns.
  const Case cases[] = {
      {KitStyleStandard, 0x70, Columns({{1, "John Doe"}, {37, "Springfield"}, {64, "Security 20"}}),
       Columns({{1, "Node 2"},
                {12, "38400 bps"},
                {27, "ANSI AVT"},
                {53, "Time left 45 min"},
                {73, "F9 Help"}})},
      {KitStyleRemoteAccess, 0x1F,
       Columns({{0, "John Doe"}, {36, "of Springfield"}, {65, "at 38400 bps"}}),
       Columns({{0, "Security: 20"},
                {16, "Time: 45 mins"},
                {34, "Node 2"},
                {45, "ANSI AVT"},
                {70, "(PAGE ON) "}})},
      {KitStyleWildcat, 0x3F,
       Columns({{0, "Node 2"}, {11, "User: John Doe"}, {53, "Sec: 20"}, {64, "Time: 45 min"}}),
       Columns({{0, "From: Springfield"}, {32, "38400 bps"}, {47, "ANSI AVT"}, {73, "F9=Help"}})},
      {KitStylePcBoard, 0x4F, Columns({{0, "(2)"}, {8, "John Doe"}, {44, "- Springfield"}}),
       Columns({{0, "Sec(20)"},
                {11, "Time(45)"},
                {24, "Baud(38400)"},
                {42, "Emu(ANSI AVT)"},
                {73, "F9=Help"}})},
  };
  for (const Case& c : cases) {
    KitControlBlock control = Caller();
    control.StatusStyle = c.style;
    StatusLine line = Compose(control);
    EXPECT_EQ(line.text[0], c.top) << int{c.style};
    EXPECT_EQ(line.text[1], c.bottom) << int{c.style};
    EXPECT_EQ(line.attribute, c.attribute) << int{c.style};
  }
}

TEST(StatusLine, FlagsModesAndLimits) {
  KitControlBlock c = Caller();
  c.Terminal = KitTerminalKind::RipAscii;
  c.ConnectRate = 0;
  // The longest figures these fields can hold. At its widest, "Time left -32768 min" has 20
  // characters and fills columns 53 to 72, right up to F9 Help at 73.
  c.Security = 65535;
  c.MinutesLeft = -32768;
  c.Node = 65535;
  StatusLine line = Compose(c, {false, true, true, 0});
  EXPECT_EQ(line.text[0], Columns({{1, "John Doe"}, {37, "Springfield"}, {64, "Security 65535"}}));
  EXPECT_EQ(line.text[1], Columns({{1, "Node 65535"},
                                   {12, "Local"},
                                   {27, "RIP"},
                                   {40, "Chat Kbd off"},
                                   {53, "Time left -32768 min"},
                                   {73, "F9 Help"}}));
  c.Terminal = KitTerminalKind::Ascii;
  EXPECT_EQ(std::string(Compose(c).text[1]).substr(27, 6), "ASCII ");
  // Full-length name and location stay inside their fields.
  KitCopy(c.UserName, sizeof c.UserName, std::string(35, 'N').c_str());
  KitCopy(c.Location, sizeof c.Location, std::string(25, 'L').c_str());
  for (unsigned style = KitStyleStandard; style <= KitStylePcBoard; ++style) {
    c.StatusStyle = static_cast<KitStatusStyle>(style);
    line = Compose(c);
    // Both rows are searched as one, for the styles differ in where the location goes: Wildcat has
    // it in the lower row.
    std::string rows = std::string(line.text[0]) + line.text[1];
    EXPECT_EQ(rows.find(std::string(36, 'N')), std::string::npos) << style;
    EXPECT_NE(rows.find(std::string(35, 'N')), std::string::npos) << style;
    EXPECT_NE(rows.find(std::string(25, 'L')), std::string::npos) << style;
  }
}

TEST(StatusLine, ControlBytesBecomeDots) {
  KitControlBlock c = Caller();
  KitCopy(c.UserName, sizeof c.UserName, "A\001\033[2J\177\233B");
  KitCopy(c.Location, sizeof c.Location, "\033]0;x\x07\r\n\t");
  for (unsigned style = KitStyleStandard; style <= KitStylePcBoard; ++style) {
    c.StatusStyle = static_cast<KitStatusStyle>(style);
    StatusLine line = Compose(c);
    for (const auto& row : line.text) {
      ASSERT_EQ(strlen(row), 80u);
      for (const char* p = row; *p; ++p) {
        auto b = static_cast<unsigned char>(*p);
        EXPECT_TRUE(b >= 0x20 && b != 0x7F) << style << " byte " << int{b};
      }
    }
  }
  c.StatusStyle = KitStyleStandard;
  StatusLine line = Compose(c);
  // Bytes 1, 27 and 127 become dots, while 0233 stays, a printable glyph in code page 437. Each
  // byte keeps its one column, so the fields do not move.
  EXPECT_EQ(std::string(line.text[0]).substr(1, 9), "A..[2J.\233B");
  EXPECT_EQ(std::string(line.text[0]).substr(37, 9), ".]0;x....");
}

TEST(StatusLine, HelpShowsTheKeysAndTheDoorsText) {
  KitControlBlock c = Caller();
  c.StatusStyle = KitStyleWildcat;
  KitCopy(c.StatusHelpText, sizeof c.StatusHelpText,
          (std::string(32, ' ') + "Gatewell v" GATEWELL_VERSION + std::string(33, ' ')).c_str());
  // The bottom row is the door's own text as it stands, blanks included; the colours remain those
  // of the style, 0x3F for Wildcat.
  StatusLine line = Compose(c, {true, false, false, 0});
  EXPECT_EQ(line.text[0],
            Columns({{0,
                      " Alt: C Chat  J Shell  H Hang up  L Lock out  D To BBS  K Keyboard  "
                      "Up/Dn Time"}}));
  EXPECT_EQ(line.text[1], Columns({{32, "Gatewell v" GATEWELL_VERSION}}));
  EXPECT_EQ(line.attribute, 0x3F);
}

TEST(StatusLine, PagingHours) {
  struct Case {
    int start, end, minute;
    bool on;
  };
  // The start belongs to the hours and the end does not: 480 to 1320 is on at 480 and off at 1320.
  // A start later than the end runs over midnight, so 1320 to 360 is on at 1380 and at 359. Equal
  // values mean all day, and an end of 0 means until midnight.
  const Case cases[] = {
      {480, 1320, 479, false},  {480, 1320, 480, true},  {480, 1320, 1319, true},
      {480, 1320, 1320, false}, {1320, 360, 1380, true}, {1320, 360, 359, true},
      {1320, 360, 360, false},  {1320, 360, 720, false}, {1440, 1440, 0, true},
      {1440, 1440, 1439, true}, {480, 480, 100, true},   {480, 0, 479, false},
      {480, 0, 1439, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusPagingOn(c.start, c.end, c.minute), c.on)
        << c.start << "-" << c.end << " at " << c.minute;
  }
  KitControlBlock control = Caller();
  control.StatusStyle = KitStyleRemoteAccess;
  control.PagingStart = 480;
  control.PagingEnd = 1320;
  EXPECT_EQ(std::string(Compose(control, {false, false, false, 1380}).text[1]).substr(70),
            "(PAGE OFF)");
  EXPECT_EQ(std::string(Compose(control, {false, false, false, 600}).text[1]).substr(70),
            "(PAGE ON) ");
}

// The console on a terminal smaller than the screen.

class ConsoleSize : public testing::Test {
 protected:
  void SetUp() override {
    ScreenReset(&screen);
    for (int row = 0; row < KitScreenRows; ++row) {
      char label[16];
      snprintf(label, sizeof label, "row %02d", row);
      // Six characters of label and 74 dashes fill the 80 columns, and the label tells which row
      // was drawn.
      ScreenPutText(&screen, row, 0, (label + std::string(74, '-')).c_str(), 0x07);
    }
    ConsoleInvalidate(&screen);
    console.clear();
  }
  void TearDown() override {
    ConsoleSetSize(0, 0);
    ConsoleDraw(&screen, Discard);
    ConsoleInvalidate(nullptr);
  }
  std::string Draw() {
    // Emptied first, so an empty result means that this draw wrote nothing.
    console.clear();
    ConsoleDraw(&screen, Capture);
    return console;
  }
  // Each cursor position written ("row;column"), and what was drawn after it up to the next
  // one; colour codes are left out.
  static std::vector<std::pair<std::string, std::string>> Pieces(const std::string& out) {
    std::vector<std::pair<std::string, std::string>> pieces;
    size_t i = 0;
    while (i < out.size()) {
      if (out[i] != '\033') {
        if (!pieces.empty()) pieces.back().second += out[i];
        ++i;
        continue;
      }
      // i + 2 skips the Escape and the [, and end is the sequence's last byte. An H opens a new
      // piece and other sequences are passed over: "\033[9;1H\033[0mab" gives "9;1" with "ab".
      size_t end = out.find_first_not_of("0123456789;", i + 2);
      if (end == std::string::npos) break;
      if (out[end] == 'H') pieces.emplace_back(out.substr(i + 2, end - i - 2), "");
      i = end + 1;
    }
    return pieces;
  }
  KitScreen screen;
};

TEST_F(ConsoleSize, ShowsTheRowsAroundTheCursorAndTheStatusLineAtTheBottom) {
  ConsoleSetSize(10, 60);
  screen.cursorRow = 15;
  screen.cursorColumn = 70;
  auto pieces = Pieces(Draw());
  // Eight rows of the door, two of the status line and the final cursor position. With the cursor
  // on row 15 the eight are rows 8 to 15.
  ASSERT_EQ(pieces.size(), 11u);
  for (int i = 0; i < 8; ++i) {
    char label[16];
    snprintf(label, sizeof label, "row %02d", 8 + i);
    EXPECT_EQ(pieces[static_cast<size_t>(i)].first, std::to_string(i + 1) + ";1");
    EXPECT_EQ(pieces[static_cast<size_t>(i)].second, label + std::string(54, '-'));
  }
  EXPECT_EQ(pieces[8].first, "9;1");
  EXPECT_EQ(pieces[8].second.substr(0, 6), "row 23");
  EXPECT_EQ(pieces[9].first, "10;1");
  EXPECT_EQ(pieces[9].second.substr(0, 6), "row 24");
  EXPECT_EQ(pieces[10].first, "8;60");  // the cursor, kept on the terminal
  EXPECT_EQ(pieces[10].second, "");

  EXPECT_EQ(Draw(), "");  // nothing changed, nothing written
  // The cursor moves above the rows shown: they follow it.
  screen.cursorRow = 2;
  screen.cursorColumn = 0;
  pieces = Pieces(Draw());
  // Rows 2 to 9 and the cursor make 9; the status line did not change and is not written again.
  ASSERT_EQ(pieces.size(), 9u);
  EXPECT_EQ(pieces[0].second.substr(0, 6), "row 02");
  EXPECT_EQ(pieces[8].first, "1;1");
}

TEST_F(ConsoleSize, TinyTerminalsKeepTheStatusLine) {
  ConsoleSetSize(2, 80);
  auto pieces = Pieces(Draw());
  // Two rows are just enough for the status line; the third piece is the cursor.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].second.substr(0, 6), "row 23");
  EXPECT_EQ(pieces[1].second.substr(0, 6), "row 24");
  ConsoleSetSize(1, 1);
  ConsoleRedraw(&screen);
  // A single cell is left, which takes the r of a row label; the cursor then goes back to it.
  EXPECT_EQ(Draw(), "\033[0m\033[2J\033[1;1H\033[0;37;40mr\033[1;1H");
}

TEST_F(ConsoleSize, RedrawClearsTheTerminalFirst) {
  // Puts everything on the terminal first, so that the rows written after the redraw are due to
  // the redraw.
  Draw();
  ConsoleRedraw(&screen);
  std::string out = Draw();
  const std::string start = "\033[0m\033[2J\033[1;1H\033[0;37;40mrow 00";
  EXPECT_EQ(out.substr(0, start.size()), start);
  // 25 rows and the cursor.
  EXPECT_EQ(Pieces(out).size(), 26u);
  EXPECT_EQ(Draw(), "");
}

}  // namespace
