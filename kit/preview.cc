// The caller's output shown on the sysop's terminal for the site check: code page 437 as UTF-8,
// escape sequences passed on as they are, no key read.
#include <cstdio>
#include <cstring>

#include "kit/console.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"

namespace {

long (*lineWriter)(const uint8_t* data, size_t length, int timeoutMs) = nullptr;
bool inEscape = false;

int NoKeys(uint8_t*, int, int) {
  return 0;
}

// All of data to the sysop's terminal, or false: a terminal that takes nothing for the time
// given has stopped the preview.
bool WriteOut(const char* data, size_t length, int timeoutMs) {
  while (length > 0) {
    long n = lineWriter(reinterpret_cast<const uint8_t*>(data), length, timeoutMs);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

long WriteTranslated(const uint8_t* data, size_t length, int timeoutMs) {
  fflush(stdout);  // the check's own lines come first
  char out[1024];
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = data[i];
    const char* piece;
    char single[2] = {static_cast<char>(c), '\0'};
    if (inEscape || c == 0x1B) {
      // CSI sequences end at their final byte (@ to ~) after the opening "[".
      inEscape = c == 0x1B || c == '[' || c < 0x40 || c > 0x7E;
      piece = single;
    } else if (c == '\r' || c == '\n') {
      piece = single;
    } else if (c < 0x20) {
      continue;  // a clear screen or a bell would disturb the sysop's terminal
    } else {
      piece = Cp437ToUtf8(c);
    }
    size_t n = strlen(piece);
    if (used + n > sizeof out) {
      if (!WriteOut(out, used, timeoutMs)) return -1;
      used = 0;
    }
    for (const char* p = piece; *p; ++p) out[used++] = *p;  // bytes, no terminator
  }
  return used == 0 || WriteOut(out, used, timeoutMs) ? static_cast<long>(length) : -1;
}

}  // namespace

void KitPreviewStart() {
  if (!lineWriter) lineWriter = KitOs.WriteBytes;
  KitOs.WriteBytes = WriteTranslated;
  KitOs.ReadKeys = NoKeys;
  KitControl.LocalCall = false;
  KitControl.ScreenClearing = false;
  if (KitControl.MinutesLeft <= 0) KitControl.MinutesLeft = 60;
  if (KitControl.InactivityTimeout == 0) KitControl.InactivityTimeout = 200;
  KitSetMinuteStartMs(KitOs.MonotonicMs());
  KitActivity();
  KitLineAlive();
  ScreenReset(KitLocalScreen());
  KitForgetAttribute();
}

void KitPreviewBytes(const void* data, size_t length) {
  if (!lineWriter) return;
  KitFlush();  // what the kit still holds goes first
  WriteTranslated(static_cast<const uint8_t*>(data), length, KitWriteWaitMs(0));
}
