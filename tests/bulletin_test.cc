// The "Top doors" bulletin in each screen-file family: the ANSI and AVATAR ones as the kit's own
// screen reader shows them, the plain one beside them, and the RIPscrip one's commands read one
// by one.
#include "screens/bulletin.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "sitefiles/usagestats.h"
#include "tests/test_helpers.h"

namespace {

void Read(const std::vector<std::string>& lines) {
  UsageStatsBegin(UsageQuery{"", "", UsageGroup::Door});
  for (const std::string& line : lines) UsageStatsLine(line.data(), line.size());
  UsageStatsFinish();
}

std::string Line(const std::string& caller, const std::string& door, int minutes) {
  return "2026-12-24T21:05:13+01:00\t1\t" + caller + "\t20\t1\t" + door + "\t" +
         std::to_string(minutes) + "\treturned";
}

// Twenty doors, door k visited 21 - k times; one name has a code page 437 letter, one a bar.
std::vector<std::string> ManyDoors() {
  std::vector<std::string> lines;
  for (int door = 1; door <= 20; ++door) {
    std::string name = door == 1   ? "T\xc3\xa9tris"
                       : door == 2 ? "Pipe|Dream \\ Bang!"
                                   : "Door " + std::to_string(door);
    for (int visit = 0; visit < 21 - door; ++visit) {
      lines.push_back(Line("Caller " + std::to_string(visit % 3), name, 2));
    }
  }
  return lines;
}

std::string Draw(BulletinFamily family) {
  static char out[65536];
  size_t length = DrawBulletin(family, "2026-12-26 01:35", out, sizeof out);
  return std::string(out, length);
}

struct Shown {
  KitScreen screen;
  std::vector<std::string> rows;
};

// The screen the kit's reader makes of the bytes, from a blank one in light grey on black.
Shown Show(const std::string& bytes) {
  Shown shown;
  ScreenReset(&shown.screen);
  ScreenFeed(&shown.screen, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  for (int row = 0; row < KitScreenRows; ++row) shown.rows.push_back(ScreenRow(shown.screen, row));
  return shown;
}

// The code page 437 frame as the plain file draws it.
std::string Plain(std::string row) {
  const std::map<char, char> frame = {{'\xC9', '+'}, {'\xBB', '+'}, {'\xC8', '+'}, {'\xBC', '+'},
                                      {'\xCD', '='}, {'\xBA', '|'}, {'\xC7', '+'}, {'\xB6', '+'},
                                      {'\xC4', '-'}, {'\xDB', '#'}};
  for (char& c : row) {
    auto it = frame.find(c);
    if (it != frame.end()) c = it->second;
  }
  return row;
}

TEST(Bulletin, AnsiAndAvatarShowTheSameBoxAsThePlainFile) {
  Read(ManyDoors());
  Shown plain = Show(Draw(BulletinFamily::Ascii));
  EXPECT_EQ(plain.rows[0],
            "+================================= Top doors =================================+");
  EXPECT_EQ(plain.rows[1],
            "|  #  Door                          Visits Callers  Minutes"
            "                   |");
  EXPECT_EQ(plain.rows[3],
            "|  1. T\x82tris                            20       3       40  "
            "################ |");
  EXPECT_EQ(plain.rows[4].substr(0, 36), "|  2. Pipe|Dream \\ Bang!            ");
  EXPECT_EQ(plain.rows[17].substr(0, 18), "| 15. Door 15     ");
  EXPECT_EQ(plain.rows[19],
            "|  210 visits by 3 callers, 2026-12-24 to 2026-12-24."
            "                         |");
  EXPECT_EQ(plain.rows[20],
            "|  Updated 2026-12-26 01:35.                                  "
            "                |");
  EXPECT_EQ(plain.rows[21], "+" + std::string(77, '=') + "+");
  EXPECT_EQ(plain.rows[22], "");  // 22 rows: no scroll on 24, nor in the 23 a door gets
  for (BulletinFamily family : {BulletinFamily::Ansi, BulletinFamily::Avatar}) {
    Shown shown = Show(Draw(family));
    for (int row = 0; row < KitScreenRows; ++row) {
      EXPECT_EQ(Plain(shown.rows[row]), plain.rows[row]) << static_cast<int>(family) << " " << row;
    }
    const KitCell* top = shown.screen.cells[0];
    EXPECT_EQ(top[0].character, 0xC9);
    EXPECT_EQ(top[78].character, 0xBB);
    EXPECT_EQ(top[79].character, ' ');                    // column 80 stays free: no terminal wraps
    EXPECT_EQ(top[0].attribute, 0x1F);                    // the frame bright white on blue
    EXPECT_EQ(shown.screen.cells[3][6].attribute, 0x1E);  // a name yellow on blue
    EXPECT_EQ(shown.screen.cells[3][62].attribute, 0x1A);  // its bar light green
    EXPECT_EQ(shown.screen.cells[3][62].character, 0xDB);
    EXPECT_EQ(shown.screen.attribute, 0x07);  // left as it was found
  }
}

TEST(Bulletin, WithoutVisitsTheScreenSaysSo) {
  Read({});
  for (BulletinFamily family :
       {BulletinFamily::Ascii, BulletinFamily::Ansi, BulletinFamily::Avatar}) {
    Shown shown = Show(Draw(family));
    EXPECT_EQ(Plain(shown.rows[2]).substr(0, 34), "|  No door has been visited yet.  ");
    EXPECT_EQ(Plain(shown.rows[5]), "+" + std::string(77, '=') + "+");
  }
  EXPECT_NE(Draw(BulletinFamily::Rip).find("|@5K46No door has been visited yet."),
            std::string::npos);
}

// A RIPscrip command: its letters, then MegaNum arguments of fixed widths; text runs to the
// next command.
struct RipCommandForm {
  const char* name;
  int digits;  // -1: a text after 4 digits of position
};
constexpr RipCommandForm kRipForms[] = {{"*", 0}, {"S", 4},  {"B", 8}, {"Y", 8},
                                        {"c", 2}, {"@", -1}, {"#", 0}};

struct RipCommand {
  std::string name, arguments, text;
};

// Splits a RIPscrip line at its unescaped bars; fails on anything not well formed.
std::vector<RipCommand> ParseRip(const std::string& line) {
  std::vector<RipCommand> commands;
  EXPECT_EQ(line.substr(0, 2), "!|") << line;
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 2; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      part += line[++i];
      continue;
    }
    EXPECT_NE(line[i], '!') << line;  // an unescaped one would start a new RIP line
    if (line[i] == '|') {
      parts.push_back(part);
      part.clear();
    } else {
      part += line[i];
    }
  }
  parts.push_back(part);
  for (const std::string& p : parts) {
    bool known = false;
    for (const RipCommandForm& form : kRipForms) {
      if (p.compare(0, 1, form.name) != 0) continue;
      known = true;
      size_t digits = form.digits < 0 ? 4 : static_cast<size_t>(form.digits);
      EXPECT_GE(p.size(), 1 + digits) << p;
      if (form.digits >= 0) {
        EXPECT_EQ(p.size(), 1 + digits) << p;
      }
      for (size_t i = 1; i <= digits && i < p.size(); ++i) {
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(p[i])) || (p[i] >= 'A' && p[i] <= 'Z')) << p;
      }
      commands.push_back(
          {form.name, p.substr(1, digits), p.substr(std::min(p.size(), 1 + digits))});
    }
    EXPECT_TRUE(known) << p;
  }
  return commands;
}

int Mega(const std::string& digits) {
  int value = 0;
  for (char c : digits)
    value = value * 36 + (isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10);
  return value;
}

TEST(Bulletin, TheRipScreenDrawsABarForEachOfTheTopTenDoors) {
  Read(ManyDoors());
  std::string rip = Draw(BulletinFamily::Rip);
  ASSERT_GE(rip.size(), 2u);
  EXPECT_EQ(rip.substr(rip.size() - 8), "|#|#|#\r\n");
  std::vector<RipCommand> commands;
  size_t from = 0;
  for (size_t end; (end = rip.find("\r\n", from)) != std::string::npos; from = end + 2) {
    std::string line = rip.substr(from, end - from);
    EXPECT_LT(line.size(), 256u);
    for (const RipCommand& c : ParseRip(line)) commands.push_back(c);
  }
  EXPECT_EQ(from, rip.size());  // every line ends in CR LF
  std::vector<int> widths;
  std::vector<std::string> labels;
  for (size_t i = 0; i < commands.size(); ++i) {
    const RipCommand& c = commands[i];
    if (c.name == "@") labels.push_back(c.text);
    if (c.name != "B") continue;
    int x0 = Mega(c.arguments.substr(0, 2)), y0 = Mega(c.arguments.substr(2, 2));
    int x1 = Mega(c.arguments.substr(4, 2)), y1 = Mega(c.arguments.substr(6, 2));
    EXPECT_LE(x1, 639);
    EXPECT_LE(y1, 349);
    EXPECT_LT(x0, x1);
    EXPECT_LT(y0, y1);
    if (x0 != 0) widths.push_back(x1 - x0);  // the first bar is the field
  }
  ASSERT_EQ(widths.size(), 10u);
  EXPECT_EQ(widths[0], 300);  // the most visited door's bar is the longest
  for (size_t i = 1; i < widths.size(); ++i) {
    EXPECT_EQ(widths[i], 300 * static_cast<int>(20 - i) / 20) << i;
  }
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(labels[0], "Top doors");
  EXPECT_EQ(labels[1], " 1. T\x82tris");
  EXPECT_EQ(labels[2], "20");
  EXPECT_EQ(labels[3], " 2. Pipe|Dream \\ Bang!");  // escaped in the file, whole on screen
}

TEST(Bulletin, FamilyByTheExtension) {
  struct Case {
    const char* name;
    bool known;
    BulletinFamily family;
  } cases[] = {{"TOP.ASC", true, BulletinFamily::Ascii},
               {"bulletins/top.ans", true, BulletinFamily::Ansi},
               {"C:\\BBS\\TOP.Avt", true, BulletinFamily::Avatar},
               {"TOP.RIP", true, BulletinFamily::Rip},
               {"TOP.TXT", false, BulletinFamily::Ascii},
               {"TOP", false, BulletinFamily::Ascii},
               {"dir.ans/TOP", false, BulletinFamily::Ascii}};
  for (const Case& c : cases) {
    BulletinFamily family = BulletinFamily::Ascii;
    EXPECT_EQ(BulletinFamilyOf(c.name, &family), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(family, c.family) << c.name;
    }
  }
}

}  // namespace
