// The command line, the names formed from it, and the door list's fields.
#include "sitefiles/doorlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/kit.h"
#include "options/options.h"
#include "tests/test_helpers.h"

namespace {

DoorListTable DoorList;

SessionOptions Scan(std::vector<const char*> args) {
  args.insert(args.begin(), "gatewell");
  SessionOptions o;
  ScanOptions(static_cast<int>(args.size()), args.data(), &o);
  return o;
}

TEST(Options, Scan) {
  SessionOptions none = Scan({});
  EXPECT_FALSE(none.CSet || none.SSet || none.LSet || none.H || none.R);
  EXPECT_STREQ(none.N, "");

  SessionOptions o = Scan({"/N:12", "-h", "/l:doors.lst", "/n:3", "xR", "/S:MENU", "/X:1"});
  EXPECT_STREQ(o.N, "3");  // the last of several counts
  EXPECT_TRUE(o.H);
  EXPECT_TRUE(o.R);  // the switch character is not looked at
  EXPECT_TRUE(o.LSet);
  EXPECT_STREQ(o.L, "doors.lst");
  EXPECT_STREQ(o.S, "MENU");
  EXPECT_FALSE(o.CSet);

  SessionOptions shortC = Scan({"/C"});
  EXPECT_TRUE(shortC.CSet);
  EXPECT_STREQ(shortC.C, "");  // an empty name: no configuration file is read

  // The third character only separates; values are kept as typed.
  EXPECT_STREQ(Scan({"/S=Menu Screen "}).S, "Menu Screen ");
  EXPECT_TRUE(Scan({"/Hide"}).H);
  EXPECT_FALSE(Scan({"H"}).H);  // the letter must be the second character
}

TEST(Options, LongValuesAreCut) {
  std::string longName = "/L:" + std::string(100, 'x');
  SessionOptions o = Scan({longName.c_str(), "/N:123456789012"});
  EXPECT_EQ(std::string(o.L), std::string(OptionNameMax, 'x'));
  EXPECT_STREQ(o.N, "12345678");
}

TEST(Options, NamesFormedFromThem) {
  Options = Scan({"/N:2", "/S:MENU"});
  FormTempBatchFile();
  EXPECT_STREQ(TempBatchFile, "temp2.bat");
  Options = Scan({});
  FormTempBatchFile();
  EXPECT_STREQ(TempBatchFile, "temp.bat");

  Options = Scan({"/S:MENU"});
  const struct {
    uint16_t security;
    const char* name;
  } levels[] = {{0, "MENU0"},
                {100, "MENU100"},
                {32767, "MENU32767"},
                {32768, "MENU-32768"},
                {65535, "MENU-1"}};
  for (const auto& l : levels) {
    FormLevelScreenName(l.security);
    EXPECT_STREQ(LevelScreenName, l.name);
  }
}

TEST(DoorListText, CopyUntilDelimiter) {
  char out[8] = "untouch";
  EXPECT_EQ(CopyUntilDelimiter("", out, sizeof out, ";"), nullptr);
  EXPECT_STREQ(out, "untouch");
  const char* source = "Chess;CHESS.BAT";
  EXPECT_EQ(CopyUntilDelimiter(source, out, sizeof out, ";"), source + 5);
  EXPECT_STREQ(out, "Chess");
  EXPECT_EQ(CopyUntilDelimiter(source, out, 4, ";"), source + 3);  // stops where it did not fit
  EXPECT_STREQ(out, "Che");
  EXPECT_EQ(*CopyUntilDelimiter("abc", out, sizeof out, ";"), '\0');
}

TEST(DoorListText, TrimRight) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"   ", ""}, {"a \r\n", "a"}, {"a\t \n", "a\t"}, {" a", " a"}};
  for (const auto& c : cases) {
    char text[16];
    KitCopy(text, sizeof text, c.in);
    TrimRight(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

class DoorListFile : public ::testing::Test {
 protected:
  void Load(const std::string& bytes) {
    WriteFile(dir / "DOORS.LST", bytes);
    ScopedChdir in(dir.path());
    LoadDoorList("DOORS.LST", &DoorList);
  }
  TempDir dir;
};

TEST_F(DoorListFile, FieldsOfEachLine) {
  Load(
      "1E,4F,F1;Choose a door;whatever\r\n"
      "Word Hunt ;WORDHUNT.BAT;10 and up\r\n"
      "Chess;CHESS.BAT\r\n"
      "\r\n"
      "Chess;CHESS.BAT;x10\n"
      "Go;GO.BAT;-1;more\n"
      "NoSemicolon\n");
  ASSERT_EQ(DoorList.DoorCount, 6);
  EXPECT_STREQ(MenuColours(DoorList), "1E,4F,F1");
  EXPECT_STREQ(MenuPrompt(DoorList), "Choose a door");
  struct Row {
    const char* name;
    const char* batch;
    const char* level;
    uint16_t value;
  };
  const Row rows[] = {
      {"Word Hunt ", "WORDHUNT.BAT", "10 and up", 10},
      {"Chess", "CHESS.BAT", "", 0},
      {"", "", "", 0},  // an empty line is a door of its own, without a line end in its name
      {"Chess", "CHESS.BAT", "x10", 0},
      {"Go", "GO.BAT", "-1;more", 65535},
      {"NoSemicolon", "", "", 0},
  };
  for (int i = 0; i < 6; ++i) {
    const DoorEntry& e = DoorList.Entries[i + 1];
    SCOPED_TRACE(i + 1);
    EXPECT_STREQ(e.Name, rows[i].name);
    EXPECT_STREQ(e.BatchFileName, rows[i].batch);
    EXPECT_STREQ(e.LineText, rows[i].level);
    EXPECT_EQ(RequiredLevel(e), rows[i].value);
  }
}

TEST(DoorListLevel, SixteenBits) {
  const struct {
    const char* text;
    uint16_t value;
  } cases[] = {{"10", 10},      {"  +7", 7}, {"-1", 65535},
               {"70000", 4464}, {"abc", 0},  {"99999999999999999999", 65535},
               {"", 0}};
  for (const auto& c : cases) {
    DoorEntry e = {};
    KitCopy(e.LineText, sizeof e.LineText, c.text);
    EXPECT_EQ(RequiredLevel(e), c.value) << c.text;
  }
}

TEST_F(DoorListFile, LongLinesSplitAndTheListIsCapped) {
  std::string list = "F1,E1;Go\n" + std::string(100, 'a') + "\n";
  for (int i = 0; i < 120; ++i) list += "Door;D.BAT;1\n";
  Load(list);
  EXPECT_EQ(DoorList.DoorCount, 98);
  EXPECT_EQ(std::string(DoorList.Entries[1].Name), std::string(79, 'a'));
  EXPECT_EQ(std::string(DoorList.Entries[2].Name), std::string(21, 'a'));
  EXPECT_STREQ(DoorList.Entries[98].Name, "Door");
}

// An empty last line, written with a CR alone or with LF: no CR or LF stays in a name.
TEST_F(DoorListFile, NoLineEndInAName) {
  for (const char* last : {"\r", "\r\n", "\n", "\r\r\n"}) {
    Load(std::string("F1,E1;Go\r\nA;A.BAT;1\r\nNo semicolon\r\n") + last);
    ASSERT_EQ(DoorList.DoorCount, 3) << last;
    EXPECT_STREQ(DoorList.Entries[2].Name, "No semicolon");
    EXPECT_STREQ(DoorList.Entries[3].Name, "");
  }
}

// Edited on Linux: UTF-8 becomes the code page 437 a caller's terminal shows, a character the
// code page lacks a "?". A file that is not UTF-8 is code page 437 already and stays as it is.
TEST_F(DoorListFile, Utf8IsReadAsCodePage437) {
  Load(
      "F1,E1;W\xC3\xA4hle\r\nCaf\xC3\xA9;CAFE.BAT;0\r\nStar \xE2\x98\x85 \xE2\x95\x94;S.BAT;0\r\n");
  ASSERT_EQ(DoorList.DoorCount, 2);
  EXPECT_STREQ(MenuPrompt(DoorList), "W\x84hle");
  EXPECT_STREQ(DoorList.Entries[1].Name, "Caf\x82");
  EXPECT_STREQ(DoorList.Entries[2].Name, "Star ? \xC9");
  Load("F1,E1;Go\r\nCaf\x82;CAFE.BAT;0\r\nCaf\xC3\xA9;CAFE.BAT;0\r\n");  // one byte is no UTF-8
  EXPECT_STREQ(DoorList.Entries[1].Name, "Caf\x82");
  EXPECT_STREQ(DoorList.Entries[2].Name, "Caf\xC3\xA9");
  // 78 characters fit a door's line however many bytes they take in UTF-8.
  Load("F1,E1;Go\r\n" + Repeat("\xC3\xA9", 78) + "\r\n");
  EXPECT_EQ(DoorList.DoorCount, 1);
  EXPECT_EQ(std::string(DoorList.Entries[1].Name), std::string(78, '\x82'));
}

TEST_F(DoorListFile, LineEndsCtrlZAndEmptyFiles) {
  Load(
      "F1,E1;Go\nA;A.BAT;1\x1a"
      "B;B.BAT;2\n");
  EXPECT_EQ(DoorList.DoorCount, 1);
  EXPECT_STREQ(DoorList.Entries[1].LineText, "1");
  Load("");
  EXPECT_EQ(DoorList.DoorCount, -1);
  Load("F1,E1;Header only");
  EXPECT_EQ(DoorList.DoorCount, 0);
  EXPECT_STREQ(MenuPrompt(DoorList), "Header only");
  ScopedChdir in(dir.path());
  LoadDoorList("MISSING.LST", &DoorList);
  EXPECT_EQ(DoorList.DoorCount, -1);
}

TEST_F(DoorListFile, OverlongPromptAndBatchNamesAreCut) {
  Load("F1;" + std::string(60, 'p') + "\nN;" + std::string(60, 'b') + ";5\n");
  EXPECT_EQ(std::string(MenuPrompt(DoorList)), std::string(39, 'p'));
  EXPECT_EQ(std::string(DoorList.Entries[1].BatchFileName), std::string(39, 'b'));
  EXPECT_STREQ(DoorList.Entries[1].LineText, "5");
}

}  // namespace
