// A local call as the sysop sees it: the program on a pseudo-terminal, its output read back
// into a model of the terminal, the sysop keys typed at the keyboard.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "gatewell_version.h"
#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

// The terminal the sysop looks at, as far as the program's drawing needs: cursor positioning,
// colours, clearing, UTF-8 glyphs. Anything else is counted as a stray.
class Terminal {
 public:
  Terminal(int rows, int columns)
      : rows_(rows),
        columns_(columns),
        cells_(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(columns))),
        attributes_(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(columns))) {
    // The cells are built as empty strings; without these blanks Text would close up the gaps
    // between glyphs and the columns would shift.
    Clear();
  }

  // Takes one unit at a time: an escape sequence, a control byte or a whole glyph. CR and LF are
  // separate moves, so LF keeps the column, and on the last row it stays where it is: the model
  // does not scroll.
  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      auto b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1B) {
        i = Sequence(bytes, i);
      } else if (b == '\r') {
        column_ = 0;
        ++i;
      } else if (b == '\n') {
        if (row_ < rows_ - 1) ++row_;
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        ++strays_;
        ++i;
      } else {
        // The lead byte gives the glyph's length, so that a glyph fills one cell: U+2550 starts
        // with 0xE2, 0xE2 & 0xF0 is 0xE0, and three bytes go to Put together.
        size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        Put(bytes.substr(i, length));
        i += length;
      }
    }
  }

  // A row's glyphs with its trailing blanks taken off.
  std::string Text(int row) const {
    std::string text;
    for (const std::string& glyph : cells_[static_cast<size_t>(row)]) text += glyph;
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  int Attribute(int row, int column) const {
    return attributes_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  int Find(const std::string& text) const {
    for (int row = 0; row < rows_; ++row) {
      if (Text(row).find(text) != std::string::npos) return row;
    }
    return -1;
  }
  int strays() const { return strays_; }
  int outside() const { return outside_; }
  int cursorRow() const { return row_; }

 private:
  void Clear() {
    for (auto& row : cells_) {
      for (std::string& cell : row) cell.assign(1, ' ');
    }
    for (auto& row : attributes_) {
      for (int& a : row) a = 0x07;
    }
  }

  // A glyph beyond the edge is counted and dropped, not wrapped. column_ may rest at columns_
  // after the last cell is filled; it is the next glyph that counts as outside, so a row of
  // exactly 80 passes.
  void Put(const std::string& glyph) {
    if (row_ >= rows_ || column_ >= columns_) {
      ++outside_;
      return;
    }
    cells_[static_cast<size_t>(row_)][static_cast<size_t>(column_)] = glyph;
    attributes_[static_cast<size_t>(row_)][static_cast<size_t>(column_)] = attribute_;
    ++column_;
  }

  // Starts at the Escape and gives the index of the byte to read next. An Escape without [ counts
  // as a stray and is skipped alone, so what follows it is drawn as text and shows up in the rows.
  size_t Sequence(const std::string& bytes, size_t at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      ++strays_;
      return at + 1;
    }
    // One zero to begin with lets params[0] be read even when no digits came; "1;33;44" leaves 1,
    // 33 and 44.
    std::vector<int> params(1, 0);
    size_t i = at + 2;
    for (; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c >= '0' && c <= '9') {
        params.back() = params.back() * 10 + (c - '0');
      } else if (c == ';') {
        params.push_back(0);
      } else {
        break;
      }
    }
    if (i >= bytes.size()) return i;
    char final = bytes[i];
    if (final == 'H') {
      // Positions on the wire count from 1, and a missing or zero number means 1: "9;19H" sets row
      // 8 and column 18, "H" alone the top left corner.
      row_ = (params[0] ? params[0] : 1) - 1;
      column_ = (params.size() > 1 && params[1] ? params[1] : 1) - 1;
      if (row_ >= rows_ || column_ >= columns_) ++outside_;
    } else if (final == 'J' && params[0] == 2) {
      Clear();
    } else if (final == 'm') {
      Colours(params);
    } else {
      ++strays_;
    }
    return i + 1;
  }

  // Codes apply in order to a PC attribute byte, whose colour order differs: red is 1 on the wire
  // and 4 here. From 0;1;33;44 come 0x07, 0x0F, 0x0E and at last 0x1E, bright yellow on blue.
  void Colours(const std::vector<int>& params) {
    static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int p : params) {
      if (p == 0) attribute_ = 0x07;
      if (p == 1) attribute_ |= 0x08;
      if (p == 5) attribute_ |= 0x80;
      if (p >= 30 && p <= 37) attribute_ = (attribute_ & ~0x07) | kPc[p - 30];
      if (p >= 40 && p <= 47) attribute_ = (attribute_ & ~0x70) | (kPc[p - 40] << 4);
    }
  }

  int rows_, columns_;
  std::vector<std::vector<std::string>> cells_;
  std::vector<std::vector<int>> attributes_;
  int row_ = 0, column_ = 0;
  int attribute_ = 0x07;
  int strays_ = 0;
  int outside_ = 0;
};

std::string Utf8Repeat(const char* glyph, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += glyph;
  return s;
}

const std::string kMenuTop = "\u2554" + Utf8Repeat("\u2550", 76) + "\u2557";

const char kDoorList[] =
    "1E,4F,F1;Pick a door\r\n"
    "Word Hunt;WORDHUNT.BAT;10\r\n"
    "Chess;CHESS.BAT;30\r\n";

// DORINFO1.DEF of a local call: port COM0, no connect rate.
std::string LocalDorinfo(const std::string& first, const std::string& last,
                         const std::string& location) {
  // The fields go in unescaped, so a test can pass control bytes through the name or the location.
  // Security 20 and 45 minutes are the figures that the status line shows later.
  return "Test BBS\r\nAda\r\nLovelace\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\n" + first + "\r\n" + last +
         "\r\n" + location + "\r\n1\r\n20\r\n45\r\n-1\r\n";
}

// DOOR.SYS of a local call, whose security (line 15) and minutes (line 19) are written back.
std::string LocalDoorSys() {
  std::string text;
  for (int line = 1; line <= 31; ++line) {
    const char* value = "0";
    if (line == 1) value = "COM0:";
    if (line == 10) value = "John Doe";
    if (line == 11) value = "Springfield";
    if (line == 15) value = "20";
    if (line == 18) value = "2700";
    if (line == 19) value = "45";
    if (line == 20) value = "GR";
    text.append(value).append("\r\n");
  }
  return text;
}

// Lines count from 1, and the one asked for must exist and end in CR LF.
std::string Line(const std::string& text, int number) {
  size_t at = 0;
  for (int i = 1; i < number; ++i) at = text.find("\r\n", at) + 2;
  return text.substr(at, text.find("\r\n", at) - at);
}

// A status row: texts placed at their columns, blanks between.
std::string Columns(const std::vector<std::pair<size_t, std::string>>& fields) {
  // Columns are byte offsets and must rise: resize pads up to the next field but would also cut a
  // text that runs into it. Nothing is padded after the last field, which matches the trimmed rows
  // of Terminal::Text.
  std::string row;
  for (const auto& [column, text] : fields) {
    row.resize(column, ' ');
    row += text;
  }
  return row;
}

const std::string kStandardTop =
    Columns({{1, "John Doe"}, {37, "Springfield"}, {64, "Security 20"}});
const std::string kStandardBottom = Columns(
    {{1, "Node 1"}, {12, "Local"}, {27, "ANSI"}, {53, "Time left 45 min"}, {73, "F9 Help"}});

class LocalCall : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "DOORS.LST", kDoorList);
    WriteFile(dir / "WORDHUNT.BAT", "echo hunt\n");
    WriteFile(dir / "DORINFO1.DEF", LocalDorinfo("John", "Doe", "Springfield"));
  }
  DoorRun::Setup Run(std::vector<std::string> env = {}) {
    DoorRun::Setup s;
    s.dir = dir.path();
    s.args = {"/L:DOORS.LST", "/N:1"};
    s.env = std::move(env);
    s.terminal = true;
    return s;
  }
  // Lets the output that is on its way arrive, then reads it into a terminal.
  static Terminal Screen(DoorRun& run, int rows = 25, int columns = 80, size_t from = 0) {
    // Waits for a text that is not expected, so the wait lasts to its limit and meanwhile collects
    // output.
    run.WaitFor("\x01 never sent", 150);
    Terminal terminal(rows, columns);
    // The model starts blank, so from must be 0 or a place where the program clears the terminal;
    // elsewhere rows drawn earlier would be missing.
    terminal.Feed(run.output().substr(from));
    return terminal;
  }
  static std::vector<std::string> DoorRows(const Terminal& t) {
    std::vector<std::string> rows;
    for (int row = 0; row < 23; ++row) rows.push_back(t.Text(row));
    return rows;
  }
  TempDir dir;
};

TEST_F(LocalCall, MenuAndStatusLineAsTheSysopSeesThem) {
  DoorRun run(Run());
  ASSERT_TRUE(run.WaitFor("[1-2]: "));
  Terminal t = Screen(run);
  EXPECT_EQ(t.Text(0), kMenuTop);
  EXPECT_NE(t.Text(2).find("01..Word Hunt"), std::string::npos);
  EXPECT_EQ(t.Text(5), "\u255A" + Utf8Repeat("\u2550", 76) + "\u255D");
  EXPECT_EQ(t.Text(7), "45 Minutes Left!");
  EXPECT_EQ(t.Text(8), "Pick a door [1-2]:");
  EXPECT_EQ(t.cursorRow(), 8);
  EXPECT_EQ(t.Attribute(7, 0), 0x0F);  // the menu's colours reach the sysop's screen
  EXPECT_EQ(t.Text(23), kStandardTop);
  EXPECT_EQ(t.Text(24), kStandardBottom);
  EXPECT_EQ(t.Attribute(23, 0), 0x70);
  EXPECT_EQ(t.strays(), 0);
  EXPECT_EQ(t.outside(), 0);
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 100);
}

TEST_F(LocalCall, EachStyleArrangesTheStatusLine) {
  struct Case {
    const char* personality;
    std::string top, bottom;
  };
  const Case cases[] = {
      {"standard", kStandardTop, kStandardBottom},
      {"RemoteAccess", Columns({{0, "John Doe"}, {36, "of Springfield"}, {65, "at Local"}}),
       Columns({{0, "Security: 20"},
                {16, "Time: 45 mins"},
                {34, "Node 1"},
                {45, "ANSI"},
                {70, "(PAGE ON)"}})},
      {"WILDCAT",
       Columns({{0, "Node 1"}, {11, "User: John Doe"}, {53, "Sec: 20"}, {64, "Time: 45 min"}}),
       Columns({{0, "From: Springfield"}, {32, "Local"}, {47, "ANSI"}, {73, "F9=Help"}})},
      {"PCBoard", Columns({{0, "(1)"}, {8, "John Doe"}, {44, "- Springfield"}}),
       Columns({{0, "Sec(20)"},
                {11, "Time(45)"},
                {24, "Baud(Local)"},
                {42, "Emu(ANSI)"},
                {73, "F9=Help"}})},
  };
  for (const Case& c : cases) {
    WriteFile(dir / "door.cfg", std::string("Personality ") + c.personality + "\r\n");
    DoorRun run(Run());
    ASSERT_TRUE(run.WaitFor("[1-2]: ")) << c.personality;
    Terminal t = Screen(run);
    EXPECT_EQ(t.Text(23), c.top) << c.personality;
    EXPECT_EQ(t.Text(24), c.bottom) << c.personality;
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 100);
  }
}

TEST_F(LocalCall, RemoteAccessStyleShowsPageOffOutsideThePagingHours) {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  int minute = local.tm_hour * 60 + local.tm_min;
  // The paging hours start an hour from now and last an hour, so the present lies outside them
  // even if the run is slow. Both ends wrap at midnight: at 23:30, minute 1410, they become 30 and
  // 90, written as 0:30 1:30.
  int start = (minute + 60) % 1440;
  int end = (minute + 120) % 1440;
  char hours[32];
  snprintf(hours, sizeof hours, "%d:%02d %d:%02d", start / 60, start % 60, end / 60, end % 60);
  std::string config = "Personality REMOTEACCESS\r\n";
  for (const char* day :
       {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
    // Every day gets the same hours, so the test does not depend on the weekday, nor on midnight
    // passing during the run.
    config += std::string(day) + "PagingHours " + hours + "\r\n";
  }
  WriteFile(dir / "door.cfg", config);
  DoorRun run(Run());
  ASSERT_TRUE(run.WaitFor("[1-2]: "));
  Terminal t = Screen(run);
  EXPECT_EQ(t.Text(24).substr(70), "(PAGE OFF)");
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 100);
}

TEST_F(LocalCall, SysopKeysEndTheCallWithTheirErrorlevels) {
  struct Case {
    const char* keys;
    int level;
    const char* security;  // written back to DOOR.SYS
  };
  const Case cases[] = {
      {"\033h", 2, "20"},
      {"\033H", 2, "20"},
      {"\033l", 2, "0"},
      {"\033d", 5, "20"},
  };
  remove((dir / "DORINFO1.DEF").c_str());
  for (const Case& c : cases) {
    // Written anew for each case: Alt-L leaves security 0 in the file, and the next case would
    // start from that.
    WriteFile(dir / "DOOR.SYS", LocalDoorSys());
    DoorRun run(Run());
    run.Answer("[1-2]: ", c.keys);
    EXPECT_EQ(run.Finish(), c.level) << c.keys + 1;
    EXPECT_EQ(Line(ReadFile(dir / "DOOR.SYS"), 15), c.security) << c.keys + 1;
  }
}

TEST_F(LocalCall, UpAndDownChangeTheMinutesLeft) {
  remove((dir / "DORINFO1.DEF").c_str());
  WriteFile(dir / "DOOR.SYS", LocalDoorSys());
  DoorRun run(Run());
  // Three times Up and once Down, in both forms a terminal may send: 45 + 3 - 1 = 47.
  run.Answer("[1-2]: ", "\033[A\033OA\033[A\033OB");
  ASSERT_TRUE(run.WaitFor("Time left 47 min"));
  run.Type("7\r");  // no such door: the next pass
  ASSERT_TRUE(run.WaitFor("47 Minutes Left!"));
  run.Answer("[1-2]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_EQ(Line(ReadFile(dir / "DOOR.SYS"), 19), "47");
}

TEST_F(LocalCall, KeyboardOffKeepsKeysFromTheDoor) {
  DoorRun run(Run());
  // Alt-K and the keys it shuts out come in one write, so the switch must take effect in the
  // middle of what was typed.
  run.Answer("[1-2]: ", "\033k1\r");
  ASSERT_TRUE(run.WaitFor("Kbd off"));
  run.Type("\033k\r");
  EXPECT_EQ(run.Finish(), 100);  // not 200: the 1 never reached the menu
}

TEST_F(LocalCall, HelpShowsTheKeysAndTheBanner) {
  DoorRun run(Run());
  run.Answer("[1-2]: ", "\033[20~");
  ASSERT_TRUE(run.WaitFor("Gatewell v" GATEWELL_VERSION));
  Terminal t = Screen(run);
  EXPECT_EQ(t.Text(23),
            " Alt: C Chat  J Shell  H Hang up  L Lock out  D To BBS  K Keyboard  Up/Dn Time");
  EXPECT_EQ(t.Text(24), std::string(32, ' ') + "Gatewell v" GATEWELL_VERSION);
  run.Type("\033[20~");
  ASSERT_TRUE(run.WaitFor("F9 Help"));
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 100);
}

TEST_F(LocalCall, ChatClearsTheScreenAndPutsTheMenuBack) {
  DoorRun run(Run());
  ASSERT_TRUE(run.WaitFor("[1-2]: "));
  std::vector<std::string> menu = DoorRows(Screen(run));
  run.Type("\033c");
  ASSERT_TRUE(run.WaitFor("Chat with the sysop."));
  run.Type("hi\r");
  Terminal chat = Screen(run);
  EXPECT_EQ(chat.Find("Pick a door"), -1);
  int row = chat.Find("hi");
  ASSERT_GE(row, 0);
  EXPECT_EQ(chat.Text(row), "hi");
  EXPECT_EQ(chat.Attribute(row, 0), 0x0C);  // ChatSysopColour
  EXPECT_NE(chat.Text(24).find("Chat"), std::string::npos);
  run.Type("\033");  // a lone Escape
  ASSERT_TRUE(run.WaitFor("Pick a door [1-2]: "));
  Terminal after = Screen(run);
  EXPECT_EQ(DoorRows(after), menu);
  EXPECT_EQ(after.cursorRow(), 8);
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 100);
}

TEST_F(LocalCall, ShellRunsOnTheRestoredTerminalAndTheScreenComesBack) {
  WriteFile(dir / "shell.sh", "#!/bin/sh\nstty -a > stty.txt\necho from the shell\n");
  chmod((dir / "shell.sh").c_str(), 0755);
  // The script takes the shell's place through COMSPEC and writes the terminal's settings to a
  // file, where the test can read them after the program is back in raw mode.
  DoorRun run(Run({"COMSPEC=" + dir / "shell.sh"}));
  ASSERT_TRUE(run.WaitFor("[1-2]: "));
  std::vector<std::string> menu = DoorRows(Screen(run));
  run.Type("\033j");
  ASSERT_TRUE(run.WaitFor("from the shell"));
  ASSERT_TRUE(run.WaitFor("Pick a door [1-2]: "));
  // Called just to let the output settle. The offset in the next call is worked out before that
  // call waits, and without this rfind could find an older clearing, or a redraw still under way.
  Screen(run);
  // Drawn anew on a cleared terminal.
  Terminal redrawn = Screen(run, 25, 80, run.output().rfind("\033[2J"));
  EXPECT_EQ(DoorRows(redrawn), menu);
  std::string stty = ReadFile(dir / "stty.txt");
  // The blank in front matters: stty prints -icanon and -echo for settings that are off, and the
  // blank after echo keeps echoe from matching.
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
  run.Type("\r");  // raw again: Enter arrives as CR
  EXPECT_EQ(run.Finish(), 100);
}

TEST_F(LocalCall, ControlBytesInTheCallersNameStayOnTheStatusLine) {
  WriteFile(dir / "DORINFO1.DEF", LocalDorinfo("Jo\033]0;owned\x07", "\033[2J\033[1;1HDoe",
                                               "Spring\010\010field\233"
                                               "2J"));
  DoorRun run(Run());
  ASSERT_TRUE(run.WaitFor("[1-2]: "));
  Terminal t = Screen(run);
  EXPECT_EQ(t.strays(), 0);
  EXPECT_EQ(t.outside(), 0);
  EXPECT_EQ(t.Text(0), kMenuTop);
  // Control bytes come out as question marks, so no sequence starts. Byte 0233 is the exception:
  // in code page 437 it is the cent sign, and it reaches the terminal as U+00A2 in UTF-8.
  EXPECT_EQ(t.Text(23), Columns({{1, "Jo?]0;owned? ?[2J?[1;1HDoe"},
                                 {37,
                                  "Spring??field\u00a2"
                                  "2J"},
                                 {65, "Security 20"}}));  // the cent sign is two bytes
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 100);
}

TEST_F(LocalCall, SmallTerminalKeepsThePromptAndTheStatusLineInView) {
  auto setup = Run();
  setup.rows = 10;
  setup.columns = 60;
  DoorRun run(setup);
  ASSERT_TRUE(run.WaitFor("[1-2]: "));
  Terminal small = Screen(run, 10, 60);
  EXPECT_EQ(small.outside(), 0);
  EXPECT_EQ(small.Text(8), Columns({{1, "John Doe"}, {37, "Springfield"}}));
  EXPECT_EQ(small.Text(9).substr(0, 12), " Node 1     ");
  // Ten rows less two for the status line leave eight. With the prompt on the menu's row 8, rows 1
  // to 8 are shown, and row 8 lands on terminal row 7.
  EXPECT_EQ(small.Text(7), "Pick a door [1-2]:");  // the menu's last eight rows
  EXPECT_EQ(small.Text(6), "45 Minutes Left!");
  EXPECT_EQ(small.cursorRow(), 7);

  run.Resize(25, 80);
  ASSERT_TRUE(run.WaitFor("\033[2J"));
  // Settles the output before the offset of the last clearing is taken, as in the shell test.
  Screen(run);
  Terminal full = Screen(run, 25, 80, run.output().rfind("\033[2J"));
  EXPECT_EQ(full.Text(0), kMenuTop);
  EXPECT_EQ(full.Text(23), kStandardTop);
  EXPECT_EQ(full.cursorRow(), 8);
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 100);
}

// On the caller's line there is no sysop: Escape and a letter are two caller's keys.
TEST_F(LocalCall, RemoteCallerCannotTypeSysopKeys) {
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 45));
  DoorRun run(Run());
  // On a local call the first pair would end the run with 2. Here 100 shows that the menu got to
  // the Enter, past all the letters.
  run.Answer("[1-2]: ", "\033h\033l\033d\033j\033c\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_EQ(run.output().find("Chat with the sysop"), std::string::npos);
}

}  // namespace
