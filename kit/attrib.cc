/*
 * Turns colour words into a PC attribute byte, and attribute changes into terminal codes. The byte
 * holds the foreground in bits 0 to 2, bright in bit 3, the background in bits 4 to 6 and flashing
 * in bit 7. The encoders keep no state, so the caller must remember the attribute last sent.
 */
#include "kit/attrib.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "kit/kit.h"

namespace {

struct ColourWord {
  const char* word;
  int value;  // 0 to 7 a colour; 8 bright; 9 flashing
};

constexpr ColourWord kColourWords[] = {
    {"BLACK", 0},  {"BLUE", 1},  {"GREEN", 2}, {"CYAN", 3}, {"RED", 4},    {"MAGENTA", 5},
    {"YELLOW", 6}, {"WHITE", 7}, {"BROWN", 6}, {"GREY", 7}, {"BRIGHT", 8}, {"FLASHING", 9},
};

constexpr size_t kWordLimit = 39;

}  // namespace

// The first colour word sets the foreground and each later one the background, so "BRIGHT YELLOW
// BLUE" goes 0x07, 0x0F, 0x0E, 0x1E. Unknown words are skipped. understood is only ever set to
// false, so the caller must start it at true.
uint8_t KitColourDescription(const char* text, long length, bool* understood) {
  size_t end = length < 0 ? strlen(text) : static_cast<size_t>(length);
  uint8_t attribute = 0x07;
  bool foregroundSet = false;
  bool anyWord = false;
  size_t i = 0;
  while (i < end && text[i]) {
    while (i < end && text[i] && KitIsBlank(text[i])) ++i;
    size_t start = i;
    while (i < end && text[i] && !KitIsBlank(text[i])) ++i;
    size_t wordLength = i - start;
    if (wordLength == 0) break;
    size_t compared = wordLength < kWordLimit ? wordLength : kWordLimit;
    anyWord = true;
    bool known = false;
    for (const ColourWord& w : kColourWords) {
      // The length test keeps a mere beginning of a colour word, such as "BL", from matching.
      if (strlen(w.word) != compared || strncasecmp(w.word, text + start, compared) != 0) continue;
      known = true;
      if (w.value == 8) {
        attribute |= 0x08;
      } else if (w.value == 9) {
        attribute |= 0x80;
      } else if (!foregroundSet) {
        attribute = static_cast<uint8_t>((attribute & 0xF8) | w.value);
        foregroundSet = true;
      } else {
        attribute = static_cast<uint8_t>((attribute & 0x8F) | (w.value << 4));
      }
      break;
    }
    if (!known && understood) *understood = false;
  }
  if (!anyWord && understood) *understood = false;
  return attribute;
}

size_t KitAnsiAttrib(int last, uint8_t wanted, char* out, size_t size) {
  if (last == wanted) return 0;
  char parts[32];
  size_t used = 0;
  auto add = [&](int code) {
    int n = snprintf(parts + used, sizeof parts - used, "%s%d", used ? ";" : "", code);
    if (n > 0 && used + static_cast<size_t>(n) < sizeof parts) used += static_cast<size_t>(n);
  };
  // Bright and flashing are only switched off here by code 0, which also drops the colours, so
  // everything is sent again: 0x0F to 0x07 gives 0;37;40. With nothing to switch off, 0x07 to 0x1E
  // gives 1;33;44.
  bool full = last == KitAttribUnknown || ((last & 0x08) && !(wanted & 0x08)) ||
              ((last & 0x80) && !(wanted & 0x80));
  if (full) {
    add(0);
    if (wanted & 0x08) add(1);
    if (wanted & 0x80) add(5);
    add(30 + KitAnsiColour[wanted & 0x07]);
    add(40 + KitAnsiColour[(wanted >> 4) & 0x07]);
  } else {
    if ((wanted & 0x08) && !(last & 0x08)) add(1);
    if ((wanted & 0x80) && !(last & 0x80)) add(5);
    if ((wanted & 0x07) != (last & 0x07)) add(30 + KitAnsiColour[wanted & 0x07]);
    if ((wanted & 0x70) != (last & 0x70)) add(40 + KitAnsiColour[(wanted >> 4) & 0x07]);
  }
  int n = snprintf(out, size, "\x1b[%.*sm", static_cast<int>(used), parts);
  return n > 0 && static_cast<size_t>(n) < size ? static_cast<size_t>(n) : 0;
}

size_t KitAvatarAttrib(int last, uint8_t wanted, char* out, size_t size) {
  if (last == wanted || size < 3) return 0;
  out[0] = 0x16;
  out[1] = 0x01;
  out[2] = static_cast<char>(wanted);
  // No terminating zero is written, so the caller must go by the count.
  return 3;
}

size_t KitAttribCodes(int last, uint8_t wanted, bool avatar, char* out, size_t size) {
  return avatar ? KitAvatarAttrib(last, wanted, out, size) : KitAnsiAttrib(last, wanted, out, size);
}
