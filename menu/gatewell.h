// Gatewell's own state for one run: the command-line options, the names formed from them and
// the loaded door list. All of it lives in fixed static tables.
#ifndef GATEWELL_MENU_GATEWELL_H
#define GATEWELL_MENU_GATEWELL_H

#include <cstdint>
#include <cstdio>

#include "gatewell_version.h"

constexpr char GatewellVersion[] = "Gatewell v" GATEWELL_VERSION;

// Option values are kept up to these lengths; a longer value is cut.
constexpr int OptionNameMax = 79;  // C, S, L: a file name, with a directory on Linux
constexpr int OptionNodeMax = 8;   // N

struct SessionOptions {
  char C[OptionNameMax + 1];
  char S[OptionNameMax + 1];
  char N[OptionNodeMax + 1];
  char L[OptionNameMax + 1];
  char T[12];  // the caller's socket handle
  bool CSet, SSet, LSet, TSet;
  bool H, R;
  const char* D;  // the drop file of this call, as given (never cut); null: none
};

constexpr int DoorListSize = 99;  // the header and 98 doors
constexpr int DoorLineMax = 80;
constexpr int BatchNameMax = 39;
constexpr int PromptMax = 39;

struct DoorEntry {
  char LineText[DoorLineMax + 1];  // after loading, the level text
  char Name[DoorLineMax + 1];
  char BatchFileName[BatchNameMax + 1];
  uint16_t Line;  // the door list's line the entry starts on, from 1
};

struct DoorListTable {
  DoorEntry Entries[DoorListSize];  // entry 0 is the header
  int DoorCount;                    // -1: the file gave no line
};

extern SessionOptions Options;
extern DoorListTable DoorList;
extern char TempBatchFile[4 + OptionNodeMax + 4 + 1];
extern char LevelScreenName[OptionNameMax + 7];
extern char LogFileCopy[80];

// The header's fields.
inline const char* MenuColours() {
  return DoorList.Entries[0].Name;
}
inline const char* MenuPrompt() {
  return DoorList.Entries[0].BatchFileName;
}

// Start-up.
void ScanOptions(int argc, const char* const* argv, SessionOptions* options);
void FormTempBatchFile();
void FormLevelScreenName(uint16_t security);
void ReadTribbsSys();
int GatewellMain(int argc, char** argv);
// --console and --nodes: true when the command line is one of them, with its exit status.
int WatchNodesCommand(int argc, const char* const* argv);
int WatchConsoleCommand(int argc, const char* const* argv);

// Files held by another node: retried for up to 25 seconds with the kit serviced meanwhile.
FILE* OpenSharedFile(const char* name, const char* mode);
bool FileExists(const char* name);

// Chat hooks.
void SaveScreenBeforeChat();
void RestoreScreenAfterChat();

// The door list.
void LoadDoorList(const char* name);
const char* CopyUntilDelimiter(const char* source, char* destination, int size,
                               const char* delimiters);
void TrimRight(char* text);
uint16_t RequiredLevel(const DoorEntry& entry);
bool DoorHidden(int door, uint16_t security);

// The menu cycles; neither returns.
[[noreturn]] void RunTextCycle();
[[noreturn]] void RunRipCycle();

#endif
