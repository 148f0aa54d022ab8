// What the session's lower files read of it and record for it: whether it started and is
// ending, the line's fate, the caller's minute clock and an exit asked for. The kernel
// (kit/session.cc) acts on what is recorded here; nothing here calls up.
#include <cstring>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"

namespace {

struct SessionFacts {
  bool started;
  bool exiting;
  bool lineDead;
  int lineLevel;     // the status the line's end gives the run, until the kernel takes it
  int64_t minuteMs;  // when the caller's current minute began
  bool exitAsked;
  int exitAskedLevel;
};

SessionFacts facts;

// When the caller's time ends, in monotonic milliseconds.
int64_t TimeEndMs() {
  return facts.minuteMs + static_cast<int64_t>(KitControl.MinutesLeft) * 60000;
}

}  // namespace

void KitSessionStateReset() {
  memset(&facts, 0, sizeof facts);
}

void KitMarkStarted() {
  facts.started = true;
}

bool KitSessionStarted() {
  return facts.started;
}

void KitMarkExiting(bool exiting) {
  facts.exiting = exiting;
}

bool KitExiting() {
  return facts.exiting;
}

bool KitLineIsDead() {
  return facts.lineDead;
}

int KitTakeLineEnd() {
  int level = facts.lineLevel;
  facts.lineLevel = 0;
  return level;
}

void KitLineAlive() {
  facts.lineDead = false;
  facts.lineLevel = 0;
}

void KitLineBroke() {
  facts.lineDead = true;
  facts.lineLevel = 1;
}

void KitLineStalled() {
  facts.lineDead = true;
  facts.lineLevel = KitClock.MonotonicMs() >= TimeEndMs() ? 3 : 4;
}

int64_t KitMinuteStartMs() {
  return facts.minuteMs;
}

void KitSetMinuteStartMs(int64_t ms) {
  facts.minuteMs = ms;
}

int KitWriteWaitMs(int64_t takenMs) {
  int64_t end = TimeEndMs();
  int64_t since = takenMs > KitLastActivityMs() ? takenMs : KitLastActivityMs();
  int64_t idleEnd = since + static_cast<int64_t>(KitControl.InactivityTimeout) * 1000;
  if (idleEnd < end) end = idleEnd;
  int64_t wait = end - KitClock.MonotonicMs();
  if (wait > KitMaxWaitMs) wait = KitMaxWaitMs;
  return wait < 0 ? 0 : static_cast<int>(wait);
}

void KitRequestExit(int errorLevel, bool hangUp) {
  (void)hangUp;  // the BBS drops the line when the door's process ends
  if (facts.exitAsked) return;
  facts.exitAsked = true;
  facts.exitAskedLevel = errorLevel;
}

bool KitExitRequested(int* errorLevel) {
  if (facts.exitAsked && errorLevel) *errorLevel = facts.exitAskedLevel;
  return facts.exitAsked;
}
