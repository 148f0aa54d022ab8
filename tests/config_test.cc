/*
 * Checks how door.cfg becomes settings in the global KitControl, in three layers: the value
 * parsers alone, single lines through ConfigReadLine, and whole files through ConfigReadLines or
 * the hook. Many settings are stored as their line is read. Paging hours, time-out, page duration
 * and the change to the door directory wait for ConfigApplyHeldBack, which also writes the sysop's
 * and system's names a second time. Tests of those settings put defaults or drop file names in
 * between. ConfigBegin sets the weekday and forgets what was held back, so cases that share a test
 * call it again.
 */
#include "sitefiles/config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/defaults.h"
#include "kit/kit.h"
#include "sitefiles/customdrop.h"
#include "sitefiles/values.h"
#include "tests/fake_platform.h"
#include "tests/test_helpers.h"

namespace {

// Weekdays count from Sunday as 0. Tests that do not choose a day themselves run on this one, so
// only Wednesday's paging hours count in them.
constexpr int kWednesday = 3;

// The reader on a blank control block, the kit on the fake clock and line.
class ConfigTest : public KitTest {
 protected:
  // The base class sets up the fake platform first; then the control block is blanked, so defaults
  // left there cannot pass for values read from a line.
  void SetUp() override {
    KitTest::SetUp();
    KitControl = KitControlBlock{};
    ConfigBegin(kWednesday);
  }
  void TearDown() override {
    CustomDropClose();
    KitTest::TearDown();
  }
  // Feeds the lines in order into the same KitControl without clearing it, so a later line meets
  // what an earlier one left.
  static void Lines(const std::vector<const char*>& lines) {
    for (const char* line : lines) ConfigReadLine(line);
  }
};

std::string CurrentDir() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// The value kinds.

TEST(ConfigValue, Number) {
  // The first run of digits counts and whatever stands before it, a minus sign included, is
  // skipped: "x42y7" is 42. No digits give 0. The result is then cut to width bytes: 70000 - 65536
  // = 4464 in two, 300 - 256 = 44 in one, and 4294967297 wraps to 1 in four.
  struct Case {
    const char* text;
    size_t width;
    uint32_t expected;
  } cases[] = {
      {"12", 2, 12},    {"", 2, 0},      {"none", 2, 0},        {"-5", 2, 5},
      {"x42y7", 2, 42}, {"  007", 2, 7}, {"65535", 2, 65535},   {"70000", 2, 4464},
      {"300", 1, 44},   {"255", 1, 255}, {"115200", 4, 115200}, {"4294967297", 4, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfigNumber(c.text, c.width), c.expected) << c.text;
}

TEST(ConfigValue, HexNumber) {
  // Reading starts at the first decimal digit and only then accepts A to F. So "F8" gives 8 and
  // "FF" nothing, "port 3F8h" works, and "0x3F8" stops at the x with 0. Nine digits overflow 32
  // bits, and 100000001 leaves 1.
  struct Case {
    const char* text;
    uint32_t expected;
  } cases[] = {
      {"3F8", 0x3F8}, {"2e8", 0x2E8}, {"0x3F8", 0}, {"port 3F8h", 0x3F8},
      {"F8", 8},      {"FF", 0},      {"", 0},      {"100000001", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ConfigHexNumber(c.text), c.expected) << c.text;
}

TEST(ConfigValue, TimeList) {
  // At most three numbers are read, each parted from the next by a single ":", ".", "," or ";".
  // The separator is used up even if no number follows: "1: 2" leaves " 2" and "1::2" leaves ":2".
  // A blank ends the list, so "8:00 22:30" leaves the second time for another call.
  struct Case {
    const char* text;
    int count;
    uint32_t a, b, c;
    const char* rest;
  } cases[] = {
      {"8:00 22:30", 2, 8, 0, 0, " 22:30"},
      {"  1:02:30", 3, 1, 2, 30, ""},
      {"1.2,3", 3, 1, 2, 3, ""},
      {"12;34", 2, 12, 34, 0, ""},
      {"1:2:3:4", 3, 1, 2, 3, "4"},
      {"8", 1, 8, 0, 0, ""},
      {"1: 2", 1, 1, 0, 0, " 2"},
      {"1::2", 1, 1, 0, 0, ":2"},
      {"x", 0, 0, 0, 0, "x"},
      {"", 0, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // The nines show that numbers missing from the text are set to 0 and not left as they were:
    // "8" must give 8, 0, 0.
    uint32_t n[3] = {9, 9, 9};
    const char* rest = nullptr;
    EXPECT_EQ(ConfigTimeList(c.text, n, &rest), c.count) << c.text;
    EXPECT_EQ(n[0], c.a) << c.text;
    EXPECT_EQ(n[1], c.b) << c.text;
    EXPECT_EQ(n[2], c.c) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
}

TEST(ConfigValue, YesNo) {
  // Only the first character after blanks decides, in either case: 1, Y, T or G means yes.
  // Everything else is no, an empty value and the digit 2 among them.
  for (const char* yes : {"1", "Y", "yes", "t", "True", "g", "Good", "  y", "\tY"}) {
    EXPECT_TRUE(ConfigYesNo(yes)) << yes;
  }
  for (const char* no : {"", "N", "no", "0", "2", "x", "   ", " n"}) {
    EXPECT_FALSE(ConfigYesNo(no)) << no;
  }
}

TEST(ConfigValue, DoorDirClosingBackslash) {
  // One closing backslash goes, and only one: two leave one behind. It stays where it is the root
  // itself, as in "C:\" or a lone backslash, because without it the path would mean something
  // else.
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {"C:\\DOORS\\", "C:\\DOORS"}, {"C:\\", "C:\\"}, {"\\", "\\"},     {"DOORS\\", "DOORS"},
      {"C:\\DOORS", "C:\\DOORS"},   {"", ""},         {"X\\\\", "X\\"}, {"D:", "D:"},
  };
  for (const Case& c : cases) {
    char out[80];
    ConfigDoorDir(c.value, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.value;
  }
}

// Keyword lines.

TEST_F(ConfigTest, TextValues) {
  // Both are longer than any field they are put in, so the cases show each field's limit: 39
  // characters for the names, 59 for BBSDir, 79 for LogFileName and 32 for Personality.
  const std::string longName(50, 'N');
  const std::string longDir = "C:\\" + std::string(100, 'd');
  // field points into the global KitControl. The text fields are arrays inside it, so the pointer
  // stays good when the whole block is assigned anew for each case. A ";" starts a comment, blanks
  // around a value go and those inside it stay.
  struct Case {
    std::vector<std::string> lines;
    const char* field;
    std::string expected;
  } cases[] = {
      {{"SysopName Jane;Doe"}, KitControl.SysopName, "Jane"},
      {{"  sysopname \t Jane  Q   Doe  \t "}, KitControl.SysopName, "Jane  Q   Doe"},
      {{"SYSTEMNAME The Board\r\n"}, KitControl.SystemName, "The Board"},
      {{("SysopName " + longName)}, KitControl.SysopName, longName.substr(0, 39)},
      {{"BBSDir C:\\BBS\\"}, KitControl.BBSDir, "C:\\BBS\\"},
      {{"BBSDir C:\\ONE", "bbsdir C:\\TWO"}, KitControl.BBSDir, "C:\\TWO"},
      {{("BBSDir " + longDir)}, KitControl.BBSDir, longDir.substr(0, 59)},
      {{("LogFileName " + longDir)}, KitControl.LogFileName, longDir.substr(0, 79)},
      {{"LogFileName logs\\gate.log"}, KitControl.LogFileName, "logs\\gate.log"},
      {{"SwappingDir C:\\SWAP"}, KitControl.SwappingDir, "C:\\SWAP"},
      {{"Personality remoteaccess"}, KitControl.Personality, "remoteaccess"},
      {{"Personality Standard Plus"}, KitControl.Personality, "Standard Plus"},
      {{("Personality " + longName)}, KitControl.Personality, longName.substr(0, 32)},
      {{"DoorDir C:\\DOORS\\"}, KitControl.DoorDir, "C:\\DOORS"},
      {{"DoorDir C:\\"}, KitControl.DoorDir, "C:\\"},
      {{"SysopName"}, KitControl.SysopName, ""},
  };
  for (const Case& c : cases) {
    KitControl = KitControlBlock{};
    for (const std::string& line : c.lines) ConfigReadLine(line.c_str());
    EXPECT_EQ(std::string(c.field), c.expected) << c.lines.back();
  }
}

TEST_F(ConfigTest, LinesThatAreNotRecognised) {
  // These words are 40 and 32 characters long and begin with a real keyword. A comparison that
  // stopped at the keyword's own length would take them for SysopName.
  const std::string keyword40 = "SysopName" + std::string(31, 'X') + " Jane";
  const std::string keyword32 = "SysopName" + std::string(23, 'X') + " Jane";
  // KitControl is not cleared between these lines, so a single one that is wrongly accepted would
  // also fail the checks of those after it.
  for (const char* line : {"Node=2", "SysopName=Jane", "SysopName: Jane", "Sysop Name Jane",
                           "; SysopName Jane", "   ;", "", "  \t  ", "\r\n", keyword40.c_str(),
                           keyword32.c_str(), "\x01\xff\x80 Jane", "SysopNam Jane"}) {
    ConfigReadLine(line);
    EXPECT_FALSE(KitControl.NodeSet) << line;
    EXPECT_STREQ(KitControl.SysopName, "") << line;
  }
}

TEST_F(ConfigTest, Numbers) {
  using Get = long (*)();
  // The fields differ in width, so each getter widens its own to long and one table can hold them
  // all. The lambdas capture nothing, which is why they convert to a plain function pointer, and
  // they read the global afresh at each call.
  Get node = [] { return static_cast<long>(KitControl.Node); };
  Get irq = [] { return static_cast<long>(KitControl.PortIRQ); };
  Get fifo = [] { return static_cast<long>(KitControl.FIFOTriggerSize); };
  Get receive = [] { return static_cast<long>(KitControl.ReceiveBuffer); };
  // Values are cut to the field first and judged afterwards: FIFOTriggerSize 270 becomes 270 - 256
  // = 14, which is allowed, while 6 or 0 falls back to 4. PortIRQ takes 1 to 15 and ReceiveBuffer
  // does not take 0; a refused value there leaves the earlier line's setting. PortAddress is
  // hexadecimal, so 12345 keeps its low 16 bits, 0x2345.
  struct Case {
    std::vector<const char*> lines;
    Get get;
    long expected;
  } cases[] = {
      {{"Node 5"}, node, 5},
      {{"NODE none"}, node, 0},
      {{"Node -3"}, node, 3},
      {{"Node 70000"}, node, 4464},
      {{"MaximumDoorTime 45"}, [] { return static_cast<long>(KitControl.MaximumDoorTime); }, 45},
      {{"MaximumDoorTime 2000"},
       [] { return static_cast<long>(KitControl.MaximumDoorTime); },
       2000},
      {{"LockedBPS 115200"}, [] { return static_cast<long>(KitControl.LockedBPS); }, 115200},
      {{"LockedBPS 4294967297"}, [] { return static_cast<long>(KitControl.LockedBPS); }, 1},
      {{"SerialPort 1"}, [] { return static_cast<long>(KitControl.SerialPort); }, 1},
      {{"SerialPort 300"}, [] { return static_cast<long>(KitControl.SerialPort); }, 44},
      {{"PortAddress 2E8"}, [] { return static_cast<long>(KitControl.PortAddress); }, 0x2E8},
      {{"PortAddress 12345"}, [] { return static_cast<long>(KitControl.PortAddress); }, 0x2345},
      {{"PortIRQ 15"}, irq, 15},
      {{"PortIRQ 0"}, irq, 0},
      {{"PortIRQ 5", "PortIRQ 0"}, irq, 5},
      {{"PortIRQ 5", "PortIRQ 16"}, irq, 5},
      {{"FIFOTriggerSize 6"}, fifo, 4},
      {{"FIFOTriggerSize 0"}, fifo, 4},
      {{"FIFOTriggerSize 1"}, fifo, 1},
      {{"FIFOTriggerSize 8"}, fifo, 8},
      {{"FIFOTriggerSize 14"}, fifo, 14},
      {{"FIFOTriggerSize 270"}, fifo, 14},
      {{"FIFOTriggerSize 14", "FIFOTriggerSize 6"}, fifo, 4},
      {{"ReceiveBuffer 512"}, receive, 512},
      {{"ReceiveBuffer 512", "ReceiveBuffer 0"}, receive, 512},
      {{"TransmitBuffer 2048"}, [] { return static_cast<long>(KitControl.TransmitBuffer); }, 2048},
  };
  for (const Case& c : cases) {
    KitControl = KitControlBlock{};
    Lines(c.lines);
    EXPECT_EQ(c.get(), c.expected) << c.lines.back();
  }
  KitControl = KitControlBlock{};
  // A value without digits gives node 0, yet NodeSet still goes on. That flag tells a given 0 from
  // no Node line at all.
  ConfigReadLine("Node abc");
  EXPECT_TRUE(KitControl.NodeSet);
  EXPECT_EQ(KitControl.Node, 0);
}

TEST_F(ConfigTest, FlagsSwitchOnWhateverFollows) {
  // Naming the keyword is enough, and its value is not looked at, so "No", "0" and "off" switch
  // the flag on too. To leave a flag off, the line must not be there.
  struct Case {
    const char* line;
    const bool* field;
  } cases[] = {
      {"DisableLogging", &KitControl.DisableLogging},
      {"SwappingDisable No", &KitControl.SwappingDisable},
      {"SwappingNoEMS 0", &KitControl.SwappingNoEMS},
      {"NoFossil off", &KitControl.NoFossil},
      {"localmode No", &KitControl.LocalMode},
      {"NoFIFO false", &KitControl.NoFIFO},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(*c.field) << c.line;
    ConfigReadLine(c.line);
    EXPECT_TRUE(*c.field) << c.line;
  }
}

TEST_F(ConfigTest, SyslogFacilityByName) {
  // The codes are those of syslog: user is 1, and local0 to local7 are 16 to 23. Only names are
  // taken, so "16" is as unknown as "local8".
  struct Case {
    const char* line;
    uint8_t code;  // 0: the default, user
  } cases[] = {
      {"SyslogFacility user", 1},    {"SyslogFacility local0", 16}, {"SyslogFacility Local5", 21},
      {"SyslogFacility LOCAL7", 23}, {"SyslogFacility local8", 0},  {"SyslogFacility local", 0},
      {"SyslogFacility local10", 0}, {"SyslogFacility kern", 0},    {"SyslogFacility", 0},
      {"SyslogFacility 16", 0},
  };
  for (const Case& c : cases) {
    // The old value shows that a name that is not known resets the facility to 0 and does not
    // leave the earlier line in force.
    KitControl.SyslogFacility = 18;  // an earlier line's local2
    ConfigReadLine(c.line);
    EXPECT_EQ(KitControl.SyslogFacility, c.code) << c.line;
  }
}

TEST_F(ConfigTest, Colours) {
  struct Case {
    const char* keyword;
    const uint8_t* field;
  } cases[] = {
      {"ChatUserColour", &KitControl.ChatUserColour},
      {"ChatSysopColour", &KitControl.ChatSysopColour},
      {"FileListTitleColour", &KitControl.FileListTitleColour},
      {"FileListNameColour", &KitControl.FileListNameColour},
      {"FileListSizeColour", &KitControl.FileListSizeColour},
      {"FileListDescriptionColour", &KitControl.FileListDescriptionColour},
      {"FileListOfflineColour", &KitControl.FileListOfflineColour},
      {"PagePromptColour", &KitControl.PagePromptColour},
      {"PopupMenuTitleColour", &KitControl.PopupMenuTitleColour},
      {"PopupMenuBorderColour", &KitControl.PopupMenuBorderColour},
      {"PopupMenuTextColour", &KitControl.PopupMenuTextColour},
      {"PopupMenuKeyColour", &KitControl.PopupMenuKeyColour},
      {"PopupMenuHighlightColour", &KitControl.PopupMenuHighlightColour},
      {"PopupMenuHighKeyColour", &KitControl.PopupMenuHighKeyColour},
  };
  // The low four bits are the text colour and the high four the background, and bright and
  // flashing each add 8 to their half. Bright yellow is 6 + 8 = E and flashing blue 1 + 8 = 9,
  // which gives 0x9E. An empty value means white on black, 0x07.
  struct Value {
    const char* text;
    uint8_t expected;
  } values[] = {
      {" bright white black", 0x0F},
      {"", 0x07},
      {"red blue", 0x14},
      {"Bright Yellow Flashing Blue", 0x9E},
      {"black black", 0x00},
  };
  for (const Case& c : cases) {
    for (const Value& v : values) {
      std::string line = std::string(c.keyword) + " " + v.text;
      ConfigReadLine(line.c_str());
      EXPECT_EQ(*c.field, v.expected) << line;
    }
  }
  ConfigReadLine("chatusercolour bright red ; a comment");
  EXPECT_EQ(KitControl.ChatUserColour, 0x0C);
}

// Settings held back until the drop file has been read.

TEST_F(ConfigTest, PagingHoursOnlyForToday) {
  // Times become minutes since midnight: 22:00 is 22 * 60 = 1320, and the 59 seconds of 8:30:59
  // are dropped. A missing end counts as 0. Lines for other days change nothing, and with none for
  // today the defaults of 1440 remain; today's keyword without a value sets both to 0.
  struct Case {
    std::vector<const char*> lines;
    int start, end;
  } cases[] = {
      {{"WednesdayPagingHours 22:00 6:00"}, 1320, 360},
      {{"wednesdaypaginghours 8:00 8:00"}, 480, 480},
      {{"WednesdayPagingHours 8:00"}, 480, 0},
      {{"WednesdayPagingHours 8:30:59 17.45"}, 510, 1065},
      {{"WednesdayPagingHours 8:00 9:00", "WednesdayPagingHours 10:00 11:00"}, 600, 660},
      {{"WednesdayPagingHours 8:00 9:00", "TuesdayPagingHours 10:00 11:00"}, 480, 540},
      {{"TuesdayPagingHours 8:00 9:00", "ThursdayPagingHours 8:00 9:00"}, 1440, 1440},
      {{"SundayPagingHours 1:00 2:00", "SaturdayPagingHours 3:00 4:00"}, 1440, 1440},
      {{"WednesdayPagingHours"}, 0, 0},
  };
  for (const Case& c : cases) {
    ConfigBegin(kWednesday);
    Lines(c.lines);
    // The defaults have to come before ConfigApplyHeldBack. The other way round they would
    // overwrite the hours just set.
    KitSetSessionDefaults(&KitControl);  // what the kit puts in first
    ConfigApplyHeldBack();
    EXPECT_EQ(KitControl.PagingStart, c.start) << c.lines.back();
    EXPECT_EQ(KitControl.PagingEnd, c.end) << c.lines.back();
  }
  // All seven lines are read on each day, and each has its own hour. The start time therefore
  // shows which one was picked: on day 0 it is 1:00, 60 minutes, on day 6 it is 7:00, 420.
  for (int day = 0; day < 7; ++day) {
    static const char* const lines[] = {"SundayPagingHours 1:00",   "MondayPagingHours 2:00",
                                        "TuesdayPagingHours 3:00",  "WednesdayPagingHours 4:00",
                                        "ThursdayPagingHours 5:00", "FridayPagingHours 6:00",
                                        "SaturdayPagingHours 7:00"};
    ConfigBegin(day);
    for (const char* line : lines) ConfigReadLine(line);
    ConfigApplyHeldBack();
    EXPECT_EQ(KitControl.PagingStart, (day + 1) * 60) << day;
  }
}

TEST_F(ConfigTest, InactivityTimeoutAndPageDuration) {
  // The time-out is cut to 16 bits and then has to lie between 1 and 32767, or the default of 200
  // holds. A later 0 also cancels an earlier 100. PageDuration is one byte, so 300 becomes 44, and
  // 0 is a real value there.
  struct Case {
    std::vector<const char*> lines;
    int timeout;
    int duration;
  } cases[] = {
      {{}, 200, 15},
      {{"InactivityTimeout 0"}, 200, 15},
      {{"InactivityTimeout 300"}, 300, 15},
      {{"InactivityTimeout 32767"}, 32767, 15},
      {{"InactivityTimeout 32768"}, 200, 15},
      {{"InactivityTimeout 70000"}, 4464, 15},
      {{"InactivityTimeout 100", "InactivityTimeout 0"}, 200, 15},
      {{"PageDuration 30"}, 200, 30},
      {{"PageDuration 0"}, 200, 0},
      {{"PageDuration 300"}, 200, 44},
  };
  for (const Case& c : cases) {
    ConfigBegin(kWednesday);
    // 7 is neither a default nor an expected result, so any write that comes too early shows.
    KitControl.InactivityTimeout = 7;
    KitControl.PageDuration = 7;
    Lines(c.lines);
    // Nothing takes effect before the drop file has been read.
    EXPECT_EQ(KitControl.InactivityTimeout, 7);
    EXPECT_EQ(KitControl.PageDuration, 7);
    // Both sets of defaults replace the sevens, as in a real start. Only then do the held-back
    // values go on top, and a case without lines ends with the defaults.
    KitSetStartDefaults(&KitControl);
    KitSetSessionDefaults(&KitControl);
    ConfigApplyHeldBack();
    EXPECT_EQ(KitControl.InactivityTimeout, c.timeout) << (c.lines.empty() ? "" : c.lines[0]);
    EXPECT_EQ(KitControl.PageDuration, c.duration) << (c.lines.empty() ? "" : c.lines[0]);
  }
}

TEST_F(ConfigTest, SysopAndSystemNameWinOverTheDropFile) {
  Lines({"SysopName Jane Doe", "SystemName The Board"});
  // At once, for the kit's local set-up ...
  EXPECT_STREQ(KitControl.SysopName, "Jane Doe");
  EXPECT_STREQ(KitControl.SystemName, "The Board");
  // ... and again after the drop file's names.
  KitCopy(KitControl.SysopName, sizeof KitControl.SysopName, "Drop Sysop");
  KitCopy(KitControl.SystemName, sizeof KitControl.SystemName, "Drop BBS");
  ConfigApplyHeldBack();
  EXPECT_STREQ(KitControl.SysopName, "Jane Doe");
  EXPECT_STREQ(KitControl.SystemName, "The Board");

  // A new ConfigBegin forgets the names held back above. Without that, Jane Doe would overwrite
  // the drop file's name although no line asked for it.
  ConfigBegin(kWednesday);
  KitCopy(KitControl.SysopName, sizeof KitControl.SysopName, "Drop Sysop");
  ConfigApplyHeldBack();
  EXPECT_STREQ(KitControl.SysopName, "Drop Sysop");
}

TEST_F(ConfigTest, DoorDirBecomesCurrentLast) {
  TempDir dir;
  std::filesystem::create_directory(dir / "doors");
  std::string start = CurrentDir();
  {
    // The inner block restores the start directory when it ends, also after a failed check, so the
    // tests that follow do not run inside a deleted directory.
    ScopedChdir in(dir.path());
    std::string line = "DoorDir " + dir.path() + "/doors\\";
    ConfigReadLine(line.c_str());
    EXPECT_EQ(std::string(KitControl.DoorDir), dir.path() + "/doors");
    // Reading the line only stores the path, without its closing backslash. The change of
    // directory waits, so relative names used before that still count from the start directory.
    EXPECT_EQ(CurrentDir(), dir.path());
    ConfigApplyHeldBack();
    EXPECT_EQ(CurrentDir(), dir / "doors");

    // A directory that cannot be entered is ignored.
    ScopedChdir back(dir.path());
    ConfigBegin(kWednesday);
    ConfigReadLine("DoorDir nowhere\\");
    ConfigApplyHeldBack();
    EXPECT_EQ(CurrentDir(), dir.path());
    // The name is kept although the directory could not be entered, so DoorDir being set does not
    // prove that it is the current one.
    EXPECT_STREQ(KitControl.DoorDir, "nowhere");

    ConfigBegin(kWednesday);
    ConfigApplyHeldBack();
    EXPECT_EQ(CurrentDir(), dir.path());
  }
  EXPECT_EQ(CurrentDir(), start);
}

// Reading the file.

TEST_F(ConfigTest, ReadsTheFileLineByLine) {
  TempDir dir;
  ScopedChdir in(dir.path());
  WriteFile(dir / "door.cfg",
            "; Gatewell's settings\r\n"
            "\r\n"
            "   \t\r\n"
            "\tSysopName   Jane  \t; the sysop\r\n"
            "\x01\x02\xff\x80 garbage\r\n"
            "SystemName J\xe9r\xf4me's BBS\r\n"
            "Node 4");  // no final line end
  // The file mixes what has to be passed over, such as comments, blank lines and a line of control
  // bytes, with real settings. Bytes above 0x7F in a value stay as they are, and the last line
  // counts without a line end.
  ConfigReadLines("door.cfg");
  EXPECT_STREQ(KitControl.SysopName, "Jane");
  EXPECT_STREQ(KitControl.SystemName, "J\xe9r\xf4me's BBS");
  EXPECT_TRUE(KitControl.NodeSet);
  EXPECT_EQ(KitControl.Node, 4);
}

TEST_F(ConfigTest, LongLineIsReadOnAsTheNextLine) {
  TempDir dir;
  ScopedChdir in(dir.path());
  // 256 characters, then the rest of the same line.
  std::string first = "SystemName " + std::string(245, 'x');
  // "SystemName " has 11 characters and 245 x's follow. The count has to be exact, as one read
  // takes 256: only then does the next read begin at "SysopName". The x's kept are 39, the limit
  // of the field.
  ASSERT_EQ(first.size(), 256u);
  WriteFile(dir / "door.cfg", first + "SysopName Jane\r\nNode 3\r\n");
  ConfigReadLines("door.cfg");
  EXPECT_EQ(std::string(KitControl.SystemName), std::string(39, 'x'));
  EXPECT_STREQ(KitControl.SysopName, "Jane");
  EXPECT_EQ(KitControl.Node, 3);
}

TEST_F(ConfigTest, CtrlZEndsTheFileAndNulCutsALine) {
  TempDir dir;
  ScopedChdir in(dir.path());
  // The size of the array is used because a plain C string would end at the NUL. In the file that
  // NUL ends the first line early, so Node is set without its 7, and the Ctrl-Z hides everything
  // after it.
  const char bytes[] = "Node\0 7\r\nSysopName Jane\r\n\x1aSystemName Never\r\n";
  WriteFile(dir / "door.cfg", std::string(bytes, sizeof bytes - 1));
  ConfigReadLines("door.cfg");
  EXPECT_TRUE(KitControl.NodeSet);
  EXPECT_EQ(KitControl.Node, 0);
  EXPECT_STREQ(KitControl.SysopName, "Jane");
  EXPECT_STREQ(KitControl.SystemName, "");
}

TEST_F(ConfigTest, FileNameOrItsBareName) {
  TempDir dir;
  ScopedChdir in(dir.path());
  WriteFile(dir / "site.cfg", "SysopName Jane\r\n");
  // If the name as given leads nowhere, what follows its last slash, backslash or colon is tried
  // in the current directory, without regard to case.
  for (const char* name :
       {"site.cfg", "SITE.CFG", "C:\\NOWHERE\\SITE.CFG", "X:site.cfg", "nowhere/else/site.cfg"}) {
    KitControl = KitControlBlock{};
    ConfigReadLines(name);
    EXPECT_STREQ(KitControl.SysopName, "Jane") << name;
  }
  // A name that ends in a backslash has no bare part, and an empty one none either. Both leave the
  // settings untouched, as does a file that does not exist.
  for (const char* name : {"other.cfg", "C:\\NOWHERE\\", "", "nowhere\\other.cfg"}) {
    KitControl = KitControlBlock{};
    ConfigReadLines(name);
    EXPECT_STREQ(KitControl.SysopName, "") << name;
  }
}

TEST_F(ConfigTest, TodaysPagingHoursFromTheClock) {
  TempDir dir;
  ScopedChdir in(dir.path());
  static const char* const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
  // ConfigBegin is not called here, so ConfigReadLines itself has to take the day from the clock
  // and drop the last pass's hours. The file also holds the next day's line, with % 7 leading from
  // Saturday to Sunday. 9:15 is 555 minutes and 17:30 is 1050.
  for (int weekday = 0; weekday < 7; ++weekday) {
    Fake.weekday = weekday;
    WriteFile(dir / "door.cfg", std::string(days[weekday]) + "PagingHours 9:15 17:30\r\n" +
                                    days[(weekday + 1) % 7] + "PagingHours 1:00 2:00\r\n");
    ConfigReadLines("door.cfg");
    ConfigApplyHeldBack();
    EXPECT_EQ(KitControl.PagingStart, 555) << weekday;
    EXPECT_EQ(KitControl.PagingEnd, 1050) << weekday;
  }
}

// The whole hook with the kit's start-up between reading and the held-back settings.
TEST_F(ConfigTest, HookDrivesTheKitStartUp) {
  TempDir dir;
  ScopedChdir in(dir.path());
  std::filesystem::create_directory(dir / "doors");
  WriteFile(dir / "DORINFO1.DEF",
            "Loopback Test BBS\r\nAda\r\nAda\r\nCOM1\r\n57600\r\n0\r\nJohn\r\nJohn\r\n"
            "Springfield\r\n2\r\n30\r\n546\r\n-1\r\n");
  WriteFile(dir / "door.cfg",
            "SysopName Jane\r\nSystemName Gate BBS\r\nInactivityTimeout 90\r\n"
            "PageDuration 20\r\nDoorDir doors\\\r\nBBSDir " +
                dir.path() + "\r\n");
  // The fixture has prepared the kit for single lines. This test needs a start from nothing, as
  // the program has it, with the hook in place before the first call.
  KitResetState();
  KitControl = KitControlBlock{};
  KitControl.ConfigReaderHook = ReadConfigFile;
  // TASK would choose another node, and then DORINFO1.DEF would not be the drop file looked for.
  unsetenv("TASK");
  ReadConfigFile("door.cfg");
  KitLineRestore();
  EXPECT_STREQ(KitControl.SysopName, "Jane");
  EXPECT_STREQ(KitControl.SystemName, "Gate BBS");
  EXPECT_EQ(KitControl.InactivityTimeout, 90);
  EXPECT_EQ(KitControl.PageDuration, 20);
  // The level stands only in the drop file, so 30 proves that the kit's start-up did run inside
  // the hook. The sysop's name is in both files, and Jane shows that door.cfg had the last word.
  EXPECT_EQ(KitControl.Security, 30);
  EXPECT_EQ(CurrentDir(), dir / "doors");
  KitResetState();
}

// A keyword the sysop cannot look up is as good as none: each one is in door.cfg's manual page
// and in the README's table (the FileList and PopupMenu colours as a group, the paging hours as
// Sunday to Saturday).
TEST(ConfigKeywords, EachIsDocumented) {
  std::string page = ReadFile(GATEWELL_SOURCE_DIR "/doc/gatewell-config.5");
  std::string readme = ReadFile(GATEWELL_SOURCE_DIR "/README.md");
  // An empty page means the file was not read. Stopping here gives one clear failure in place of
  // one for each keyword.
  ASSERT_FALSE(page.empty());
  // The loop has no count to keep up to date: ConfigKeywordName returns null past the last
  // keyword, so a new one is checked as soon as it is in the table.
  for (size_t i = 0; const char* name = ConfigKeywordName(i); ++i) {
    std::string keyword = name;
    if (keyword.rfind("FileList", 0) == 0 || keyword.rfind("PopupMenu", 0) == 0) continue;
    // "PagingHours" has 11 letters. The length is tested first, because size() - 11 on a shorter
    // keyword would wrap round to a huge position and compare would throw.
    bool weekday =
        keyword.size() > 11 && keyword.compare(keyword.size() - 11, 11, "PagingHours") == 0;
    if (weekday && keyword != "SundayPagingHours" && keyword != "SaturdayPagingHours") continue;
    EXPECT_NE(page.find(keyword), std::string::npos) << keyword << " in doc/gatewell-config.5";
    // The README has to show the keyword in back-quotes, so a mention in passing does not count;
    // in the manual page the bare word is enough.
    EXPECT_NE(readme.find("`" + keyword + "`"), std::string::npos) << keyword << " in README.md";
  }
}

}  // namespace
