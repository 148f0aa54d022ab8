// The kinds of value the configuration file's keywords and the custom drop file's lines are
// read as.
#ifndef GATEWELL_SITEFILES_VALUES_H
#define GATEWELL_SITEFILES_VALUES_H

#include <cstddef>
#include <cstdint>

// The low bits of value that fit a setting of width bytes (1, 2 or 4).
uint32_t ConfigLowBits(uint32_t value, size_t width);
// Skips everything before the first decimal digit, reads the digits, and keeps the low bits
// that fit width bytes.
uint32_t ConfigNumber(const char* text, size_t width);
// The same, reading a hexadecimal number from the first decimal digit on; low 32 bits.
uint32_t ConfigHexNumber(const char* text);
// Up to three decimal numbers, each followed by at most one of ":.,;"; leading blanks skipped.
// Returns how many were read; missing ones are 0. *end (when not null) is where reading stopped.
int ConfigTimeList(const char* text, uint32_t numbers[3], const char** end);
// Yes when the first character after leading blanks is one of 1 Y y T t G g.
bool ConfigYesNo(const char* text);

#endif
