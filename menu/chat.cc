/*
 * Keeps one static screen image between the two hooks; restoring does nothing unless the last save
 * returned true.
 */
#include "menu/chat.h"

#include <cstdint>

#include "kit/kit.h"

namespace {

uint8_t ChatScreenBuffer[KitScreenImageSize];
bool ChatScreenSaved = false;

}  // namespace

void SaveScreenBeforeChat() {
  ChatScreenSaved = KitSaveScreen(ChatScreenBuffer);
  KitClearScreen();
}

void RestoreScreenAfterChat() {
  if (ChatScreenSaved) KitRestoreScreen(ChatScreenBuffer);
}
