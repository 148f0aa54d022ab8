#include "menu/cycle.h"

#include <cstdint>
#include <cstdio>

#include "kit/kit.h"
#include "options/options.h"
#include "sitefiles/doorlist.h"
#include "sitefiles/logfile.h"
#include "sitefiles/usagelog.h"

namespace {

constexpr int kErrorLevelDoor = 200;
constexpr int kErrorLevelLeave = 100;
constexpr char kCannotStart[] = "That door cannot be started now.";

constexpr int kReadMs = 3000;  // for the caller to read why a door did not start
constexpr int kPathMax = 300;

int ShownDoorCount(const DoorListTable& doors) {
  return doors.DoorCount > 0 ? doors.DoorCount : 0;
}

// The door's batch file becomes the temporary batch file whole, or the loop gets none: a door
// that cannot be handed off is the sysop's to mend, and the caller is back at the menu.
void HandOff(const DoorEntry& entry, int number, const char* tempBatchFile, bool rip) {
  KitCopyResult result = KitCopyFileWhole(entry.BatchFileName, tempBatchFile);
  if (result == KitCopyOk) {
    AppendHandOffLine(entry.Name, rip);
    UsageVisitBegin(VisitStateFile, number, entry.Name);
    KitNodeInDoor(entry.Name);
    KitExit(kErrorLevelDoor, false);
  }
  char path[kPathMax];
  if (result == KitCopySourceFailed) {
    KitShownPath(entry.BatchFileName, path, sizeof path);
    KitSysopLog(true, path, "door \"%s\" not started: its batch file cannot be read (%s)",
                entry.Name, KitFileError());
  } else {
    KitShownPath(tempBatchFile, path, sizeof path);
    // No door can be handed off through a directory that takes no file at all.
    if (result == KitCopyTargetFailed) {
      KitCriticalError("Unable to write the temporary batch file.", path, KitFileError());
    }
    KitSysopLog(true, path,
                "door \"%s\" not started: the temporary batch file could not be written whole "
                "(%s)",
                entry.Name, KitFileError());
  }
  KitPrintf("\n\r%s\n\r", kCannotStart);
  KitHoldLine(kReadMs);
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
