// The built-in RIP menu: a RIPscrip screen of mouse buttons, one a door, and an Exit button.
#include <cstring>

#include "kit/kit.h"
#include "screens/screens.h"

namespace {

// Stand-ins for a colour text too short to hold the two RIP characters.
constexpr char kButtonColour = '9';  // light blue buttons
constexpr char kBarPattern = '1';    // a solid bar

char ColourAt(const MenuInputs& menu, int position, char standIn) {
  const char* colours = MenuColours(*menu.doors);
  return static_cast<int>(strlen(colours)) > position ? colours[position] : standIn;
}

struct RipColumn {
  const char* x;  // left edge as a MegaNum
  int first;      // first door of the column
};

constexpr RipColumn kColumns[] = {{"08", 1}, {"69", 13}, {"C9", 25}};
constexpr int kColumnDoors = 12;

void Button(const MenuInputs& menu, const char* x, int row, char half, int door) {
  const char* label = DoorHidden(*menu.doors, door, menu.security, menu.hideLocked)
                          ? "********"
                          : menu.doors->Entries[door].Name;
  KitPrintf("!|1U%s%d%c00000000<>%s<>%d^M\r\n", x, row, half, label, door);
}

}  // namespace

void DrawRipMenu(const MenuInputs& menu) {
  KitPrintf("!|*|1K|w000L270N12|1B00000200LC0500000F080700000007000000\r\n");
  KitPrintf("!|1B00000201E80300000F080700000007000000|1UF474HA7N0000<>Exit<>^M|S0%c07\r\n",
            ColourAt(menu, 7, kBarPattern));
  char buttons = ColourAt(menu, 6, kButtonColour);
  KitPrintf("!|B0000HP6O|1B50090201E8020F000%c080%c00000007000000|Y00000100\r\n", buttons, buttons);
  int doors = menu.doors->DoorCount;
  for (const RipColumn& column : kColumns) {
    int bound = column.first + kColumnDoors;
    int row = 0;
    for (int door = column.first; door <= doors && door < bound; ++door, ++row) {
      Button(menu, column.x, row, 'H', door);
      ++door;
      if (door <= doors) Button(menu, column.x, row, 'Z', door);
    }
  }
  KitPrintf("!|#|#|#\r\n");
}
