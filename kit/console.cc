#include "kit/console.h"

#include <cstdio>
#include <cstring>

#include "kit/attrib.h"

namespace {

constexpr int kStatusRows = KitScreenRows - KitDoorRows;

// One draw goes out in as few writes as this buffer allows.
constexpr size_t kBufferSize = 8192;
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

void Flush(KitConsoleWriter write) {
  if (outUsed > 0 && !outFailed && !write(outBuffer, outUsed)) outFailed = true;
  outUsed = 0;
}

void Append(KitConsoleWriter write, const char* data, size_t length) {
  if (length > kBufferSize) return;  // pieces are a few bytes; never the case
  if (outUsed + length > kBufferSize) Flush(write);
  memcpy(outBuffer + outUsed, data, length);
  outUsed += length;
}

void AppendCursor(KitConsoleWriter write, int row, int column) {
  char text[32];
  int n = snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
  if (n > 0 && static_cast<size_t>(n) < sizeof text) Append(write, text, static_cast<size_t>(n));
}

// Draws a screen row on a terminal row, as many columns as the terminal has.
void DrawRow(const KitScreen* screen, int row, int terminalRow, KitConsoleWriter write) {
  AppendCursor(write, terminalRow, 0);
  for (int column = 0; column < terminalColumns; ++column) {
    const KitCell& cell = screen->cells[row][column];
    if (cell.attribute != lastSent) {
      char codes[32];
      size_t n = KitAnsiAttrib(lastSent, cell.attribute, codes, sizeof codes);
      Append(write, codes, n);
      lastSent = cell.attribute;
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
  outUsed = 0;
  outFailed = false;
  const int statusShown = terminalRows < kStatusRows ? terminalRows : kStatusRows;
  const int doorShown = terminalRows - statusShown;
  const int statusTop = terminalRows - statusShown;
  int cursorRow = KitClamp(screen->cursorRow, 0, KitScreenRows - 1);
  int cursorColumn = KitClamp(screen->cursorColumn, 0, KitScreenColumns - 1);
  int top = doorTop;
  if (cursorRow < KitDoorRows) {
    if (cursorRow < top) top = cursorRow;
    if (doorShown > 0 && cursorRow >= top + doorShown) top = cursorRow - doorShown + 1;
  }
  top = KitClamp(top, 0, KitDoorRows - doorShown);
  bool all = clearFirst;
  bool allDoorRows = all || top != doorTop;
  doorTop = top;
  if (clearFirst) {
    static const char kClear[] = "\x1b[0m\x1b[2J";
    Append(write, kClear, sizeof kClear - 1);
    lastSent = KitAttribUnknown;
    clearFirst = false;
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
  terminalRow = KitClamp(terminalRow, 0, terminalRows - 1);
  int terminalColumn = KitClamp(cursorColumn, 0, terminalColumns - 1);
  if (drawn || terminalRow != shownRow || terminalColumn != shownColumn) {
    AppendCursor(write, terminalRow, terminalColumn);
  }
  Flush(write);
  shownRow = terminalRow;
  shownColumn = terminalColumn;
  // The terminal may now show anything: draw it all again next time.
  if (outFailed) ConsoleInvalidate(screen);
}

void ConsoleInvalidate(KitScreen* screen) {
  if (screen) {
    for (bool& changed : screen->rowChanged) changed = true;
  }
  lastSent = KitAttribUnknown;
  shownRow = shownColumn = -1;
}

void ConsoleRedraw(KitScreen* screen) {
  ConsoleInvalidate(screen);
  clearFirst = true;
}

void ConsoleSetSize(int rows, int columns) {
  terminalRows = rows > 0 && rows < KitScreenRows ? rows : KitScreenRows;
  terminalColumns = columns > 0 && columns < KitScreenColumns ? columns : KitScreenColumns;
}

void ConsoleReset(KitConsoleWriter write) {
  static const char kReset[] = "\x1b[0m\x1b[2J\x1b[H";
  lastSent = KitAttribUnknown;
  shownRow = shownColumn = -1;
  if (write) write(reinterpret_cast<const uint8_t*>(kReset), sizeof kReset - 1);
}
