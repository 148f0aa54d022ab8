// TRIBBS.SYS: its 20th line can turn RIP on, never off; the file lies in BBSDir.
#include "sitefiles/tribbs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "kit/files_platform.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "tests/syslog_catcher.h"
#include "tests/test_helpers.h"

namespace {

class Tribbs : public ::testing::Test {
 protected:
  void SetUp() override {
    KitControl = {};
    KitResetState();
    UseDir(dir.path());
  }
  void TearDown() override {
    KitControl = {};
    KitResetState();
  }
  static void UseDir(const std::string& bbsDir) {
    KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, bbsDir.c_str());
  }
  // Lines 1 to 19 as a BBS writes them, then whatever follows.
  static std::string Nineteen(const std::string& end = "\r\n") {
    std::string text;
    for (int line = 1; line <= 19; ++line) text += "line " + std::to_string(line) + end;
    return text;
  }
  TempDir dir;
};

TEST_F(Tribbs, TwentiethReadDecides) {
  std::string longLine(100, 'L');
  std::string lines6to18;
  for (int line = 6; line <= 18; ++line) lines6to18 += "x\r\n";
  // Nineteen lines: the fifth and the nineteenth as given.
  auto fifth = [&](const std::string& text, const char* line19) {
    return "1\r\nName\r\npw\r\n255\r\n" + text + "\r\n" + lines6to18 + line19 + "\r\n";
  };
  struct Case {
    const char* what;
    std::string file;
    bool rip;
  };
  const Case cases[] = {
      {"19 lines", Nineteen(), false},
      {"20th Y", Nineteen() + "Y\r\n", true},
      {"20th Yes", Nineteen() + "Yes\r\n", true},
      {"20th Y, LF only", Nineteen("\n") + "Y\n", true},
      {"20th Y without a line end", Nineteen() + "Y", true},
      {"20th y", Nineteen() + "y\r\n", false},
      {"20th N", Nineteen() + "N\r\n", false},
      {"20th blank Y", Nineteen() + " Y\r\n", false},
      {"21st Y", Nineteen() + "N\r\nY\r\n", false},
      {"Ctrl-Z before the 20th", Nineteen() + "\x1aY\r\n", false},
      // A line of more than 78 characters is read in pieces; each piece counts.
      {"long 5th, 19th Y", fifth(longLine, "Y"), true},
      {"long 5th, 20th Y", fifth(longLine, "N") + "Y\r\n", false},
      {"5th of 78, 19th Y", fifth(std::string(78, 'L'), "Y"), true},
      {"5th of 77, 19th Y", fifth(std::string(77, 'L'), "Y"), false},
      {"5th of 77, 20th Y", fifth(std::string(77, 'L'), "N") + "Y\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / "TRIBBS.SYS", c.file);
    SetCallerTakes(KitGraphicsRip, false);
    ReadTribbsSys();
    EXPECT_EQ(CallerTakes(KitGraphicsRip), c.rip);
  }
}

TEST_F(Tribbs, NeverTurnsRipOff) {
  SetCallerTakes(KitGraphicsRip, true);
  WriteFile(dir / "TRIBBS.SYS", Nineteen() + "N\r\n");
  ReadTribbsSys();
  EXPECT_TRUE(CallerTakes(KitGraphicsRip));
}

TEST_F(Tribbs, MissingFileChangesNothing) {
  for (bool rip : {false, true}) {
    SetCallerTakes(KitGraphicsRip, rip);
    ReadTribbsSys();
    EXPECT_EQ(CallerTakes(KitGraphicsRip), rip);
  }
  // A file of the name in another directory is not looked at.
  TempDir other;
  WriteFile(other / "TRIBBS.SYS", Nineteen() + "Y\r\n");
  SetCallerTakes(KitGraphicsRip, false);
  ReadTribbsSys();
  EXPECT_FALSE(CallerTakes(KitGraphicsRip));
}

// One that is there but may not be read changes nothing either, but the sysop learns why.
TEST_F(Tribbs, UnreadableFileIsToldToTheSysop) {
  SyslogCatcher log;
  WriteFile(dir / "TRIBBS.SYS", Nineteen() + "Y\r\n");
  ScopedTable<KitFileOps> files(KitFileOs);
  static int (*realOpen)(const char*, int, int);
  realOpen = KitFileOs.Open;
  KitFileOs.Open = [](const char* path, int flags, int mode) {
    if (strstr(path, "TRIBBS.SYS")) {
      errno = EACCES;
      return -1;
    }
    return realOpen(path, flags, mode);
  };
  SetCallerTakes(KitGraphicsRip, false);
  ReadTribbsSys();
  EXPECT_FALSE(CallerTakes(KitGraphicsRip));
  std::vector<std::string> lines = log.Take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cannot be read (Permission denied): RIP is as the drop file says: "),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("tribbs.sys"), std::string::npos) << lines[0];
}

// The name is BBSDir and "\tribbs.sys" joined as they stand: with or without a closing
// backslash, written with slashes or backslashes, the file is found, whatever its case.
TEST_F(Tribbs, BbsDirWithAndWithoutClosingBackslash) {
  std::string slashes = dir.path();
  std::string backslashes = slashes;
  for (char& c : backslashes) {
    if (c == '/') c = '\\';
  }
  // The longest BBSDir, 59 characters.
  std::string deep = slashes + "/" + std::string(58 - slashes.size(), 'd');
  ASSERT_EQ(deep.size(), 59u);
  ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  struct Case {
    std::string bbsDir;
    std::string fileDir;
  };
  const Case cases[] = {
      {slashes, slashes},     {slashes + "\\", slashes},
      {backslashes, slashes}, {backslashes + "\\", slashes},
      {deep, deep},
  };
  for (const Case& c : cases) {
    for (const char* name : {"TRIBBS.SYS", "tribbs.sys"}) {
      SCOPED_TRACE(c.bbsDir + " " + name);
      std::string path = c.fileDir + "/" + name;
      WriteFile(path, Nineteen() + "Y\r\n");
      UseDir(c.bbsDir);
      SetCallerTakes(KitGraphicsRip, false);
      ReadTribbsSys();
      EXPECT_TRUE(CallerTakes(KitGraphicsRip));
      remove(path.c_str());
    }
  }
}

}  // namespace
