#include "kit/console.h"

#include <cstdio>
#include <cstring>

#include "kit/attrib.h"

namespace {

// One draw goes out in as few writes as this buffer allows.
constexpr size_t kBufferSize = 8192;
uint8_t outBuffer[kBufferSize];
size_t outUsed;
bool outFailed;

// The attribute the terminal has now, as far as we know.
int lastSent = KitAttribUnknown;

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

void DrawRow(const KitScreen* screen, int row, KitConsoleWriter write) {
  AppendCursor(write, row, 0);
  for (const KitCell& cell : screen->cells[row]) {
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

void ConsoleDraw(KitScreen* screen, KitConsoleWriter write) {
  if (!screen || !write) return;
  outUsed = 0;
  outFailed = false;
  for (int row = 0; row < KitScreenRows; ++row) {
    if (!screen->rowChanged[row]) continue;
    DrawRow(screen, row, write);
    screen->rowChanged[row] = false;
  }
  int cursorRow = screen->cursorRow < 0 ? 0 : screen->cursorRow;
  int cursorColumn = screen->cursorColumn < 0 ? 0 : screen->cursorColumn;
  if (cursorRow >= KitScreenRows) cursorRow = KitScreenRows - 1;
  if (cursorColumn >= KitScreenColumns) cursorColumn = KitScreenColumns - 1;
  AppendCursor(write, cursorRow, cursorColumn);
  Flush(write);
  // The terminal may now show anything: draw it all again next time.
  if (outFailed) ConsoleInvalidate(screen);
}

void ConsoleInvalidate(KitScreen* screen) {
  if (screen) {
    for (bool& changed : screen->rowChanged) changed = true;
  }
  lastSent = KitAttribUnknown;
}

void ConsoleReset(KitConsoleWriter write) {
  static const char kReset[] = "\x1b[0m\x1b[2J\x1b[H";
  lastSent = KitAttribUnknown;
  if (write) write(reinterpret_cast<const uint8_t*>(kReset), sizeof kReset - 1);
}
