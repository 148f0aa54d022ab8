// The drop file of one call on a multi-node BBS: the file the BBS names for the call, DOOR32.SYS,
// EXITINFO.BBS only of this call, the sysop's messages, the write-back's temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "kit/dropfile.h"
#include "kit/files_platform.h"
#include "tests/syslog_catcher.h"
#include "tests/test_helpers.h"

namespace {

// The path starts at GATEWELL_SOURCE_DIR, so fixtures come from the source tree and not from the
// temporary directory the tests work in.
std::string Fixture(const std::string& name) {
  return ReadFile(std::string(GATEWELL_SOURCE_DIR) + "/tests/fixtures/dropfiles/" + name);
}

// Sets a file's modification time to a fixed base + offset seconds.
void SetAge(const std::string& path, int offset) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = 1700000000 + offset;
  // The nanoseconds are zeroed so that two files given the same offset compare as exactly equal in
  // age, which the tie cases below depend on.
  times[0].tv_nsec = times[1].tv_nsec = 0;
  // A failed ASSERT in a void helper ends the helper only. The calling test goes on with whatever
  // age the file has.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Puts the caught log lines into one string, so a single find looks through them together; no
// lines give an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// A sorted set makes the comparison independent of the order the directory hands out names. Names
// with a leading dot are included, so a leftover temporary file shows up.
std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// Runs each test inside a temporary directory of its own, with the global KitControl cleared and
// the log lines caught. The tests put files in place with Write, set the options in KitControl,
// and then call DropFileRead.
class CallFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // Variables inherited from the shell that runs the tests could lead the search to files
    // outside the temporary directory.
    for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK", "GATEWELL_DROPFILE"}) {
      unsetenv(name);
    }
    Fresh();
    chdir_ = std::make_unique<ScopedChdir>(dir_.path());
  }
  void TearDown() override {
    // Ends the change of directory here, while dir_ still exists; dir_ itself goes later, with the
    // fixture object.
    chdir_.reset();
    // A failed ASSERT_TRUE leaves a test before its own unsetenv, so the variable is removed here
    // as well.
    unsetenv("GATEWELL_DROPFILE");
    KitControl = {};
  }
  // Clears the whole of KitControl, including BBSDir and DropFileName. A case that needs either
  // must therefore set it after calling Fresh.
  void Fresh(unsigned node = 1) {
    KitControl = {};
    KitControl.Node = static_cast<uint16_t>(node);
    KitControl.SerialPort = 255;
  }
  std::string Path(const std::string& name) const { return dir_ / name; }
  // The age is set after the bytes are written, since writing moves the modification time to now.
  // Files written without an age are equally old.
  void Write(const std::string& name, const std::string& bytes, int age = 0) {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    WriteFile(Path(name), bytes);
    SetAge(Path(name), age);
  }

  TempDir dir_;
  SyslogCatcher log_;
  std::unique_ptr<ScopedChdir> chdir_;
};

// ---- DOOR32.SYS ----

TEST_F(CallFileTest, Door32OfRealBbses) {
  // One row for each fixture, holding the values expected in KitControl after the read.
  struct Case {
    const char* fixture;
    uint8_t commType;
    int32_t handle;
    uint32_t rate;
    const char* user;
    const char* alias;
    int16_t minutes;
  } cases[] = {
      {"enigma/door32.sys", 2, -1, 115200, "John Q Doe", "John Doe", 546},
      // Comm type 0 with a rate: a remote caller on standard input and output.
      {"synchronet/door32-stdio/DOOR32.SYS", 0, -1, 38400, "Carol Caller", "Carol Caller", 59},
      {"synchronet/door32-socket/DOOR32.SYS", 2, 15, 38400, "Carol Caller", "Carol Caller", 60},
  };
  for (const Case& c : cases) {
    // A read leaves a field alone when the file has no sound value for it, so without this a value
    // from the case before could pass for one that was read.
    Fresh();
    Write("door32.sys", Fixture(c.fixture));
    ASSERT_TRUE(DropFileRead(&KitControl)) << c.fixture;
    EXPECT_EQ(KitControl.CommType, c.commType) << c.fixture;
    EXPECT_EQ(KitControl.CommHandle, c.handle) << c.fixture;
    EXPECT_EQ(KitControl.ConnectRate, c.rate) << c.fixture;
    EXPECT_FALSE(KitControl.LocalCall) << c.fixture;
    EXPECT_STREQ(KitControl.UserName, c.user) << c.fixture;
    EXPECT_STREQ(KitControl.Alias, c.alias) << c.fixture;
    EXPECT_EQ(KitControl.Security, 30) << c.fixture;
    EXPECT_EQ(KitControl.MinutesLeft, c.minutes) << c.fixture;
    EXPECT_TRUE(CallerTakes(KitGraphicsAnsi) && !CallerTakes(KitGraphicsAvatar) &&
                !CallerTakes(KitGraphicsRip))
        << c.fixture;
  }
}

TEST_F(CallFileTest, Door32WritersVariants) {
  struct Case {
    const char* text;
    bool local;
    int16_t minutes;
    bool ansi, avatar, rip;
  } cases[] = {
      // Mystic, local: type 0 and rate 0.
      {"0\n0\n0\nMystic BBS 1.12\n1\nSam Sysop\nSam\n255\n60\n0\n1\n", true, 60, false, false,
       false},
      // WWIV 5 on Linux: type 0 for a remote caller, the time in seconds.
      {"0\n0\n38400\nWWIV 5.7.2\n2\nCarol\nCarol\n30\n3600\n1\n2\n", false, 60, true, false, false},
      // MBSE: the serial type and a port number, 0 when local.
      {"1\n1\n38400\nMBSE BBS\n3\nCarol\nCarol\n30\n45\n2\n1\n", false, 45, true, true, false},
      {"1\n0\n0\nMBSE BBS\n3\nSam\nSam\n30\n45\n3\n1\n", true, 45, true, false, true},
      {"2\n7\n57600\nOther\n3\nCarol\nCarol\n30\n45\n4\n1\n", false, 45, true, false, false},
  };
  for (const Case& c : cases) {
    Fresh();
    Write("DOOR32.SYS", c.text);
    ASSERT_TRUE(DropFileRead(&KitControl)) << c.text;
    EXPECT_EQ(KitControl.LocalCall, c.local) << c.text;
    // The rate is 0 exactly when the call is local, whichever comm type the writer used.
    EXPECT_EQ(KitControl.ConnectRate == 0, c.local) << c.text;
    EXPECT_EQ(KitControl.MinutesLeft, c.minutes) << c.text;
    EXPECT_EQ(CallerTakes(KitGraphicsAnsi), c.ansi) << c.text;
    EXPECT_EQ(CallerTakes(KitGraphicsAvatar), c.avatar) << c.text;
    EXPECT_EQ(CallerTakes(KitGraphicsRip), c.rip) << c.text;
  }
}

TEST_F(CallFileTest, Door32ComesAfterTheOlderFormatsAndIsNotWrittenBack) {
  // Written at once with a DORINFO: the DORINFO is read.
  Write("DORINFO1.DEF", Fixture("enigma/DORINFO1.DEF"), 0);
  // Both fixtures have the same offset, so age cannot decide and the order of the formats does.
  // The names tell which was read: "John John" is from the DORINFO, "John Q Doe" from the
  // DOOR32.SYS.
  Write("door32.sys", Fixture("enigma/door32.sys"), 0);
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "John John");
  // Clearly newer: the DOOR32.SYS is read, and nothing is written back into it.
  SetAge(Path("door32.sys"), 60);
  Fresh();
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "John Q Doe");
  KitControl.MinutesLeft = 5;
  KitControl.Security = 0;
  DropFileWriteBack(&KitControl);
  EXPECT_EQ(ReadFile(Path("door32.sys")), Fixture("enigma/door32.sys"));
  // The DORINFO and the DOOR32.SYS are still the whole content of the directory, so the write-back
  // left no temporary file either.
  EXPECT_EQ(Entries(dir_.path()), (std::set<std::string>{"DORINFO1.DEF", "door32.sys"}));
}

// ---- EXITINFO.BBS of this call only ----

TEST_F(CallFileTest, ExitInfoCountsOnlyWhenWrittenForThisCall) {
  const std::string sysop = Fixture("synchronet/sysop-dorinfo/EXITINFO.BBS");  // Sam Sysop, 90
  const std::string carol = Fixture("synchronet/dorinfo/EXITINFO.BBS");        // Carol, 30
  const std::string carolDoorSys = Fixture("synchronet/sysop-dorinfo/DOOR.SYS.caller-run-after");
  // An EXITINFO.BBS counts when it names the drop file's caller and is not clearly older than the
  // drop file. The rows show two seconds older accepted and an hour older refused; newer is
  // accepted, because an earlier write-back in the same call renews the file.
  struct Case {
    const char* what;
    const std::string& exitInfo;
    int exitAge;  // seconds against the drop file's
    bool counted;
  } cases[] = {
      {"the sysop's, left from an earlier call", sysop, -3600, false},
      {"the sysop's, as new as the drop file", sysop, 0, false},
      {"this caller's, left from an earlier call", carol, -3600, false},
      {"this caller's, written with the drop file", carol, -2, true},
      {"this caller's, written back by an earlier run of this call", carol, 900, true},
  };
  for (const Case& c : cases) {
    Fresh();
    // Throws away the lines logged so far, so that the check below sees those of this case alone.
    log_.Take();
    // Both files are written anew for each case, since the write-back of the case before has
    // changed one of them.
    Write("DOOR.SYS", carolDoorSys, 0);
    Write("EXITINFO.BBS", c.exitInfo, c.exitAge);
    ASSERT_TRUE(DropFileRead(&KitControl)) << c.what;
    // The sysop's record holds 90, so a wrongly counted record would show here.
    EXPECT_EQ(KitControl.Security, 30) << c.what;
    EXPECT_STREQ(KitControl.UserName, "Carol Caller") << c.what;
    std::string log = Joined(log_.Take());
    // The warning and the use of the record exclude each other: the log names EXITINFO.BBS exactly
    // when the record was passed over.
    EXPECT_EQ(log.find("EXITINFO.BBS") != std::string::npos, !c.counted) << c.what << log;
    // The time used goes into the file that counted.
    KitControl.MinutesLeft = static_cast<int16_t>(KitControl.MinutesLeft - 5);
    DropFileWriteBack(&KitControl);
    // Exactly one of the two files changes. With a counted record it is EXITINFO.BBS and DOOR.SYS
    // keeps its bytes; otherwise it is the other way round.
    EXPECT_EQ(ReadFile(Path("EXITINFO.BBS")) != c.exitInfo, c.counted) << c.what;
    EXPECT_EQ(ReadFile(Path("DOOR.SYS")) != carolDoorSys, !c.counted) << c.what;
  }
}

TEST_F(CallFileTest, SysopsStaleExitInfoBesideTheCallersNewerDropFile) {
  // The sysop's DORINFO call, then the caller's DOOR.SYS call on the same node directory.
  for (const char* name : {"DORINFO1.DEF", "EXITINFO.BBS"}) {
    Write(std::string("node1/") + name, Fixture(std::string("synchronet/sysop-dorinfo/") + name),
          0);
  }
  // The offset of 1800 makes the DOOR.SYS half an hour newer than the sysop's two files, so it
  // wins the search and their record is too old for it.
  Write("node1/DOOR.SYS", Fixture("synchronet/sysop-dorinfo/DOOR.SYS.caller-run-after"), 1800);
  KitControl.DropFileName = "node1";
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_STREQ(KitControl.UserName, "Carol Caller");
  EXPECT_EQ(KitControl.Security, 30);
  EXPECT_EQ(KitControl.MinutesLeft, 59);
  std::vector<std::string> lines = log_.Take();
  // An ASSERT, because the lines below index lines[0].
  ASSERT_EQ(lines.size(), 1u);
  // A syslog priority is the facility times 8 plus the severity: user is 1 and warning is 4, which
  // gives 12.
  EXPECT_EQ(lines[0].rfind("<12>", 0), 0u) << lines[0];  // user facility, warning
  EXPECT_NE(lines[0].find(" gatewell["), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("node 1: EXITINFO.BBS"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(Path("node1/EXITINFO.BBS")), std::string::npos) << lines[0];
}

// ---- The drop file the BBS names for the call ----

TEST_F(CallFileTest, TheCallsFileWinsOverBBSDirAndTheSearch) {
  // Both DORINFO files are 100 seconds newer than the call's own file and name another caller. If
  // the search or BBSDir had a say, the name would be "John John".
  Write("DORINFO1.DEF", Fixture("enigma/DORINFO1.DEF"), 100);
  Write("bbs/DORINFO1.DEF", Fixture("enigma/DORINFO1.DEF"), 100);
  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs");
  Write("drop/node2/DOOR32.SYS", Fixture("synchronet/door32-socket/DOOR32.SYS"));
  // The table below keeps pointers into this string, so it has to live until the loop ends.
  std::string file = Path("drop/node2/DOOR32.SYS");
  struct Case {
    const char* option;  // DropFileName
    const char* variable;
  } cases[] = {
      {file.c_str(), nullptr},
      {nullptr, file.c_str()},
      {"drop/node2", nullptr},         // the directory the BBS writes to
      {"drop/node2", "drop/nowhere"},  // the option wins over the variable
  };
  for (const Case& c : cases) {
    Fresh(2);
    KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs");
    KitControl.DropFileName = c.option;
    if (c.variable) setenv("GATEWELL_DROPFILE", c.variable, 1);
    ASSERT_TRUE(DropFileRead(&KitControl)) << (c.option ? c.option : c.variable);
    EXPECT_STREQ(KitControl.UserName, "Carol Caller");
    unsetenv("GATEWELL_DROPFILE");
  }
}

TEST_F(CallFileTest, ABadCallFileIsAnErrorWithNothingTakenInItsPlace) {
  // Two good files lie where the ordinary search would look. A fallback to either would fill in a
  // name and a security level, which the loop checks are still empty and 0.
  Write("DORINFO1.DEF", Fixture("enigma/DORINFO1.DEF"));
  Write("bbs/DORINFO1.DEF", Fixture("enigma/DORINFO1.DEF"));
  std::filesystem::create_directories(Path("empty"));
  // An EXITINFO.BBS alone does not make a directory hold a drop file.
  Write("empty/EXITINFO.BBS", Fixture("synchronet/dorinfo/EXITINFO.BBS"));
  // The link exists but its target does not, so the name is found and opening it fails.
  ASSERT_EQ(symlink(Path("gone/DOOR.SYS").c_str(), Path("dangling.sys").c_str()), 0);
  std::filesystem::create_directories(Path("fifo"));
  // Opening a FIFO for reading waits until someone writes to it. The file's type therefore has to
  // be found out without such an open, or the test would hang.
  ASSERT_EQ(mkfifo(Path("fifo/DOOR.SYS").c_str(), 0600), 0);
  std::string noise;
  // A fixed seed gives the same 4000 bytes on every run. The product wraps in 32 bits, and the top
  // byte is taken from each step.
  uint32_t seed = 12345;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise += static_cast<char>(seed >> 24);
  }
  Write("noise/DOOR.SYS", noise);
  // Three lines only: the text ends before the line that holds the caller's name.
  Write("short/door32.sys", "2\n5\n38400\n");
  Write("other/caller.txt", "Carol Caller\n30\n60\n");
  struct Case {
    const char* given;
    const char* problem;
  } cases[] = {
      {"missing/DOOR.SYS", "cannot be read"},  {"", "cannot be read"},
      {"empty", "holds no drop file"},         {"dangling.sys", "cannot be read"},
      {"fifo/DOOR.SYS", "not a regular file"}, {"noise/DOOR.SYS", "not a text file"},
      {"short/door32.sys", "no caller"},       {"short", "no caller"},
      {"other/caller.txt", "format"},
  };
  for (const Case& c : cases) {
    Fresh();
    KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs");
    KitControl.DropFileName = c.given;
    EXPECT_FALSE(DropFileRead(&KitControl)) << c.given;
    EXPECT_STREQ(KitControl.UserName, "") << c.given;
    EXPECT_EQ(KitControl.Security, 0) << c.given;
    const char* file = nullptr;
    // The reason and the file it concerns are asked for after the failed read, as the program
    // would do to tell the sysop.
    std::string problem = DropFileProblem(&file);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.given << ": " << problem;
    EXPECT_NE(std::string(file).find(c.given), std::string::npos) << c.given;
  }
}

// Whether a caller gets in does not hang on the bytes of their name: a short file with many
// control bytes in a field is read, the bytes made harmless; only NUL or no line end is binary.
TEST_F(CallFileTest, ControlBytesInAFieldAreMadeHarmlessNotARefusal) {
  std::string dorinfo = Fixture("enigma/DORINFO1.DEF");
  // Finds the two name lines of the caller by their text. The check for npos has to come first,
  // since replace throws on a position past the end.
  size_t name = dorinfo.find("John\r\nJohn\r\n");
  ASSERT_NE(name, std::string::npos);
  dorinfo.replace(name, 4, "\x1b]0;x\x07\x1b[2J\x01\x02\x03\x04\x05\x06\x08Jo");  // 13 of them
  Write("dorinfo/DORINFO1.DEF", dorinfo);
  KitControl.DropFileName = "dorinfo";
  ASSERT_TRUE(DropFileRead(&KitControl)) << DropFileProblem(nullptr);
  // Each control byte becomes one "?", and the printable rest of the escape sequences, "]0;x" and
  // "[2J", stays as plain text.
  EXPECT_STREQ(KitControl.UserName, "?]0;x??[2J???????Jo John");
  EXPECT_EQ(KitControl.Security, 30);

  Fresh();
  Write("noline/DORINFO1.DEF", std::string(200, 'A'));
  // The length is given because a string built from the literal alone would end at the NUL:
  // "Loopback" and its line end are 10 bytes, "Ada" 3, the NUL 1 and the last line end 2, together
  // 16.
  Write("nul/DORINFO1.DEF", std::string("Loopback\r\nAda\0\r\n", 16) + dorinfo);
  for (const char* given : {"noline", "nul"}) {
    KitControl.DropFileName = given;
    EXPECT_FALSE(DropFileRead(&KitControl)) << given;
    const char* file = nullptr;
    EXPECT_NE(std::string(DropFileProblem(&file)).find("not a text file"), std::string::npos)
        << given;
  }
}

TEST_F(CallFileTest, AFileFromAFallbackPlaceIsToldToTheSysop) {
  Write("DORINFO1.DEF", Fixture("enigma/DORINFO1.DEF"));
  std::filesystem::create_directories(Path("bbs"));
  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, "bbs");
  ASSERT_TRUE(DropFileRead(&KitControl));
  // Taking the lines also empties the catcher, so the check at the end of the test covers only the
  // two later reads.
  std::string log = Joined(log_.Take());
  EXPECT_NE(log.find("no drop file in BBSDir"), std::string::npos) << log;
  EXPECT_NE(log.find(Path("DORINFO1.DEF")), std::string::npos) << log;
  // Found where BBSDir says, or without a BBSDir: nothing to tell.
  Write("bbs/DORINFO1.DEF", Fixture("enigma/DORINFO1.DEF"));
  // BBSDir is still "bbs" and now holds a file. The Fresh after this read clears BBSDir, which
  // gives the second quiet case.
  ASSERT_TRUE(DropFileRead(&KitControl));
  Fresh();
  ASSERT_TRUE(DropFileRead(&KitControl));
  EXPECT_EQ(log_.Take().size(), 0u);
}

// ---- The write-back's temporary file ----

TEST_F(CallFileTest, AStaleTemporaryFileOfThisNodeGoesAndOtherNodesStay) {
  const std::string door = Fixture("synchronet/sysop-dorinfo/DOOR.SYS.caller-run-after");
  Write("DOOR.SYS", door);
  // The temporary file's name carries the node number. Node 1, which Fresh sets, may clear away
  // its own leftover but has to leave node 2's alone, since that node may be writing at this
  // moment.
  Write(".gatewell-1.tmp", "left by a killed write-back of node 1");
  Write(".gatewell-2.tmp", "node 2's write-back, in flight");
  ASSERT_TRUE(DropFileRead(&KitControl));
  KitControl.MinutesLeft = 10;
  DropFileWriteBack(&KitControl);
  EXPECT_NE(ReadFile(Path("DOOR.SYS")), door);
  EXPECT_EQ(Entries(dir_.path()), (std::set<std::string>{"DOOR.SYS", ".gatewell-2.tmp"}));
  EXPECT_EQ(ReadFile(Path(".gatewell-2.tmp")), "node 2's write-back, in flight");
}

// Takes the place of the table's Replace: it touches no file and reports failure.
bool RefuseReplace(const char*, const void*, size_t, unsigned) {
  return false;
}

TEST_F(CallFileTest, AFailedWriteBackIsToldToTheSysop) {
  const std::string door = Fixture("synchronet/sysop-dorinfo/DOOR.SYS.caller-run-after");
  Write("DOOR.SYS", door);
  ASSERT_TRUE(DropFileRead(&KitControl));
  // KitFileOs is shared by the whole process, so the table is copied first and put back right
  // after the write-back, with no ASSERT in between that could skip the restoring.
  KitFileOps saved = KitFileOs;
  KitFileOs.Replace = RefuseReplace;
  KitControl.MinutesLeft = 10;
  DropFileWriteBack(&KitControl);
  KitFileOs = saved;
  // A replace that failed leaves the old drop file whole.
  EXPECT_EQ(ReadFile(Path("DOOR.SYS")), door);
  std::string log = Joined(log_.Take());
  EXPECT_NE(log.find("could not be written back: " + Path("DOOR.SYS")), std::string::npos) << log;
}

}  // namespace
