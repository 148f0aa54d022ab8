/*
 * Checks how the lines of a caller file, described line by line in the configuration, end up in
 * the global KitControl. The first tests hand a type and a text straight to CustomDropTakeLine;
 * the later ones write door.cfg and a caller file to a temporary directory and run the
 * configuration reader over them. There, CustomFileName opens the file and resets the caller's
 * fields, and each CustomFileLine after it takes the next line, so the order of the configuration
 * lines matters. KitControl outlives a case, so the tables wipe it before each one.
 */
#include "sitefiles/customdrop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "sitefiles/config.h"
#include "tests/test_helpers.h"

namespace {

class CustomDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These variables can name directories to search, as SearchOrder does with RA; one set on the
    // developer's machine could otherwise change which file is found.
    for (const char* name : {"RA", "QUICK", "PCB", "BBS"}) unsetenv(name);
    KitControl = KitControlBlock{};
    KitControl.SerialPort = 255;
    ConfigBegin(0);
  }
  void TearDown() override {
    // The open file is kept between calls, so it is closed here lest the next test meet it.
    CustomDropClose();
    for (const char* name : {"RA", "QUICK", "PCB", "BBS"}) unsetenv(name);
    KitControl = KitControlBlock{};
  }
  // Reads door.cfg with these lines from dir, as the configuration reader does.
  static void ReadConfig(const TempDir& dir, const std::string& lines) {
    WriteFile(dir / "door.cfg", lines);
    // The full path finds door.cfg whatever the working directory is, so a test can change
    // directory to steer the search for the caller file alone.
    ConfigReadLines((dir / "door.cfg").c_str());
  }
};

// Only the start of the text, a space or a tab makes the next letter a capital; a hyphen or an
// apostrophe does not. Bytes above 0x7F stay as they are and count as part of the word, so the X
// after them turns small.
TEST(CustomDropName, NameCase) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"JOHN DOE", "John Doe"},
      {"john  doe", "John  Doe"},
      {"mcDONALD-SMITH", "Mcdonald-smith"},
      {" lead", " Lead"},
      {"a\tb c", "A\tb C"},
      {"", ""},
      {"\x8e\x99XY", "\x8e\x99xy"},
      {"o'BRIEN", "O'brien"},
  };
  for (const Case& c : cases) {
    char text[64];
    KitCopy(text, sizeof text, c.text);
    CustomDropNameCase(text);
    EXPECT_STREQ(text, c.expected) << c.text;
  }
}

// Types match in either case, and other names, such as "User Name" with its blank, change nothing.
// Long texts are cut to the field: 34 characters for UserName, 35 for Alias, 25 for City. A last
// name is added after a space, so 34 characters and the space fill the 35 places and the "x" is
// dropped. SystemName alone keeps its capitals as written. The field pointers stay good because
// wiping KitControl assigns to the same object.
TEST_F(CustomDropTest, NamesAndTexts) {
  const std::string longName(60, 'A');
  struct Case {
    std::vector<std::pair<const char*, std::string>> lines;
    const char* field;
    std::string expected;
  } cases[] = {
      {{{"UserName", "JOHN DOE"}}, KitControl.UserName, "John Doe"},
      {{{"username", "jane q public"}}, KitControl.UserName, "Jane Q Public"},
      {{{"UserName", longName}}, KitControl.UserName, std::string("A").append(33, 'a')},
      {{{"UserFirstName", "JOHN"}, {"UserLastName", "DOE"}}, KitControl.UserName, "John Doe"},
      {{{"UserName", std::string(34, 'b')}, {"UserLastName", "x"}},
       KitControl.UserName,
       std::string("B").append(33, 'b') + " "},
      {{{"UserName", "  JOHN  "}}, KitControl.UserName, "  John  "},
      {{{"Alias", "THE DOCTOR"}}, KitControl.Alias, "The Doctor"},
      {{{"Alias", longName}}, KitControl.Alias, std::string("A").append(34, 'a')},
      {{{"City", "NEW YORK, NY"}}, KitControl.Location, "New York, Ny"},
      {{{"City", longName}}, KitControl.Location, std::string("A").append(24, 'a')},
      {{{"SysopName", "ADA LOVELACE"}}, KitControl.SysopName, "Ada Lovelace"},
      {{{"SysopName", longName}}, KitControl.SysopName, std::string("A").append(37, 'a')},
      {{{"SysopFirstName", "ADA"}, {"SysopLastName", "LOVELACE"}},
       KitControl.SysopName,
       "Ada Lovelace"},
      {{{"SysopName", std::string(38, 'c')}, {"SysopLastName", "x"}},
       KitControl.SysopName,
       std::string("C").append(37, 'c') + " "},
      {{{"SystemName", "THE  BOARD "}}, KitControl.SystemName, "THE  BOARD "},
      {{{"SystemName", longName}}, KitControl.SystemName, std::string(39, 'A')},
      {{{"Ignore", "JOHN"}, {"Unknown", "JOHN"}, {"User Name", "JOHN"}}, KitControl.UserName, ""},
  };
  for (const Case& c : cases) {
    KitControl = KitControlBlock{};
    for (const auto& [type, text] : c.lines) CustomDropTakeLine(type, text.c_str());
    EXPECT_EQ(std::string(c.field), c.expected) << c.lines.back().first;
  }
}

// ComPort counts from 1 and is stored one less, so 2 gives 1 and 0 gives 255, the value for no
// port; FossilPort is stored as it stands. Numbers too big for their field wrap: 70000 - 65536 =
// 4464 for Security, 300 - 256 = 44 for ScreenLength.
TEST_F(CustomDropTest, Settings) {
  using Get = long (*)();
  Get security = [] { return static_cast<long>(KitControl.Security); };
  Get port = [] { return static_cast<long>(KitControl.SerialPort); };
  Get rate = [] { return static_cast<long>(KitControl.ConnectRate); };
  struct Case {
    const char* type;
    const char* text;
    Get get;
    long expected;
  } cases[] = {
      {"Security", "2", security, 2},
      {"security", " 70000", security, 4464},
      {"ScreenLength", "300", [] { return static_cast<long>(KitControl.ScreenLength); }, 44},
      {"ComPort", "2", port, 1},
      {"ComPort", "1", port, 0},
      {"ComPort", "0", port, 255},
      {"ComPort", "256", port, 255},
      {"FossilPort", "0", port, 0},
      {"FossilPort", "3", port, 3},
      {"ModemBPS", "2400", rate, 2400},
      {"ModemBPS", "115200", rate, 115200},
      {"Node", "7", [] { return static_cast<long>(KitControl.Node); }, 7},
      {"ANSI", "no", [] { return static_cast<long>(CallerTakes(KitGraphicsAnsi)); }, 0},
      {"ANSI", "Yes", [] { return static_cast<long>(CallerTakes(KitGraphicsAnsi)); }, 1},
      {"AVATAR", "1", [] { return static_cast<long>(CallerTakes(KitGraphicsAvatar)); }, 1},
      {"PagePausing", "0", [] { return static_cast<long>(KitControl.PagePausing); }, 0},
      {"ScreenClearing", "N", [] { return static_cast<long>(KitControl.ScreenClearing); }, 0},
      {"RIP", "true", [] { return static_cast<long>(CallerTakes(KitGraphicsRip)); }, 1},
  };
  for (const Case& c : cases) {
    KitControl = KitControlBlock{};
    KitControl.Terminal = KitTerminalKind::Ansi;
    // Both start on, so the "0" and "N" cases show that the line turned them off.
    KitControl.PagePausing = KitControl.ScreenClearing = true;
    CustomDropTakeLine(c.type, c.text);
    EXPECT_EQ(c.get(), c.expected) << c.type << " " << c.text;
  }
  KitControl = KitControlBlock{};
  CustomDropTakeLine("Node", "x");
  // Set by the line being there, even though its text holds no number and the node becomes 0.
  EXPECT_TRUE(KitControl.NodeSet);
  EXPECT_EQ(KitControl.Node, 0);
}

// A rate of 0, a port of 0 or LocalMode is each enough to make the call local, and the rate then
// drops to 0 even if 2400 had been read before.
TEST_F(CustomDropTest, LocalOrRemoteCall) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> lines;
    bool local;
  } cases[] = {
      {{{"ModemBPS", "2400"}}, false},
      {{{"ModemBPS", "0"}}, true},
      {{{"ModemBPS", "2400"}, {"ComPort", "0"}}, true},
      {{{"ModemBPS", "2400"}, {"ComPort", "2"}}, false},
      {{{"ModemBPS", "2400"}, {"LocalMode", "Y"}}, true},
      {{{"ModemBPS", "2400"}, {"LocalMode", "no"}}, false},
  };
  for (const Case& c : cases) {
    KitControl = KitControlBlock{};
    for (const auto& [type, text] : c.lines) CustomDropTakeLine(type, text);
    EXPECT_EQ(KitControl.LocalCall, c.local) << c.lines.back().first;
    if (c.local) {
      EXPECT_EQ(KitControl.ConnectRate, 0u) << c.lines.back().first;
    }
  }
}

// A colon shifts the units: "1:30" as MinutesLeft is hours and minutes, 60 + 30 = 90, while "5:59"
// as SecondsLeft is minutes and seconds. HoursLeft drops what follows its colon. Seconds round
// down to whole minutes, and several lines add up: 60 + 15 + 120 / 60 = 77.
TEST_F(CustomDropTest, TimeLinesAddToOneTotal) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> lines;
    int minutes;
  } cases[] = {
      {{{"MinutesLeft", "45"}}, 45},
      {{{"MinutesLeft", "1:30"}}, 90},
      {{{"MinutesLeft", "1:30:59"}}, 90},
      {{{"SecondsLeft", "90"}}, 1},
      {{{"SecondsLeft", "59"}}, 0},
      {{{"SecondsLeft", "5:59"}}, 5},
      {{{"SecondsLeft", "1:02:30"}}, 62},
      {{{"HoursLeft", "2"}}, 120},
      {{{"HoursLeft", "1:30"}}, 60},
      {{{"HoursLeft", "1"}, {"MinutesLeft", "15"}}, 75},
      {{{"HoursLeft", "1"}, {"MinutesLeft", "15"}, {"SecondsLeft", "120"}}, 77},
      {{{"MinutesLeft", "none"}}, 0},
      {{{"MinutesLeft", " 10 minutes"}}, 10},
  };
  for (const Case& c : cases) {
    KitControl = KitControlBlock{};
    for (const auto& [type, text] : c.lines) CustomDropTakeLine(type, text);
    EXPECT_EQ(KitControl.MinutesLeft, c.minutes)
        << c.lines.back().first << " " << c.lines.back().second;
  }
}

// Through the configuration file.

TEST_F(CustomDropTest, ReadsTheCallersValues) {
  TempDir dir;
  ScopedChdir in(dir.path());
  // In capitals on disk but in small letters in the configuration: the search finds it all the
  // same.
  WriteFile(dir / "CALLER.TXT", "JOHN DOE\r\n2\r\n45\r\n");
  ReadConfig(dir,
             "CustomFileName caller.txt\r\n"
             "CustomFileLine UserName\r\n"
             "CustomFileLine Security\r\n"
             "customfileline minutesleft\r\n");
  EXPECT_FALSE(CustomDropIsOpen());
  EXPECT_TRUE(KitControl.CustomDropFileRead);
  EXPECT_STREQ(KitControl.UserName, "John Doe");
  EXPECT_EQ(KitControl.Security, 2);
  EXPECT_EQ(KitControl.MinutesLeft, 45);
  EXPECT_STREQ(KitControl.Location, "Unknown Location");
  EXPECT_TRUE(KitControl.LocalCall);  // no "ModemBPS" line
}

// The port comes before the rate here, the reverse of LocalOrRemoteCall: a 2400 read later must
// not turn the call remote again.
TEST_F(CustomDropTest, NoPortMakesTheCallLocalWhateverTheRate) {
  TempDir dir;
  ScopedChdir in(dir.path());
  WriteFile(dir / "caller.txt", "0\r\n2400\r\n");
  ReadConfig(dir,
             "CustomFileName caller.txt\r\nCustomFileLine ComPort\r\nCustomFileLine ModemBPS\r\n");
  EXPECT_EQ(KitControl.SerialPort, 255);
  EXPECT_TRUE(KitControl.LocalCall);
  EXPECT_EQ(KitControl.ConnectRate, 0u);

  WriteFile(dir / "caller.txt", "2\r\n2400\r\n");
  KitControl = KitControlBlock{};
  ReadConfig(dir,
             "CustomFileName caller.txt\r\nCustomFileLine ComPort\r\nCustomFileLine ModemBPS\r\n");
  EXPECT_EQ(KitControl.SerialPort, 1);
  EXPECT_FALSE(KitControl.LocalCall);
  EXPECT_EQ(KitControl.ConnectRate, 2400u);
}

// The fields start with values unlike the defaults, so one that the opening leaves alone would
// show. The last name then joins the default name, which gives "Unknown User Doe".
TEST_F(CustomDropTest, OpeningResetsTheCaller) {
  TempDir dir;
  ScopedChdir in(dir.path());
  WriteFile(dir / "caller.txt", "DOE\r\n");
  KitCopy(KitControl.UserName, sizeof KitControl.UserName, "Someone Else");
  KitCopy(KitControl.Location, sizeof KitControl.Location, "Elsewhere");
  KitControl.Security = 99;
  KitControl.MinutesLeft = 99;
  SetCallerTakes(KitGraphicsRip, true);
  SetCallerTakes(KitGraphicsAvatar, true);
  KitControl.ConnectRate = 9600;
  KitControl.ScreenLength = 50;
  KitControl.PageDuration = 99;
  ReadConfig(dir, "CustomFileName caller.txt\r\nCustomFileLine UserLastName\r\n");
  EXPECT_STREQ(KitControl.UserName, "Unknown User Doe");
  EXPECT_STREQ(KitControl.Location, "Unknown Location");
  EXPECT_EQ(KitControl.Security, 1);
  EXPECT_EQ(KitControl.MinutesLeft, 0);
  EXPECT_FALSE(CallerTakes(KitGraphicsRip));
  EXPECT_FALSE(CallerTakes(KitGraphicsAvatar));
  EXPECT_TRUE(CallerTakes(KitGraphicsAnsi));
  EXPECT_TRUE(KitControl.PagePausing);
  EXPECT_TRUE(KitControl.ScreenClearing);
  EXPECT_EQ(KitControl.ScreenLength, 23);
  EXPECT_EQ(KitControl.PageDuration, 15);
  EXPECT_EQ(KitControl.ConnectRate, 0u);
}

// Ignore and an unknown type use up a line too, or the later values would land in the wrong
// fields. The 300-character line counts as one, with its tail thrown away, so the 7 still reaches
// Security. Past the end a CustomFileLine changes nothing, and Security keeps its 7.
TEST_F(CustomDropTest, EachLineConsumesOneLine) {
  TempDir dir;
  ScopedChdir in(dir.path());
  std::string longLine(300, 'Q');
  WriteFile(dir / "caller.txt", longLine + "\r\n7\r\nskipped\r\n  JOHN  \r\n\r\nCOM\r\n1:30\r\n");
  ReadConfig(dir,
             "CustomFileLine UserName\r\n"  // nothing open yet
             "CustomFileName caller.txt\r\n"
             "CustomFileLine Alias\r\n"
             "CustomFileLine Security\r\n"
             "CustomFileLine Ignore\r\n"
             "CustomFileLine UserName\r\n"
             "CustomFileLine NoSuchType\r\n"
             "CustomFileLine City\r\n"
             "CustomFileLine MinutesLeft\r\n"
             "CustomFileLine Security\r\n"  // past the end
             "CustomFileLine Security\r\n");
  EXPECT_EQ(std::string(KitControl.Alias), std::string("Q").append(34, 'q'));
  EXPECT_EQ(KitControl.Security, 7);
  EXPECT_STREQ(KitControl.UserName, "  John  ");
  EXPECT_STREQ(KitControl.Location, "Com");
  EXPECT_EQ(KitControl.MinutesLeft, 90);
}

// The 55 counts although the file ends right after it; MinutesLeft then finds no line and keeps
// the 0 set by the opening.
TEST_F(CustomDropTest, LastLineWithoutLineEnd) {
  TempDir dir;
  ScopedChdir in(dir.path());
  WriteFile(dir / "caller.txt", "JOHN DOE\r\n55");
  ReadConfig(dir,
             "CustomFileName caller.txt\r\nCustomFileLine UserName\r\nCustomFileLine Security\r\n"
             "CustomFileLine MinutesLeft\r\n");
  EXPECT_STREQ(KitControl.UserName, "John Doe");
  EXPECT_EQ(KitControl.Security, 55);
  EXPECT_EQ(KitControl.MinutesLeft, 0);
}

// With LocalMode first the file is not opened, so even the defaults are missing: Security is 0,
// not 1, and the name is empty. Once the file is open, LocalMode no longer stops its lines from
// being read.
TEST_F(CustomDropTest, LocalModeBeforeTheNameKeepsItShut) {
  TempDir dir;
  ScopedChdir in(dir.path());
  WriteFile(dir / "caller.txt", "JOHN DOE\r\n20\r\n");
  ReadConfig(dir,
             "LocalMode\r\nCustomFileName caller.txt\r\nCustomFileLine UserName\r\n"
             "CustomFileLine Security\r\n");
  EXPECT_FALSE(KitControl.CustomDropFileRead);
  EXPECT_EQ(KitControl.Security, 0);
  EXPECT_STREQ(KitControl.UserName, "");

  KitControl = KitControlBlock{};
  ReadConfig(dir,
             "CustomFileName caller.txt\r\nLocalMode\r\nCustomFileLine UserName\r\n"
             "CustomFileLine Security\r\n");
  EXPECT_TRUE(KitControl.CustomDropFileRead);
  EXPECT_EQ(KitControl.Security, 20);
}

// A name that cannot be opened leaves the way free for the next one. After one.txt has opened,
// two.txt is passed over and reading goes on where it was, so Node gets 11 and not 20.
TEST_F(CustomDropTest, OnlyTheFirstFileThatOpens) {
  TempDir dir;
  ScopedChdir in(dir.path());
  WriteFile(dir / "one.txt", "10\r\n11\r\n");
  WriteFile(dir / "two.txt", "20\r\n21\r\n");
  ReadConfig(dir,
             "CustomFileName missing.txt\r\n"
             "CustomFileLine Security\r\n"
             "CustomFileName one.txt\r\n"
             "CustomFileLine Security\r\n"
             "CustomFileName two.txt\r\n"
             "CustomFileLine Node\r\n");
  EXPECT_EQ(KitControl.Security, 10);
  EXPECT_EQ(KitControl.Node, 11);
}

// Each copy holds its own number, so Security tells which file was opened. The order that shows is
// BBSDir, with or without a closing backslash, then the working directory (3 wins over the 2 in
// RA's), then the directory in RA, where only.txt is found.
TEST_F(CustomDropTest, SearchOrder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "bbs");
  std::filesystem::create_directory(dir / "ra");
  std::filesystem::create_directory(dir / "work");
  WriteFile(dir / "bbs/caller.txt", "1\r\n");
  WriteFile(dir / "ra/caller.txt", "2\r\n");
  WriteFile(dir / "ra/only.txt", "4\r\n");
  WriteFile(dir / "work/caller.txt", "3\r\n");
  ScopedChdir in(dir / "work");
  setenv("RA", (dir / "ra").c_str(), 1);
  const std::string bbsDir = "BBSDir " + dir.path() + "/bbs";
  struct Case {
    std::string config;
    int security;
  } cases[] = {
      {bbsDir + "\r\nCustomFileName caller.txt\r\nCustomFileLine Security\r\n", 1},
      {bbsDir + "\\\r\nCustomFileName caller.txt\r\nCustomFileLine Security\r\n", 1},
      // BBSDir is still empty when the file is searched.
      {"CustomFileName caller.txt\r\n" + bbsDir + "\r\nCustomFileLine Security\r\n", 3},
      {"CustomFileName only.txt\r\nCustomFileLine Security\r\n", 4},
  };
  for (const Case& c : cases) {
    KitControl = KitControlBlock{};
    ReadConfig(dir, c.config);
    EXPECT_EQ(KitControl.Security, c.security) << c.config;
  }
}

}  // namespace
