// The configuration file: the sysop's settings for the kit, read once inside KitInit through
// the configuration hook, which also drives the rest of the kit's start-up.
#ifndef GATEWELL_SITEFILES_CONFIG_H
#define GATEWELL_SITEFILES_CONFIG_H

#include <cstddef>
#include <cstdint>

// The configuration hook: reads the file (null: "door.cfg"), has the kit finish its start-up,
// then puts the held-back settings in force so that they win over the drop file.
void ReadConfigFile(const char* fileName);

// The steps of ReadConfigFile, apart so that each can be tried on its own.
// Forgets what an earlier reading held back; weekday (Sunday 0) picks the paging-hours line.
void ConfigBegin(int weekday);
// Reads today's weekday, then the file (or its bare name) line by line; closes the file and any
// custom drop file. A file that opens under neither name is no error.
void ConfigReadLines(const char* fileName);
// Carries out one line of the file.
void ConfigReadLine(const char* line);
// Puts the held-back settings in force: paging hours, inactivity time-out, sysop and system
// names, page duration, and last the door directory.
void ConfigApplyHeldBack();

// The keywords the reader knows, as the README spells them; null past the last.
const char* ConfigKeywordName(size_t index);

// The kinds of value.
// Skips everything before the first decimal digit, reads the digits, and keeps the low bits
// that fit a setting of width bytes (1, 2 or 4).
uint32_t ConfigNumber(const char* text, size_t width);
// The same, reading a hexadecimal number from the first decimal digit on; low 32 bits.
uint32_t ConfigHexNumber(const char* text);
// Up to three decimal numbers, each followed by at most one of ":.,;"; leading blanks skipped.
// Returns how many were read; missing ones are 0. *end (when not null) is where reading stopped.
int ConfigTimeList(const char* text, uint32_t numbers[3], const char** end);
// Yes when the first character after leading blanks is one of 1 Y y T t G g.
bool ConfigYesNo(const char* text);
// The door directory as the kit changes into it: a closing backslash dropped, except in "\" and
// after a colon ("C:\").
void ConfigDoorDir(const char* value, char* out, size_t size);

#endif
