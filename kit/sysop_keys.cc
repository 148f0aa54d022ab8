/*
 * Ties each sysop action to its Alt letter and help words in one table, which is scanned to turn a
 * typed letter into an action and to build the help line.
 */
#include "kit/sysop_keys.h"

#include <cctype>
#include <cstdio>

const SysopKey kSysopKeys[] = {
    // Alt letter, action, help, local, console
    {'c', SysopAction::Chat, "C Chat", true, true},
    {'j', SysopAction::Shell, "J Shell", true, false},  // a console's sysop has a shell already
    {'h', SysopAction::HangUp, "H Hang up", true, true},
    {'l', SysopAction::LockOut, "L Lock out", true, true},
    {'d', SysopAction::BackToBbs, "D To BBS", true, true},
    {'k', SysopAction::Keyboard, "K Keyboard", true, true},
    {0, SysopAction::MoreTime, "Up/Dn Time", true, true},
    {0, SysopAction::LessTime, nullptr, false, false},
    {0, SysopAction::Help, nullptr, false, false},
    {0, SysopAction::Detach, "^] Detach", false, true},
};

const int kSysopKeyCount = sizeof kSysopKeys / sizeof kSysopKeys[0];

bool SysopAltAction(uint8_t letter, SysopAction* action) {
  for (const SysopKey& key : kSysopKeys) {
    // key.alt is tested first so that a letter of 0 cannot match the rows that have no Alt letter.
    if (key.alt && tolower(letter) == key.alt) {
      *action = key.action;
      return true;
    }
  }
  return false;
}

void SysopKeysHelp(bool console, char* out, size_t size) {
  int used = snprintf(out, size, " Alt:");
  for (const SysopKey& key : kSysopKeys) {
    // snprintf returns the length it wanted, so used can pass size; going on would make size -
    // used wrap around.
    if (used < 0 || static_cast<size_t>(used) >= size) return;
    if (!key.help || !(console ? key.console : key.local)) continue;
    used += snprintf(out + used, size - static_cast<size_t>(used), "%s%s", used == 5 ? " " : "  ",
                     key.help);
  }
}
