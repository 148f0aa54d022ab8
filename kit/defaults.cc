/*
 * Fills a control block with fallback values in two passes. The first overwrites its fields
 * outright, so it has to run before other sources are read; the second fills colours and names
 * only where they are still zero or empty, so it has to run after them.
 */
#include "kit/defaults.h"

#include <cstdint>

namespace {

struct ColourDefault {
  // A pointer to member lets one loop test and fill every listed colour.
  uint8_t KitControlBlock::*field;
  uint8_t value;
};

constexpr ColourDefault kColourDefaults[] = {
    {&KitControlBlock::ChatUserColour, 0x0F},
    {&KitControlBlock::ChatSysopColour, 0x0C},
    {&KitControlBlock::FileListTitleColour, 0x0F},
    {&KitControlBlock::FileListNameColour, 0x0E},
    {&KitControlBlock::FileListSizeColour, 0x0D},
    {&KitControlBlock::FileListDescriptionColour, 0x03},
    {&KitControlBlock::FileListOfflineColour, 0x0C},
    {&KitControlBlock::PagePromptColour, 0x0F},
    {&KitControlBlock::PopupMenuTitleColour, 0x74},
    {&KitControlBlock::PopupMenuBorderColour, 0x70},
    {&KitControlBlock::PopupMenuTextColour, 0x70},
    {&KitControlBlock::PopupMenuKeyColour, 0x7F},
    {&KitControlBlock::PopupMenuHighlightColour, 0x07},
    {&KitControlBlock::PopupMenuHighKeyColour, 0x0F},
};

constexpr uint16_t kInactivityTimeout = 200;  // seconds
constexpr int16_t kAllDay = 1440;             // paging hours from midnight to midnight

}  // namespace

void KitSetStartDefaults(KitControlBlock* control) {
  // SendStream pauses after ScreenLength - 1 line feeds, so 23 gives pages of 22 lines.
  control->ScreenLength = 23;
  control->ScreenClearing = true;
  control->PagePausing = true;
  // 255 means no port; it stays when a drop file names none.
  control->SerialPort = 255;
  control->LockedBPS = 1;
  control->PageDuration = 15;
  control->InactivityTimeout = kInactivityTimeout;
  control->PagingStart = kAllDay;
  control->PagingEnd = kAllDay;
  control->FIFOTriggerSize = 4;
  control->ReceiveBuffer = 256;
  control->TransmitBuffer = 1024;
}

void KitSetSessionDefaults(KitControlBlock* control) {
  for (const ColourDefault& c : kColourDefaults) {
    // Zero counts as unset: a PagePromptColour of 0 becomes 0x0F, while 0x1E is kept.
    if (control->*c.field == 0) control->*c.field = c.value;
  }
  if (!control->LogFileName[0])
    KitCopy(control->LogFileName, sizeof control->LogFileName, "DOOR.LOG");
  if (!control->SysopName[0]) KitCopy(control->SysopName, sizeof control->SysopName, "Sysop");
  // Assigned without a test, so earlier values in these three fields are lost.
  control->InactivityTimeout = kInactivityTimeout;
  control->PagingStart = kAllDay;
  control->PagingEnd = kAllDay;
}
