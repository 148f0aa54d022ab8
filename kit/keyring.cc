// The keys typed ahead, in a ring that only this module writes, and the caller's activity
// they stamp.
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"

namespace {

struct KeyRing {
  uint8_t keys[256];
  uint8_t head, tail;
};

KeyRing ring;

// The caller's last activity, in monotonic milliseconds, and whether the inactivity warning
// went out since.
int64_t lastKeyMs;
bool inactivityWarned;

}  // namespace

void KitActivity() {
  lastKeyMs = KitClock.MonotonicMs();
  inactivityWarned = false;
}

int64_t KitLastActivityMs() {
  return lastKeyMs;
}

bool KitInactivityWarned() {
  return inactivityWarned;
}

void KitMarkInactivityWarned() {
  inactivityWarned = true;
}

void KitInputReset() {
  KitDropKeys();
  lastKeyMs = 0;
  inactivityWarned = false;
}

void KitInputTake(const uint8_t* keys, int count, bool active) {
  if (active || count > 0) KitActivity();  // a key the full ring drops is activity too
  for (int i = 0; i < count && KitKeyRoom() > 0; ++i) KitPushKey(keys[i]);
}

void KitPushKey(uint8_t key) {
  KitActivity();
  if (static_cast<uint8_t>(ring.head + 1) == ring.tail) return;
  ring.keys[ring.head++] = key;
}

bool KitKeyWaiting() {
  return ring.head != ring.tail;
}

uint8_t KitPeekKey() {
  return KitKeyWaiting() ? ring.keys[ring.tail] : 0;
}

uint8_t KitTakeKey() {
  return KitKeyWaiting() ? ring.keys[ring.tail++] : 0;
}

int KitKeyRoom() {
  return static_cast<uint8_t>(ring.tail - ring.head - 1);
}

void KitDropKeys() {
  ring.head = ring.tail = 0;
}
