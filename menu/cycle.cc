// The menu cycles: menu, prompt, choice, and the hand-off of a door to the outer loop.
#include <cstdint>
#include <cstdio>

#include "kit/kit.h"
#include "menu/gatewell.h"
#include "screens/screens.h"
#include "sitefiles/logfile.h"

namespace {

constexpr int kErrorLevelDoor = 200;
constexpr int kErrorLevelLeave = 100;

uint8_t CopyBuffer[512];

int ShownDoorCount() {
  return DoorList.DoorCount > 0 ? DoorList.DoorCount : 0;
}

[[noreturn]] void HandOff(int door, bool rip) {
  const DoorEntry& entry = DoorList.Entries[door];
  AppendHandOffLine(entry.Name, rip);
  // Read only, so a door whose batch file is read-only still starts.
  FILE* batch = KitOpenFile(entry.BatchFileName, "rb");
  if (!batch) {
    if (rip) {
      KitPrintf("Can't open file %s", entry.BatchFileName);
    } else {
      KitPrintf("Can't open file");
    }
  }
  // Cut to zero first: stale bytes of an earlier door must never follow the new ones.
  FILE* temp = KitOpenFile(TempBatchFile, "wb");
  if (!temp) KitPrintf("Can't create temp batch file");
  if (batch && temp) {
    size_t n;
    while ((n = fread(CopyBuffer, 1, sizeof CopyBuffer, batch)) > 0) {
      fwrite(CopyBuffer, 1, n, temp);
    }
  }
  if (batch) fclose(batch);
  if (temp) fclose(temp);
  KitNodeInDoor(entry.Name);
  KitExit(kErrorLevelDoor, false);
}

[[noreturn]] void RunCycle(bool rip) {
  for (;;) {
    ShowMenu(rip ? MenuCycle::Rip : MenuCycle::Text);
    if (rip) KitPrintf("\n\r");
    KitPrintf("`bright white black`%d Minutes Left!\n\r", KitControl.MinutesLeft);
    char input[3];
    if (rip) {
      KitPrintf("%s [01-%d]: ", MenuPrompt(), ShownDoorCount());
      KitClearInput();
      KitInputString(input, 2, '\r', '9');
      KitPrintf("!|*|1K|w0000270O12|#|#|#\r\n");
    } else {
      KitPrintf("%s [1-%d]: ", MenuPrompt(), ShownDoorCount());
      KitClearInput();
      KitInputString(input, 2, '0', '9');
      KitClearScreen();
    }
    auto choice = static_cast<int16_t>(KitDecimalValue(input));
    if (choice <= 0) KitExit(kErrorLevelLeave, false);
    if (choice > DoorList.DoorCount) continue;
    if (KitControl.Security < RequiredLevel(DoorList.Entries[choice])) continue;
    HandOff(choice, rip);
  }
}

}  // namespace

void RunTextCycle() {
  RunCycle(false);
}

void RunRipCycle() {
  RunCycle(true);
}
