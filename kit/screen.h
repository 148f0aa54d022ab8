// The local screen: a PC text screen of 80 by 25 cells kept in memory and fed with every byte
// the caller receives (plain text, ANSI and AVATAR codes interpreted).
#ifndef GATEWELL_KIT_SCREEN_H
#define GATEWELL_KIT_SCREEN_H

#include <cstddef>
#include <cstdint>

constexpr int KitScreenColumns = 80;
constexpr int KitScreenRows = 25;
constexpr int KitDoorRows = 23;  // rows 1 to 23 hold the door's output; the rest the status line

struct KitCell {
  uint8_t character;
  uint8_t attribute;
};

// Escape-sequence reader state, fixed size.
struct KitScreenParser {
  uint8_t state;
  uint8_t paramCount;
  uint16_t params[16];
  uint8_t avatarBytes[4];
  uint8_t avatarCount;
};

struct KitScreen {
  KitCell cells[KitScreenRows][KitScreenColumns];
  int cursorRow;  // 0-based, absolute
  int cursorColumn;
  uint8_t attribute;
  // The output window, 0-based and inclusive; door output stays inside it.
  int windowLeft, windowTop, windowRight, windowBottom;
  int savedRow, savedColumn;       // ANSI save/restore cursor
  bool rowChanged[KitScreenRows];  // since the console last drew the row
  KitScreenParser parser;
};

// Limits value to low..high; low wins where the two cross.
inline int KitClamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

// Blank screen in attribute 0x07, cursor home, window rows 1 to 23 over the full width.
void ScreenReset(KitScreen* screen);
void ScreenFeed(KitScreen* screen, const uint8_t* bytes, size_t length);
// The 4004-byte image: cursor column, cursor row, attribute, window left (one byte each), then
// 25 rows of 80 character and attribute pairs. Fails unless the window spans all 80 columns.
bool ScreenSave(const KitScreen* screen, uint8_t* image);
void ScreenRestore(KitScreen* screen, const uint8_t* image);
// Writes text straight into the cells of one row (status line), without moving the cursor.
void ScreenPutText(KitScreen* screen, int row, int column, const char* text, uint8_t attribute);

#endif
