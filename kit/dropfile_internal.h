// Shared between the drop-file modules: the table of formats, the search, the readers,
// EXITINFO.BBS and the write-back. Not for the door.
#ifndef GATEWELL_KIT_DROPFILE_INTERNAL_H
#define GATEWELL_KIT_DROPFILE_INTERNAL_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "kit/kit.h"

// EXITINFO.BBS layouts, told apart by the file's size.
enum ExitLayout : uint8_t {
  kExitNone,
  kExitQuick275,  // 644 bytes
  kExitQuick29,   // 903 bytes: the 2.75 record and the 2.76+ extension
  kExitRa1,       // 1493 bytes
  kExitRa2,       // 2363 bytes (or more)
};

constexpr size_t kDropPathSize = PATH_MAX;
constexpr size_t kDropKeptSize = 8192;  // longest file written back
constexpr int kDropMaxLines = 64;       // DOOR.SYS has 52
constexpr size_t kDropLineSize = 256;

struct TextLines {
  char text[kDropMaxLines][kDropLineSize];  // trimmed
  int count;
};

// What a drop file gave; fields not given stay as the control block has them.
struct DropValues {
  char userName[36];
  char alias[36];
  char location[26];
  char sysopName[40];
  char systemName[40];
  bool hasSecurity;
  uint16_t security;
  bool hasMinutes;
  int16_t minutes;
  bool hasGraphics;
  KitTerminalKind terminal;
  bool hasPaging;
  bool paging;
  bool hasClearing;
  bool clearing;
  bool hasScreenLength;
  uint8_t screenLength;
  bool hasPort;
  uint8_t port;  // counted from 0; 255 none
  bool hasRate;
  uint32_t rate;
  bool local;
  bool hasComm;  // DOOR32.SYS: its comm type and handle
  uint8_t commType;
  int32_t commHandle;
  int lineShift;  // DOOR.SYS without its line 5: from line 6 on, lines sit one earlier
};

// One drop-file format: the name a BBS gives it, its reader and the lines the write-back edits.
// A new format is a row of kDropFormats (dropfile_formats.cc) and a reader.
struct DropFormat {
  const char* name;  // as the search looks for it; compared without case
  // The node's own DORINFOn.DEF (and Synchronet's hexadecimal one) come before this name in
  // the search, and a file named DORINFO with one or two letters or digits is of this format.
  bool namedForNode;
  // Fills v from the file's lines; false when no caller can be read from them.
  bool (*read)(const TextLines& lines, DropValues* v);
  // The lines whose numbers the write-back replaces (counted from 1; 0: not written), before
  // the line shift.
  struct {
    int security, seconds, minutes;
  } writtenBack;
};

extern const DropFormat kDropFormats[];
extern const int kDropFormatCount;

// The format of a drop file named by the end of text, compared without case; null for none.
const DropFormat* DropFormatNamed(const char* text);
bool DropFormatWrittenBack(const DropFormat& format);

// What was read, for the write-back at exit.
struct ReadState {
  const DropFormat* format;  // null: nothing to write back into a text file
  int lineShift;             // as DropValues.lineShift
  char path[kDropPathSize];
  unsigned char bytes[kDropKeptSize];
  size_t length;
  uint16_t security;  // as handed to the control block
  int16_t minutes;
  ExitLayout exitLayout;  // kExitNone: no EXITINFO.BBS was read
  char exitPath[kDropPathSize];
  unsigned char exitBytes[kDropKeptSize];
  size_t exitLength;
};

extern ReadState DropState;

// The readers of the formats (dropfile_text.cc, dropfile_door32.cc).
bool ReadDorinfo(const TextLines& lines, DropValues* v);
bool ReadChainTxt(const TextLines& lines, DropValues* v);
bool ReadSfDoors(const TextLines& lines, DropValues* v);
bool ReadDoorSys(const TextLines& lines, DropValues* v);
bool ReadCallInfo(const TextLines& lines, DropValues* v);
bool ReadDoor32(const TextLines& lines, DropValues* v);

// The small readers the formats share (dropfile_shared.cc).
void DropReadLines(FILE* file, TextLines* lines);
bool DropTextFileLooksBinary(const char* dosName);
const char* DropLine(const TextLines& lines, int n);
bool DropNumber(const char* text, long* value);
bool DropStartsWith(const char* text, const char* prefix);
void DropTrim(char* text);
void DropSetSecurity(DropValues* v, const char* text);
void DropSetMinutes(DropValues* v, const char* text);
void DropSetSeconds(DropValues* v, const char* text);
void DropSetRate(DropValues* v, long rate);
void DropSetGraphics(DropValues* v, bool ansi, bool avatar, bool rip);
bool DropHasCaller(const DropValues& v);

// EXITINFO.BBS beside the drop file, named exitName (dropfile_exitinfo.cc): laid over v when
// it was written for this call, remembered for the write-back.
void DropReadExitInfo(const char* exitName, const timespec& dropModified, DropValues* v);
void DropWriteExitInfo(const KitControlBlock* control);

// Files (dropfile_shared.cc). Reading a small file whole; false when it does not open or is
// longer than size.
bool DropReadBytes(const char* dosName, unsigned char* buffer, size_t size, size_t* length);
// The absolute host path of a DOS name, so that the write-back does not depend on the
// directory that is current at exit.
bool DropAbsolutePath(const char* dosName, char* out, size_t size);
// The name of a file as the sysop looks for it: absolute where it can be, the host path else.
void DropSysopPath(const char* dosName, char* out, size_t size);
// Replaces the file at the host path by data; tells the sysop when it failed.
void DropReplaceFile(const char* path, const unsigned char* data, size_t length);

#endif
