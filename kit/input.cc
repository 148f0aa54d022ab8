// Input from the caller: typed-ahead keys and line input with echo.
#include <cstring>

#include "kit/internal.h"
#include "kit/kit.h"

namespace {

KitState& S = KitStateBlock;

constexpr uint8_t kEnter = '\r';
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kDelete = 0x7F;

}  // namespace

void KitClearInput() {
  // Keys still on their way count as typed ahead too.
  do {
    S.keyHead = S.keyTail = 0;
    KitService(0);
  } while (KitKeyWaiting());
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
