// Small text helpers shared by the kit and the door.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"

// Reads at most size - 1 bytes of source, so a longer text is cut and still terminated. A null
// source gives an empty string.
void KitCopy(char* destination, size_t size, const char* source) {
  if (size == 0) return;
  size_t length = source ? strnlen(source, size - 1) : 0;
  if (length) memcpy(destination, source, length);
  destination[length] = '\0';
}

namespace {

// The length of a well-formed UTF-8 sequence at p (2 to 4), 0 when there is none.
size_t Utf8Length(const unsigned char* p) {
  size_t length = p[0] >= 0xF0 && p[0] <= 0xF4 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : 0;
  // A lead of 0xF5 or more falls through to the 3-byte case above; this takes it back.
  if (p[0] >= 0xF5) length = 0;
  for (size_t i = 1; i < length; ++i) {
    // The terminating zero fails this test too, so a sequence cut off by the end of the text is
    // not read past it.
    if ((p[i] & 0xC0) != 0x80) return 0;
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no characters.
  if (length == 3 && ((p[0] == 0xE0 && p[1] < 0xA0) || (p[0] == 0xED && p[1] >= 0xA0))) return 0;
  if (length == 4 && ((p[0] == 0xF0 && p[1] < 0x90) || (p[0] == 0xF4 && p[1] >= 0x90))) return 0;
  return length;
}

}  // namespace

void KitVisible(char* destination, size_t size, const char* source) {
  if (size == 0) return;
  size_t used = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(source ? source : "");
  while (*p) {
    char piece[8];
    size_t length = Utf8Length(p);
    size_t taken = length > 0 ? length : 1;
    size_t shown = taken;
    if (length == 2 && p[0] == 0xC2 && p[1] < 0xA0) {
      shown = static_cast<size_t>(snprintf(piece, sizeof piece, "\\u%04X", p[1]));
    } else if (length > 0) {
      memcpy(piece, p, length);
    } else if (*p < 0x20 || *p == 0x7F) {
      piece[0] = '^';
      piece[1] = static_cast<char>(*p ^ 0x40);
      shown = 2;
    } else if (*p >= 0x80 && *p < 0xA0) {
      shown = static_cast<size_t>(snprintf(piece, sizeof piece, "\\x%02X", *p));
    } else {
      piece[0] = static_cast<char>(*p);
    }
    // A piece goes in whole or not at all, so no character or escape is cut in half.
    if (used + shown > size - 1) break;
    memcpy(destination + used, piece, shown);
    used += shown;
    p += taken;
  }
  destination[used] = '\0';
}

bool KitIsBlank(char c) {
  return c == ' ' || c == '\t';
}

char KitUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

long KitDecimalValue(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned long value = 0;
  bool overflow = false;
  for (; isdigit(*p); ++p) {
    unsigned digit = *p - '0';
    // The limit is LONG_MAX + 1, the magnitude of LONG_MIN; the test comes before the
    // multiplication so that value itself cannot wrap.
    if (value > (static_cast<unsigned long>(LONG_MAX) + 1 - digit) / 10) overflow = true;
    if (!overflow) value = value * 10 + digit;
  }
  // Saturate as strtol does.
  if (negative) {
    if (overflow || value > static_cast<unsigned long>(LONG_MAX) + 1) return LONG_MIN;
    return value == static_cast<unsigned long>(LONG_MAX) + 1 ? LONG_MIN : -static_cast<long>(value);
  }
  if (overflow || value > static_cast<unsigned long>(LONG_MAX)) return LONG_MAX;
  return static_cast<long>(value);
}

// Skips everything before the first digit, a minus sign included: "COM2:" gives 2 and "-5" gives
// 5. Without digits the result is 0.
uint32_t KitConfigNumber(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p && !isdigit(*p)) ++p;
  uint32_t value = 0;
  for (; isdigit(*p); ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  return value;
}

// INT32_MIN stands for no handle: empty text, a value outside 32 bits, or a stray character. "12x"
// needs the scan, as KitDecimalValue would stop at the x and return 12.
int32_t KitSocketHandle(const char* text) {
  bool number = text[0] != '\0';
  for (const char* p = text[0] == '-' ? text + 1 : text; *p; ++p) {
    if (!isdigit(static_cast<unsigned char>(*p))) number = false;
  }
  long handle = number ? KitDecimalValue(text) : INT32_MIN;
  return static_cast<int32_t>(handle < INT32_MIN || handle > INT32_MAX ? INT32_MIN : handle);
}
