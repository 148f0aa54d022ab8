// The caller's line on a socket: telnet and UTF-8 from the caller in any pieces, prompts and
// echoes back, and a caller who may stop reading or hang up after any byte. The first byte says
// what the line carries (bit 0 telnet, bit 1 UTF-8, bit 2 a hang-up where bit 3 says a caller who
// stops reading), the second how many bytes the caller takes first (times 16; 255: all).
// Every run must end, and a caller who reads nothing must not keep it past the limits.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_site.h"
#include "kit/defaults.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/line.h"
#include "kit/platform.h"

namespace {

constexpr uint16_t kIdleSeconds = 20;

const uint8_t* keys;
size_t keysLeft;
size_t roomLeft;     // bytes the caller still takes
bool hangsUp;        // when the room is used up: gone, not silent
int64_t lastSignMs;  // the caller's last key or last byte taken

int FuzzRead(uint8_t* buffer, int max, int) {
  if (keysLeft == 0) return -1;  // the connection ends with the input
  size_t n = keysLeft < static_cast<size_t>(max) ? keysLeft : static_cast<size_t>(max);
  memcpy(buffer, keys, n);
  keys += n;
  keysLeft -= n;
  lastSignMs = KitClock.MonotonicMs();
  return static_cast<int>(n);
}

long FuzzWrite(const uint8_t*, size_t length, int timeoutMs) {
  if (roomLeft == 0 && hangsUp) return -1;
  size_t n = length < roomLeft ? length : roomLeft;
  roomLeft -= n;
  if (n == 0) {
    KitClock.Sleep(timeoutMs);  // the whole wait passes with nothing taken
    return 0;
  }
  lastSignMs = KitClock.MonotonicMs();
  return static_cast<long>(n);
}

bool FuzzPeek(uint8_t* byte) {
  if (keysLeft == 0) return false;
  *byte = keys[0];
  return true;
}

void FuzzClose() {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  FuzzSiteEnter();
  FuzzFreshKit();
  uint8_t flags = data[0];
  roomLeft = data[1] == 0xFF ? SIZE_MAX : static_cast<size_t>(data[1]) * 16;
  hangsUp = (flags & 4) && !(flags & 8);
  keys = data + 2;
  keysLeft = size - 2;
  KitSetStartDefaults(&KitControl);
  KitSetSessionDefaults(&KitControl);
  KitControl.ConnectRate = 38400;
  KitControl.LocalCall = false;
  KitControl.MinutesLeft = 30;
  KitControl.CallerUTF8 = flags & 2;
  KitControl.CustomDropFileRead = true;  // the caller's values are the ones above
  KitStartSession();
  KitControl.InactivityTimeout = kIdleSeconds;
  KitSetMinuteStartMs(KitClock.MonotonicMs());
  KitActivity();
  lastSignMs = KitClock.MonotonicMs();
  LineUse({FuzzRead, FuzzWrite, FuzzPeek, FuzzClose, true}, flags & 1);
  int64_t start = KitClock.MonotonicMs();
  FuzzRun([] {
    for (;;) {
      char name[31];
      KitSendText("\xc9\xcd Name \xff: ");  // a frame, and 0xFF doubled on telnet
      KitInputString(name, 30, ' ', 0xFF);
      KitSendText(name);
      KitSendText("\r\n");
    }
  });
  LineReset();
  int64_t end = KitClock.MonotonicMs();
  // A run ends within its time, and within the inactivity time-out (and the wait's second) of
  // the caller's last sign of life.
  if (end - start > 30 * 60000 + 1000 || end - lastSignMs > kIdleSeconds * 1000 + 1000) abort();
  return 0;
}
