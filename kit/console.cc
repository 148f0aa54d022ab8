#include "kit/console.h"

#include <cstdio>
#include <cstring>

#include "kit/attrib.h"

namespace {

constexpr int kStatusRows = KitScreenRows - KitDoorRows;

// One draw goes out in as few writes as this buffer allows.
constexpr size_t kBufferSize = 8192;

struct ConsoleState {
  uint8_t outBuffer[kBufferSize];
  size_t outUsed;
  bool outFailed;
  // The attribute the terminal has now, as far as we know.
  int lastSent = KitAttribUnknown;
  // The part of the terminal that is drawn on: at most the screen's 80 by 25.
  int terminalRows = KitScreenRows;
  int terminalColumns = KitScreenColumns;
  // On a terminal with too few rows for the door's 23: the first door row shown.
  int doorTop = 0;
  bool clearFirst = false;
  // Where the terminal's cursor was left; -1: not known.
  int shownRow = -1;
  int shownColumn = -1;
};

ConsoleState console;

void Flush(KitConsoleWriter write) {
  if (console.outUsed > 0 && !console.outFailed && !write(console.outBuffer, console.outUsed))
    console.outFailed = true;
  console.outUsed = 0;
}

void Append(KitConsoleWriter write, const char* data, size_t length) {
  if (length > kBufferSize) return;  // pieces are a few bytes; never the case
  if (console.outUsed + length > kBufferSize) Flush(write);
  memcpy(console.outBuffer + console.outUsed, data, length);
  console.outUsed += length;
}

void AppendCursor(KitConsoleWriter write, int row, int column) {
  char text[32];
  int n = snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
  if (n > 0 && static_cast<size_t>(n) < sizeof text) Append(write, text, static_cast<size_t>(n));
}

// Draws a screen row on a terminal row, as many columns as the terminal has.
void DrawRow(const KitScreen* screen, int row, int terminalRow, KitConsoleWriter write) {
  AppendCursor(write, terminalRow, 0);
  for (int column = 0; column < console.terminalColumns; ++column) {
    const KitCell& cell = screen->cells[row][column];
    if (cell.attribute != console.lastSent) {
      char codes[32];
      size_t n = KitAnsiAttrib(console.lastSent, cell.attribute, codes, sizeof codes);
      Append(write, codes, n);
      console.lastSent = cell.attribute;
    }
    const char* glyph = Cp437ToUtf8(cell.character);
    Append(write, glyph, strlen(glyph));
  }
}

}  // namespace

// A terminal of fewer than 25 rows keeps the status line on its bottom rows and shows the part
// of the door's rows that holds the cursor; a narrower one shows the left columns.
void ConsoleDraw(KitScreen* screen, KitConsoleWriter write) {
  if (!screen || !write) return;
  console.outUsed = 0;
  console.outFailed = false;
  const int statusShown = console.terminalRows < kStatusRows ? console.terminalRows : kStatusRows;
  const int doorShown = console.terminalRows - statusShown;
  const int statusTop = console.terminalRows - statusShown;
  int cursorRow = KitClamp(screen->cursorRow, 0, KitScreenRows - 1);
  int cursorColumn = KitClamp(screen->cursorColumn, 0, KitScreenColumns - 1);
  int top = console.doorTop;
  if (cursorRow < KitDoorRows) {
    if (cursorRow < top) top = cursorRow;
    if (doorShown > 0 && cursorRow >= top + doorShown) top = cursorRow - doorShown + 1;
  }
  top = KitClamp(top, 0, KitDoorRows - doorShown);
  bool all = console.clearFirst;
  bool allDoorRows = all || top != console.doorTop;
  console.doorTop = top;
  if (console.clearFirst) {
    static const char kClear[] = "\x1b[0m\x1b[2J";
    Append(write, kClear, sizeof kClear - 1);
    console.lastSent = KitAttribUnknown;
    console.clearFirst = false;
  }
  bool drawn = false;
  for (int row = top; row < top + doorShown; ++row) {
    if (!allDoorRows && !screen->rowChanged[row]) continue;
    DrawRow(screen, row, row - top, write);
    screen->rowChanged[row] = false;
    drawn = true;
  }
  for (int i = 0; i < statusShown; ++i) {
    int row = KitScreenRows - statusShown + i;
    if (!all && !screen->rowChanged[row]) continue;
    DrawRow(screen, row, statusTop + i, write);
    screen->rowChanged[row] = false;
    drawn = true;
  }
  int terminalRow;
  if (cursorRow >= KitDoorRows) {
    terminalRow = statusTop + cursorRow - (KitScreenRows - statusShown);
  } else {
    terminalRow = cursorRow - top;
  }
  terminalRow = KitClamp(terminalRow, 0, console.terminalRows - 1);
  int terminalColumn = KitClamp(cursorColumn, 0, console.terminalColumns - 1);
  if (drawn || terminalRow != console.shownRow || terminalColumn != console.shownColumn) {
    AppendCursor(write, terminalRow, terminalColumn);
  }
  Flush(write);
  console.shownRow = terminalRow;
  console.shownColumn = terminalColumn;
  // The terminal may now show anything: draw it all again next time.
  if (console.outFailed) ConsoleInvalidate(screen);
}

void ConsoleInvalidate(KitScreen* screen) {
  if (screen) {
    for (bool& changed : screen->rowChanged) changed = true;
  }
  console.lastSent = KitAttribUnknown;
  console.shownRow = console.shownColumn = -1;
}

void ConsoleRedraw(KitScreen* screen) {
  ConsoleInvalidate(screen);
  console.clearFirst = true;
}

void ConsoleSetSize(int rows, int columns) {
  console.terminalRows = rows > 0 && rows < KitScreenRows ? rows : KitScreenRows;
  console.terminalColumns = columns > 0 && columns < KitScreenColumns ? columns : KitScreenColumns;
}

void ConsoleReset(KitConsoleWriter write) {
  static const char kReset[] = "\x1b[0m\x1b[2J\x1b[H";
  console.lastSent = KitAttribUnknown;
  console.shownRow = console.shownColumn = -1;
  if (write) write(reinterpret_cast<const uint8_t*>(kReset), sizeof kReset - 1);
}

void ConsoleResetState() {
  console = ConsoleState{};
}
