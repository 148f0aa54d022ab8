// The local screen's reader of what goes to the caller: plain, ANSI and AVATAR, in pieces.
#include "fuzz/fuzz_site.h"
#include "kit/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static KitScreen screen;
  ScreenReset(&screen);
  // The first byte cuts the rest in two: a code split between two writes.
  size_t cut = size ? data[0] % size : 0;
  if (size) {
    ++data;
    --size;
    if (cut > size) cut = size;
  }
  ScreenFeed(&screen, data, cut);
  ScreenFeed(&screen, data + cut, size - cut);
  uint8_t image[4004];
  ScreenSave(&screen, image);
  ScreenRestore(&screen, image);
  return 0;
}
