/*
 * Checks how a caller's data gets from a BBS drop file into KitControl and how changed values get
 * back into the file. A test writes files into a temporary directory, calls DropFileRead, and
 * compares the fields. The write-back tests then change MinutesLeft or Security and call
 * DropFileWriteBack, which works on the file the last successful read settled on, so a read has to
 * come first. KitControl and the search variables of the environment are shared by the whole
 * process; the fixture clears or saves them around each test. The search, the single formats, the
 * EXITINFO.BBS record laid over them, and the write-back follow one another.
 */
#include "kit/dropfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/defaults.h"
#include "kit/files_platform.h"
#include "tests/test_helpers.h"

namespace {

// Environment variables whose values the search takes as directories, in the order it tries them.
// saved_ uses the same indexes, so its size and the loops' limit of 4 have to change together with
// this list.
const char* const kSearchVariables[] = {"RA", "QUICK", "PCB", "BBS"};

std::string EnigmaFixture(const std::string& name) {
  return ReadFile(std::string(GATEWELL_SOURCE_DIR) + "/tests/fixtures/dropfiles/enigma/" + name);
}

// Lines joined with CR LF, the way DOS writers end every line.
std::string Dos(std::initializer_list<const char*> lines) {
  // Adds CR LF after the last line too, so an empty string in the list becomes an empty line of
  // its own and keeps the numbers of the lines after it.
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

// Sets a file's modification time to base + offset seconds.
void SetAge(const std::string& path, int offset) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = 1700000000 + offset;
  // Without fractions of a second, files given the same offset are exactly equally old and a
  // difference of offsets is a whole number of seconds.
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Gives each test an empty current directory, a KitControl with the start defaults on node 1, and
// none of the search variables set.
class DropFileTest : public testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < 4; ++i) {
      const char* value = getenv(kSearchVariables[i]);
      // The value is copied before unsetenv, after which the pointer from getenv may no longer be
      // used. An empty optional means the variable was not set, which is different from set but
      // empty.
      if (value) saved_[i] = value;
      unsetenv(kSearchVariables[i]);
    }
    KitControl = {};
    KitSetStartDefaults(&KitControl);
    // The node number decides which DORINFO name is looked for; node 1 gives DORINFO1.DEF. Tests
    // that clear KitControl between cases have to set it again.
    KitControl.Node = 1;
    chdir_ = std::make_unique<ScopedChdir>(dir_.path());
  }

  void TearDown() override {
    // Leaves the temporary directory before the fixture's members, and dir_ with them, are
    // destroyed.
    chdir_.reset();
    for (size_t i = 0; i < 4; ++i) {
      if (saved_[i]) {
        setenv(kSearchVariables[i], saved_[i]->c_str(), 1);
      } else {
        // A variable the test set itself has to go, or the next test's search would follow it.
        unsetenv(kSearchVariables[i]);
      }
    }
    KitControl = {};
  }

  std::string Path(const std::string& name) const { return dir_ / name; }
  void Write(const std::string& name, const std::string& bytes) {
    // Makes the directories on the way, so a test can write "bbs/node1/..." without preparing
    // them.
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    WriteFile(Path(name), bytes);
  }
  // Copies a fixture under its own name, or under the one in as when that is given.
  void CopyEnigma(const std::string& name, const std::string& as = "") {
    Write(as.empty() ? name : as, EnigmaFixture(name));
  }

  TempDir dir_;
  std::unique_ptr<ScopedChdir> chdir_;
  std::optional<std::string> saved_[4];
};

// ---- DORINFO names ----

TEST(DropFileDorinfoNameTest, NodeNumbersGiveTheirNames) {
  // The name has room for one character: nodes 0 to 9 use the digit, and 10 to 35 the letters, so
  // 10 is A and 35, which is 25 letters on, is Z. From 36 the name falls back to node 1's.
  struct Case {
    unsigned node;
    const char* name;
  } cases[] = {{0, "DORINFO0.DEF"},  {1, "DORINFO1.DEF"},  {9, "DORINFO9.DEF"},
               {10, "DORINFOA.DEF"}, {35, "DORINFOZ.DEF"}, {36, "DORINFO1.DEF"},
               {999, "DORINFO1.DEF"}};
  for (const Case& c : cases) {
    char name[16];
    DropFileDorinfoName(c.node, name, sizeof name);
    EXPECT_STREQ(name, c.name) << "node " << c.node;
  }
  // The second name writes the node in hexadecimal: 16 is 10, 35 is 23 and 255 is FF. Up to 15
  // that is a single digit, the same as in the first name, so there is no second one; 256 would
  // need three digits and gets none.
  struct HexCase {
    unsigned node;
    const char* name;  // null: none other than the name above
  } hexCases[] = {{1, nullptr},          {15, nullptr},         {16, "DORINFO10.DEF"},
                  {35, "DORINFO23.DEF"}, {36, "DORINFO24.DEF"}, {255, "DORINFOFF.DEF"},
                  {256, nullptr}};
  for (const HexCase& c : hexCases) {
    char name[16] = "";
    EXPECT_EQ(DropFileHexDorinfoName(c.node, name, sizeof name), c.name != nullptr) << c.node;
    if (c.name) {
      EXPECT_STREQ(name, c.name) << "node " << c.node;
    }
  }
  // Seven characters and the closing NUL fill the buffer, so the name is cut there instead of
  // running past its end.
  char small[8];
  DropFileDorinfoName(1, small, sizeof small);
  EXPECT_STREQ(small, "DORINFO");
}

// ---- The real files ----

TEST_F(DropFileTest, EnigmaDorinfoFieldByField) {
  CopyEnigma("DORINFO1.DEF");
  // The two files are written moments apart. A DOOR32.SYS that is not clearly newer gives way to
  // the older format, so the DORINFO is the one read.
  CopyEnigma("door32.sys");
  ASSERT_TRUE(DropFileRead(&KitControl));
  // ENiGMA writes the first name on both name lines; the name is taken as written.
  EXPECT_STREQ(KitControl.UserName, "John John");
  // The DOOR32.SYS alongside does hold an alias. That it stays empty here shows that fields of two
  // drop files are not mixed.
  EXPECT_STREQ(KitControl.Alias, "");
  EXPECT_STREQ(KitControl.Location, "Springfield");
  EXPECT_EQ(KitControl.Security, 30);
  EXPECT_EQ(KitControl.MinutesLeft, 546);
  EXPECT_TRUE(CallerTakes(KitGraphicsAnsi));
  EXPECT_FALSE(CallerTakes(KitGraphicsAvatar));
  EXPECT_FALSE(CallerTakes(KitGraphicsRip));
  EXPECT_TRUE(KitControl.PagePausing);
  EXPECT_TRUE(KitControl.ScreenClearing);
  EXPECT_EQ(KitControl.ScreenLength, 23);
  // Ports are counted from 0, so COM1 is 0 and COM2 is 1; 255 means there is no port.
  EXPECT_EQ(KitControl.SerialPort, 0);
  EXPECT_EQ(KitControl.ConnectRate, 57600u);
  EXPECT_FALSE(KitControl.LocalCall);
  EXPECT_STREQ(KitControl.SysopName, "Ada Ada");
  EXPECT_STREQ(KitControl.SystemName, "Loopback Test BBS");
}

TEST_F(DropFileTest, EnigmaDoorSysLongFormFieldByField) {
  CopyEnigma("DOOR.SYS");
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "John Q Doe");
  EXPECT_STREQ(KitControl.Alias, "John Doe");
  EXPECT_STREQ(KitControl.Location, "Springfield");
  EXPECT_EQ(KitControl.Security, 30);
  EXPECT_EQ(KitControl.MinutesLeft, 256);
  EXPECT_TRUE(CallerTakes(KitGraphicsAnsi));
  EXPECT_FALSE(CallerTakes(KitGraphicsAvatar));
  EXPECT_FALSE(CallerTakes(KitGraphicsRip));
  EXPECT_EQ(KitControl.ScreenLength, 25);
  EXPECT_TRUE(KitControl.ScreenClearing);
  EXPECT_EQ(KitControl.SerialPort, 0);
  EXPECT_EQ(KitControl.ConnectRate, 57600u);
  EXPECT_FALSE(KitControl.LocalCall);
  EXPECT_STREQ(KitControl.SysopName, "Ada Sysop");
  // DOOR.SYS holds no name of the BBS, so the field keeps its empty start value.
  EXPECT_STREQ(KitControl.SystemName, "");
}

TEST_F(DropFileTest, DoorSysShortFormReadsItsThirtyOneLines) {
  Write("DOOR.SYS",
        "COM0:\n0\n8\n1\nN\nY\nN\nY\nY\nRick Greer\nLewisville, Tx.\n\n\n\n110\n"
        "1456\n03/14/88\n7560\n126\nNG\n23\nY\n\n7\n01/01/99\n1\nZ\n0\n0\n0\n"
        "999999\n");
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "Rick Greer");
  EXPECT_STREQ(KitControl.Alias, "");
  EXPECT_STREQ(KitControl.Location, "Lewisville, Tx.");
  EXPECT_EQ(KitControl.Security, 110);
  EXPECT_EQ(KitControl.MinutesLeft, 126);
  EXPECT_FALSE(CallerTakes(KitGraphicsAnsi));
  EXPECT_EQ(KitControl.ScreenLength, 23);
  // COM0 and rate 0 mark a local call, which also sets the port to 255.
  EXPECT_TRUE(KitControl.LocalCall);
  EXPECT_EQ(KitControl.ConnectRate, 0u);
  EXPECT_EQ(KitControl.SerialPort, 255);
  EXPECT_STREQ(KitControl.SysopName, "");
}

TEST_F(DropFileTest, DoorSysTimeFallsBackToSecondsAndLineFiveMayBeMissing) {
  // Line 19 missing minutes: the seconds of line 18 count.
  Write("DOOR.SYS",
        Dos({"COM2:", "2400", "8", "1", "19200", "Y", "N",        "Y",    "Y", "Ann Lee",
             "Here",  "",     "",  "",  "20",    "1", "01/01/90", "3000", "x", "GR"}));
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_EQ(KitControl.MinutesLeft, 50);
  EXPECT_EQ(KitControl.SerialPort, 1);
  EXPECT_EQ(KitControl.ConnectRate, 2400u);
  EXPECT_TRUE(CallerTakes(KitGraphicsAnsi));

  // A writer that leaves out line 5: every later line sits one earlier.
  KitControl = {};
  Write("DOOR.SYS",
        Dos({"COM1:", "9600", "8", "1",  "Y", "N",        "Y",    "Y",  "Bo Dee", "There",
             "",      "",     "",  "45", "7", "01/01/90", "1200", "20", "GR",     "24"}));
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "Bo Dee");
  EXPECT_STREQ(KitControl.Location, "There");
  EXPECT_EQ(KitControl.Security, 45);
  EXPECT_EQ(KitControl.MinutesLeft, 20);
  EXPECT_TRUE(CallerTakes(KitGraphicsAnsi));
  EXPECT_EQ(KitControl.ScreenLength, 24);
}

TEST_F(DropFileTest, DorinfoGraphicsCodes) {
  // Codes 1 and 2 both mean ANSI, and 3 adds AVATAR. Anything else, even the word RIP, counts as
  // no graphics.
  struct Case {
    const char* code;
    bool ansi, avatar;
  } cases[] = {{"0", false, false}, {"1", true, false},  {"2", true, false},
               {"3", true, true},   {"4", false, false}, {"RIP", false, false}};
  for (const Case& c : cases) {
    // Cleared for each code, so that graphics set by the code before cannot carry over.
    KitControl = {};
    KitControl.Node = 1;
    Write("DORINFO1.DEF", Dos({"BBS", "Sy", "Op", "COM1", "2400 BAUD,N,8,1", "0", "JOSE", "CANSECO",
                               "MIDDLETOWN NY", c.code, "10", "60", "-1"}));
    ASSERT_TRUE(DropFileRead(&KitControl)) << c.code;
    EXPECT_EQ(CallerTakes(KitGraphicsAnsi), c.ansi) << c.code;
    EXPECT_EQ(CallerTakes(KitGraphicsAvatar), c.avatar) << c.code;
    EXPECT_FALSE(CallerTakes(KitGraphicsRip)) << c.code;
    EXPECT_STREQ(KitControl.UserName, "JOSE CANSECO");
    // The digits at the start of "2400 BAUD,N,8,1" are the rate and the rest of the line is
    // ignored.
    EXPECT_EQ(KitControl.ConnectRate, 2400u);
  }
}

TEST_F(DropFileTest, DorinfoLocalMarkersAndNames) {
  // Either sign is enough for a local call: port COM0 even with a rate of 19200, or rate 0 even on
  // COM2. Only the last row has neither and is remote.
  struct Case {
    const char* port;
    const char* rate;
    const char* last;
    bool local;
    const char* name;
  } cases[] = {
      {"COM0", "0 BAUD,N,8,1", "", true, "Cher"},
      {"COM0", "19200 BAUD-R,N,8,1", "Van_der_Berg", true, "Cher Van der Berg"},
      {"COM2", "0", "Doe", true, "Cher Doe"},
      {"COM2", "19200 BAUD-R,N,8,1", "Doe", false, "Cher Doe"},
  };
  for (const Case& c : cases) {
    KitControl = {};
    KitControl.Node = 1;
    Write("DORINFO1.DEF",
          Dos({"BBS", "Sy", "", c.port, c.rate, "0", "Cher", c.last, "", "1", "10", "60"}));
    ASSERT_TRUE(DropFileRead(&KitControl));
    EXPECT_EQ(KitControl.LocalCall, c.local) << c.port << " " << c.rate;
    // A local call gets rate 0 and port 255 whatever the file says, so the second row's 19200 does
    // not survive.
    EXPECT_EQ(KitControl.ConnectRate, c.local ? 0u : 19200u);
    EXPECT_EQ(KitControl.SerialPort, c.local ? 255 : 1);
    // First and last name are joined with a blank, and underscores become blanks. An empty last
    // name adds no blank after "Cher".
    EXPECT_STREQ(KitControl.UserName, c.name);
    EXPECT_STREQ(KitControl.SysopName, "Sy");
  }
}

// ---- The search ----

TEST_F(DropFileTest, NewestFileInTheDirectoryWins) {
  CopyEnigma("DORINFO1.DEF");
  CopyEnigma("DOOR.SYS");
  SetAge(Path("DORINFO1.DEF"), 10);
  SetAge(Path("DOOR.SYS"), 0);
  ASSERT_TRUE(DropFileRead(&KitControl));
  // The minutes tell the two files apart: 546 is the DORINFO's and 256 the DOOR.SYS's.
  EXPECT_EQ(KitControl.MinutesLeft, 546);  // DORINFO1.DEF

  KitControl = {};
  KitControl.Node = 1;
  SetAge(Path("DOOR.SYS"), 20);
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_EQ(KitControl.MinutesLeft, 256);  // DOOR.SYS
}

TEST_F(DropFileTest, UnreadableNewestFileGivesWayToTheNextNewest) {
  CopyEnigma("DORINFO1.DEF");
  Write("DOOR.SYS", "\r\n\x1A");  // opens, but no caller in it
  // Three hundred NUL bytes, which are no text. With the ages below, the two bad files are tried
  // first, DOOR.SYS and then CHAIN.TXT, before the oldest gives a caller.
  Write("CHAIN.TXT", std::string(300, '\0'));
  SetAge(Path("DORINFO1.DEF"), 0);
  SetAge(Path("DOOR.SYS"), 20);
  SetAge(Path("CHAIN.TXT"), 10);
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "John John");
}

TEST_F(DropFileTest, DirectoriesAreSearchedInOrder) {
  std::string other = "COM1:\n2400\n8\n1\n2400\nY\nY\nY\nY\nOther Dir\n";
  Write("bbs/DOOR.SYS", "COM1:\n2400\n8\n1\n2400\nY\nY\nY\nY\nIn BBSDir\n");
  Write("DOOR.SYS", "COM1:\n2400\n8\n1\n2400\nY\nY\nY\nY\nIn Current\n");
  Write("ra/DOOR.SYS", "COM1:\n2400\n8\n1\n2400\nY\nY\nY\nY\nIn RA\n");
  Write("pcb/CHAIN.TXT", "1\nALIAS\nIn PCB\n");
  SetAge(Path("bbs/DOOR.SYS"), 0);
  SetAge(Path("DOOR.SYS"), 100);  // newer, but the first directory wins
  setenv("RA", Path("ra").c_str(), 1);
  setenv("QUICK", "", 1);  // set but empty: skipped
  setenv("PCB", Path("pcb").c_str(), 1);
  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs");

  char dir[64];
  // The index counts the directories that are really searched, not the places they could come
  // from. BBSDir is 0, the current directory is 1 with an empty name, and RA is 2. QUICK is empty,
  // so PCB moves up to 3, and 4 is past the end because BBS is not set.
  ASSERT_TRUE(KitDropDirectory(0, dir, sizeof dir));
  EXPECT_STREQ(dir, "bbs");
  ASSERT_TRUE(KitDropDirectory(1, dir, sizeof dir));
  EXPECT_STREQ(dir, "");
  ASSERT_TRUE(KitDropDirectory(2, dir, sizeof dir));
  EXPECT_EQ(std::string(dir), Path("ra"));
  ASSERT_TRUE(KitDropDirectory(3, dir, sizeof dir));
  EXPECT_EQ(std::string(dir), Path("pcb"));
  EXPECT_FALSE(KitDropDirectory(4, dir, sizeof dir));

  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "In BBSDir");
  std::filesystem::remove(Path("bbs/DOOR.SYS"));
  // KitControl is not cleared between these reads, since BBSDir has to stay. Each read puts its
  // own name over the one before.
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "In Current");
  std::filesystem::remove(Path("DOOR.SYS"));
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "In RA");
  Write("ra/DOOR.SYS", "\n\n");  // unreadable: the next directory
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "In PCB");
  std::filesystem::remove(Path("pcb/CHAIN.TXT"));
  EXPECT_FALSE(DropFileRead(&KitControl));

  // Without a BBSDir the current directory comes first, so the list has no empty place at its
  // front.
  KitControl.BBSDir[0] = '\0';
  ASSERT_TRUE(KitDropDirectory(0, dir, sizeof dir));
  EXPECT_STREQ(dir, "");
}

TEST_F(DropFileTest, NodeOwnDorinfoShutsOutTheGenericOne) {
  std::string own = Dos({"BBS", "S", "", "COM2", "9600", "0", "Node", "Two", "", "1", "20", "40"});
  std::string generic =
      Dos({"BBS", "S", "", "COM1", "9600", "0", "Node", "One", "", "1", "99", "90"});
  KitControl.Node = 2;
  Write("DORINFO2.DEF", own);
  Write("DORINFO1.DEF", generic);
  SetAge(Path("DORINFO2.DEF"), 0);
  // Node 1's file is made 50 seconds newer, so by age alone it would win; the node's own name has
  // to count for more.
  SetAge(Path("DORINFO1.DEF"), 50);
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "Node Two");
  EXPECT_EQ(KitControl.Security, 20);

  // The node's own file is there but unreadable: still not node 1's file.
  Write("DORINFO2.DEF", "");
  KitControl = {};
  KitControl.Node = 2;
  // An empty file of its own still shuts out DORINFO1.DEF. Taking that one instead would give node
  // 2 the caller of node 1.
  EXPECT_FALSE(DropFileRead(&KitControl));

  // Without a file of its own the node takes the generic one.
  std::filesystem::remove(Path("DORINFO2.DEF"));
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "Node One");

  // Other candidates keep the newest-file rule beside the node's own DORINFO.
  Write("DORINFO2.DEF", own);
  SetAge(Path("DORINFO2.DEF"), 0);
  CopyEnigma("DOOR.SYS");
  SetAge(Path("DOOR.SYS"), 10);
  ASSERT_TRUE(DropFileRead(&KitControl));
  // Node 1's file is still in the directory and is the newest of the three. It stays out because
  // node 2 has a DORINFO of its own, and the newer of the other two wins.
  EXPECT_STREQ(KitControl.UserName, "John Q Doe");
}

TEST_F(DropFileTest, NodesAboveNineUseLettersOrSynchronetsHexadecimal) {
  // Node 16 accepts the letter name, G, as well as the hexadecimal 10. Node 26 is 1A, found here
  // in lower case, and 40 is 28, past the last letter.
  struct Case {
    unsigned node;
    const char* file;
  } cases[] = {{11, "DORINFOB.DEF"},  {16, "DORINFOG.DEF"},  {16, "DORINFO10.DEF"},
               {26, "dorinfo1a.def"}, {40, "DORINFO28.DEF"}, {255, "DORINFOFF.DEF"}};
  for (const Case& c : cases) {
    KitControl = {};
    KitControl.Node = c.node;
    Write(c.file, Dos({"BBS", "S", "", "COM1", "9600", "0", "Node", "Own", "", "1", "20", "40"}));
    // Node 1's file beside it is not this node's caller.
    Write("DORINFO1.DEF",
          Dos({"BBS", "S", "", "COM1", "9600", "0", "Node", "One", "", "1", "99", "90"}));
    ASSERT_TRUE(DropFileRead(&KitControl)) << c.file;
    EXPECT_STREQ(KitControl.UserName, "Node Own") << c.file;
    // Removed so that the next case finds only its own file beside node 1's.
    std::filesystem::remove(Path(c.file));
  }
  // A hexadecimal name is read when it names the drop file itself.
  Write("sbbs/node16/DORINFO10.DEF",
        Dos({"BBS", "S", "", "COM1", "9600", "0", "Node", "Hex", "", "1", "20", "40"}));
  KitControl = {};
  KitControl.Node = 16;
  // BBSDir is the path of a file here, not of a directory.
  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "sbbs/node16/DORINFO10.DEF");
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "Node Hex");
}

TEST_F(DropFileTest, BBSDirMayNameTheFileItself) {
  CopyEnigma("DOOR.SYS", "bbs/node1/mydoor.sys");
  CopyEnigma("DORINFO1.DEF");  // in the current directory: not looked at
  // The path is written the DOS way, with backslashes and in capitals, and still has to find
  // bbs/node1/mydoor.sys. The file is read as a DOOR.SYS although its name is not quite that.
  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs\\node1\\MYDOOR.SYS");
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "John Q Doe");

  KitControl = {};
  // A file named outright need not fit the node: this is number 7, and KitControl, just cleared,
  // has node 0.
  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs\\node1\\dorinfo7.def");
  CopyEnigma("DORINFO1.DEF", "bbs/node1/DORINFO7.DEF");
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "John John");

  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs\\node1\\CHAIN.TXT");
  // The named file is missing. The search is not tried in its place, although the current
  // directory and bbs/node1 both hold files that could be read.
  EXPECT_FALSE(DropFileRead(&KitControl));
}

TEST_F(DropFileTest, NamesMatchWithoutCase) {
  // Linux tells upper and lower case apart, so the reader has to match the name itself to find
  // this file.
  Write("door.sys", EnigmaFixture("DOOR.SYS"));
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "John Q Doe");
}

// ---- Bad input ----

TEST_F(DropFileTest, OverlongLinesAreCutAndKeepTheLineNumbers) {
  std::string name(5000, 'N');
  std::string text = Dos({"BBS", "S", "", "COM1", "9600", "0"}) + name + "\r\n" + name + "\r\n" +
                     std::string(300, 'L') + "\r\n1\r\n77\r\n33\r\n";
  Write("DORINFO1.DEF", text);
  ASSERT_TRUE(DropFileRead(&KitControl));
  // The fields hold 35 characters of a name and 25 of a place; the rest is dropped.
  EXPECT_EQ(std::string(KitControl.UserName), std::string(35, 'N'));
  EXPECT_EQ(std::string(KitControl.Location), std::string(25, 'L'));
  EXPECT_EQ(KitControl.Security, 77);
  EXPECT_EQ(KitControl.MinutesLeft, 33);
}

TEST_F(DropFileTest, NumbersOutOfRangeAreClampedOrCut) {
  // Numbers too large stop at the highest value of their field, 65535 or 32767, and do not wrap:
  // 70000 cut to 16 bits would be 4464. Negative ones become 0. Blanks before a number are
  // skipped, and the number ends at the first character that is no digit, so " 45 minutes" is 45.
  struct Case {
    const char* security;
    const char* minutes;
    uint16_t wantSecurity;
    int16_t wantMinutes;
  } cases[] = {{"70000", "99999", 65535, 32767},
               {"-1", "-5", 0, 0},  // never the highest level from a broken file
               {"  100  ", " 45 minutes", 100, 45},
               {"99999999999999999999999", "+12", 65535, 12}};
  for (const Case& c : cases) {
    KitControl = {};
    KitControl.Node = 1;
    Write("DORINFO1.DEF",
          Dos({"BBS", "S", "", "COM1", "9600", "0", "A", "B", "", "1", c.security, c.minutes}));
    ASSERT_TRUE(DropFileRead(&KitControl));
    EXPECT_EQ(KitControl.Security, c.wantSecurity) << c.security;
    EXPECT_EQ(KitControl.MinutesLeft, c.wantMinutes) << c.minutes;
  }
}

TEST_F(DropFileTest, UnsoundFieldsAreLeftOutAndOnlyNoCallerAtAllFails) {
  // A name and no numbers: read what is there.
  KitControl.Security = 5;
  // Values set before the read. The file has "lots" and "forever" in these places, and words there
  // have to leave the fields as they were, not turn them into 0.
  KitControl.MinutesLeft = 7;
  Write("DORINFO1.DEF",
        Dos({"BBS", "S", "", "COMX", "fast", "0", "Only", "Name", "", "1", "lots", "forever"}));
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "Only Name");
  EXPECT_EQ(KitControl.Security, 5);
  EXPECT_EQ(KitControl.MinutesLeft, 7);
  // Neither "COMX" nor "fast" is a sign of a local call, so the call counts as remote.
  EXPECT_FALSE(KitControl.LocalCall);
  EXPECT_NE(KitControl.ConnectRate, 0u);  // a remote call, rate unknown

  // Binary bytes, a Ctrl-Z early, missing lines, LF only: nothing to read.
  const std::string bad[] = {"", "\x1A" + Dos({"BBS", "S", "", "COM1", "1", "0", "A", "B"}),
                             std::string("\x01\x02\xff\xfe\n\n\n\n\n\n\n\n\n\n\n\n", 16),
                             "BBS\nS\n\nCOM1\n2400\n0\n"};
  for (const std::string& bytes : bad) {
    Write("DORINFO1.DEF", bytes);
    EXPECT_FALSE(DropFileRead(&KitControl)) << bytes;
  }
  EXPECT_FALSE(DropFileRead(&KitControl));
  std::filesystem::remove(Path("DORINFO1.DEF"));
  EXPECT_FALSE(DropFileRead(&KitControl));
}

TEST_F(DropFileTest, LfOnlyAndCtrlZEndAreRead) {
  Write("DORINFO1.DEF",
        "BBS\nS\n\nCOM1\n2400\n0\nLF\nOnly\nTown\n1\n12\n34\n\x1A"
        "garbage\n");
  // The Ctrl-Z ends the text, so the line after it is not read; a bare LF ends a line just as CR
  // LF does.
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "LF Only");
  EXPECT_STREQ(KitControl.Location, "Town");
  EXPECT_EQ(KitControl.MinutesLeft, 34);
}

}  // namespace

// ---- CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS ----

const char kChainTxt[] =
    "1\nMRBILL\nBill Smith\n\n21\nM\n   16097.00\n05/19/89\n80\n25\n255\n0\n1\n1\n1\n"
    "   2225.78\nF:\\WWIV\\GFILES\\\nF:\\WWIV\\DATA\\\n890519.LOG\n2400\n2\nWWIV BBS\n"
    "Wayne Bell\n83680\n554\n0\n0\n0\n0\n8N1\n2400\n7400\n";

TEST_F(DropFileTest, ChainTxtFieldByField) {
  Write("CHAIN.TXT", kChainTxt);
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "Bill Smith");
  EXPECT_STREQ(KitControl.Alias, "MRBILL");
  EXPECT_STREQ(KitControl.Location, "");
  EXPECT_EQ(KitControl.ScreenLength, 25);
  EXPECT_EQ(KitControl.Security, 255);
  EXPECT_TRUE(CallerTakes(KitGraphicsAnsi));
  EXPECT_FALSE(CallerTakes(KitGraphicsAvatar));
  EXPECT_EQ(KitControl.MinutesLeft, 37);
  EXPECT_FALSE(KitControl.LocalCall);
  EXPECT_EQ(KitControl.ConnectRate, 2400u);
  EXPECT_EQ(KitControl.SerialPort, 1);
  EXPECT_STREQ(KitControl.SystemName, "WWIV BBS");
  EXPECT_STREQ(KitControl.SysopName, "Wayne Bell");
}

TEST_F(DropFileTest, ChainTxtLocalMarkers) {
  struct Case {
    const char* remote;
    const char* rate;
    bool local;
  } cases[] = {{"0", "2400", true}, {"1", "KB", true}, {"1", "19200", false}};
  for (const Case& c : cases) {
    KitControl = {};
    KitControl.Node = 1;
    Write("CHAIN.TXT", Dos({"1", "",  "SOLO", "",       "",    "", "", "", "80",   "24", "10",
                            "0", "0", "0",    c.remote, "600", "", "", "", c.rate, "1"}));
    ASSERT_TRUE(DropFileRead(&KitControl));
    EXPECT_STREQ(KitControl.UserName, "SOLO");  // real name only
    EXPECT_FALSE(CallerTakes(KitGraphicsAnsi));
    EXPECT_EQ(KitControl.MinutesLeft, 10);
    EXPECT_EQ(KitControl.LocalCall, c.local) << c.remote << " " << c.rate;
    EXPECT_EQ(KitControl.ConnectRate, c.local ? 0u : 19200u);
  }
}

const char* const kSfDoorsLines[] = {
    "1",      "John Doe", "PASS",  "John",  "14400", "2",  "45",       "40000",
    "C:\\SF", "TRUE",     "50",    "0",     "0",     "60", "39000",    "0",
    "FALSE",  "FALSE",    "FALSE", "38400", "FALSE", "0",  "0",        "1",
    "0",      "0",        "0",     "0",     "0",     "0",  "555-1234", "Boston, MA"};

std::string SfDoors(const char* rate = "14400") {
  std::string text;
  for (const char* line : kSfDoorsLines) {
    // Compares pointers, not text, to pick out the fifth entry. A second "14400" in the table
    // could share its address and would then be replaced as well.
    text += std::string(line == kSfDoorsLines[4] ? rate : line) + "\r\n";
  }
  return text;
}

TEST_F(DropFileTest, SfDoorsFieldByField) {
  Write("SFDOORS.DAT", SfDoors());
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "John Doe");
  EXPECT_STREQ(KitControl.Location, "Boston, MA");
  EXPECT_EQ(KitControl.ConnectRate, 14400u);
  EXPECT_EQ(KitControl.SerialPort, 1);
  EXPECT_EQ(KitControl.MinutesLeft, 45);
  EXPECT_TRUE(CallerTakes(KitGraphicsAnsi));
  EXPECT_EQ(KitControl.Security, 50);
  EXPECT_FALSE(KitControl.LocalCall);

  Write("SFDOORS.DAT", SfDoors("0"));
  // KitControl still holds the remote call read above, so this also shows that a local call sets
  // the rate back to 0.
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_TRUE(KitControl.LocalCall);
  EXPECT_EQ(KitControl.ConnectRate, 0u);
}

std::string CallInfo(const char* code, const char* where, const char* port) {
  return Dos({"Jim Harrer",
              code,
              "Madison, WI",
              "1000",
              "120",
              "COLOR",
              "PW",
              "1",
              "0",
              "12:44",
              "12:44 05/08/89",
              "ABC",
              "0",
              "100",
              "0",
              "10",
              "555",
              "05/07/89 10:00",
              "EXPERT",
              "All",
              "05/01/89",
              "5",
              "24",
              "0",
              "0",
              "0",
              "8",
              where,
              port,
              "01/01/60",
              "57600",
              "FALSE",
              "MNP/ARQ",
              "05/08/89 12:44",
              "1",
              "0"});
}

TEST_F(DropFileTest, CallInfoFieldByFieldAndLocalMarkers) {
  Write("CALLINFO.BBS", CallInfo("3", "REMOTE", "COM2"));
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "Jim Harrer");
  EXPECT_STREQ(KitControl.Location, "Madison, WI");
  EXPECT_EQ(KitControl.Security, 1000);
  EXPECT_EQ(KitControl.MinutesLeft, 120);
  EXPECT_TRUE(CallerTakes(KitGraphicsAnsi));
  EXPECT_EQ(KitControl.ScreenLength, 24);
  EXPECT_EQ(KitControl.ConnectRate, 9600u);
  EXPECT_EQ(KitControl.SerialPort, 1);
  EXPECT_FALSE(KitControl.LocalCall);

  // Any one of three signs makes the call local: code 5, the word LOCAL, or port COM0. A port
  // given as a bare "2" is still a remote caller's.
  struct Case {
    const char* code;
    const char* where;
    const char* port;
    bool local;
    uint32_t rate;
  } cases[] = {{"5", "REMOTE", "COM2", true, 0},      {"0", "LOCAL", "COM2", true, 0},
               {"0", "REMOTE", "COM0", true, 0},      {"0", "REMOTE", "2", false, 2400},
               {"7", "REMOTE", "COM1", false, 57600}, {"6", "REMOTE", "COM1", false, 38400}};
  for (const Case& c : cases) {
    KitControl = {};
    KitControl.Node = 1;
    Write("CALLINFO.BBS", CallInfo(c.code, c.where, c.port));
    ASSERT_TRUE(DropFileRead(&KitControl));
    EXPECT_EQ(KitControl.LocalCall, c.local) << c.code << c.where << c.port;
    EXPECT_EQ(KitControl.ConnectRate, c.rate) << c.code << c.where << c.port;
  }
}

// ---- EXITINFO.BBS ----

// An EXITINFO record of the given size, built field by field.
class ExitInfo {
 public:
  // Starts as zero bytes of the full size. The size matters by itself, since the reader recognises
  // the layout of a record by its length.
  explicit ExitInfo(size_t size) : bytes_(size, '\0') {}
  // Stores a Pascal string: a length byte, then the text. Passing length puts a different count in
  // that byte, which lets a test claim more characters than the field has. As many bytes are
  // replaced as are put in, so the record keeps its size.
  ExitInfo& String(size_t offset, const std::string& text, int length = -1) {
    bytes_[offset] = static_cast<char>(length < 0 ? text.size() : length);
    bytes_.replace(offset + 1, text.size(), text);
    return *this;
  }
  // Stores 16 bits with the low byte first: 19200 is 0x4B00 and becomes 00 4B.
  ExitInfo& Word(size_t offset, unsigned value) {
    bytes_[offset] = static_cast<char>(value & 0xFF);
    bytes_[offset + 1] = static_cast<char>(value >> 8);
    return *this;
  }
  ExitInfo& Byte(size_t offset, unsigned value) {
    bytes_[offset] = static_cast<char>(value);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The reverse of ExitInfo::Word. The bytes go through unsigned char because a plain char may be
// signed, and one of 0x80 or more would otherwise spread its sign over the upper bits.
unsigned WordAt(const std::string& bytes, size_t offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         static_cast<unsigned>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
}

// The plain drop file for the EXITINFO tests: security 10, 60 minutes and a name in capitals, each
// different from what the record beside it says.
const std::string kDorinfo = Dos({"RA CENTRAL", "ANDREW", "MILNER", "COM1", "19200 BAUD,N,8,1", "0",
                                  "TEXT", "NAME", "TEXT TOWN", "0", "10", "60", "-1"});

// Makes a record in the 2363-byte layout. Offset 691 is the security, 721 the time used, 723 the
// screen length and 1293 the time limit.
std::string Ra2ExitInfo() {
  // bytes() refers to a string inside the temporary record. Returning by value copies it before
  // the record goes away.
  return ExitInfo(2363)
      .Word(0, 19200)
      .String(241, "Text Name")  // the DORINFO's caller: written for this call
      .String(277, "Real Town")
      .String(507, "Handle")
      .Byte(675, 0x08 | 0x02)  // ANSI, clear screen, no more prompt
      .Byte(676, 0x02)         // AVATAR
      .Word(691, 200)
      .Word(721, 10)
      .Word(723, 40)
      .Word(1293, 30)
      .Byte(2276, 1)
      .bytes();
}

TEST_F(DropFileTest, Ra2ExitInfoOverridesTheDorinfoBesideIt) {
  Write("DORINFO1.DEF", kDorinfo);
  Write("EXITINFO.BBS", Ra2ExitInfo());
  ASSERT_TRUE(DropFileRead(&KitControl));
  // The drop file says "TEXT NAME". Names are compared without regard to case, so the record
  // counts, and its own spelling is the one kept.
  EXPECT_STREQ(KitControl.UserName, "Text Name");
  EXPECT_STREQ(KitControl.Alias, "Handle");
  EXPECT_STREQ(KitControl.Location, "Real Town");
  EXPECT_EQ(KitControl.Security, 200);
  EXPECT_EQ(KitControl.MinutesLeft, 30);  // the lower of the two
  EXPECT_TRUE(CallerTakes(KitGraphicsAnsi));
  EXPECT_TRUE(CallerTakes(KitGraphicsAvatar));
  EXPECT_TRUE(CallerTakes(KitGraphicsRip));
  // Flag 0x04, the more prompt, is not set in byte 675, so pausing is turned off; 0x02 keeps the
  // clearing of the screen on.
  EXPECT_FALSE(KitControl.PagePausing);
  EXPECT_TRUE(KitControl.ScreenClearing);
  EXPECT_EQ(KitControl.ScreenLength, 40);
  // Port and rate stay the DORINFO's.
  EXPECT_EQ(KitControl.SerialPort, 0);
  EXPECT_EQ(KitControl.ConnectRate, 19200u);
  EXPECT_STREQ(KitControl.SysopName, "ANDREW MILNER");
}

TEST_F(DropFileTest, Ra1AndQuickBbsExitInfoLayouts) {
  // RA 1.x: more prompt only, AVATAR in Attribute2, the handle in the extra record; a time
  // limit above the DORINFO's minutes leaves them.
  Write("DORINFO1.DEF", Dos({"RA CENTRAL", "ANDREW", "MILNER", "COM1", "19200 BAUD,N,8,1", "0",
                             std::string(35, 'X').c_str(), "", "TEXT TOWN", "0", "10", "60"}));
  // The length byte says 200 while the name field holds 35 characters. The reader has to stop at
  // 35, or bytes of the following fields would become part of the name.
  Write("EXITINFO.BBS", ExitInfo(1493)
                            .String(241, std::string(35, 'X'), 200)
                            .Byte(360, 0x04)
                            .Byte(392, 0x02)
                            .Word(373, 150)
                            .Word(389, 30)
                            .Word(435, 90)
                            .String(929, "Ra1 Handle")
                            .bytes());
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_EQ(std::string(KitControl.UserName), std::string(35, 'X'));
  EXPECT_STREQ(KitControl.Location, "TEXT TOWN");  // empty in EXITINFO
  EXPECT_STREQ(KitControl.Alias, "Ra1 Handle");
  EXPECT_EQ(KitControl.Security, 150);
  // The record's limit of 90 is above the drop file's 60 minutes, and the lower of the two counts.
  EXPECT_EQ(KitControl.MinutesLeft, 60);
  EXPECT_FALSE(CallerTakes(KitGraphicsAnsi));
  EXPECT_TRUE(CallerTakes(KitGraphicsAvatar));
  EXPECT_FALSE(CallerTakes(KitGraphicsRip));
  EXPECT_TRUE(KitControl.PagePausing);
  // Byte 360 is 0x04 alone: pausing is on, while ANSI and screen clearing are off.
  EXPECT_FALSE(KitControl.ScreenClearing);
  EXPECT_EQ(KitControl.ScreenLength, 30);

  // QuickBBS 2.9x beside a DOOR.SYS: the extension's flags count.
  std::filesystem::remove(Path("DORINFO1.DEF"));
  CopyEnigma("DOOR.SYS");
  // Here the extension contradicts the older fields. Byte 360 asks for a cleared screen and the
  // word at 389 for 20 lines, but 644 holds 0 and 648 holds 50, and the later fields have to win.
  Write("EXITINFO.BBS", ExitInfo(903)
                            .String(241, "john doe")  // the DOOR.SYS's alias
                            .Byte(360, 0x02)
                            .Word(373, 75)
                            .Word(389, 20)
                            .Word(435, 15)
                            .Byte(644, 0)
                            .Byte(645, 1)
                            .Word(648, 50)
                            .Byte(701, 1)
                            .Byte(703, 1)
                            .bytes());
  KitControl = {};
  KitControl.Node = 1;
  ASSERT_TRUE(DropFileRead(&KitControl));
  // The record matches the drop file's alias, not its real name, and ignoring case. That is enough
  // for it to count, and its name then takes the place of "John Q Doe".
  EXPECT_STREQ(KitControl.UserName, "john doe");
  EXPECT_STREQ(KitControl.Alias, "John Doe");  // DOOR.SYS's
  EXPECT_EQ(KitControl.Security, 75);
  EXPECT_EQ(KitControl.MinutesLeft, 15);
  EXPECT_TRUE(CallerTakes(KitGraphicsAnsi));
  EXPECT_FALSE(CallerTakes(KitGraphicsAvatar));
  EXPECT_TRUE(CallerTakes(KitGraphicsRip));
  EXPECT_FALSE(KitControl.ScreenClearing);
  EXPECT_TRUE(KitControl.PagePausing);
  EXPECT_EQ(KitControl.ScreenLength, 50);

  // QuickBBS 2.75.
  Write("EXITINFO.BBS", ExitInfo(644)
                            .String(241, "John Q Doe")
                            .Byte(360, 0x08 | 0x04)
                            .Word(373, 5)
                            .Word(389, 22)
                            .bytes());
  KitControl = {};
  KitControl.Node = 1;
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "John Q Doe");
  EXPECT_EQ(KitControl.Security, 5);
  EXPECT_EQ(KitControl.MinutesLeft, 256);  // no time limit in the record
  EXPECT_TRUE(CallerTakes(KitGraphicsAnsi));
  EXPECT_FALSE(CallerTakes(KitGraphicsRip));
  EXPECT_FALSE(KitControl.ScreenClearing);
  EXPECT_TRUE(KitControl.PagePausing);
  EXPECT_EQ(KitControl.ScreenLength, 22);
}

TEST_F(DropFileTest, ExitInfoOfAnUnknownSizeIsIgnored) {
  // None of these sizes is a known layout. The record is filled with 7s and not zeros, so a field
  // taken from it by mistake would show.
  for (size_t size : {0, 240, 400, 1000, 2000, 9000}) {
    Write("DORINFO1.DEF", kDorinfo);
    Write("EXITINFO.BBS", std::string(size, '\x07'));
    KitControl = {};
    KitControl.Node = 1;
    ASSERT_TRUE(DropFileRead(&KitControl)) << size;
    EXPECT_STREQ(KitControl.UserName, "TEXT NAME") << size;
    EXPECT_EQ(KitControl.Security, 10) << size;
  }
}

TEST_F(DropFileTest, ExitInfoBesideAFileNamedByBBSDirOrFoundInADirectory) {
  Write("bbs/DORINFO1.DEF", kDorinfo);
  Write("bbs/exitinfo.bbs", Ra2ExitInfo());
  // A decoy in the current directory: the record has to come from the directory of the drop file
  // itself.
  Write("EXITINFO.BBS", ExitInfo(2363).String(241, "Wrong Directory").bytes());
  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs\\DORINFO1.DEF");
  ASSERT_TRUE(DropFileRead(&KitControl));
  // The mixed case is the record's spelling; the DORINFO has the name in capitals.
  EXPECT_STREQ(KitControl.UserName, "Text Name");

  KitControl = {};
  KitControl.Node = 1;
  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs");
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "Text Name");
}

// Counts the listings of the file seam, and can refuse them, as a directory that may only be
// searched refuses them.
struct ListingSpy {
  // Static, because the table holds a plain function pointer and List has no object to keep its
  // state in.
  static inline std::vector<std::string> listed;
  static inline bool refuse = false;
  static inline KitFileOps real;
  static bool List(const char* dir, void (*each)(const char*, void*), void* context) {
    // The call is noted before it may be refused, so refused listings are counted too.
    listed.emplace_back(dir);
    return !refuse && real.List(dir, each, context);
  }
  // Members are set up before the constructor's body runs, so this one sees the table while it is
  // still unchanged.
  ScopedTable<KitFileOps> restore{KitFileOs};
  ListingSpy() {
    // Has to be copied before List is put into the table; otherwise real.List would be this same
    // function and call itself without end.
    real = KitFileOs;
    // These are static, so a spy in an earlier test may have left something in them.
    listed.clear();
    refuse = false;
    KitFileOs.List = List;
  }
};

TEST_F(DropFileTest, EachDirectoryIsListedOnceAndItsNamesMatchWithoutCase) {
  std::filesystem::create_directories(Path("bbs"));
  Write("dorinfo1.def", kDorinfo);
  Write("exitinfo.bbs", Ra2ExitInfo());
  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs");
  ListingSpy spy;
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_EQ(KitControl.Security, 200);  // EXITINFO.BBS, found by the same listing
  // The format's usual spelling is reported, though the file on disk is dorinfo1.def.
  EXPECT_STREQ(DropFileUsed(), "DORINFO1.DEF");
  // One listing for the empty bbs and one for the current directory. Finding EXITINFO.BBS must not
  // cost a third.
  EXPECT_EQ(ListingSpy::listed, (std::vector<std::string>{"bbs", ""}));
}

TEST_F(DropFileTest, ADirectoryThatCannotBeListedGivesItsFilesByName) {
  Write("DORINFO1.DEF", kDorinfo);
  Write("EXITINFO.BBS", Ra2ExitInfo());
  ListingSpy spy;
  // Set after the spy is made, since its constructor turns refusal off.
  ListingSpy::refuse = true;
  ASSERT_TRUE(DropFileRead(&KitControl));
  // The 200 is from EXITINFO.BBS, so both files were opened by their usual names without a
  // listing.
  EXPECT_EQ(KitControl.Security, 200);
}

// ---- Write-back ----

// text with line n (from 1) replaced by content, its line end kept.
std::string WithLine(std::string text, int n, const std::string& content) {
  // Skips n - 1 line feeds. The text must have that many, because find gives npos for a missing
  // one and adding 1 brings start back to 0.
  size_t start = 0;
  for (int i = 1; i < n; ++i) start = text.find('\n', start) + 1;
  // Stops at the CR or the LF, whichever comes first, so either kind of line end is kept. On a
  // last line without one, the replacement runs to the end of the text.
  size_t end = text.find_first_of("\r\n", start);
  return text.replace(start, end - start, content);
}

std::set<std::string> Entries(const std::string& dir) {
  // Sorted, and with hidden files included, so comparing it with a list of names also catches a
  // temporary file left behind.
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

TEST_F(DropFileTest, DoorSysWriteBackChangesOnlyTimeAndSecurity) {
  std::string original = EnigmaFixture("DOOR.SYS");
  Write("door.sys", original);
  ASSERT_TRUE(DropFileRead(&KitControl));
  KitControl.MinutesLeft = 100;
  KitControl.Security = 31;
  {
    ScopedChdir elsewhere("/");  // KitExit is back in the start directory by now
    DropFileWriteBack(&KitControl);
  }
  EXPECT_EQ(ReadFile(Path("door.sys")),
            WithLine(WithLine(WithLine(original, 15, "31"), 18, "6000"), 19, "100"));
  // The file keeps its lower-case name, and no second file in capitals or temporary file appears
  // beside it.
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"door.sys"});

  // Written back once: a second call changes nothing.
  KitControl.MinutesLeft = 5;
  DropFileWriteBack(&KitControl);
  EXPECT_EQ(ReadFile(Path("door.sys")),
            WithLine(WithLine(WithLine(original, 15, "31"), 18, "6000"), 19, "100"));
}

TEST_F(DropFileTest, WriteBackClampsTheTime) {
  // 600 minutes would be 36000 seconds, more than a signed 16-bit number holds, so that line stops
  // at 32767 while the minutes are written in full. Negative time is written as 0.
  struct Case {
    int16_t minutes;
    const char* seconds;
    const char* written;
  } cases[] = {{600, "32767", "600"}, {-4, "0", "0"}, {0, "0", "0"}};
  for (const Case& c : cases) {
    std::string original = EnigmaFixture("DOOR.SYS");
    Write("DOOR.SYS", original);
    KitControl = {};
    KitControl.Node = 1;
    ASSERT_TRUE(DropFileRead(&KitControl));
    KitControl.MinutesLeft = c.minutes;
    DropFileWriteBack(&KitControl);
    EXPECT_EQ(ReadFile(Path("DOOR.SYS")),
              WithLine(WithLine(original, 18, c.seconds), 19, c.written))
        << c.minutes;
  }
}

TEST_F(DropFileTest, UnchangedValuesLeaveTheFileAlone) {
  Write("DOOR.SYS", EnigmaFixture("DOOR.SYS"));
  // An age far in the past: rewriting the file, even with the same bytes, would move its time to
  // now, and the check of st_mtime would fail.
  SetAge(Path("DOOR.SYS"), 0);
  ASSERT_TRUE(DropFileRead(&KitControl));
  DropFileWriteBack(&KitControl);
  struct stat st;
  ASSERT_EQ(stat(Path("DOOR.SYS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1700000000);
  EXPECT_EQ(ReadFile(Path("DOOR.SYS")), EnigmaFixture("DOOR.SYS"));
}

TEST_F(DropFileTest, DoorSysWithoutLineFiveIsWrittenBackInItsOwnForm) {
  std::string original =
      Dos({"COM1:", "9600", "8", "1",  "Y", "N",        "Y",    "Y",  "Bo Dee", "There",
           "",      "",     "",  "45", "7", "01/01/90", "1200", "20", "GR",     "24"});
  Write("DOOR.SYS", original);
  ASSERT_TRUE(DropFileRead(&KitControl));
  KitControl.MinutesLeft = 12;
  KitControl.Security = 0;
  DropFileWriteBack(&KitControl);
  // The lines are one lower than usual, 14, 17 and 18, as they were when read. 12 minutes are 720
  // seconds, and security 0 is written like any other value.
  EXPECT_EQ(ReadFile(Path("DOOR.SYS")),
            WithLine(WithLine(WithLine(original, 14, "0"), 17, "720"), 18, "12"));
}

TEST_F(DropFileTest, ChainTxtWriteBackKeepsItsNumberStyleAndLineEnds) {
  Write("CHAIN.TXT", kChainTxt);
  Write("EXITINFO.BBS", std::string(400, '\0'));  // too short: not read, not written
  ASSERT_TRUE(DropFileRead(&KitControl));
  KitControl.MinutesLeft = 10;
  KitControl.Security = 20;
  DropFileWriteBack(&KitControl);
  // The seconds keep their two decimals and their width of ten characters, with blanks in front:
  // 10 minutes become 600.00 after four blanks. The bare LF line ends stay as well.
  std::string expected = WithLine(WithLine(kChainTxt, 11, "20"), 16, "    600.00");
  EXPECT_EQ(ReadFile(Path("CHAIN.TXT")), expected);
  EXPECT_EQ(ReadFile(Path("EXITINFO.BBS")), std::string(400, '\0'));
}

TEST_F(DropFileTest, SfDoorsWriteBackKeepsEverythingAfterTheText) {
  // Mixed line ends, no line end on the last line, a Ctrl-Z and bytes after it.
  std::string original = SfDoors();
  // Only the first line end becomes a bare LF. The next step cuts the CR LF off the last line, so
  // the Ctrl-Z stands directly after the place name.
  original.replace(original.find("\r\n"), 2, "\n");
  original.resize(original.size() - 2);
  original += "\x1A\x01junk";
  Write("SFDOORS.DAT", original);
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.Location, "Boston, MA");
  KitControl.MinutesLeft = 44;
  KitControl.Security = 51;
  DropFileWriteBack(&KitControl);
  EXPECT_EQ(ReadFile(Path("SFDOORS.DAT")), WithLine(WithLine(original, 7, "44"), 11, "51"));
}

TEST_F(DropFileTest, FilesNoBbsReadsBackAreNotWritten) {
  Write("DORINFO1.DEF", kDorinfo);
  ASSERT_TRUE(DropFileRead(&KitControl));
  KitControl.MinutesLeft = 1;
  KitControl.Security = 1;
  DropFileWriteBack(&KitControl);
  // Both values were changed, so an unchanged file shows that the format is left out of the
  // write-back, not that there was nothing to write.
  EXPECT_EQ(ReadFile(Path("DORINFO1.DEF")), kDorinfo);

  std::string callInfo = CallInfo("3", "REMOTE", "COM2");
  std::filesystem::remove(Path("DORINFO1.DEF"));
  Write("CALLINFO.BBS", callInfo);
  ASSERT_TRUE(DropFileRead(&KitControl));
  KitControl.MinutesLeft = 1;
  DropFileWriteBack(&KitControl);
  EXPECT_EQ(ReadFile(Path("CALLINFO.BBS")), callInfo);

  // Nothing read at all.
  std::filesystem::remove(Path("CALLINFO.BBS"));
  EXPECT_FALSE(DropFileRead(&KitControl));
  // A failed read leaves no file for the write-back to work on, not even the one of the read
  // before.
  DropFileWriteBack(&KitControl);
  EXPECT_TRUE(Entries(dir_.path()).empty());
}

TEST_F(DropFileTest, ALongDropFileIsNotWrittenBack) {
  std::string original = EnigmaFixture("DOOR.SYS");
  original = WithLine(original, 50, std::string(9000, 'c'));
  Write("DOOR.SYS", original);
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_EQ(KitControl.MinutesLeft, 256);
  KitControl.MinutesLeft = 3;
  DropFileWriteBack(&KitControl);
  // The minutes changed, yet the bytes are the same: a file this long is left alone instead of
  // being written back cut short.
  EXPECT_EQ(ReadFile(Path("DOOR.SYS")), original);
}

TEST_F(DropFileTest, ExitInfoWriteBackMovesSecurityAndTimeUsed) {
  Write("DORINFO1.DEF", kDorinfo);
  std::string original = Ra2ExitInfo();
  Write("EXITINFO.BBS", original);
  ASSERT_TRUE(DropFileRead(&KitControl));
  ASSERT_EQ(KitControl.MinutesLeft, 30);
  KitControl.MinutesLeft = 22;  // eight minutes used in the door
  // Two different bytes, so a swapped byte order would be noticed.
  KitControl.Security = 0x1234;
  DropFileWriteBack(&KitControl);
  std::string written = ReadFile(Path("EXITINFO.BBS"));
  ASSERT_EQ(written.size(), original.size());
  EXPECT_EQ(WordAt(written, 691), 0x1234u);
  // The time used was 10 and rises by the minutes spent since the read, 30 - 22 = 8, to 18. The
  // time left is not stored in the record.
  EXPECT_EQ(WordAt(written, 721), 18u);
  // Beyond the two words at 691 and 721, no byte of the record may change.
  for (size_t i = 0; i < original.size(); ++i) {
    if (i != 691 && i != 692 && i != 721 && i != 722) {
      ASSERT_EQ(written[i], original[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(ReadFile(Path("DORINFO1.DEF")), kDorinfo);
  EXPECT_EQ(Entries(dir_.path()), (std::set<std::string>{"DORINFO1.DEF", "EXITINFO.BBS"}));
}

TEST_F(DropFileTest, ExitInfoWriteBackOfTheOlderLayouts) {
  // Beside a DOOR.SYS the EXITINFO.BBS is the file written; the sysop gave time back, so the
  // time used goes down, never below 0.
  std::string door = EnigmaFixture("DOOR.SYS");
  Write("DOOR.SYS", door);
  std::string original =
      ExitInfo(1493).String(241, "John Q Doe").Word(373, 40).Word(387, 3).Word(435, 200).bytes();
  Write("EXITINFO.BBS", original);
  ASSERT_TRUE(DropFileRead(&KitControl));
  // The lower of the DOOR.SYS's 256 minutes and the record's limit of 200.
  ASSERT_EQ(KitControl.MinutesLeft, 200);
  KitControl.MinutesLeft = 210;
  DropFileWriteBack(&KitControl);
  std::string written = ReadFile(Path("EXITINFO.BBS"));
  // The time left rose by 10, so the time used would be 3 - 10 = -7. It stops at 0, since as an
  // unsigned word -7 would read as 65529.
  EXPECT_EQ(WordAt(written, 387), 0u);
  EXPECT_EQ(WordAt(written, 373), 40u);
  // Checks the bytes before and after the word at 387, which is the only one that may differ, the
  // unchanged security included.
  EXPECT_EQ(written.substr(0, 387), original.substr(0, 387));
  EXPECT_EQ(written.substr(389), original.substr(389));
  // With a counted EXITINFO.BBS beside it, the DOOR.SYS keeps its old time and security.
  EXPECT_EQ(ReadFile(Path("DOOR.SYS")), door);
}

TEST_F(DropFileTest, WriteBackIntoAVanishedDirectoryFailsQuietly) {
  Write("bbs/CHAIN.TXT", kChainTxt);
  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs");
  ASSERT_TRUE(DropFileRead(&KitControl));
  std::filesystem::remove_all(Path("bbs"));
  KitControl.MinutesLeft = 1;
  DropFileWriteBack(&KitControl);
  // The write-back must not make the directory again in order to save the file.
  EXPECT_FALSE(FileThere(Path("bbs")));
}
