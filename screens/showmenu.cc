#include "kit/kit.h"
#include "menu/gatewell.h"
#include "screens/screens.h"

namespace {

// The level's own screen first, then the one for everybody.
bool SendScreenFile() {
  if (!Options.SSet) return false;
  return KitSendFile(LevelScreenName) || KitSendFile(Options.S);
}

}  // namespace

void ShowMenu(MenuCycle cycle) {
  if (cycle == MenuCycle::Rip) {
    KitSetAttrib(15);
    KitClearInput();
    KitClearScreen();
    if (!SendScreenFile()) DrawRipMenu();
    return;
  }
  if (!SendScreenFile()) DrawTextMenu();
}
