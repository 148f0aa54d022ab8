// The sysop's keys: one table row for each action, with what the sysop presses and the words on
// the status line's help. The key decoder (kit/key_decoder.cc) looks the Alt letters up here;
// the help line is drawn from it.
#ifndef GATEWELL_KIT_SYSOP_KEYS_H
#define GATEWELL_KIT_SYSOP_KEYS_H

#include <cstddef>
#include <cstdint>

enum class SysopAction : uint8_t {
  Chat,
  Shell,
  HangUp,
  LockOut,
  BackToBbs,
  Keyboard,
  MoreTime,  // the Up arrow
  LessTime,  // the Down arrow
  Help,      // F9
  Detach,    // the console client's own key: it leaves the call running
};

struct SysopKey {
  char alt;  // the letter pressed with Alt (Escape, then the letter); 0: none
  SysopAction action;
  const char* help;     // on the help line; null: not on it
  bool local, console;  // on the help line of a local call, of a console
};

extern const SysopKey kSysopKeys[];
extern const int kSysopKeyCount;

// The action of Alt and letter (either case); false when the letter has none.
bool SysopAltAction(uint8_t letter, SysopAction* action);
// The help line of a local call or of a console: " Alt: C Chat  J Shell  ...".
void SysopKeysHelp(bool console, char* out, size_t size);

#endif
