// Draws the local screen on the sysop's terminal in a local call: code page 437 as UTF-8,
// attributes as ANSI colours, only the rows that changed.
#ifndef GATEWELL_KIT_CONSOLE_H
#define GATEWELL_KIT_CONSOLE_H

#include <cstddef>
#include <cstdint>

#include "kit/screen.h"

using KitConsoleWriter = bool (*)(const uint8_t* data, size_t length);

// Draws the rows marked changed (all of them after ConsoleInvalidate) and places the cursor;
// writes nothing when nothing changed.
void ConsoleDraw(KitScreen* screen, KitConsoleWriter write);
void ConsoleInvalidate(KitScreen* screen);
// Clears the terminal and draws everything at the next ConsoleDraw: after something else took
// the terminal over (a shell, a resize).
void ConsoleRedraw(KitScreen* screen);
// The terminal's size in cells; 0 for either, or a size past the screen's: 80 by 25.
void ConsoleSetSize(int rows, int columns);
// Leaves the terminal as it was found: attributes reset, screen cleared, cursor home.
void ConsoleReset(KitConsoleWriter write);
// Forgets the terminal: its size, its attribute and cursor, a pending clear (a fresh session).
void ConsoleResetState();
// The UTF-8 form of a code page 437 byte, zero-terminated (at most 3 bytes and the zero).
const char* Cp437ToUtf8(uint8_t character);

#endif
