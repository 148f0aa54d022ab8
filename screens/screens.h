// The menu as the caller sees it: the sysop's screen files, else a built-in menu.
#ifndef GATEWELL_SCREENS_SCREENS_H
#define GATEWELL_SCREENS_SCREENS_H

enum class MenuCycle { Text, Rip };

void ShowMenu(MenuCycle cycle);
void DrawTextMenu();
void DrawRipMenu();

#endif
