// The built-in text menu: a framed box of 78 columns with the doors in two columns.
#include <cstdint>
#include <cstring>

#include "kit/kit.h"
#include "screens/screens.h"

namespace {

constexpr uint8_t kGapAttribute = 15;
constexpr uint8_t kScreenAttribute = 15;  // bright white on black, as the text after the frame
const char kHiddenName[] = "********";

// Colour components whose character is no colour digit keep these start values.
constexpr int kFrameForeground = 15;
constexpr int kFrameBackground = 1;
constexpr int kItemForeground = 14;
constexpr int kItemBackground = 1;

int Component(const MenuInputs& menu, int position, int startValue) {
  const char* colours = MenuColours(*menu.doors);
  if (static_cast<int>(strlen(colours)) <= position) return startValue;
  char c = colours[position];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return startValue;
}

bool Hidden(const MenuInputs& menu, int door) {
  return DoorHidden(*menu.doors, door, menu.security, menu.hideLocked);
}

void Cell(const MenuInputs& menu, int door) {
  KitPrintf("%.2d..%-29s", door, Hidden(menu, door) ? kHiddenName : menu.doors->Entries[door].Name);
}

void LeftEdge(uint8_t frame) {
  KitSetAttrib(frame);
  KitPrintf("\xBA ");
}

void RightEdge(uint8_t frame) {
  KitSetAttrib(frame);
  KitPrintf(" \xBA`bright white black`\n\r");
}

// The end of a door row: the item colour's last blanks, the gap and the border.
void RowEnd(uint8_t frame) {
  KitRepeat(' ', 3);
  KitSetAttrib(kGapAttribute);
  KitRepeat(' ', 2);
  RightEdge(frame);
}

void DoorRow(const MenuInputs& menu, uint8_t frame, uint8_t item, int left, int right,
             bool evenLayout) {
  LeftEdge(frame);
  KitSetAttrib(item);
  if (evenLayout && Hidden(menu, left)) {
    KitPrintf("   %.2d..%-29s", left, kHiddenName);
  } else {
    KitRepeat(' ', 3);
    Cell(menu, left);
  }
  Cell(menu, right);
  RowEnd(frame);
}

}  // namespace

void DrawTextMenu(const MenuInputs& menu) {
  KitClearInput();
  int frameForeground = Component(menu, 0, kFrameForeground);
  int frameBackground = Component(menu, 1, kFrameBackground);
  int itemForeground = Component(menu, 3, kItemForeground);
  int itemBackground = Component(menu, 4, kItemBackground);
  // The screen is cleared in the menu's colour: a terminal with a light background of its own
  // gets the menu's black all over, not only under the frame.
  KitSetAttrib(kScreenAttribute);
  KitClearScreen();
  KitClearInput();
  auto frame = static_cast<uint8_t>(frameBackground * 16 + frameForeground);
  auto item = static_cast<uint8_t>(itemBackground * 16 + itemForeground);

  KitSetAttrib(frame);
  KitPrintf("\xC9");
  KitRepeat('\xCD', 76);
  KitPrintf("\xBB`bright white black`\n\r");

  LeftEdge(frame);
  KitSetAttrib(item);
  KitRepeat(' ', 72);
  KitSetAttrib(frame);
  KitPrintf("   \xBA`bright white black`\n\r");

  int doors = menu.doors->DoorCount > 0 ? menu.doors->DoorCount : 0;
  int half = doors / 2;
  bool even = doors % 2 == 0;
  for (int row = 1; row <= half; ++row) DoorRow(menu, frame, item, row, row + half, even);
  if (!even) {
    LeftEdge(frame);
    KitSetAttrib(item);
    KitRepeat(' ', 36);
    Cell(menu, doors);
    RowEnd(frame);
  }

  LeftEdge(frame);
  KitSetAttrib(item);
  KitRepeat(' ', 72);
  KitSetAttrib(kGapAttribute);
  KitRepeat(' ', 2);
  RightEdge(frame);

  KitSetAttrib(frame);
  KitPrintf("\xBA");
  KitRepeat(' ', 5);
  KitSetAttrib(kGapAttribute);
  KitRepeat(' ', 20);
  KitPrintf("[Enter] to Leave");
  KitRepeat(' ', 34);
  RightEdge(frame);

  KitSetAttrib(frame);
  KitPrintf("\xC8");
  KitRepeat('\xCD', 76);
  KitPrintf("\xBC`bright white black`\n\n\r");
}
