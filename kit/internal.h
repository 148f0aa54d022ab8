// State shared by the kit's own modules; not for the door.
#ifndef GATEWELL_KIT_INTERNAL_H
#define GATEWELL_KIT_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "kit/screen.h"

struct KitState {
  KitScreen screen;
  bool attribKnown;  // the caller's terminal is known to show screen.attribute
  bool lineDead;     // carrier lost: nothing more is sent
  bool started;      // KitStartSession ran
  bool exiting;      // KitExit is under way: a broken line only sets its status
  int exitLevel;
  uint8_t exitStep;  // the exit's next step: each is done once, in order
  bool styleByName;  // StatusStyleHook ran
  bool lastKeyCr;    // the last byte from the line was a CR: a LF or NUL after it is its pair
  // Time keeping, in monotonic milliseconds.
  int64_t lastMinuteMs;
  int64_t lastKeyMs;      // the caller's last activity: set by KitActivity only
  bool inactivityWarned;  // cleared by KitActivity only
  char startDir[1024];
  // Output not yet written.
  uint8_t out[4096];
  size_t outUsed;
};

extern KitState KitStateBlock;

// Sends bytes to the caller (in a remote call) and puts them on the local screen.
void KitSend(const void* data, size_t length);
void KitSendText(const char* text);
// Writes what waits in the output buffer; draws the local screen in a local call.
void KitFlush();
// The line broke: ends the run with 1, or, during the exit, only sets its status to 1.
void KitLineBroke();
// Services the kit once, waiting up to timeoutMs for keys: line, carrier, time, inactivity.
void KitService(int timeoutMs);
// KitService without writing what waits in the output buffer first.
void KitServiceKeys(int timeoutMs);
// The next key typed, waiting for it as long as it takes.
uint8_t KitWaitKey();

// Keys typed ahead, a ring owned by kit/input.cc. A key pushed counts as the caller's activity;
// a key that finds the ring full is dropped.
void KitPushKey(uint8_t key);
bool KitKeyWaiting();
uint8_t KitPeekKey();  // 0 when none waits
uint8_t KitTakeKey();  // 0 when none waits
int KitKeyRoom();
void KitDropKeys();
// The caller did something: the inactivity time starts again and its warning is forgotten.
void KitActivity();
// Resets the kit for a new session (tests run several in one process).
void KitResetState();

#endif
