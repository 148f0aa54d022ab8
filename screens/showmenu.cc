#include "kit/kit.h"
#include "screens/screens.h"

namespace {

// The level's own screen first, then the one for everybody.
bool SendScreenFile(const MenuInputs& menu) {
  if (!menu.screenFile) return false;
  return KitSendFile(menu.levelScreen) || KitSendFile(menu.screenFile);
}

}  // namespace

void ShowMenu(const MenuInputs& menu, MenuCycle cycle) {
  if (cycle == MenuCycle::Rip) {
    KitSetAttrib(15);
    KitClearInput();
    KitClearScreen();
    if (!SendScreenFile(menu)) DrawRipMenu(menu);
    return;
  }
  if (!SendScreenFile(menu)) DrawTextMenu(menu);
}
