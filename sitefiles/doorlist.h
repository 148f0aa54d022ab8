// The door list: a header line with the menu's colours and prompt, then one line a door, each
// "name;batch file;level". All of it lives in a fixed table.
#ifndef GATEWELL_SITEFILES_DOORLIST_H
#define GATEWELL_SITEFILES_DOORLIST_H

#include <cstdint>

constexpr int DoorListSize = 99;  // the header and 98 doors
constexpr int DoorLineMax = 80;
constexpr int BatchNameMax = 39;  // also the header's prompt

struct DoorEntry {
  char LineText[DoorLineMax + 1];  // after loading, the level text
  char Name[DoorLineMax + 1];
  char BatchFileName[BatchNameMax + 1];
  uint16_t Line;  // the door list's line the entry starts on, from 1
};

struct DoorListTable {
  DoorEntry Entries[DoorListSize];  // entry 0 is the header
  int DoorCount;                    // -1: the file gave no line
  char Problem[96];                 // why the file gave no line; "" when it gave one
};

// Fills the table from the file; a file that cannot be opened leaves a count of -1.
void LoadDoorList(const char* name, DoorListTable* list);

// The header's fields.
inline const char* MenuColours(const DoorListTable& list) {
  return list.Entries[0].Name;
}
inline const char* MenuPrompt(const DoorListTable& list) {
  return list.Entries[0].BatchFileName;
}

uint16_t RequiredLevel(const DoorEntry& entry);
// A door above the caller's level shows as stars when locked doors are hidden (/H).
bool DoorHidden(const DoorListTable& list, int door, uint16_t security, bool hideLocked);

// Copies up to the first delimiter, cut to size - 1; returns where copying stopped, null for an
// empty or missing source.
const char* CopyUntilDelimiter(const char* source, char* destination, int size,
                               const char* delimiters);
// Drops the line end and trailing blanks.
void TrimRight(char* text);

#endif
