// Output to the caller and the local screen: formatted text with colour codes, attributes,
// cursor places, repeats and clearing, buffered for the line. A write that does not get
// through is recorded for the kernel, which ends the run.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kit/attrib.h"
#include "kit/console.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/line.h"
#include "kit/platform.h"

namespace {

// The local screen as the caller's output leaves it, and the output not yet written.
struct OutputState {
  KitScreen screen;
  bool attribKnown;  // the caller's terminal is known to show screen.attribute
  uint8_t out[4096];
  size_t outUsed;
};

OutputState output;

// RIPscrip: reset the windows and set the text window to the whole screen.
constexpr char kRipClear[] = "!|*|w0000270O12\r\n";

}  // namespace

void KitSendAttribute(uint8_t attribute) {
  char code[32];
  int last = output.attribKnown ? output.screen.attribute : KitAttribUnknown;
  size_t n = 0;
  if (KitControl.AVATAR) {
    n = KitAvatarAttrib(last, attribute, code, sizeof code);
  } else if (KitControl.ANSI) {
    n = KitAnsiAttrib(last, attribute, code, sizeof code);
  } else {
    return;
  }
  KitOutputSend(code, n);
  output.attribKnown = true;
}

void KitSendCursor(int row, int column) {
  if (KitControl.AVATAR) {
    const char go[4] = {0x16, 0x08, static_cast<char>(row + 1), static_cast<char>(column + 1)};
    KitOutputSend(go, sizeof go);
  } else if (KitControl.ANSI) {
    char go[16];
    int n = snprintf(go, sizeof go, "\x1b[%d;%dH", row + 1, column + 1);
    if (n > 0 && static_cast<size_t>(n) < sizeof go) KitOutputSend(go, static_cast<size_t>(n));
  }
}

namespace {

// A write that did not get through ends the call with the reason's status.
void LineEnded(LineResult result) {
  if (result == LineResult::Gone) KitLineBroke();
  if (result == LineResult::Stalled) KitLineStalled();
}

}  // namespace

void KitSendToCaller(const uint8_t* bytes, size_t length) {
  if (KitControl.LocalCall || KitLineIsDead()) return;
  while (length > 0 && !KitLineIsDead()) {  // a line that ended takes nothing more
    size_t room = sizeof output.out - output.outUsed;
    size_t n = length < room ? length : room;
    memcpy(output.out + output.outUsed, bytes, n);
    output.outUsed += n;
    bytes += n;
    length -= n;
    if (output.outUsed == sizeof output.out) KitOutputFlush();
  }
}

void KitOutputSend(const void* data, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  ScreenFeed(&output.screen, bytes, length);
  KitSendToCaller(bytes, length);
}

void KitOutputText(const char* text) {
  KitOutputSend(text, strlen(text));
}

void KitOutputFlush() {
  if (KitControl.LocalCall) {
    if (KitSessionStarted() && !KitLineIsDead()) {
      ConsoleDraw(&output.screen, LineWriteTerminal);
      LineEnded(LineTerminalFailure());
    }
    return;
  }
  if (KitLineIsDead()) output.outUsed = 0;
  if (output.outUsed == 0) return;
  size_t used = output.outUsed;
  output.outUsed = 0;
  LineEnded(LineWrite(output.out, used));
}

void KitSendRepeat(char character, uint8_t count) {
  if (count == 0) return;
  if (KitControl.AVATAR) {
    const char code[3] = {0x19, character, static_cast<char>(count)};
    KitOutputSend(code, sizeof code);
  } else {
    char run[256];
    memset(run, character, count);
    KitOutputSend(run, count);
  }
}

void KitSendClear() {
  if (KitControl.RIP) KitOutputSend(kRipClear, sizeof kRipClear - 1);
  // Terminals of the xterm family take a form feed as a line feed.
  if (KitControl.ANSI && !KitControl.AVATAR) {
    KitOutputSend("\f\x1b[2J\x1b[H", 8);
  } else {
    KitOutputSend("\f", 1);
  }
  output.attribKnown = false;
}

KitScreen* KitLocalScreen() {
  return &output.screen;
}

void KitForgetAttribute() {
  output.attribKnown = false;
}

void KitOutputReset() {
  memset(&output, 0, sizeof output);
  ScreenReset(&output.screen);
}
