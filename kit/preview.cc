// The caller's output shown on the sysop's terminal for the site check: a transport under the
// caller's line that shows code page 437 as UTF-8 on standard output, the colours and moves of
// ANSI passed on, and reads no key.
#include <cstdio>
#include <cstring>

#include "kit/console.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/line.h"
#include "kit/platform.h"

namespace {

bool started = false;
// A CSI sequence is held until its final byte says what it does.
enum EscapeState : uint8_t { kText, kEscape, kSequence };
EscapeState escape = kText;
bool colour = true;  // the sysop's standard output is a terminal: colours and moves shown
char sequence[24];
size_t sequenceUsed = 0;

// Colours, moves along the screen and erasing a line show the screen as drawn; the rest (a clear
// screen, a jump to the top, a status report that the terminal would answer as if the sysop typed
// it) would disturb the sysop's terminal, and is left out.
bool ShownFinal(uint8_t c) {
  return c == 'm' || (c >= 'A' && c <= 'D') || c == 'K';
}

// The text piece for byte c, or null for none; an escape sequence in its pieces.
const char* Piece(uint8_t c, char* single, size_t size) {
  single[0] = static_cast<char>(c);
  single[1] = '\0';
  if (escape == kEscape) {
    if (c == '[') {
      escape = kSequence;
      sequenceUsed = 0;
      return nullptr;
    }
    escape = kText;  // anything but CSI (a title, a device control) is shown, not done
    if (c == 0x1B) {
      escape = kEscape;
      return "^[";
    }
    snprintf(single, size, "^[%s", Cp437ToUtf8(c));
    return single;
  }
  if (escape == kSequence) {
    if (c >= 0x20 && c <= 0x3F && sequenceUsed < sizeof sequence - 1) {
      sequence[sequenceUsed++] = static_cast<char>(c);
      return nullptr;
    }
    escape = kText;
    if (c < 0x40 || c > 0x7E || !ShownFinal(c) || !colour) return nullptr;  // left out whole
    sequence[sequenceUsed] = '\0';
    snprintf(single, size, "\x1b[%s%c", sequence, c);
    return single;
  }
  if (c == 0x1B) {
    escape = kEscape;
    return nullptr;
  }
  if (c == '\r' || c == '\n') return single;
  if (c < 0x20) return nullptr;  // a clear screen or a bell would disturb the sysop's terminal
  return Cp437ToUtf8(c);
}

int NoKeys(uint8_t*, int, int) {
  return 0;
}

void NothingToPutBack() {}

// All of data to the sysop's terminal, or false: a terminal that takes nothing for the time
// given has stopped the preview.
bool WriteOut(const char* data, size_t length, int timeoutMs) {
  while (length > 0) {
    long n = KitStreams.WriteBytes(reinterpret_cast<const uint8_t*>(data), length, timeoutMs);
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
    char single[32];
    const char* piece = Piece(data[i], single, sizeof single);
    if (!piece) continue;
    size_t n = strlen(piece);
    if (used + n > sizeof out) {
      if (!WriteOut(out, used, timeoutMs)) return -1;
      used = 0;
    }
    for (const char* p = piece; *p; ++p) out[used++] = *p;  // bytes, no terminator
  }
  return used == 0 || WriteOut(out, used, timeoutMs) ? static_cast<long>(length) : -1;
}

// No terminal mode is changed, so closing puts nothing back.
const KitTransport kPreview = {NoKeys, WriteTranslated, nullptr, NothingToPutBack, false};

}  // namespace

void KitPreviewStart() {
  started = true;
  LineUse(kPreview, false);
  escape = kText;
  // A file or a pipe gets the text alone, as a compiler's colours go only to a terminal.
  colour = KitStandardOutputIsTerminal();
  KitControl.LocalCall = false;
  KitControl.ScreenClearing = false;
  if (KitControl.MinutesLeft <= 0) KitControl.MinutesLeft = 60;
  if (KitControl.InactivityTimeout == 0) KitControl.InactivityTimeout = 200;
  KitSetMinuteStartMs(KitClock.MonotonicMs());
  KitActivity();
  KitLineAlive();
  ScreenReset(KitLocalScreen());
  KitForgetAttribute();
}

void KitPreviewBytes(const void* data, size_t length) {
  if (!started) return;
  KitFlush();  // what the kit still holds goes first
  WriteTranslated(static_cast<const uint8_t*>(data), length, KitWriteWaitMs(0));
}
