// Finding this call's drop file: the file the BBS named for the call, or the search of the
// drop-file directories; then reading it, with the EXITINFO.BBS beside it, into the control
// block.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/dropfile.h"
#include "kit/dropfile_internal.h"
#include "kit/files_platform.h"
#include "kit/platform.h"

ReadState gDropRead;

namespace {

constexpr uint32_t kUnknownRate = 38400;  // a remote call whose file gives no rate
constexpr int kCandidates = 8;

TextLines gLines;

// Why nothing was read, for the sysop.
char gProblem[160];
char gProblemFile[kDropPathSize];
char gUsed[kDropPathSize];  // the file the last reading took its values from

void SetProblem(const char* file, const char* text) {
  KitCopy(gProblem, sizeof gProblem, text);
  DropSysopPath(file, gProblemFile, sizeof gProblemFile);
}

// A field's control bytes become '?': a name is shown to the caller, the sysop and the log, and
// must not move a cursor or end a line on any of them.
void CopyField(char* field, size_t size, const char* value) {
  if (!value[0]) return;
  KitCopy(field, size, value);
  for (char* p = field; *p; ++p) {
    auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x20 || byte == 0x7F) *p = '?';
  }
}

void Apply(const DropValues& v, KitControlBlock* control) {
  CopyField(control->UserName, sizeof control->UserName, v.userName);
  CopyField(control->Alias, sizeof control->Alias, v.alias);
  CopyField(control->Location, sizeof control->Location, v.location);
  CopyField(control->SysopName, sizeof control->SysopName, v.sysopName);
  CopyField(control->SystemName, sizeof control->SystemName, v.systemName);
  if (v.hasSecurity) control->Security = v.security;
  if (v.hasMinutes) control->MinutesLeft = v.minutes;
  if (v.hasGraphics) {
    control->ANSI = v.ansi;
    control->AVATAR = v.avatar;
    control->RIP = v.rip;
  }
  if (v.hasPaging) control->PagePausing = v.paging;
  if (v.hasClearing) control->ScreenClearing = v.clearing;
  if (v.hasScreenLength) control->ScreenLength = v.screenLength;
  // A socket named on the command line wins over the drop file's handle.
  if (v.hasComm && control->CommType != 2) {
    control->CommType = v.commType;
    control->CommHandle = v.commHandle;
  }
  control->LocalCall = v.local;
  if (v.local) {
    control->ConnectRate = 0;
    control->SerialPort = 255;
  } else {
    if (v.hasPort) control->SerialPort = v.port;
    if (v.hasRate) control->ConnectRate = v.rate;
    if (control->ConnectRate == 0) control->ConnectRate = kUnknownRate;
  }
}

bool WrittenBack(DropFormat format) {
  return format == kFormatChainTxt || format == kFormatSfDoors || format == kFormatDoorSys;
}

void FactsOf(const char* dosName, KitFileFacts* facts) {
  char host[kDropPathSize];
  *facts = KitFileFacts{};
  facts->error = ENAMETOOLONG;
  if (KitHostPath(dosName, host, sizeof host)) KitFileOs.Facts(host, facts);
}

// Reads one regular file of a known format; false when no caller can be read from it.
bool TryFile(const char* dosName, DropFormat format, const timespec& modified,
             KitControlBlock* control) {
  if (DropTextFileLooksBinary(dosName)) {
    SetProblem(dosName, "the drop file is not a text file");
    return false;
  }
  FILE* file = KitOpenFile(dosName, "r");
  if (!file) {
    SetProblem(dosName, "the drop file cannot be opened");
    return false;
  }
  DropReadLines(file, &gLines);
  fclose(file);
  DropValues v{};
  int shift = 0;
  if (!DropReadText(format, gLines, &v, &shift)) {
    SetProblem(dosName, "no caller can be read from the drop file");
    return false;
  }
  DropReadExitInfo(dosName, modified, &v);
  Apply(v, control);
  KitCopy(gUsed, sizeof gUsed, dosName);
  gDropRead.security = control->Security;
  gDropRead.minutes = control->MinutesLeft;
  if (WrittenBack(format) && DropAbsolutePath(dosName, gDropRead.path, sizeof gDropRead.path) &&
      DropReadBytes(dosName, gDropRead.bytes, sizeof gDropRead.bytes, &gDropRead.length)) {
    gDropRead.format = format;
    gDropRead.lineShift = shift;
  }
  return true;
}

// The format of a drop file named by the end of text, compared without case.
DropFormat NamedFormat(const char* text) {
  size_t length = strlen(text);
  auto endsWith = [&](const char* suffix) {
    size_t n = strlen(suffix);
    return length >= n && strncasecmp(text + length - n, suffix, n) == 0;
  };
  // DORINFO, one or two letters or digits of the node (Synchronet's are hexadecimal), .DEF.
  for (size_t digits = 1; digits <= 2; ++digits) {
    size_t name = 7 + digits + 4;
    if (length < name || !endsWith(".DEF")) break;
    const char* start = text + length - name;
    if (strncasecmp(start, "DORINFO", 7) == 0 && isalnum(static_cast<unsigned char>(start[7])) &&
        isalnum(static_cast<unsigned char>(start[6 + digits]))) {
      return kFormatDorinfo;
    }
  }
  if (endsWith("CHAIN.TXT")) return kFormatChainTxt;
  if (endsWith("SFDOORS.DAT")) return kFormatSfDoors;
  if (endsWith("DOOR.SYS")) return kFormatDoorSys;
  if (endsWith("CALLINFO.BBS")) return kFormatCallInfo;
  if (endsWith("DOOR32.SYS")) return kFormatDoor32;
  return kFormatNone;
}

// A file named as the drop file itself (BBSDir, or the file of the call).
bool TryNamedFile(const char* dosName, DropFormat format, KitControlBlock* control) {
  KitFileFacts facts;
  FactsOf(dosName, &facts);
  if (facts.kind != KitKindRegular) {
    char text[sizeof gProblem];
    snprintf(text, sizeof text, "the drop file cannot be read: %s",
             facts.kind == KitKindMissing ? strerror(facts.error) : "not a regular file");
    SetProblem(dosName, text);
    return false;
  }
  return TryFile(dosName, format, facts.modified, control);
}

bool DropDirectoryOf(const char* bbsDir, int index, char* dir, size_t size) {
  const char* dirs[6];
  int count = 0;
  if (bbsDir[0]) dirs[count++] = bbsDir;
  dirs[count++] = "";
  static constexpr const char* kVariables[] = {"RA", "QUICK", "PCB", "BBS"};
  for (const char* variable : kVariables) {
    const char* value = KitProcess.Environment(variable);
    if (value && value[0]) dirs[count++] = value;
  }
  if (index < 0 || index >= count) return false;
  KitCopy(dir, size, dirs[index]);
  return true;
}

struct Candidate {
  char name[kDropPathSize];
  DropFormat format;
  timespec modified;
};

// Files a BBS writes at once lie less than a second apart; among them the order of the list
// holds.
bool Newer(const timespec& a, const timespec& b) {
  constexpr int64_t kAtOnceNs = 1000000000;
  int64_t difference = (static_cast<int64_t>(a.tv_sec) - b.tv_sec) * 1000000000 +
                       (static_cast<int64_t>(a.tv_nsec) - b.tv_nsec);
  return difference >= kAtOnceNs;
}

// The candidates of one directory, newest first; among equals the order of the list.
int ListCandidates(const char* dir, unsigned node, const char* nodeName, Candidate* candidates) {
  struct Entry {
    const char* name;
    DropFormat format;
  };
  char hexName[16];
  bool hex = DropFileHexDorinfoName(node, hexName, sizeof hexName);
  // Above node 35 the name of the node is DORINFO1.DEF, which is the generic one below.
  bool named = strcasecmp(nodeName, "DORINFO1.DEF") != 0;
  const Entry entries[kCandidates] = {
      {named ? nodeName : nullptr, kFormatDorinfo},
      {hex ? hexName : nullptr, kFormatDorinfo},
      {"DORINFO1.DEF", kFormatDorinfo},
      {"CHAIN.TXT", kFormatChainTxt},
      {"SFDOORS.DAT", kFormatSfDoors},
      {"DOOR.SYS", kFormatDoorSys},
      {"CALLINFO.BBS", kFormatCallInfo},
      {"DOOR32.SYS", kFormatDoor32},
  };
  int count = 0;
  bool ownDorinfo = false;
  for (int i = 0; i < kCandidates; ++i) {
    if (!entries[i].name) continue;
    // DORINFO1.DEF beside this node's own DORINFO belongs to node 1's caller.
    if (i == 2 && ownDorinfo) continue;
    Candidate& c = candidates[count];
    KitJoinPath(dir, entries[i].name, c.name, sizeof c.name);
    KitFileFacts facts;
    FactsOf(c.name, &facts);
    if (facts.kind != KitKindRegular) continue;
    c.modified = facts.modified;
    if (i < 2) ownDorinfo = true;
    c.format = entries[i].format;
    int at = count++;
    while (at > 0 && Newer(c.modified, candidates[at - 1].modified)) --at;
    if (at != count - 1) {
      Candidate moved = c;
      memmove(&candidates[at + 1], &candidates[at], (count - 1 - at) * sizeof(Candidate));
      candidates[at] = moved;
    }
  }
  return count;
}

bool SearchDirectory(const char* dir, const char* nodeName, KitControlBlock* control, char* used,
                     size_t usedSize) {
  static Candidate candidates[kCandidates];
  int count = ListCandidates(dir, control->Node, nodeName, candidates);
  for (int i = 0; i < count; ++i) {
    if (TryFile(candidates[i].name, candidates[i].format, candidates[i].modified, control)) {
      KitCopy(used, usedSize, candidates[i].name);
      return true;
    }
  }
  return false;
}

// The drop file of this call, named by the BBS: the file, or the directory it is written to.
// Nothing else is taken in its place.
bool ReadCallFile(const char* given, KitControlBlock* control) {
  KitFileFacts facts;
  FactsOf(given, &facts);
  if (facts.kind == KitKindDirectory) {
    char nodeName[16];
    DropFileDorinfoName(control->Node, nodeName, sizeof nodeName);
    char used[kDropPathSize];
    if (SearchDirectory(given, nodeName, control, used, sizeof used)) return true;
    if (!gProblem[0]) SetProblem(given, "the drop-file directory holds no drop file");
    return false;
  }
  DropFormat format = NamedFormat(given);
  if (facts.kind == KitKindRegular && format == kFormatNone) {
    SetProblem(given, "the drop file is of a format Gatewell does not know");
    return false;
  }
  return TryNamedFile(given, format, control);
}

}  // namespace

bool DropReadBytes(const char* dosName, unsigned char* buffer, size_t size, size_t* length) {
  FILE* file = KitOpenFile(dosName, "rb");
  if (!file) return false;
  size_t n = fread(buffer, 1, size, file);
  bool whole = n < size || getc(file) == EOF;
  fclose(file);
  *length = n;
  return whole;
}

void DropSysopPath(const char* dosName, char* out, size_t size) {
  char host[kDropPathSize];
  if (KitHostPath(dosName, host, sizeof host)) {
    KitFileOs.ShownPath(host, out, size);
  } else {
    KitCopy(out, size, dosName);
  }
}

bool DropAbsolutePath(const char* dosName, char* out, size_t size) {
  char host[kDropPathSize];
  return KitHostPath(dosName, host, sizeof host) && KitFileOs.AbsolutePath(host, out, size);
}

void DropFileDorinfoName(unsigned node, char* name, size_t size) {
  if (node <= 9) {
    snprintf(name, size, "DORINFO%u.DEF", node);
  } else if (node <= 35) {
    snprintf(name, size, "DORINFO%c.DEF", static_cast<char>('A' + (node - 10)));
  } else {
    snprintf(name, size, "DORINFO1.DEF");
  }
}

bool DropFileHexDorinfoName(unsigned node, char* name, size_t size) {
  if (node < 16 || node > 0xFF) return false;
  snprintf(name, size, "DORINFO%X.DEF", node);
  return true;
}

bool KitDropDirectory(int index, char* dir, size_t size) {
  return DropDirectoryOf(KitControl.BBSDir, index, dir, size);
}

const char* DropFileGiven(const KitControlBlock* control) {
  if (control->DropFileName) return control->DropFileName;
  const char* value = KitProcess.Environment("GATEWELL_DROPFILE");
  return value && value[0] ? value : nullptr;
}

const char* DropFileUsed() {
  return gUsed;
}

const char* DropFileProblem(const char** file) {
  if (file) *file = gProblemFile;
  return gProblem[0] ? gProblem : "no drop file was found";
}

bool DropFileRead(KitControlBlock* control) {
  gDropRead.format = kFormatNone;
  gDropRead.exitLayout = kExitNone;
  gProblem[0] = gProblemFile[0] = gUsed[0] = '\0';
  if (const char* given = DropFileGiven(control)) return ReadCallFile(given, control);
  DropFormat named = NamedFormat(control->BBSDir);
  if (named != kFormatNone) return TryNamedFile(control->BBSDir, named, control);
  char nodeName[16];
  DropFileDorinfoName(control->Node, nodeName, sizeof nodeName);
  char dir[kDropPathSize];
  char used[kDropPathSize];
  for (int i = 0; DropDirectoryOf(control->BBSDir, i, dir, sizeof dir); ++i) {
    if (!SearchDirectory(dir, nodeName, control, used, sizeof used)) continue;
    if (i > 0 && control->BBSDir[0]) {
      char host[kDropPathSize];
      DropSysopPath(used, host, sizeof host);
      KitSysopLog(false, host, "no drop file in BBSDir; this one was used instead");
    }
    return true;
  }
  if (!gProblem[0]) SetProblem(control->BBSDir, "no drop file was found");
  return false;
}
