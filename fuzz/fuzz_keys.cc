// The key decoder on keyboard or console bytes in reads at times of the input's choosing: each
// read is a header byte (its length, low five bits; the pause before it, in tens of milliseconds,
// high three) and its bytes. Every read must end, with at most one event more than its bytes.
#include <cstdint>
#include <cstdlib>

#include "kit/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KitKeyDecoder decoder;
  KeyDecoderReset(&decoder);
  int64_t nowMs = 0;
  size_t at = 0;
  while (at < size) {
    uint8_t header = data[at++];
    size_t count = header & 0x1F;
    if (count > size - at) count = size - at;
    nowMs += (header >> 5) * 10;
    KitKeyRead read = KeyDecoderRead(data + at, static_cast<int>(count), nowMs);
    at += count;
    KitKeyEvent event;
    size_t events = 0;
    while (KeyDecoderNext(&decoder, &read, &event)) {
      if (++events > count + 1) abort();
    }
    int wait = KeyDecoderWaitLimit(decoder, nowMs, -1);
    if (wait < -1 || wait > 50) abort();
  }
  return 0;
}
