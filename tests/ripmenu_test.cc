// The RIP menu byte for byte, the log's second open for RIP callers, and the RIP cycle run as a
// BBS runs the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "screens/screens.h"
#include "sitefiles/doorlist.h"
#include "sitefiles/logfile.h"
#include "tests/e2e_helpers.h"
#include "tests/fake_platform.h"
#include "tests/test_helpers.h"

namespace {

DoorListTable DoorList;
bool hideLocked;

// A remote caller whose bytes are kept; the door list is filled in by each test.
class RipKit : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    Reset();
  }
  // Also between the rows of a table.
  static void Reset() {
    InstallFakeOs();
    SetRemoteCaller();
    FreshState();
    DoorList = {};
    hideLocked = false;
  }
  static void SetColours(const char* colours) {
    KitCopy(DoorList.Entries[0].Name, sizeof DoorList.Entries[0].Name, colours);
  }
  static void SetDoor(int door, const char* name, const char* level = "") {
    DoorEntry& e = DoorList.Entries[door];
    KitCopy(e.Name, sizeof e.Name, name);
    KitCopy(e.LineText, sizeof e.LineText, level);
  }
  static std::string Draw() {
    DrawRipMenu({&DoorList, KitControl.Security, hideLocked, nullptr, nullptr});
    return Sent();
  }
};

// A RIPscrip MegaNum: two base-36 digits.
std::string MegaNum(int value) {
  const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {digits[value / 36], digits[value % 36]};
}

// The button of a door from the screen's geometry: three columns of 12 buttons, 18 pixels apart
// from y 17 down.
std::string ButtonLine(int door, const std::string& label) {
  const int left[] = {8, 225, 441};
  int column = (door - 1) / 12;
  int y = 17 + 18 * ((door - 1) % 12);
  return "!|1U" + MegaNum(left[column]) + MegaNum(y) + "00000000<>" + label + "<>" +
         std::to_string(door) + "^M\r\n";
}

std::string MenuHead(char buttonColour, char barPattern) {
  return std::string("!|*|1K|w000L270N12|1B00000200LC0500000F080700000007000000\r\n") +
         "!|1B00000201E80300000F080700000007000000|1UF474HA7N0000<>Exit<>^M|S0" + barPattern +
         "07\r\n" + "!|B0000HP6O|1B50090201E8020F000" + buttonColour + "080" + buttonColour +
         "00000007000000|Y00000100\r\n";
}

const char kMenuEnd[] = "!|#|#|#\r\n";

std::string DoorName(int door) {
  return "Door " + std::to_string(door);
}

TEST_F(RipKit, MenuForDoorCounts) {
  for (int count : {0, 1, 12, 13, 36, 40, 98}) {
    SCOPED_TRACE(count);
    Reset();
    SetColours("1E,4F,F1");
    DoorList.DoorCount = count;
    for (int door = 1; door <= count; ++door) SetDoor(door, DoorName(door).c_str());
    std::string expected = MenuHead('F', '1');
    for (int door = 1; door <= count && door <= 36; ++door) {
      expected += ButtonLine(door, DoorName(door));
    }
    expected += kMenuEnd;
    EXPECT_EQ(Draw(), expected);
  }
}

TEST_F(RipKit, ButtonsAtTheEdgesOfTheColumns) {
  SetColours("1E,4F,F1");
  DoorList.DoorCount = 36;
  for (int door = 1; door <= 36; ++door) SetDoor(door, DoorName(door).c_str());
  std::string menu = Draw();
  for (const char* line :
       {"!|1U080H00000000<>Door 1<>1^M\r\n", "!|1U080Z00000000<>Door 2<>2^M\r\n",
        "!|1U085Z00000000<>Door 12<>12^M\r\n", "!|1U690H00000000<>Door 13<>13^M\r\n",
        "!|1UC90H00000000<>Door 25<>25^M\r\n", "!|1UC95Z00000000<>Door 36<>36^M\r\n"}) {
    EXPECT_NE(menu.find(line), std::string::npos) << line;
  }
}

TEST_F(RipKit, HiddenDoorsKeepTheirButtonAndNumber) {
  struct Case {
    bool hide;
    uint16_t security;
    const char* level;
    const char* label;
  };
  const Case cases[] = {
      {true, 10, "20", "********"}, {true, 10, "10", "Door 5"},    {false, 10, "20", "Door 5"},
      {true, 10, "-1", "********"}, {true, 65535, "-1", "Door 5"}, {true, 0, "", "Door 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " for " + std::to_string(c.security));
    Reset();
    SetColours("1E,4F,F1");
    DoorList.DoorCount = 6;
    for (int door = 1; door <= 6; ++door) SetDoor(door, DoorName(door).c_str());
    SetDoor(5, "Door 5", c.level);
    hideLocked = c.hide;
    KitControl.Security = c.security;
    std::string expected = MenuHead('F', '1');
    for (int door = 1; door <= 6; ++door) {
      expected += ButtonLine(door, door == 5 ? c.label : DoorName(door));
    }
    expected += kMenuEnd;
    EXPECT_EQ(Draw(), expected);
  }
  // The hidden door last: its button stands right before the end line.
  Reset();
  DoorList.DoorCount = 5;
  SetDoor(5, "Chess", "20");
  hideLocked = true;
  KitControl.Security = 10;
  EXPECT_NE(Draw().find("\r\n!|1U082H00000000<>********<>5^M\r\n!|#|#|#\r\n"), std::string::npos);
}

// Positions 6 and 7 of the colours go out as they stand; stand-ins fill a short text.
TEST_F(RipKit, ColourCharactersAndTheirStandIns) {
  struct Case {
    const char* colours;
    char buttons;
    char bar;
  };
  const Case cases[] = {
      {"1E,4F,E1", 'E', '1'}, {"1E,4F,ZZ and more", 'Z', 'Z'},
      {"1E,4F,E", 'E', '1'},  {"1E,4F,", '9', '1'},
      {"", '9', '1'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    Reset();
    SetColours(c.colours);
    DoorList.DoorCount = 1;
    SetDoor(1, "Chess");
    EXPECT_EQ(Draw(), MenuHead(c.buttons, c.bar) + ButtonLine(1, "Chess") + kMenuEnd);
  }
  // The solid bar of colour 7 under buttons of colour 14.
  Reset();
  SetColours("1E,4F,E1");
  std::string menu = Draw();
  EXPECT_NE(menu.find("|S0107\r\n"), std::string::npos);
  EXPECT_NE(menu.find("|1B50090201E8020F000E080E00000007000000|"), std::string::npos);
}

// A name is formatted text: RIPscrip bars pass, the kit's colour characters are taken out.
TEST_F(RipKit, DoorNamesGoThroughTheKitsFormatting) {
  struct Case {
    const char* name;
    bool ansi;
    const char* button;
  };
  const Case cases[] = {
      {"Trade|Wars", false, "!|1U080H00000000<>Trade|Wars<>1^M\r\n"},
      {"100% Fun %s", false, "!|1U080H00000000<>100% Fun %s<>1^M\r\n"},
      {"Red `red`Dragon", false, "!|1U080H00000000<>Red Dragon<>1^M\r\n"},
      {"Red `red`Dragon", true, "!|1U080H00000000<>Red \x1b[0;31;40mDragon<>1^M\r\n"},
      {"At@\x1fSign", false, "!|1U080H00000000<>AtSign<>1^M\r\n"},
      {"At@\xffSign", false, "!|1U080H00000000<>AtSign<>1^M\r\n"},
      // An open description runs to the end of the text: the rest of the button goes with it.
      {"Open`bright", false, "!|1U080H00000000<>Open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    SetColours("1E,4F,F1");
    SetCallerTakes(KitGraphicsAnsi, c.ansi);
    DoorList.DoorCount = 1;
    SetDoor(1, c.name);
    EXPECT_EQ(Draw(), MenuHead('F', '1') + c.button + kMenuEnd);
  }
}

TEST_F(RipKit, NoDoorListDrawsTheEmptyMenu) {
  DoorList.DoorCount = -1;
  EXPECT_EQ(Draw(), MenuHead('9', '1') + kMenuEnd);
}

// The log for a RIP caller: a refused read-and-append open is followed by a write-only one.
TEST_F(RipKit, LogOpenRefusedForRipCallers) {
  struct Case {
    bool refuseAll;  // else only opens for reading and writing
    bool rip;
    const char* log;
    const char* shown;
  };
  const Case cases[] = {
      {false, true, "old\r\n\r    Executed door: Chess at 09:05.\r\n\r", ""},
      {false, false, "old\r\n\r", "Can't open log file..."},
      {true, true, "old\r\n\r", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rip ? "RIP" : "text");
    Reset();
    TempDir dir;
    WriteFile(dir / "DOOR.LOG", "old\r\n\r");
    LogFileUse((dir / "DOOR.LOG").c_str());
    Fake.refusedAccess = O_RDWR;
    if (c.refuseAll) Fake.failErrno = EACCES;
    Fake.weekday = 1;
    Fake.hour = 9;
    Fake.minute = 5;
    AppendHandOffLine("Chess", c.rip);
    EXPECT_EQ(Sent(), c.shown);
    EXPECT_EQ(ReadFile(dir / "DOOR.LOG"), c.log);
  }
  LogFileUse("");
}

// The RIP cycle in the built program: five doors, the fifth for level 20. TRIBBS.SYS in BBSDir
// turns RIP on for a caller whose drop file says plain text.
struct RipSite {
  explicit RipSite(int security = 20) {
    WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, security, 45));
    WriteFile(dir / "door.cfg", "BBSDir " + dir.path() + "\r\n");
    std::string tribbs;
    for (int line = 1; line <= 19; ++line) tribbs += "x\r\n";
    WriteFile(dir / "TRIBBS.SYS", tribbs + "Y\r\n");
    std::string list = "1E,4F,E1;Pick a door\r\n";
    for (int door = 1; door <= 4; ++door) list += DoorName(door) + ";DOOR.BAT;0\r\n";
    WriteFile(dir / "DOORS.LST", list + "Five;FIVE.BAT;20\r\n");
    WriteFile(dir / "FIVE.BAT", kFive);
  }
  DoorRun::Setup Run(const std::vector<std::string>& extra = {}) const {
    DoorRun::Setup s;
    s.dir = dir.path();
    s.args = {"/L:DOORS.LST", "/N:2", "/R"};
    s.args.insert(s.args.end(), extra.begin(), extra.end());
    return s;
  }
  static constexpr char kFive[] = "#!/bin/sh\necho five\n";
  TempDir dir;
};

// One pass up to the prompt: the clear, the buttons, the minutes and the prompt.
std::string RipPass() {
  std::string pass = "!|*|w0000270O12\r\n\f" + MenuHead('E', '1');
  for (int door = 1; door <= 4; ++door) pass += ButtonLine(door, DoorName(door));
  return pass + ButtonLine(5, "Five") + kMenuEnd + "\n\r45 Minutes Left!\n\rPick a door [01-5]: ";
}

// The hand-off line for door Five, at any time of day.
bool IsHandOffLine(const std::string& log) {
  const std::string head = "    Executed door: Five at ";
  const std::string tail = ".\r\n\r";
  if (log.size() != head.size() + 5 + tail.size() || log.compare(0, head.size(), head) != 0) {
    return false;
  }
  std::string time = log.substr(head.size(), 5);
  for (int i : {0, 1, 3, 4}) {
    if (time[i] < '0' || time[i] > '9') return false;
  }
  return time[2] == ':' && time < "24" && time.substr(3) < "60" &&
         log.compare(head.size() + 5, tail.size(), tail) == 0;
}

const char kRipReset[] = "!|*|1K|w0000270O12|#|#|#\r\n";

TEST(RipCycle, ChoicesAtThePrompt) {
  struct Case {
    const char* keys;
    const char* echo;
    int status;
  };
  const Case cases[] = {
      {"\r", "", 100},     {"0\r", "0", 100},   {"00\r", "00", 100}, {"-3\r", "-3", 100},
      {" 5\r", " 5", 200}, {"5.\r", "5.", 200}, {"+5\r", "+5", 200}, {"05\r", "05", 200},
      {"5a\r", "5", 200},  // a letter lies above the range and is not taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RipSite site;
    DoorRun run(site.Run());
    run.Answer("[01-5]: ", c.keys);
    EXPECT_EQ(run.Finish(), c.status);
    EXPECT_EQ(run.output(), RipPass() + c.echo + "\r\n" + kRipReset);
    if (c.status == 200) {
      EXPECT_EQ(ReadFile(site.dir / "temp2.bat"), RipSite::kFive);
      EXPECT_TRUE(IsHandOffLine(ReadFile(site.dir / "DOOR.LOG")));
    } else {
      EXPECT_FALSE(FileThere(site.dir / "temp2.bat"));
      EXPECT_FALSE(FileThere(site.dir / "DOOR.LOG"));
    }
    EXPECT_EQ(run.error(), "");
  }
}

// Above the door count, and a level the caller lacks: the pass repeats, then Enter leaves.
TEST(RipCycle, ChoicesThatShowTheMenuAgain) {
  struct Case {
    const char* keys;
    int security;
  };
  for (const Case& c : {Case{"7\r", 20}, Case{"5\r", 19}}) {
    SCOPED_TRACE(c.keys);
    RipSite site(c.security);
    DoorRun run(site.Run());
    run.Answer("[01-5]: ", c.keys);
    run.Answer("[01-5]: ", "\r");
    EXPECT_EQ(run.Finish(), 100);
    std::string echo = std::string(1, c.keys[0]) + "\r\n";
    EXPECT_EQ(run.output(), RipPass() + echo + kRipReset + RipPass() + "\r\n" + kRipReset);
    EXPECT_FALSE(FileThere(site.dir / "temp2.bat"));
  }
}

TEST(RipCycle, MissingBatchFileIsNoHandOff) {
  RipSite site;
  unlink((site.dir / "FIVE.BAT").c_str());
  DoorRun run(site.Run());
  run.Answer("[01-5]: ", "5\r");
  ASSERT_TRUE(run.WaitFor("That door cannot be started now.\n\r"));
  run.Type(" ");
  run.Answer("[01-5]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_EQ(run.output().rfind(
                RipPass() + "5\r\n" + kRipReset + "\n\rThat door cannot be started now.\n\r", 0),
            0u)
      << run.output();
  EXPECT_FALSE(FileThere(site.dir / "temp2.bat"));
}

// A screen file replaces the drawing; the screen is cleared before the tries, and the RIPscrip
// variant goes to the caller unchanged while the sysop sees the text one.
TEST(RipCycle, RipScreenFileReplacesTheButtons) {
  RipSite site;
  const std::string rip = "!|*|1UF474HA7N0000<>Out<>^M\r\n!|#|#|#\r\n";
  WriteFile(site.dir / "MENU.RIP", rip);
  WriteFile(site.dir / "MENU.ASC", "Doors for the sysop\r\n");
  DoorRun run(site.Run({"/S:MENU"}));
  run.Answer("[01-5]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_EQ(run.output(), "!|*|w0000270O12\r\n\f" + rip +
                              "\n\r45 Minutes Left!\n\rPick a door [01-5]: \r\n" + kRipReset);
}

}  // namespace
