// The menu as the caller sees it: the sysop's screen files, else a built-in menu. Everything
// drawn comes in as MenuInputs.
#ifndef GATEWELL_SCREENS_SCREENS_H
#define GATEWELL_SCREENS_SCREENS_H

#include <cstdint>

#include "sitefiles/doorlist.h"

enum class MenuCycle { Text, Rip };

struct MenuInputs {
  const DoorListTable* doors;
  uint16_t security;        // the caller's, against each door's level
  bool hideLocked;          // /H: doors above the caller's level show as stars
  const char* screenFile;   // /S: the screen file for every level; null: the built-in menus
  const char* levelScreen;  // the screen file of the caller's level, tried first
};

void ShowMenu(const MenuInputs& menu, MenuCycle cycle);
void DrawTextMenu(const MenuInputs& menu);
void DrawRipMenu(const MenuInputs& menu);

#endif
