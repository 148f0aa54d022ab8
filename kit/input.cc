// The door's input: the typed-ahead keys cleared before a prompt, and a line typed with echo.
// Both wait on the kernel for keys.
#include "kit/internal.h"
#include "kit/kit.h"

namespace {

constexpr uint8_t kEnter = '\r';
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kDelete = 0x7F;
// Reads of keys still on their way that a clear takes at most: a caller who never stops typing
// cannot hold it.
constexpr int kClearReads = 64;

}  // namespace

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
