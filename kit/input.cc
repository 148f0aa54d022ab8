// Input from the caller: typed-ahead keys and line input with echo.
#include <cstring>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"

namespace {

constexpr uint8_t kEnter = '\r';
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kDelete = 0x7F;
// Reads of keys still on their way that a clear takes at most: a caller who never stops typing
// cannot hold it.
constexpr int kClearReads = 64;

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
  lastKeyMs = KitOs.MonotonicMs();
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

void KitInputTake(const uint8_t* keys, int count) {
  if (count > 0) KitActivity();  // a key the full ring drops is activity too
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

void KitClearInput() {
  // Only what was typed before the pending output (a prompt) reaches the caller is dropped:
  // the keys on their way are read first, the output written after, so an answer typed the
  // moment the prompt appears is kept.
  for (int i = 0; i < kClearReads; ++i) {
    KitDropKeys();
    KitServiceKeys(0);
    if (!KitKeyWaiting()) break;
  }
  KitDropKeys();
  KitFlush();
}

void KitInputString(char* buffer, int maxLength, unsigned char lowest, unsigned char highest) {
  int length = 0;
  buffer[0] = '\0';
  for (;;) {
    uint8_t key = KitWaitKey();
    if (key == kEnter) break;
    if (key == kBackspace || key == kDelete) {
      if (length > 0) {
        buffer[--length] = '\0';
        KitSend("\b \b", 3);
      }
      continue;
    }
    if (key < lowest || key > highest || length >= maxLength) continue;
    buffer[length++] = static_cast<char>(key);
    buffer[length] = '\0';
    KitSend(&key, 1);
  }
  KitSend("\r\n", 2);
}
