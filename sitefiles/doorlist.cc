#include "sitefiles/doorlist.h"

#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "sitefiles/diagnostic.h"
#include "sitefiles/shared.h"
#include "sitefiles/sitetext.h"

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

// True when the stream has another byte; it stays to be read.
bool BlankLine(const char* text) {
  for (; *text; ++text) {
    if (*text != ' ' && *text != '\r' && *text != '\n') return false;
  }
  return true;
}

void DropLineEnd(char* text) {
  size_t length = strlen(text);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n'))
    text[--length] = '\0';
}

// The batch file's field (or the header's prompt) is cut when its text runs on past the size.
void NoteCut(const char* name, const DoorEntry& entry, const char* rest) {
  if (rest && rest[0] && rest[0] != ';') {
    SiteReport(name, entry.Line, SiteDoorFieldCut, entry.BatchFileName, "",
               static_cast<long>(sizeof entry.BatchFileName - 1));
  }
}

// Lines past the table's last entry are never read in a run; count them for the sysop.
void NoteDropped(const char* name, FILE* file, char* line, int size, int lineNumber) {
  long dropped = 0;
  bool ended = true;
  while (fgets(line, size, file)) {
    if (ended) ++dropped;
    ended = strchr(line, '\n') != nullptr;
  }
  if (dropped) SiteReport(name, lineNumber, SiteDoorsDropped, "", "", dropped);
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

bool DoorHidden(const DoorListTable& list, int door, uint16_t security, bool hideLocked) {
  return hideLocked && security < RequiredLevel(list.Entries[door]);
}

void LoadDoorList(const char* name, DoorListTable* list) {
  memset(list, 0, sizeof *list);
  list->DoorCount = -1;
  FILE* file = OpenSharedFile(name, "r");
  if (!file) {
    KitCopy(list->Problem, sizeof list->Problem, name[0] ? KitFileError() : "no name is given");
    return;
  }
  SiteText text;
  SiteTextBegin(file, &text);
  char line[kReadSize + 1];
  int lineNumber = 0;
  bool lineEnded = true;  // the last piece read ended its line
  while (list->DoorCount + 1 < DoorListSize && SiteTextGets(line, sizeof line, &text)) {
    DoorEntry& entry = list->Entries[list->DoorCount + 1];
    bool continued = !lineEnded;
    if (lineEnded) ++lineNumber;
    entry.Line = static_cast<uint16_t>(lineNumber);
    if (text.lacking[0]) SiteReport(name, lineNumber, SiteTextNotInCodePage, text.lacking);
    lineEnded = strchr(line, '\n') != nullptr;
    if (!lineEnded && SiteTextMoreFollows(&text)) {
      SiteReport(name, lineNumber, SiteDoorLineSplit, "", "", kReadSize);
    } else if (!continued && list->DoorCount >= 0 && BlankLine(line)) {  // not the header
      SiteReport(name, lineNumber, SiteDoorEmptyLine);
    }
    // A NUL byte in the line ends it here, as it would any C text.
    KitCopy(entry.LineText, sizeof entry.LineText, line);
    CopyUntilDelimiter(entry.LineText, entry.Name, sizeof entry.Name, ";");
    // A name that runs to the line's end (no ";", an empty line) ends before it: a CR or LF in
    // the name would break the menu's frame.
    DropLineEnd(entry.Name);
    ++list->DoorCount;
  }
  if (SiteDiagnostic) NoteDropped(name, file, line, sizeof line, lineNumber + (lineEnded ? 1 : 0));
  fclose(file);
  if (list->DoorCount < 0) KitCopy(list->Problem, sizeof list->Problem, "the file is empty");
  for (int i = 0; i <= list->DoorCount; ++i) {
    DoorEntry& entry = list->Entries[i];
    DropFirstField(entry.LineText);
    TrimRight(entry.LineText);
    const char* rest =
        CopyUntilDelimiter(entry.LineText, entry.BatchFileName, sizeof entry.BatchFileName, ";");
    NoteCut(name, entry, rest);
  }
  for (int i = 1; i <= list->DoorCount; ++i) {
    DropFirstField(list->Entries[i].LineText);
    TrimRight(list->Entries[i].LineText);
  }
}
