// The door's output: text with colour codes, attributes, repeats and clearing, display files in
// the variant the caller's terminal takes (paged and stopped by the caller's keys), and the
// saved screen drawn anew. Above the kernel: each ends the run when the line ended under it,
// and the display files wait for keys.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/console.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/terminal.h"

namespace {

constexpr size_t kPrintfLimit = 512;
constexpr char kPagePrompt[] = "Continue? [Y/n/=]";
constexpr uint8_t kStopKeys[] = {0x03, 0x0B, 0x18};  // Ctrl-C, Ctrl-K, Ctrl-X
constexpr uint8_t kPauseKey = 0x13;                  // Ctrl-S

bool IsStopKey(uint8_t key) {
  return memchr(kStopKeys, key, sizeof kStopKeys) != nullptr;
}

// Looks at the keys typed while a file goes out: true when the caller stopped it.
bool CheckStopKeys() {
  KitPollKeys();
  while (KitKeyWaiting()) {
    uint8_t key = KitPeekKey();
    if (IsStopKey(key)) {
      KitTakeKey();
      return true;
    }
    if (key != kPauseKey) return false;  // typed ahead for what follows
    KitTakeKey();
    if (IsStopKey(KitWaitKey())) return true;
  }
  return false;
}

enum class PageAnswer { Continue, Stop, NonStop };

PageAnswer PagePrompt() {
  uint8_t fileAttribute = KitLocalScreen()->attribute;  // what the file's own codes left
  KitSendAttribute(KitControl.PagePromptColour);
  KitSendText(kPagePrompt);
  KitFlush();
  uint8_t key = KitWaitKey();
  KitSendText("\r");
  KitRepeat(' ', sizeof kPagePrompt - 1);
  KitSendText("\r");
  KitSendAttribute(fileAttribute);
  if (key == 'n' || key == 'N' || IsStopKey(key)) return PageAnswer::Stop;
  if (key == '=') return PageAnswer::NonStop;
  return PageAnswer::Continue;
}

// Sends an open display file; a Ctrl-Z ends it. The page prompt waits until more of the file
// follows, so a file that fills exactly one page ends without it.
void SendStream(FILE* file, bool pausing) {
  int linesPerPage = KitControl.ScreenLength > 1 ? KitControl.ScreenLength - 1 : 1;
  int lines = 0;
  bool promptDue = false;
  uint8_t buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) {
    uint8_t* end = static_cast<uint8_t*>(memchr(buffer, 0x1A, n));
    if (end) n = static_cast<size_t>(end - buffer);
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
      if (promptDue) {
        KitSend(buffer + start, i - start);
        start = i;
        promptDue = false;
        PageAnswer answer = PagePrompt();
        if (answer == PageAnswer::Stop) return;
        if (answer == PageAnswer::NonStop) pausing = false;
      }
      if (pausing && buffer[i] == '\n' && ++lines >= linesPerPage) {
        lines = 0;
        promptDue = true;
      }
    }
    KitSend(buffer + start, n - start);
    KitFlush();
    if (end || CheckStopKeys()) return;
  }
}

bool ContainsRip(const char* name) {
  for (const char* p = name; *p; ++p) {
    if (p[0] == '.' && toupper(static_cast<unsigned char>(p[1])) == 'R' &&
        toupper(static_cast<unsigned char>(p[2])) == 'I' &&
        toupper(static_cast<unsigned char>(p[3])) == 'P') {
      return true;
    }
  }
  return false;
}

// Opens the first variant of a display file that the caller's terminal takes, a RIPscrip one
// only when wanted. The name tried is left in tried.
FILE* OpenVariant(const char* base, bool withRip, char* tried, size_t size) {
  for (const char* const* extension = TerminalOfCaller().extensions; *extension; ++extension) {
    if (!withRip && ContainsRip(*extension)) continue;
    snprintf(tried, size, "%s%s", base, *extension);
    if (FILE* f = KitOpenFile(tried, "rb")) return f;
  }
  return nullptr;
}

// What the sysop sees while a RIPscrip file goes to the caller: the caller's next variant, or a
// framed notice.
void ShowRipLocally(const char* name) {
  char base[260];
  KitCopy(base, sizeof base, name);
  char* dot = strrchr(base, '.');
  if (dot) *dot = '\0';
  char variant[270];
  if (FILE* f = OpenVariant(base, false, variant, sizeof variant)) {
    uint8_t buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) ScreenFeed(KitLocalScreen(), buffer, n);
    fclose(f);
    return;
  }
  char line[80];
  int width = snprintf(line, sizeof line, " RIPscrip file sent: %.50s ", name);
  if (width < 0) return;
  uint8_t frame[3][84];
  memset(frame, 0xCD, sizeof frame);
  frame[0][0] = 0xC9;
  frame[0][width + 1] = 0xBB;
  frame[1][0] = 0xBA;
  memcpy(&frame[1][1], line, static_cast<size_t>(width));
  frame[1][width + 1] = 0xBA;
  frame[2][0] = 0xC8;
  frame[2][width + 1] = 0xBC;
  for (auto& row : frame) {
    ScreenFeed(KitLocalScreen(), row, static_cast<size_t>(width) + 2);
    ScreenFeed(KitLocalScreen(), reinterpret_cast<const uint8_t*>("\r\n"), 2);
  }
}

}  // namespace

void KitSend(const void* data, size_t length) {
  KitOutputSend(data, length);
  KitCheckLine();
}

void KitSendText(const char* text) {
  KitOutputText(text);
  KitCheckLine();
}

void KitPrintf(const char* format, ...) {
  char text[kPrintfLimit];
  va_list args;
  va_start(args, format);
  int formatted = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (formatted <= 0) return;
  size_t length = static_cast<size_t>(formatted) < sizeof text ? static_cast<size_t>(formatted)
                                                               : sizeof text - 1;
  size_t run = 0;
  size_t i = 0;
  while (i < length) {
    char c = text[i];
    if (c != '`' && c != '@') {
      ++i;
      continue;
    }
    KitSend(text + run, i - run);
    if (c == '`') {
      const char* close = static_cast<const char*>(memchr(text + i + 1, '`', length - i - 1));
      size_t end = close ? static_cast<size_t>(close - text) : length;
      KitSetAttrib(KitColourDescription(text + i + 1, static_cast<long>(end - i - 1)));
      i = close ? end + 1 : length;
    } else {
      if (i + 1 < length && static_cast<uint8_t>(text[i + 1]) != 0xFF) {
        KitSetAttrib(static_cast<uint8_t>(text[i + 1]));
      }
      i += 2;
    }
    run = i < length ? i : length;
  }
  if (run < length) KitSend(text + run, length - run);
}

void KitSetAttrib(uint8_t attribute) {
  KitSendAttribute(attribute);
  KitCheckLine();
}

void KitRepeat(char character, uint8_t count) {
  KitSendRepeat(character, count);
  KitCheckLine();
}

void KitClearScreen() {
  if (!KitControl.ScreenClearing) return;
  KitSendClear();
  KitCheckLine();
}

bool KitSendFile(const char* name) {
  char tried[270];
  FILE* file = nullptr;
  bool rip = false;
  if (strchr(name, '.')) {
    KitCopy(tried, sizeof tried, name);
    file = KitOpenFile(tried, "rb");
    rip = ContainsRip(name);
  } else {
    file = OpenVariant(name, true, tried, sizeof tried);
    rip = file && ContainsRip(tried);
  }
  if (!file) return false;
  if (rip) {
    uint8_t buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) {
      uint8_t* end = static_cast<uint8_t*>(memchr(buffer, 0x1A, n));
      if (end) n = static_cast<size_t>(end - buffer);
      // The caller gets the RIPscrip bytes; the local screen shows another variant.
      KitSendToCaller(buffer, n);
      KitFlush();
      if (end || CheckStopKeys()) break;
    }
    ShowRipLocally(tried);
    KitForgetAttribute();  // the local screen now holds another file's colours
  } else {
    SendStream(file, KitControl.PagePausing);
  }
  fclose(file);
  KitFlush();
  return true;
}

bool KitDisplayFileName(const char* name, char* found, size_t size) {
  FILE* file;
  if (strchr(name, '.')) {
    KitCopy(found, size, name);
    file = KitOpenFile(name, "rb");
  } else {
    file = OpenVariant(name, true, found, size);
  }
  if (!file) return false;
  fclose(file);
  return true;
}

bool KitSaveScreen(uint8_t* buffer) {
  return ScreenSave(KitLocalScreen(), buffer);
}

void KitRestoreScreen(const uint8_t* buffer) {
  ScreenRestore(KitLocalScreen(), buffer);
  if (KitControl.LocalCall) {
    ConsoleInvalidate(KitLocalScreen());
    KitFlush();
    return;
  }
  // The caller's screen is drawn anew from the image: cleared, then row by row. Terminals that
  // take positions get each row placed, so a full row's wrap cannot shift the rest.
  KitScreen saved = *KitLocalScreen();
  bool positioned = TerminalOfCaller().cursor != nullptr;
  KitSend("\f", 1);
  KitForgetAttribute();
  bool previousFull = false;
  for (int row = 0; row < KitDoorRows; ++row) {
    int last = KitScreenColumns - 1;
    while (last >= 0 && saved.cells[row][last].character == ' ' &&
           (saved.cells[row][last].attribute & 0x70) == 0) {
      --last;
    }
    if (positioned) {
      if (last < 0) continue;
      KitSendCursor(row, 0);
    } else if (row > 0 && !previousFull) {
      KitSend("\r\n", 2);
    }
    for (int column = 0; column <= last; ++column) {
      KitSendAttribute(saved.cells[row][column].attribute);
      KitSend(&saved.cells[row][column].character, 1);
    }
    previousFull = last == KitScreenColumns - 1;
  }
  if (positioned) KitSendCursor(saved.cursorRow, saved.cursorColumn);
  KitSendAttribute(saved.attribute);
  *KitLocalScreen() = saved;
  KitFlush();
}
