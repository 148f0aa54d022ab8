// Files full of the wrong bytes: the readers cut, skip and go on, and never write past a field
// (the sanitizer build turns any stray write into a failure).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "kit/dropfile.h"
#include "kit/kit.h"
#include "sitefiles/config.h"
#include "sitefiles/doorlist.h"
#include "tests/test_helpers.h"

namespace {

// Bytes that matter to the readers, mixed with anything at all.
std::string Noise(std::mt19937& random) {
  static const char kSpecial[] = {'\r', '\n', ';', '\x1a', ' ', '\t', '0', '9', '-', ':', '\0'};
  std::uniform_int_distribution<int> length(0, 600);
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_int_distribution<int> byte(0, 255);
  // Both bounds of the distribution are inclusive and the array has no closing NUL of its own, so
  // its 11 bytes give the indexes 0 to 10.
  std::uniform_int_distribution<int> special(0, sizeof kSpecial - 1);
  std::string text;
  for (int i = length(random); i > 0; --i) {
    // One byte in four is drawn from all 256 values and the other three from the special ones, so
    // line ends, separators and NULs come often enough to make many short, broken lines. A length
    // of 0 gives an empty file.
    text += pick(random) == 0 ? static_cast<char>(byte(random)) : kSpecial[special(random)];
  }
  return text;
}

// The search stops at the field's size, where strlen would run on into the next field if the
// terminator were missing.
bool Terminated(const char* field, size_t size) {
  return memchr(field, '\0', size) != nullptr;
}

TEST(Robustness, DoorListsOfNoise) {
  // One table serves all the rounds and is not cleared here, so each load after the first starts
  // on what the last one left.
  static DoorListTable DoorList;
  TempDir dir;
  ScopedChdir in(dir.path());
  // The fixed seed makes a failing round come again on the next run.
  std::mt19937 random(20261222);
  for (int round = 0; round < 300; ++round) {
    WriteFile(dir / "DOORS.LST", Noise(random));
    LoadDoorList("DOORS.LST", &DoorList);
    // Checked before the loop because the count bounds its indexes; a failed ASSERT leaves the
    // test. Entry 0 is the list's heading, not a door, so the loop runs from 0 up to and including
    // the count.
    ASSERT_LE(DoorList.DoorCount, 98);
    for (int i = 0; i <= DoorList.DoorCount; ++i) {
      const DoorEntry& e = DoorList.Entries[i];
      ASSERT_TRUE(Terminated(e.Name, sizeof e.Name));
      ASSERT_TRUE(Terminated(e.BatchFileName, sizeof e.BatchFileName));
      ASSERT_TRUE(Terminated(e.LineText, sizeof e.LineText));
    }
  }
}

TEST(Robustness, DropFilesOfNoise) {
  TempDir dir;
  ScopedChdir in(dir.path());
  for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK"}) unsetenv(name);
  std::mt19937 random(7);
  const char* names[] = {"DORINFO1.DEF", "DOOR.SYS",     "CHAIN.TXT",
                         "SFDOORS.DAT",  "CALLINFO.BBS", "EXITINFO.BBS"};
  for (int round = 0; round < 300; ++round) {
    for (const char* name : names) WriteFile(dir / name, Noise(random));
    // From all zeros, a field loses its terminator only if the reader fills it to the last byte.
    // The node is set afterwards, since this wipes it too.
    KitControl = {};
    KitControl.Node = 1;
    DropFileRead(&KitControl);
    ASSERT_TRUE(Terminated(KitControl.UserName, sizeof KitControl.UserName));
    ASSERT_TRUE(Terminated(KitControl.Location, sizeof KitControl.Location));
    ASSERT_TRUE(Terminated(KitControl.SysopName, sizeof KitControl.SysopName));
    ASSERT_TRUE(Terminated(KitControl.SystemName, sizeof KitControl.SystemName));
  }
}

TEST(Robustness, ConfigurationFilesOfNoise) {
  TempDir dir;
  ScopedChdir in(dir.path());
  std::mt19937 random(11);
  // Entries that end in a space take the noise as their value; the two that end in a line break
  // are whole, and the noise after them starts a line of its own.
  const std::string keywords[] = {"BBSDir ",
                                  "LogFileName ",
                                  "CustomFileName custom.txt\r\n",
                                  "CustomFileLine UserName\r\n",
                                  "SundayPagingHours ",
                                  "ChatUserColour ",
                                  "Personality ",
                                  "Node "};
  std::uniform_int_distribution<size_t> keyword(0, std::size(keywords) - 1);
  for (int round = 0; round < 300; ++round) {
    std::string config;
    for (int line = 0; line < 8; ++line) config += keywords[keyword(random)] + Noise(random);
    WriteFile(dir / "door.cfg", config);
    // Written before the configuration is read, because a CustomFileName line drawn above may name
    // it.
    WriteFile(dir / "custom.txt", Noise(random));
    KitControl = {};
    ConfigBegin(0);
    ConfigReadLines("door.cfg");
    ASSERT_TRUE(Terminated(KitControl.BBSDir, sizeof KitControl.BBSDir));
    ASSERT_TRUE(Terminated(KitControl.LogFileName, sizeof KitControl.LogFileName));
    ASSERT_TRUE(Terminated(KitControl.Personality, sizeof KitControl.Personality));
    ASSERT_TRUE(Terminated(KitControl.UserName, sizeof KitControl.UserName));
  }
}

}  // namespace
