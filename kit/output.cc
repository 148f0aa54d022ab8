// Output to the caller and the local screen: formatted text with colour codes, attributes,
// cursor places, repeats and clearing, buffered for the line. A write that does not get
// through is recorded for the kernel, which ends the run.
#include <cctype>
#include <cstring>

#include "kit/attrib.h"
#include "kit/console.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/line.h"
#include "kit/platform.h"
#include "kit/terminal.h"

namespace {

// The local screen as the caller's output leaves it, and the output not yet written.
struct OutputState {
  KitScreen screen;
  bool attribKnown;  // the caller's terminal is known to show screen.attribute
  uint8_t out[4096];
  size_t outUsed;
};

OutputState output;

}  // namespace

void KitSendAttribute(uint8_t attribute) {
  auto codes = TerminalOfCaller().attribute;
  if (!codes) return;
  char code[32];
  int last = output.attribKnown ? output.screen.attribute : KitAttribUnknown;
  KitOutputSend(code, codes(last, attribute, code, sizeof code));
  output.attribKnown = true;
}

void KitSendCursor(int row, int column) {
  auto codes = TerminalOfCaller().cursor;
  if (!codes) return;
  char go[16];
  KitOutputSend(go, codes(row, column, go, sizeof go));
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
  if (auto codes = TerminalOfCaller().repeat) {
    char code[8];
    KitOutputSend(code, codes(character, count, code, sizeof code));
  } else {
    char run[256];
    memset(run, character, count);
    KitOutputSend(run, count);
  }
}

void KitSendClear() {
  KitOutputText(TerminalOfCaller().clear);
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
