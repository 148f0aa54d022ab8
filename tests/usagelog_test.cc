// The usage log: a line for each door visit, through the real loop script, and the pieces that
// make the line safe and tell how a visit ended.
#include "sitefiles/usagelog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1) {
    parts.push_back(text.substr(from, at - from));
  }
  parts.push_back(text.substr(from));
  return parts;
}

// The usage log's lines, each split into its fields.
std::vector<std::vector<std::string>> UsageLines(const std::string& path) {
  std::vector<std::vector<std::string>> lines;
  std::string all = ReadFile(path);
  if (all.empty()) return lines;
  EXPECT_EQ(all.back(), '\n');
  all.pop_back();
  for (const std::string& line : Split(all, '\n')) lines.push_back(Split(line, '\t'));
  return lines;
}

TEST(UsageLog, FieldsCarryNoControlByteAndAreUtf8) {
  struct Case {
    const char* cp437;
    const char* field;
  } cases[] = {
      {"John Doe", "John Doe"},
      {"Tab\tNew\nLine\rEsc\x1b[2J", "Tab New Line Esc [2J"},
      {"J\x94rg M\x81ller \x7f", "J\xc3\xb6rg M\xc3\xbcller  "},
      {"\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},
  };
  for (const Case& c : cases) {
    char field[64];
    UsageField(c.cp437, field, sizeof field);
    EXPECT_STREQ(field, c.field) << c.cp437;
  }
  char small[5];  // "ö" does not fit after "abc" and a terminator
  UsageField("abc\x94", small, sizeof small);
  EXPECT_STREQ(small, "abc");
}

TEST(UsageLog, AVisitEndsReturnedHungUpOrTimedOut) {
  UsageVisit visit{};
  visit.start = 1000000;
  visit.minutesLeft = 10;
  KitCopy(visit.fields, sizeof visit.fields, "F");
  struct Case {
    long seconds;
    bool sameCall;
    const char* line;
  } cases[] = {
      {0, true, "F\t0\treturned\n"},       {29, true, "F\t0\treturned\n"},
      {30, true, "F\t1\treturned\n"},      {7 * 60 + 10, true, "F\t7\treturned\n"},
      {3600, true, "F\t60\treturned\n"},    // back after the limit: still a return
      {-50, true, "F\t0\treturned\n"},      // the clock went back
      {125, false, "F\t2\thang-up\n"},      // ended inside the door, time to spare
      {599, false, "F\t10\thang-up\n"},     //
      {600, false, "F\t10\ttime-out\n"},    // the caller's time had run out by then
      {86400, false, "F\t10\ttime-out\n"},  // minutes no more than the caller had
  };
  for (const Case& c : cases) {
    char line[64];
    UsageLine(visit, visit.start + c.seconds, c.sameCall, line, sizeof line);
    EXPECT_STREQ(line, c.line) << c.seconds << " " << c.sameCall;
  }
}

TEST(UsageLog, LocalTimeIsIso8601WithTheOffset) {
  const char* old = getenv("TZ");
  std::string saved = old ? old : "";
  struct Case {
    const char* zone;
    const char* text;
  } cases[] = {
      {"UTC0", "2026-12-26T00:35:07+00:00"},
      {"XST-5:30", "2026-12-26T06:05:07+05:30"},
      {"YST3:45", "2026-12-25T20:50:07-03:45"},
  };
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    char text[40];
    KitIsoLocalTime(1798245307, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.zone;
  }
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// A site whose doors say where they are; SHIFT.BAT moves the visit's start back by seven
// minutes, as if the caller had played that long.
void MakeSite(const TempDir& dir, const std::string& config = "") {
  WriteFile(dir / "DOORS.LST",
            "F1,E1;Go\r\nHello\tWorld;HELLO.BAT\r\nSysop only;SYSOP.BAT;100\r\n"
            "Long game;SHIFT.BAT\r\nStay;STAY.BAT\r\n");
  WriteFile(dir / "HELLO.BAT", "echo hello from the door\n");
  WriteFile(dir / "SYSOP.BAT", "echo sysop\n");
  WriteFile(dir / "SHIFT.BAT",
            "start=$(sed -n 2p visit1.tmp)\n"
            "sed \"2s/.*/$((start - 420))/\" visit1.tmp > shifted && mv shifted visit1.tmp\n"
            "echo shifted\n");
  WriteFile(dir / "STAY.BAT", "echo in the door\nsleep 20\n");
  if (!config.empty()) WriteFile(dir / "door.cfg", config);
}

const std::regex kIsoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");

TEST(UsageLog, EachVisitIsALineWhenTheCallerComesBack) {
  TempDir dir;
  MakeSite(dir);
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("J\x94RG", "DOE", 0, 20, 33));
  DoorRun run(LoopScriptRun(dir.path(), {"1", "DORINFO1.DEF"}));
  run.Answer("[1-4]: ", "2\r");  // above the caller's level: no visit
  run.Answer("[1-4]: ", "1\r");
  ASSERT_TRUE(run.WaitFor("hello from the door\n"));
  run.Answer("[1-4]: ", "3\r");
  ASSERT_TRUE(run.WaitFor("shifted\n"));
  run.Answer("[1-4]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  auto lines = UsageLines(dir / "USAGE.LOG");
  ASSERT_EQ(lines.size(), 2u) << ReadFile(dir / "USAGE.LOG");
  for (const auto& fields : lines) {
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_TRUE(std::regex_match(fields[0], kIsoTime)) << fields[0];
    EXPECT_EQ(fields[1], "1");
    EXPECT_EQ(fields[3], "20");
  }
  EXPECT_EQ(lines[0][2], "J\xc3\xb6RG DOE");  // ö from code page 437
  EXPECT_EQ(lines[0][4], "1");
  EXPECT_EQ(lines[0][5], "Hello World");  // the tab of the door list's name made a blank
  EXPECT_EQ(lines[0][6], "0");
  EXPECT_EQ(lines[0][7], "returned");
  EXPECT_EQ(lines[1][4], "3");
  EXPECT_EQ(lines[1][5], "Long game");
  EXPECT_EQ(lines[1][6], "7");
  EXPECT_EQ(lines[1][7], "returned");
  EXPECT_FALSE(FileThere(dir / "visit1.tmp"));
  // DOOR.LOG is as it always was.
  std::string doorLog = ReadFile(dir / "DOOR.LOG");
  EXPECT_NE(doorLog.find("    Executed door: Hello\tWorld at "), std::string::npos) << doorLog;
}

// A call that ends inside the door: the node's next call finds the visit waiting.
TEST(UsageLog, ACallThatEndsInsideTheDoorIsLoggedByTheNextCall) {
  struct Case {
    int shiftMinutes;  // how long ago the visit began, by the time of the next call
    const char* minutes;
    const char* end;
  } cases[] = {{0, "0", "hang-up"}, {45, "33", "time-out"}};
  for (const Case& c : cases) {
    TempDir dir;
    MakeSite(dir, "UsageLog logs/visits.tsv\r\n");
    ASSERT_EQ(system(("mkdir " + dir / "logs").c_str()), 0);
    WriteFile(dir / "DORINFO2.DEF", DorinfoFile("ANN", "SMITH", 0, 20, 33));
    DoorRun::Setup setup = LoopScriptRun(dir.path(), {"2", "DORINFO2.DEF"});
    setup.terminal = true;  // a session of its own: the door goes with the call
    {
      DoorRun run(setup);
      run.Answer("[1-4]: ", "4\r");
      ASSERT_TRUE(run.WaitFor("in the door"));
      run.Signal(SIGKILL);  // the BBS ends the call
      run.Finish();
    }
    ASSERT_TRUE(FileThere(dir / "visit2.tmp"));
    EXPECT_FALSE(FileThere(dir / "logs/visits.tsv"));
    if (c.shiftMinutes) {
      std::string state = ReadFile(dir / "visit2.tmp");
      auto lines = Split(state, '\n');
      lines[1] = std::to_string(std::stol(lines[1]) - c.shiftMinutes * 60);
      std::string shifted;
      for (size_t i = 0; i + 1 < lines.size(); ++i) shifted += lines[i] + "\n";
      WriteFile(dir / "visit2.tmp", shifted);
    }
    DoorRun next(setup);
    next.Answer("[1-4]: ", "\r");
    EXPECT_EQ(next.Finish(), 100);
    auto lines = UsageLines(dir / "logs/visits.tsv");
    ASSERT_EQ(lines.size(), 1u) << ReadFile(dir / "logs/visits.tsv");
    EXPECT_EQ(lines[0][1], "2");
    EXPECT_EQ(lines[0][2], "ANN SMITH");
    EXPECT_EQ(lines[0][5], "Stay");
    EXPECT_EQ(lines[0][6], c.minutes);
    EXPECT_EQ(lines[0][7], c.end);
    EXPECT_FALSE(FileThere(dir / "visit2.tmp"));
  }
}

TEST(UsageLog, OffWritesNothingAndCheckTellsALogThatCannotBeWritten) {
  TempDir dir;
  MakeSite(dir, "UsageLog off\r\n");
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("ANN", "SMITH", 0, 20, 33));
  DoorRun run(LoopScriptRun(dir.path(), {"1", "DORINFO1.DEF"}));
  run.Answer("[1-4]: ", "1\r");
  run.Answer("[1-4]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_FALSE(FileThere(dir / "USAGE.LOG"));
  EXPECT_FALSE(FileThere(dir / "visit1.tmp"));

  WriteFile(dir / "door.cfg", "UsageLog nowhere/visits.tsv\r\n");
  DoorRun::Setup check;
  check.dir = dir.path();
  check.args = {"--check", "/L:DOORS.LST", "/N:1", "/D:DORINFO1.DEF"};
  DoorRun checked(check);
  EXPECT_EQ(checked.Finish(), 1);
  EXPECT_NE(checked.output().find("configuration: warning: the usage log nowhere/visits.tsv "
                                  "cannot be written, so no door visit is logged"),
            std::string::npos)
      << checked.output();
  EXPECT_FALSE(FileThere(dir / "nowhere"));
}

}  // namespace
