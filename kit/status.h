// The sysop's status line: the bottom rows of the local screen in the style that "Personality"
// chose, or the help display that F9 brings up.
#ifndef GATEWELL_KIT_STATUS_H
#define GATEWELL_KIT_STATUS_H

#include <cstdint>

#include "kit/kit.h"
#include "kit/screen.h"

constexpr int KitStatusRows = KitScreenRows - KitDoorRows;

// What the status line shows beside the caller's values.
struct StatusView {
  bool help;         // the help display instead of the caller's values
  bool chat;         // sysop chat is on
  bool keyboardOff;  // the caller's keys are not taken
  int minuteOfDay;   // for the paging indicator
  // On a remote console: no shell key, the detach key instead.
  bool console = false;
};

// The rows, blank-padded to the full width. Only printable bytes: whatever the caller's name
// holds, no cell can move the sysop's cursor or change the terminal.
struct StatusLine {
  char text[KitStatusRows][KitScreenColumns + 1];
  uint8_t attribute;
};

void StatusCompose(const KitControlBlock& control, const StatusView& view, StatusLine* line);

// The sysop counts as available from start up to (not including) end, in minutes after
// midnight; when start is not below end the span runs across midnight, equal values all day.
bool StatusPagingOn(int start, int end, int minuteOfDay);

#endif
