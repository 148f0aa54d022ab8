#include "menu/cycle.h"

#include <cstdint>
#include <cstdio>

#include "kit/kit.h"
#include "menu/options.h"
#include "sitefiles/doorlist.h"
#include "sitefiles/logfile.h"
#include "sitefiles/usagelog.h"

namespace {

constexpr int kErrorLevelDoor = 200;
constexpr int kErrorLevelLeave = 100;

uint8_t CopyBuffer[512];

int ShownDoorCount(const DoorListTable& doors) {
  return doors.DoorCount > 0 ? doors.DoorCount : 0;
}

[[noreturn]] void HandOff(const DoorEntry& entry, int number, const char* tempBatchFile, bool rip) {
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
  FILE* temp = KitOpenFile(tempBatchFile, "wb");
  if (!temp) KitPrintf("Can't create temp batch file");
  bool handedOff = batch && temp;
  if (handedOff) {
    size_t n;
    while ((n = fread(CopyBuffer, 1, sizeof CopyBuffer, batch)) > 0) {
      if (fwrite(CopyBuffer, 1, n, temp) != n) handedOff = false;
    }
  }
  if (batch) fclose(batch);
  if (temp && fclose(temp) != 0) handedOff = false;
  // Only a door that can start is visited.
  if (handedOff) UsageVisitBegin(VisitStateFile, number, entry.Name);
  KitNodeInDoor(entry.Name);
  KitExit(kErrorLevelDoor, false);
}

[[noreturn]] void RunCycle(const MenuInputs& menu, const char* tempBatchFile, bool rip) {
  const DoorListTable& doors = *menu.doors;
  for (;;) {
    MenuInputs shown = menu;
    shown.security = KitControl.Security;  // as it stands now, after any sysop key
    ShowMenu(shown, rip ? MenuCycle::Rip : MenuCycle::Text);
    if (rip) KitPrintf("\n\r");
    KitPrintf("`bright white black`%d Minutes Left!\n\r", KitControl.MinutesLeft);
    char input[3];
    if (rip) {
      KitPrintf("%s [01-%d]: ", MenuPrompt(doors), ShownDoorCount(doors));
      KitClearInput();
      KitInputString(input, 2, '\r', '9');
      KitPrintf("!|*|1K|w0000270O12|#|#|#\r\n");
    } else {
      KitPrintf("%s [1-%d]: ", MenuPrompt(doors), ShownDoorCount(doors));
      KitClearInput();
      KitInputString(input, 2, '0', '9');
      KitClearScreen();
    }
    auto choice = static_cast<int16_t>(KitDecimalValue(input));
    if (choice <= 0) KitExit(kErrorLevelLeave, false);
    if (choice > doors.DoorCount) continue;
    if (KitControl.Security < RequiredLevel(doors.Entries[choice])) continue;
    HandOff(doors.Entries[choice], choice, tempBatchFile, rip);
  }
}

}  // namespace

void RunTextCycle(const MenuInputs& menu, const char* tempBatchFile) {
  RunCycle(menu, tempBatchFile, false);
}

void RunRipCycle(const MenuInputs& menu, const char* tempBatchFile) {
  RunCycle(menu, tempBatchFile, true);
}
