/*
 * Turns setting text into numbers and yes-or-no answers without reporting errors: text that does
 * not fit gives zero or false, and oversized numbers lose their high bits.
 */
#include "sitefiles/values.h"

#include <cstring>

#include "kit/kit.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

const char* SkipBlanks(const char* p) {
  while (KitIsBlank(*p)) ++p;
  return p;
}

}  // namespace

uint32_t ConfigLowBits(uint32_t value, size_t width) {
  // With width 1, 300 becomes 44.
  if (width == 1) return value & 0xFFu;
  if (width == 2) return value & 0xFFFFu;
  return value;
}

uint32_t ConfigNumber(const char* text, size_t width) {
  return ConfigLowBits(KitConfigNumber(text), width);
}

uint32_t ConfigHexNumber(const char* text) {
  // Letters before the first decimal digit are skipped even if they are hexadecimal: "3F8" gives
  // 1016, "F8" gives 8.
  const char* p = text;
  while (*p && !IsDigit(*p)) ++p;
  uint32_t value = 0;
  for (;; ++p) {
    char c = KitUpper(*p);
    uint32_t digit;
    if (IsDigit(c)) {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    value = value * 16u + digit;
  }
  return value;
}

int ConfigTimeList(const char* text, uint32_t numbers[3], const char** end) {
  numbers[0] = numbers[1] = numbers[2] = 0;
  const char* p = SkipBlanks(text);
  int count = 0;
  while (count < 3 && IsDigit(*p)) {
    uint32_t value = 0;
    for (; IsDigit(*p); ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
    numbers[count++] = value;
    // strchr also finds the terminating zero, so without the test of *p the pointer would step
    // past the text.
    if (*p && strchr(":.,;", *p)) ++p;
  }
  if (end) *end = p;
  return count;
}

bool ConfigYesNo(const char* text) {
  char c = *SkipBlanks(text);
  return c && strchr("1YyTtGg", c) != nullptr;
}
