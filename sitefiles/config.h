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

// What a number keyword's value counts ("seconds", or null), the values a run puts in force
// (high 0: any) and the lowest one that does not work against the caller (0: none). False for
// an unknown keyword.
struct ConfigNumberRule {
  const char* unit;
  uint32_t low, high, warnBelow;
};
bool ConfigNumberRuleOf(const char* keyword, ConfigNumberRule* rule);
// The names a keyword's value is one of (index from 0, null past the last), or null for a
// keyword that takes any value.
using ConfigNameList = const char* (*)(size_t index);
ConfigNameList ConfigValueNames(const char* keyword);

// The door directory as the kit changes into it: a closing backslash dropped, except in "\" and
// after a colon ("C:\").
void ConfigDoorDir(const char* value, char* out, size_t size);

#endif
