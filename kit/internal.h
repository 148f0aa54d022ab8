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
  bool exiting;
  bool styleByName;  // StatusStyleHook ran
  // Keys typed ahead, a ring.
  uint8_t keys[256];
  uint8_t keyHead, keyTail;
  bool lastKeyCr;  // the last byte from the line was a CR: a LF or NUL after it is its pair
  // Time keeping, in monotonic milliseconds.
  int64_t lastMinuteMs;
  int64_t lastKeyMs;
  bool inactivityWarned;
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
// Services the kit once, waiting up to timeoutMs for keys: line, carrier, time, inactivity.
void KitService(int timeoutMs);
// The next key typed, waiting for it as long as it takes.
uint8_t KitWaitKey();
bool KitKeyWaiting();
uint8_t KitTakeKey();
// Resets the kit for a new session (tests run several in one process).
void KitResetState();

#endif
