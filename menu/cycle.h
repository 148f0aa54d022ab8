// The menu cycles: menu, prompt, choice, and the hand-off of a door to the outer loop.
#ifndef GATEWELL_MENU_CYCLE_H
#define GATEWELL_MENU_CYCLE_H

#include "screens/screens.h"

// A picked door's batch file is copied to tempBatchFile. The menu's security is the caller's
// at each showing, whatever menu holds. Neither returns.
[[noreturn]] void RunTextCycle(const MenuInputs& menu, const char* tempBatchFile);
[[noreturn]] void RunRipCycle(const MenuInputs& menu, const char* tempBatchFile);

#endif
