// Small text helpers shared by the kit and the door.
#include <cctype>
#include <climits>
#include <cstring>

#include "kit/kit.h"

void KitCopy(char* destination, size_t size, const char* source) {
  if (size == 0) return;
  size_t length = source ? strnlen(source, size - 1) : 0;
  if (length) memcpy(destination, source, length);
  destination[length] = '\0';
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

uint32_t KitConfigNumber(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p && !isdigit(*p)) ++p;
  uint32_t value = 0;
  for (; isdigit(*p); ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  return value;
}
