// Finding this call's drop file: the file the BBS named for the call, or the search of the
// drop-file directories; then reading it, with the EXITINFO.BBS beside it, into the control
// block.
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/dropfile.h"
#include "kit/dropfile_internal.h"
#include "kit/files_platform.h"
#include "kit/platform.h"

ReadState DropState;

namespace {

constexpr uint32_t kUnknownRate = 38400;  // a remote call whose file gives no rate

struct SearchState {
  TextLines lines;
  // Why nothing was read, for the sysop.
  char problem[160];
  char problemFile[kDropPathSize];
  char used[kDropPathSize];  // the file the last reading took its values from
};

SearchState search;

void SetProblem(const char* file, const char* text) {
  KitCopy(search.problem, sizeof search.problem, text);
  DropSysopPath(file, search.problemFile, sizeof search.problemFile);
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
  if (v.hasGraphics) control->Terminal = v.terminal;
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

void FactsOf(const char* dosName, KitFileFacts* facts) {
  char host[kDropPathSize];
  *facts = KitFileFacts{};
  facts->error = ENAMETOOLONG;
  if (KitHostPath(dosName, host, sizeof host)) KitFileOs.Facts(host, facts);
}

// The name of a file in the same directory as dosName.
void SiblingName(const char* dosName, const char* name, char* out, size_t size) {
  size_t dirLength = 0;
  for (size_t i = 0; dosName[i]; ++i) {
    if (dosName[i] == '\\' || dosName[i] == '/' || dosName[i] == ':') dirLength = i + 1;
  }
  snprintf(out, size, "%.*s%s", static_cast<int>(dirLength), dosName, name);
}

// A drop file to read: its name as the BBS or the search names it, the name it is opened by
// (as its directory has it), the EXITINFO.BBS beside it (null: none) and its format.
struct Candidate {
  char name[kDropPathSize];
  char opened[kDropPathSize];
  char exitInfo[kDropPathSize];
  const DropFormat* format;
  timespec modified;
};

// Reads one regular file of a known format; false when no caller can be read from it.
bool TryFile(const Candidate& c, KitControlBlock* control) {
  if (DropTextFileLooksBinary(c.opened)) {
    SetProblem(c.opened, "the drop file is not a text file");
    return false;
  }
  FILE* file = KitOpenFile(c.opened, "r");
  if (!file) {
    SetProblem(c.opened, "the drop file cannot be opened");
    return false;
  }
  DropReadLines(file, &search.lines);
  fclose(file);
  DropValues v{};
  if (!c.format->read(search.lines, &v)) {
    SetProblem(c.opened, "no caller can be read from the drop file");
    return false;
  }
  if (c.exitInfo[0]) DropReadExitInfo(c.exitInfo, c.modified, &v);
  Apply(v, control);
  KitCopy(search.used, sizeof search.used, c.name);
  DropState.security = control->Security;
  DropState.minutes = control->MinutesLeft;
  if (DropFormatWrittenBack(*c.format) &&
      DropAbsolutePath(c.opened, DropState.path, sizeof DropState.path) &&
      DropReadBytes(c.opened, DropState.bytes, sizeof DropState.bytes, &DropState.length)) {
    DropState.format = c.format;
    DropState.lineShift = v.lineShift;
  }
  return true;
}

// A file named as the drop file itself (BBSDir, or the file of the call).
bool TryNamedFile(const char* dosName, const DropFormat* format, KitControlBlock* control) {
  KitFileFacts facts;
  FactsOf(dosName, &facts);
  if (facts.kind != KitKindRegular) {
    char text[sizeof search.problem];
    snprintf(text, sizeof text, "the drop file cannot be read: %s",
             facts.kind == KitKindMissing ? strerror(facts.error) : "not a regular file");
    SetProblem(dosName, text);
    return false;
  }
  if (!format) {
    SetProblem(dosName, "the drop file is of a format Gatewell does not know");
    return false;
  }
  static Candidate c;
  KitCopy(c.name, sizeof c.name, dosName);
  KitCopy(c.opened, sizeof c.opened, dosName);
  SiblingName(dosName, "EXITINFO.BBS", c.exitInfo, sizeof c.exitInfo);
  c.format = format;
  c.modified = facts.modified;
  return TryFile(c, control);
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

// Files a BBS writes at once lie less than a second apart; among them the order of the list
// holds.
bool Newer(const timespec& a, const timespec& b) {
  constexpr int64_t kAtOnceNs = 1000000000;
  int64_t difference = (static_cast<int64_t>(a.tv_sec) - b.tv_sec) * 1000000000 +
                       (static_cast<int64_t>(a.tv_nsec) - b.tv_nsec);
  return difference >= kAtOnceNs;
}

// A name the search looks for in a directory, and the entry of the directory that is it.
struct Wanted {
  const char* name;
  const DropFormat* format;  // null: EXITINFO.BBS
  bool nodeOwn;              // this node's own DORINFO name
  bool exact;                // the directory has the name as written
  char found[256];           // "" while the directory has none
};

constexpr int kMaxWanted = 16;

struct WantedList {
  Wanted wanted[kMaxWanted];
  int count;
};

void Want(WantedList* list, const char* name, const DropFormat* format, bool nodeOwn) {
  if (list->count == kMaxWanted) return;
  list->wanted[list->count++] = Wanted{name, format, nodeOwn, false, ""};
}

// One entry of the directory against every wanted name: the name as written wins, as it does
// when a file is opened, else the directory's first entry that matches it without case.
void MatchEntry(const char* entry, void* context) {
  auto* list = static_cast<WantedList*>(context);
  for (int i = 0; i < list->count; ++i) {
    Wanted& w = list->wanted[i];
    if (w.exact || strcasecmp(entry, w.name) != 0) continue;
    w.exact = strcmp(entry, w.name) == 0;
    if (w.exact || !w.found[0]) KitCopy(w.found, sizeof w.found, entry);
  }
}

// Finds the wanted names in dir with one listing of it. A directory that cannot be listed (one
// that may only be searched) gets each name as written, found or not by opening it.
void FindInDirectory(const char* dir, WantedList* list) {
  char host[kDropPathSize] = "";
  bool listed = (!dir[0] || (KitHostPath(dir, host, sizeof host) && host[0])) &&
                KitFileOs.List(host, MatchEntry, list);
  if (listed) return;
  for (int i = 0; i < list->count; ++i) {
    KitCopy(list->wanted[i].found, sizeof list->wanted[i].found, list->wanted[i].name);
  }
}

// The candidates of one directory, newest first; among equals the order of the table.
int ListCandidates(const char* dir, unsigned node, const char* nodeName, Candidate* candidates) {
  char hexName[16];
  bool hex = DropFileHexDorinfoName(node, hexName, sizeof hexName);
  static WantedList list;
  list.count = 0;
  for (int i = 0; i < kDropFormatCount; ++i) {
    const DropFormat* format = &kDropFormats[i];
    if (format->namedForNode) {
      // Above node 35 the name of the node is the generic one of the table.
      if (strcasecmp(nodeName, format->name) != 0) Want(&list, nodeName, format, true);
      if (hex) Want(&list, hexName, format, true);
    }
    Want(&list, format->name, format, false);
  }
  Want(&list, "EXITINFO.BBS", nullptr, false);
  FindInDirectory(dir, &list);
  char exitInfo[kDropPathSize] = "";
  const Wanted& exit = list.wanted[list.count - 1];
  if (!exit.format && exit.found[0]) KitJoinPath(dir, exit.found, exitInfo, sizeof exitInfo);
  int count = 0;
  bool ownDorinfo = false;
  for (int i = 0; i < list.count; ++i) {
    const Wanted& w = list.wanted[i];
    if (!w.format || !w.found[0]) continue;
    // DORINFO1.DEF beside this node's own DORINFO belongs to node 1's caller.
    if (w.format->namedForNode && !w.nodeOwn && ownDorinfo) continue;
    Candidate& c = candidates[count];
    KitJoinPath(dir, w.found, c.opened, sizeof c.opened);
    KitFileFacts facts;
    FactsOf(c.opened, &facts);
    if (facts.kind != KitKindRegular) continue;
    KitJoinPath(dir, w.name, c.name, sizeof c.name);
    KitCopy(c.exitInfo, sizeof c.exitInfo, exitInfo);
    c.modified = facts.modified;
    if (w.nodeOwn) ownDorinfo = true;
    c.format = w.format;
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
  static Candidate candidates[kMaxWanted];
  int count = ListCandidates(dir, control->Node, nodeName, candidates);
  for (int i = 0; i < count; ++i) {
    if (TryFile(candidates[i], control)) {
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
    if (!search.problem[0]) SetProblem(given, "the drop-file directory holds no drop file");
    return false;
  }
  return TryNamedFile(given, DropFormatNamed(given), control);
}

}  // namespace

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
  return search.used;
}

const char* DropFileProblem(const char** file) {
  if (file) *file = search.problemFile;
  return search.problem[0] ? search.problem : "no drop file was found";
}

bool DropFileRead(KitControlBlock* control) {
  DropState.format = nullptr;
  DropState.exitLayout = kExitNone;
  search.problem[0] = search.problemFile[0] = search.used[0] = '\0';
  if (const char* given = DropFileGiven(control)) return ReadCallFile(given, control);
  const DropFormat* named = DropFormatNamed(control->BBSDir);
  if (named) return TryNamedFile(control->BBSDir, named, control);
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
  if (!search.problem[0]) SetProblem(control->BBSDir, "no drop file was found");
  return false;
}
