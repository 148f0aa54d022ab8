/*
 * Replaces the kit's line, clock and process exit with fakes driven by the fuzz input, so a run
 * needs no terminal and no real waiting. FuzzSiteEnter installs the fakes once; FuzzFreshKit and
 * FuzzLine then reset the kit, the clock and the line before each run. Time moves only when a read
 * finds a pause or the kit sleeps.
 */
#include "fuzz/fuzz_site.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"

namespace {

const uint8_t* keys = nullptr;
size_t keysLeft = 0;
size_t writeLeft = SIZE_MAX;
int64_t clockMs = 0;

int FakeReadBytes(uint8_t* buffer, int max, int timeoutMs) {
  if (keysLeft == 0) return -1;
  // Keys come in short bursts, a pause between them, so the kit sees typed-ahead keys too.
  size_t n = keys[0] % 8;
  ++keys;
  --keysLeft;
  if (n == 0) {
    // A first byte divisible by 8 is a pause: the whole time-out passes, or one second where the
    // wait has no limit.
    clockMs += timeoutMs < 0 ? 1000 : timeoutMs;
    return 0;
  }
  if (n > keysLeft) n = keysLeft;
  // Bytes beyond max stay queued, and the next read takes the first of them as its burst length.
  if (n > static_cast<size_t>(max)) n = static_cast<size_t>(max);
  memcpy(buffer, keys, n);
  keys += n;
  keysLeft -= n;
  return static_cast<int>(n);
}

long FakeWriteBytes(const uint8_t*, size_t length, int) {
  if (length > writeLeft) {
    // Zeroing the room makes the break last: every later write of one byte or more fails too.
    writeLeft = 0;
    return -1;
  }
  writeLeft -= length;
  return static_cast<long>(length);
}

time_t FakeNow() {
  return 1700000000 + clockMs / 1000;
}

int64_t FakeMonotonicMs() {
  return clockMs;
}

void FakeLocalClock(int* weekday, int* hour, int* minute) {
  *weekday = 2;
  *hour = 21;
  *minute = 7;
}

void FakeSleep(int milliseconds) {
  clockMs += milliseconds;
}

[[noreturn]] void FakeTerminate(int errorLevel) {
  throw FuzzExited{errorLevel};
}

}  // namespace

void FuzzSiteEnter() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  char dir[] = "/tmp/gatewell-fuzz-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) abort();
  // Never the fuzzer's terminal: the kit would put it in raw mode.
  if (!freopen("/dev/null", "r", stdin)) abort();
  KitStreams = {FakeReadBytes, FakeWriteBytes};
  KitClock = {FakeNow, FakeMonotonicMs, FakeLocalClock, FakeSleep};
  KitProcess.Terminate = FakeTerminate;
}

void FuzzWriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* file = fopen(name, "wb");
  if (!file) abort();
  if (size) fwrite(data, 1, size, file);
  fclose(file);
}

void FuzzWriteText(const char* name, const char* text) {
  FuzzWriteFile(name, reinterpret_cast<const uint8_t*>(text), strlen(text));
}

void FuzzLine(const uint8_t* data, size_t size, size_t breakAfter) {
  keys = data;
  keysLeft = size;
  writeLeft = breakAfter;
}

void FuzzFreshKit() {
  KitControl = {};
  KitResetState();
  clockMs = 1000000;
}
