// The door list: a header line with the menu's colours and prompt, then one line a door.
#include <cstring>

#include "kit/kit.h"
#include "menu/gatewell.h"

DoorListTable DoorList;

namespace {

constexpr int kReadSize = 79;  // 78 characters and the line feed

// The part of a text after its first ";", or nothing.
void DropFirstField(char* text) {
  const char* semicolon = strchr(text, ';');
  if (!semicolon) {
    text[0] = '\0';
    return;
  }
  memmove(text, semicolon + 1, strlen(semicolon + 1) + 1);
}

}  // namespace

const char* CopyUntilDelimiter(const char* source, char* destination, int size,
                               const char* delimiters) {
  if (!source || !source[0]) return nullptr;
  int copied = 0;
  while (source[0] && copied < size - 1 && !strchr(delimiters, source[0])) {
    destination[copied++] = *source++;
  }
  destination[copied] = '\0';
  return source;
}

void TrimRight(char* text) {
  size_t length = strlen(text);
  while (length > 0 &&
         (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
    text[--length] = '\0';
  }
}

uint16_t RequiredLevel(const DoorEntry& entry) {
  return static_cast<uint16_t>(static_cast<unsigned long>(KitDecimalValue(entry.LineText)));
}

bool DoorHidden(int door, uint16_t security) {
  return Options.H && security < RequiredLevel(DoorList.Entries[door]);
}

void LoadDoorList(const char* name) {
  memset(&DoorList, 0, sizeof DoorList);
  DoorList.DoorCount = -1;
  FILE* file = OpenSharedFile(name, "r");
  if (!file) return;
  char line[kReadSize + 1];
  while (DoorList.DoorCount + 1 < DoorListSize && fgets(line, sizeof line, file)) {
    DoorEntry& entry = DoorList.Entries[DoorList.DoorCount + 1];
    // A NUL byte in the line ends it here, as it would any C text.
    KitCopy(entry.LineText, sizeof entry.LineText, line);
    CopyUntilDelimiter(entry.LineText, entry.Name, sizeof entry.Name, ";");
    ++DoorList.DoorCount;
  }
  fclose(file);
  for (int i = 0; i <= DoorList.DoorCount; ++i) {
    DoorEntry& entry = DoorList.Entries[i];
    DropFirstField(entry.LineText);
    TrimRight(entry.LineText);
    CopyUntilDelimiter(entry.LineText, entry.BatchFileName, sizeof entry.BatchFileName, ";");
  }
  for (int i = 1; i <= DoorList.DoorCount; ++i) {
    DropFirstField(DoorList.Entries[i].LineText);
    TrimRight(DoorList.Entries[i].LineText);
  }
}
