// The program run as a BBS runs it: a site directory, a drop file, keys after the prompt, every
// byte the caller receives, the errorlevel, the log and the temporary batch file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

const std::string kTop = "\xC9" + Repeat("\xCD", 76) + "\xBB\n\r";
const std::string kUpperBlank = "\xBA " + Repeat(" ", 72) + "   \xBA\n\r";
const std::string kLowerBlank = "\xBA " + Repeat(" ", 72) + "  " + " \xBA\n\r";
const std::string kLeave =
    "\xBA" + Repeat(" ", 25) + "[Enter] to Leave" + Repeat(" ", 34) + " \xBA\n\r";
const std::string kBottom = "\xC8" + Repeat("\xCD", 76) + "\xBC\n\n\r";

std::string Cell(int door, const std::string& name) {
  char number[8];
  snprintf(number, sizeof number, "%.2d..", door);
  std::string cell = number + name;
  if (name.size() < 29) cell += std::string(29 - name.size(), ' ');
  return cell;
}

std::string Row(const std::string& left, const std::string& right) {
  return "\xBA    " + left + right + "     " + " \xBA\n\r";
}

std::string LastRow(const std::string& right) {
  return "\xBA " + Repeat(" ", 36) + right + "     " + " \xBA\n\r";
}

// The whole text menu as a caller without ANSI or AVATAR receives it.
std::string PlainMenu(const std::string& rows, int minutes, const std::string& prompt, int doors) {
  return "\f" + kTop + kUpperBlank + rows + kLowerBlank + kLeave + kBottom +
         std::to_string(minutes) + " Minutes Left!\n\r" + prompt + " [1-" + std::to_string(doors) +
         "]: ";
}

const char kDoorList[] =
    "1E,4F,F1;Pick a door\r\n"
    "Word Hunt;WORDHUNT.BAT;10\r\n"
    "Chess;CHESS.BAT;30\r\n";

const char kWordHunt[] = "#!/bin/sh\necho word hunt\n";

class Site : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 45));
    WriteFile(dir / "DOORS.LST", kDoorList);
    WriteFile(dir / "WORDHUNT.BAT", kWordHunt);
  }
  DoorRun::Setup Run(std::vector<std::string> args = {"/L:DOORS.LST", "/N:2"}) {
    DoorRun::Setup s;
    s.dir = dir.path();
    s.args = std::move(args);
    return s;
  }
  std::string Menu() const {
    return PlainMenu(Row(Cell(1, "Word Hunt"), Cell(2, "Chess")), 45, "Pick a door", 2);
  }
  TempDir dir;
};

bool IsHandOffLine(const std::string& log) {
  return IsTimedLine(log, "    Executed door: Word Hunt at ", ".\r\n\r");
}

bool IsReturnLine(const std::string& log) {
  return IsTimedLine(log, "        Returned from door at ", ".\r\n\r");
}

TEST_F(Site, PlainCallerPicksADoor) {
  DoorRun run(Run());
  run.Answer("[1-2]: ", "1\r");
  EXPECT_EQ(run.Finish(), 200);
  EXPECT_EQ(run.output(), Menu() + "1\r\n\f");
  EXPECT_TRUE(IsHandOffLine(ReadFile(dir / "DOOR.LOG"))) << ReadFile(dir / "DOOR.LOG");
  EXPECT_EQ(ReadFile(dir / "temp2.bat"), kWordHunt);
  EXPECT_EQ(run.error(), "");
}

TEST_F(Site, ReturnFromADoorIsLoggedAndTheMarkerRemoved) {
  WriteFile(dir / "temp2.bat", kWordHunt);
  DoorRun run(Run());
  run.Answer("[1-2]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_EQ(run.output(), Menu() + "\r\n\f");
  EXPECT_TRUE(IsReturnLine(ReadFile(dir / "DOOR.LOG")));
  EXPECT_FALSE(FileThere(dir / "temp2.bat"));
}

TEST_F(Site, StartWithoutMarkerWritesNoLog) {
  DoorRun run(Run());
  run.Answer("[1-2]: ", "0\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_FALSE(FileThere(dir / "DOOR.LOG"));
}

// Choices that show the menu again, then Enter leaves.
TEST_F(Site, ChoicesThatRepeatThePass) {
  struct Case {
    const char* keys;
    const char* echo;
  };
  const Case cases[] = {
      {"7\r", "7\r\n"},  // above the door count
      {"2\r", "2\r\n"},  // level 30 above the caller's 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    DoorRun run(Run());
    run.Answer("[1-2]: ", c.keys);
    run.Answer("[1-2]: ", "\r");
    EXPECT_EQ(run.Finish(), 100);
    EXPECT_EQ(run.output(), Menu() + c.echo + "\f" + Menu() + "\r\n\f");
    EXPECT_FALSE(FileThere(dir / "temp2.bat"));
  }
}

TEST_F(Site, InputTakesDigitsOnlyAndTwoAtMost) {
  DoorRun run(Run());
  // Letters and a minus sign are not taken; the third digit is not taken; Backspace removes.
  run.Answer("[1-2]: ", std::string("a-0") + "\x7f" + "015\r");
  EXPECT_EQ(run.Finish(), 200);
  EXPECT_EQ(run.output(), Menu() + "0\b \b01\r\n\f");
  EXPECT_EQ(ReadFile(dir / "temp2.bat"), kWordHunt);
}

TEST_F(Site, StaleTempBatchBytesNeverFollowTheNewOnes) {
  // A marker that could not be deleted: the copy replaces it whole.
  std::string old(2000, 'x');
  WriteFile(dir / "temp2.bat", old);
  chmod((dir / "temp2.bat").c_str(), 0644);
  std::string batch(300, 'b');
  batch += "\x1a\r\n";
  WriteFile(dir / "WORDHUNT.BAT", batch);
  chmod((dir / "WORDHUNT.BAT").c_str(), 0444);
  DoorRun run(Run());
  run.Answer("[1-2]: ", "1\r");
  EXPECT_EQ(run.Finish(), 200);
  EXPECT_EQ(ReadFile(dir / "temp2.bat"), batch);
}

// Nothing is handed to the loop and nothing logged as executed: the caller reads why and picks
// again.
TEST_F(Site, MissingBatchFileIsNoHandOff) {
  unlink((dir / "WORDHUNT.BAT").c_str());
  DoorRun run(Run());
  run.Answer("[1-2]: ", "1\r");
  ASSERT_TRUE(run.WaitFor("\n\rThat door cannot be started now.\n\r"));
  run.Type(" ");  // read it: the menu comes back at once
  run.Answer("[1-2]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_EQ(run.output(),
            Menu() + "1\r\n\f\n\rThat door cannot be started now.\n\r" + Menu() + "\r\n\f");
  EXPECT_FALSE(FileThere(dir / "temp2.bat"));
  EXPECT_EQ(ReadFile(dir / "DOOR.LOG").find("Executed door"), std::string::npos);
}

TEST_F(Site, LargeBatchFileCopiedByteForByte) {
  std::string batch;
  for (int i = 0; i < 1300; ++i) batch += static_cast<char>(i % 251 + 1);
  WriteFile(dir / "WORDHUNT.BAT", batch);
  DoorRun run(Run());
  run.Answer("[1-2]: ", "1\r");
  EXPECT_EQ(run.Finish(), 200);
  EXPECT_EQ(ReadFile(dir / "temp2.bat"), batch);
}

TEST_F(Site, UnopenableLogShowsTheMessageAndGoesOn) {
  mkdir((dir / "DOOR.LOG").c_str(), 0755);
  DoorRun run(Run());
  run.Answer("[1-2]: ", "1\r");
  EXPECT_EQ(run.Finish(), 200);
  EXPECT_EQ(run.output(), Menu() + "1\r\n\fCan't open log file...");
  EXPECT_EQ(ReadFile(dir / "temp2.bat"), kWordHunt);
}

TEST_F(Site, NoDropFileIsACriticalError) {
  unlink((dir / "DORINFO1.DEF").c_str());
  WriteFile(dir / "temp2.bat", kWordHunt);
  DoorRun run(Run());
  EXPECT_EQ(run.Finish(), 0);
  // Standard error is no screen of the caller's here, so the line goes to the caller as well.
  EXPECT_EQ(run.output(),
            "Critical Error [Gatewell]: Unable to read door information (drop) file.\r\n");
  EXPECT_EQ(run.error(),
            "Critical Error [Gatewell]: Unable to read door information (drop) file.\n");
  EXPECT_TRUE(FileThere(dir / "temp2.bat"));  // the next good start logs the return
  EXPECT_FALSE(FileThere(dir / "DOOR.LOG"));
}

TEST_F(Site, NoTimeLeftEndsBeforeTheMenu) {
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 0, 20, 0));
  DoorRun run(Run());
  EXPECT_EQ(run.Finish(), 3);
  EXPECT_EQ(run.output(), "\n\rSorry, you have used up of your time for this session.\n\r");
}

TEST_F(Site, EndOfInputIsCarrierLoss) {
  DoorRun run(Run());
  ASSERT_TRUE(run.WaitFor("[1-2]: "));
  run.HangUp();
  EXPECT_EQ(run.Finish(2000), 1);
  EXPECT_EQ(run.output(), Menu());
}

// No empty frame with a prompt of " [1-0]: ": the caller is told, and the call goes back.
TEST_F(Site, WithoutDoorListTheCallEndsWithTheCriticalError) {
  DoorRun run(Run({"/N:2"}));
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(run.output(), "Critical Error [Gatewell]: No door list could be read.\r\n");
  EXPECT_EQ(run.error(), "Critical Error [Gatewell]: No door list could be read.\n");
  WriteFile(dir / "DOORS.LST", "F1,E1,91;Pick a door\r\n");
  DoorRun headerOnly(Run());
  EXPECT_EQ(headerOnly.Finish(), 0);
  EXPECT_EQ(headerOnly.error(), "Critical Error [Gatewell]: The door list holds no door.\n");
}

TEST_F(Site, DamagedDoorListNeverCrashes) {
  std::string list = "1E,4F;Go\r\n" + std::string(200, 'A') + "\r\n";
  list += std::string("Bin\0\x01\xff;x;\x80\r\n", 12);
  list += "Last;LAST.BAT;5";  // no line end
  WriteFile(dir / "DOORS.LST", list);
  DoorRun run(Run());
  ASSERT_TRUE(run.WaitFor("]: "));
  run.Answer("", "\r");
  EXPECT_EQ(run.Finish(), 100);
}

TEST_F(Site, AnsiCallerGetsColours) {
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 1, 20, 45));
  DoorRun run(Run());
  run.Answer("[1-2]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  // The colour first, so the clear paints a light terminal black; frame 0xE1: blue on brown,
  // flashing; after the clear a full sequence starting with 0.
  const std::string& out = run.output();
  EXPECT_EQ(out.substr(0, 33), "\x1b[0;1;37;40m\f\x1b[2J\x1b[H\x1b[0;5;34;43m\xC9");
  // Leaving flashing for bright white on black needs a reset.
  EXPECT_NE(out.find("\xBB\x1b[0;1;37;40m\n\r"), std::string::npos);
}

TEST_F(Site, ScreenFileReplacesTheBuiltInMenu) {
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 1, 20, 45));
  WriteFile(dir / "menu.ans", "\x1b[2JOUR DOORS\r\n");
  DoorRun run(Run({"/L:DOORS.LST", "/N:2", "/S:MENU"}));
  run.Answer("[1-2]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  EXPECT_EQ(run.output(),
            "\x1b[2JOUR DOORS\r\n\x1b[0;1;37;40m45 Minutes Left!\n\rPick a door [1-2]: "
            "\r\n\f\x1b[2J\x1b[H");
}

// A pseudo-terminal as Linux BBS packages hand it over: cooked mode, echo on.
TEST_F(Site, CookedTerminalIsMadeRawAndHangUpEndsTheRun) {
  auto setup = Run();
  setup.terminal = true;
  DoorRun run(setup);
  run.Answer("[1-2]: ", "7\r");
  ASSERT_TRUE(run.WaitFor("[1-2]: "));
  // LF CR arrive unchanged, the key is echoed once, by the program.
  EXPECT_EQ(run.output(), Menu() + "7\r\n\f" + Menu());
  auto start = std::chrono::steady_clock::now();
  run.HangUp();
  EXPECT_EQ(run.Finish(3000), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace

namespace {

TEST_F(Site, OddDoorCountAndHiddenDoors) {
  WriteFile(dir / "DOORS.LST", std::string(kDoorList) + "Tetris;TETRIS.BAT\r\n");
  DoorRun run(Run({"/L:DOORS.LST", "/N:2", "/H"}));
  run.Answer("[1-3]: ", "\r");
  EXPECT_EQ(run.Finish(), 100);
  // Chess needs 30, the caller has 20: hidden under /H, its number kept.
  std::string rows = Row(Cell(1, "Word Hunt"), Cell(2, "********")) + LastRow(Cell(3, "Tetris"));
  EXPECT_EQ(run.output(), PlainMenu(rows, 45, "Pick a door", 3) + "\r\n\f");
}

}  // namespace

namespace {

TEST_F(Site, MenuComesAtOnceAndWaitingUsesNoProcessorTime) {
  auto start = std::chrono::steady_clock::now();
  DoorRun run(Run());
  ASSERT_TRUE(run.WaitFor("[1-2]: "));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  long before = run.CpuTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  long after = run.CpuTicks();
  EXPECT_GE(before, 0);
  EXPECT_LE(after - before, 1);  // ticks of 10 ms
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 100);
}

}  // namespace

namespace {

// The other ways the line can go (end of input above): the run ends with 1, nothing more is sent.
TEST_F(Site, LineLossEndsWithErrorLevelOne) {
  enum class Loss { BrokenOutput, Terminate, HangUpSignal };
  for (Loss loss : {Loss::BrokenOutput, Loss::Terminate, Loss::HangUpSignal}) {
    SCOPED_TRACE(static_cast<int>(loss));
    DoorRun run(Run());
    ASSERT_TRUE(run.WaitFor("[1-2]: "));
    switch (loss) {
      case Loss::BrokenOutput:
        run.StopReading();
        run.Type("7\r");  // the next pass writes into the broken pipe
        break;
      case Loss::Terminate:
        run.Signal(SIGTERM);
        break;
      case Loss::HangUpSignal:
        run.Signal(SIGHUP);
        break;
    }
    EXPECT_EQ(run.Finish(2000), 1);
    if (loss != Loss::BrokenOutput) {
      EXPECT_EQ(run.output(), Menu());
    }
    EXPECT_FALSE(FileThere(dir / "temp2.bat"));
  }
}

}  // namespace
