// The BBS's drop files: the search for this call's file, the readers of the text formats and of
// EXITINFO.BBS, and the write-back of time left and security at exit.
#include "kit/dropfile.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum DropFormat : uint8_t {
  kFormatNone,
  kFormatDorinfo,
  kFormatChainTxt,
  kFormatSfDoors,
  kFormatDoorSys,
  kFormatCallInfo,
};

// EXITINFO.BBS layouts, told apart by the file's size.
enum ExitLayout : uint8_t {
  kExitNone,
  kExitQuick275,  // 644 bytes
  kExitQuick29,   // 903 bytes: the 2.75 record and the 2.76+ extension
  kExitRa1,       // 1493 bytes
  kExitRa2,       // 2363 bytes (or more)
};

constexpr size_t kPathSize = PATH_MAX;
constexpr size_t kKeptSize = 8192;  // longest file written back
constexpr int kMaxLines = 64;       // DOOR.SYS has 52
constexpr size_t kLineSize = 256;
constexpr long kMaxWrittenSeconds = 32767;  // 16-bit readers
constexpr uint32_t kUnknownRate = 38400;    // a remote call whose file gives no rate

struct TextLines {
  char text[kMaxLines][kLineSize];  // trimmed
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
  bool ansi, avatar, rip;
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
};

// What was read, for the write-back at exit.
struct ReadState {
  DropFormat format;  // kFormatNone: nothing to write back into a text file
  int lineShift;      // DOOR.SYS without its line 5: later lines sit one earlier
  char path[kPathSize];
  unsigned char bytes[kKeptSize];
  size_t length;
  uint16_t security;  // as handed to the control block
  int16_t minutes;
  ExitLayout exitLayout;  // kExitNone: no EXITINFO.BBS was read
  char exitPath[kPathSize];
  unsigned char exitBytes[kKeptSize];
  size_t exitLength;
};

TextLines gLines;
ReadState gRead;

// ---- Small readers ----

void Trim(char* text) {
  size_t length = strlen(text);
  while (length && isspace(static_cast<unsigned char>(text[length - 1]))) text[--length] = '\0';
  size_t start = 0;
  while (isspace(static_cast<unsigned char>(text[start]))) ++start;
  if (start) memmove(text, text + start, length - start + 1);
}

// Reads one line into buffer, keeping at most size - 1 bytes and skipping the rest of a longer
// one so that line numbers stay right. False at the end of the file.
bool ReadLine(FILE* file, char* buffer, size_t size) {
  size_t used = 0;
  int c;
  bool any = false;
  while ((c = getc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (used + 1 < size) buffer[used++] = static_cast<char>(c);
  }
  buffer[used] = '\0';
  return any;
}

void ReadLines(FILE* file, TextLines* lines) {
  lines->count = 0;
  while (lines->count < kMaxLines &&
         ReadLine(file, lines->text[lines->count], sizeof lines->text[0])) {
    Trim(lines->text[lines->count]);
    ++lines->count;
  }
}

// Line n, counted from 1; "" when the file has fewer lines.
const char* Line(const TextLines& lines, int n) {
  return n >= 1 && n <= lines.count ? lines.text[n - 1] : "";
}

// A number at the start of text (blanks, a sign, at least one digit); trailing text ignored.
bool Number(const char* text, long* value) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (isspace(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (!isdigit(*p)) return false;
  *value = KitDecimalValue(text);
  return true;
}

bool StartsWith(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

int16_t ClampMinutes(long minutes) {
  if (minutes < 0) return 0;
  return minutes > INT16_MAX ? INT16_MAX : static_cast<int16_t>(minutes);
}

void SetSecurity(DropValues* v, const char* text) {
  long value;
  if (!Number(text, &value)) return;
  v->hasSecurity = true;
  // Clamped, not wrapped: a "-1" must never read as the highest level.
  v->security = static_cast<uint16_t>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
}

void SetMinutes(DropValues* v, const char* text) {
  long value;
  if (!Number(text, &value)) return;
  v->hasMinutes = true;
  v->minutes = ClampMinutes(value);
}

void SetSeconds(DropValues* v, const char* text) {
  long value;
  if (!Number(text, &value)) return;
  v->hasMinutes = true;
  v->minutes = ClampMinutes(value / 60);
}

void SetScreenLength(DropValues* v, const char* text) {
  long value;
  if (!Number(text, &value) || value <= 0) return;
  v->hasScreenLength = true;
  v->screenLength = value > 255 ? 255 : static_cast<uint8_t>(value);
}

void SetRate(DropValues* v, long rate) {
  if (rate < 0) return;
  v->hasRate = true;
  v->rate = rate > static_cast<long>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(rate);
  if (rate == 0) v->local = true;
}

void SetRateText(DropValues* v, const char* text) {
  long value;
  if (Number(text, &value)) SetRate(v, value);
}

// A port counted from 1, as "COM2", "COM2:" or "2"; 0 is no port.
void SetPort(DropValues* v, const char* text, bool zeroIsLocal) {
  if (StartsWith(text, "COM")) text += 3;
  long value;
  if (!Number(text, &value) || value < 0 || value > 255) return;
  v->hasPort = true;
  v->port = value == 0 ? 255 : static_cast<uint8_t>(value - 1);
  if (value == 0 && zeroIsLocal) v->local = true;
}

void SetGraphics(DropValues* v, bool ansi, bool avatar, bool rip) {
  v->hasGraphics = true;
  v->ansi = ansi;
  v->avatar = avatar;
  v->rip = rip;
}

// first + " " + last, or first alone; ProBoard writes blanks inside a last name as '_'.
void JoinName(const char* first, const char* last, char* out, size_t size) {
  char lastName[kLineSize];
  KitCopy(lastName, sizeof lastName, last);
  for (char* p = lastName; *p; ++p) {
    if (*p == '_') *p = ' ';
  }
  if (!first[0]) {
    KitCopy(out, size, lastName);
  } else if (!lastName[0]) {
    KitCopy(out, size, first);
  } else {
    // Joined whole first, then cut to the field: a long name is no error.
    char joined[2 * kLineSize + 2];
    snprintf(joined, sizeof joined, "%s %s", first, lastName);
    KitCopy(out, size, joined);
  }
}

// ---- The text formats ----

// A file from which a caller can be read: a name, or a sound security level or time.
bool HasCaller(const DropValues& v) {
  return v.userName[0] || v.hasSecurity || v.hasMinutes;
}

bool ReadDorinfo(const TextLines& l, DropValues* v) {
  KitCopy(v->systemName, sizeof v->systemName, Line(l, 1));
  JoinName(Line(l, 2), Line(l, 3), v->sysopName, sizeof v->sysopName);
  SetPort(v, Line(l, 4), true);
  SetRateText(v, Line(l, 5));
  JoinName(Line(l, 7), Line(l, 8), v->userName, sizeof v->userName);
  KitCopy(v->location, sizeof v->location, Line(l, 9));
  // 2 is AVATAR to some writers and ANSI to others: read it so that no caller gets codes the
  // terminal cannot show.
  long graphics;
  if (Number(Line(l, 10), &graphics) && graphics >= 1 && graphics <= 3) {
    SetGraphics(v, true, graphics == 3, false);
  } else if (l.count >= 10) {
    SetGraphics(v, false, false, false);
  }
  SetSecurity(v, Line(l, 11));
  SetMinutes(v, Line(l, 12));
  return HasCaller(*v);
}

// IcyBoard leaves out line 5, so every later line sits one earlier: seen as a graphics code on
// line 19 where the minutes belong.
int DoorSysShift(const TextLines& l) {
  long value;
  const char* graphics = Line(l, 19);
  bool code = StartsWith(graphics, "GR") || StartsWith(graphics, "NG") ||
              StartsWith(graphics, "7E") || StartsWith(graphics, "RIP");
  return code && !Number(graphics, &value) && Number(Line(l, 18), &value) ? 1 : 0;
}

bool ReadDoorSys(const TextLines& l, int shift, DropValues* v) {
  auto at = [&](int n) { return Line(l, n >= 6 ? n - shift : n); };
  SetPort(v, at(1), true);
  SetRateText(v, at(2));
  KitCopy(v->userName, sizeof v->userName, at(10));
  KitCopy(v->location, sizeof v->location, at(11));
  SetSecurity(v, at(15));
  long minutes = 0, seconds = 0;
  bool hasMinutes = Number(at(19), &minutes);
  bool hasSeconds = Number(at(18), &seconds);
  if (hasMinutes && (minutes > 0 || !hasSeconds)) {
    SetMinutes(v, at(19));
  } else if (hasSeconds) {
    SetSeconds(v, at(18));
  }
  const char* graphics = at(20);
  if (StartsWith(graphics, "GR")) {
    SetGraphics(v, true, false, false);
  } else if (StartsWith(graphics, "RIP")) {
    SetGraphics(v, true, false, true);
  } else if (l.count >= 20 - shift) {
    SetGraphics(v, false, false, false);
  }
  SetScreenLength(v, at(21));
  KitCopy(v->sysopName, sizeof v->sysopName, at(35));
  KitCopy(v->alias, sizeof v->alias, at(36));
  return HasCaller(*v);
}

bool ReadChainTxt(const TextLines& l, DropValues* v) {
  KitCopy(v->alias, sizeof v->alias, Line(l, 2));
  KitCopy(v->userName, sizeof v->userName, Line(l, 3)[0] ? Line(l, 3) : Line(l, 2));
  SetScreenLength(v, Line(l, 10));
  SetSecurity(v, Line(l, 11));
  long value;
  if (Number(Line(l, 14), &value)) SetGraphics(v, value != 0, false, false);
  if (Number(Line(l, 15), &value) && value == 0) v->local = true;
  SetSeconds(v, Line(l, 16));
  if (StartsWith(Line(l, 20), "KB")) {
    v->local = true;
  } else {
    SetRateText(v, Line(l, 20));
  }
  SetPort(v, Line(l, 21), false);
  KitCopy(v->systemName, sizeof v->systemName, Line(l, 22));
  KitCopy(v->sysopName, sizeof v->sysopName, Line(l, 23));
  return HasCaller(*v);
}

bool ReadSfDoors(const TextLines& l, DropValues* v) {
  KitCopy(v->userName, sizeof v->userName, Line(l, 2));
  SetRateText(v, Line(l, 5));
  SetPort(v, Line(l, 6), false);
  SetMinutes(v, Line(l, 7));
  if (StartsWith(Line(l, 10), "TRUE")) {
    SetGraphics(v, true, false, false);
  } else if (StartsWith(Line(l, 10), "FALSE")) {
    SetGraphics(v, false, false, false);
  }
  SetSecurity(v, Line(l, 11));
  KitCopy(v->location, sizeof v->location, Line(l, 32));
  return HasCaller(*v);
}

bool ReadCallInfo(const TextLines& l, DropValues* v) {
  KitCopy(v->userName, sizeof v->userName, Line(l, 1));
  long code;
  if (Number(Line(l, 2), &code)) {
    static constexpr long kRates[] = {2400, 300, 1200, 9600, 19200, 0, 38400};
    if (code >= 0 && code <= 6) {
      SetRate(v, kRates[code]);
    } else if (code == 7) {
      SetRateText(v, Line(l, 31));
    }
  }
  KitCopy(v->location, sizeof v->location, Line(l, 3));
  SetSecurity(v, Line(l, 4));
  SetMinutes(v, Line(l, 5));
  if (StartsWith(Line(l, 6), "COLOR")) {
    SetGraphics(v, true, false, false);
  } else if (StartsWith(Line(l, 6), "MONO")) {
    SetGraphics(v, false, false, false);
  }
  SetScreenLength(v, Line(l, 23));
  if (strcasecmp(Line(l, 28), "LOCAL") == 0) v->local = true;
  SetPort(v, Line(l, 29), true);
  return HasCaller(*v);
}

// ---- EXITINFO.BBS ----

unsigned Word(const unsigned char* b, size_t offset) {
  return b[offset] | static_cast<unsigned>(b[offset + 1]) << 8;
}

int Integer(const unsigned char* b, size_t offset) {
  return static_cast<int16_t>(Word(b, offset));
}

void PutWord(unsigned char* b, size_t offset, unsigned value) {
  b[offset] = static_cast<unsigned char>(value & 0xFF);
  b[offset + 1] = static_cast<unsigned char>(value >> 8 & 0xFF);
}

// A Pascal String[max]: a length byte, then the text; the length is clamped to max.
void PascalString(const unsigned char* b, size_t offset, size_t max, char* out, size_t size) {
  size_t length = b[offset];
  if (length > max) length = max;
  char text[256];
  memcpy(text, b + offset + 1, length);
  text[length] = '\0';
  Trim(text);
  KitCopy(out, size, text);
}

ExitLayout LayoutOfSize(size_t size) {
  if (size == 644) return kExitQuick275;
  if (size == 903) return kExitQuick29;
  if (size == 1493) return kExitRa1;
  if (size >= 2363 && size <= kKeptSize) return kExitRa2;
  return kExitNone;
}

struct ExitOffsets {
  size_t security, elapsed, timeLimit;
};

ExitOffsets OffsetsOf(ExitLayout layout) {
  if (layout == kExitRa2) return {691, 721, 1293};
  return {373, 387, 435};
}

// Lays the values of an EXITINFO record over those of the text file beside it.
void OverlayExitInfo(ExitLayout layout, const unsigned char* b, DropValues* v) {
  char text[40];
  PascalString(b, 241, 35, text, sizeof text);
  if (text[0]) KitCopy(v->userName, sizeof v->userName, text);
  PascalString(b, 277, 25, text, sizeof text);
  if (text[0]) KitCopy(v->location, sizeof v->location, text);
  ExitOffsets o = OffsetsOf(layout);
  v->hasSecurity = true;
  v->security = static_cast<uint16_t>(Word(b, o.security));
  // No field holds minutes left for every writer: some put the time left into TimeLimit,
  // others the limit of the call. Never give more than the text file does.
  long limit =
      layout == kExitRa2 ? static_cast<long>(Word(b, o.timeLimit)) : Integer(b, o.timeLimit);
  if (limit > 0 && (!v->hasMinutes || limit < v->minutes)) {
    v->hasMinutes = true;
    v->minutes = ClampMinutes(limit);
  }
  unsigned attribute = layout == kExitRa2 ? b[675] : b[360];
  bool ansi = attribute & 0x08;
  bool avatar = false, rip = false;
  v->hasClearing = v->hasPaging = true;
  v->clearing = attribute & 0x02;
  v->paging = attribute & 0x04;
  long length = layout == kExitRa2 ? static_cast<long>(Word(b, 723)) : Integer(b, 389);
  switch (layout) {
    case kExitQuick29:
      v->clearing = b[644] != 0;
      v->paging = b[645] != 0;
      if (Integer(b, 648) > 0) length = Integer(b, 648);
      ansi = ansi || b[701] != 0;
      rip = b[703] != 0;
      break;
    case kExitRa1:
      avatar = b[392] & 0x02;
      PascalString(b, 929, 35, text, sizeof text);
      if (text[0]) KitCopy(v->alias, sizeof v->alias, text);
      break;
    case kExitRa2:
      avatar = (b[676] & 0x02) || b[2275] != 0;
      rip = b[2276] != 0;
      PascalString(b, 507, 35, text, sizeof text);
      if (text[0]) KitCopy(v->alias, sizeof v->alias, text);
      break;
    default:
      break;
  }
  SetGraphics(v, ansi, avatar, rip);
  if (length > 0) {
    v->hasScreenLength = true;
    v->screenLength = length > 255 ? 255 : static_cast<uint8_t>(length);
  }
}

// Reads the whole of a small binary file; false when it does not open or is longer than size.
bool ReadBytes(const char* dosName, unsigned char* buffer, size_t size, size_t* length) {
  FILE* file = KitOpenFile(dosName, "rb");
  if (!file) return false;
  size_t n = fread(buffer, 1, size, file);
  bool whole = n < size || getc(file) == EOF;
  fclose(file);
  *length = n;
  return whole;
}

// The name of a file in the same directory as dosName.
void SiblingName(const char* dosName, const char* name, char* out, size_t size) {
  size_t dirLength = 0;
  for (size_t i = 0; dosName[i]; ++i) {
    if (dosName[i] == '\\' || dosName[i] == '/' || dosName[i] == ':') dirLength = i + 1;
  }
  snprintf(out, size, "%.*s%s", static_cast<int>(dirLength), dosName, name);
}

// The host path of a DOS name, absolute, so that the write-back does not depend on the
// directory that is current at exit.
bool AbsoluteHostPath(const char* dosName, char* out, size_t size) {
  char host[kPathSize];
  char resolved[PATH_MAX];
  if (!KitHostPath(dosName, host, sizeof host) || !realpath(host, resolved)) return false;
  if (strlen(resolved) >= size) return false;
  KitCopy(out, size, resolved);
  return true;
}

void ReadExitInfo(const char* dropName, DropValues* v) {
  char name[kPathSize];
  SiblingName(dropName, "EXITINFO.BBS", name, sizeof name);
  size_t length = 0;
  if (!ReadBytes(name, gRead.exitBytes, sizeof gRead.exitBytes, &length)) return;
  ExitLayout layout = LayoutOfSize(length);
  if (layout == kExitNone) return;
  OverlayExitInfo(layout, gRead.exitBytes, v);
  if (AbsoluteHostPath(name, gRead.exitPath, sizeof gRead.exitPath)) {
    gRead.exitLayout = layout;
    gRead.exitLength = length;
  }
}

// ---- Reading one candidate ----

void Apply(const DropValues& v, KitControlBlock* control) {
  if (v.userName[0]) KitCopy(control->UserName, sizeof control->UserName, v.userName);
  if (v.alias[0]) KitCopy(control->Alias, sizeof control->Alias, v.alias);
  if (v.location[0]) KitCopy(control->Location, sizeof control->Location, v.location);
  if (v.sysopName[0]) KitCopy(control->SysopName, sizeof control->SysopName, v.sysopName);
  if (v.systemName[0]) KitCopy(control->SystemName, sizeof control->SystemName, v.systemName);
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

bool TryFile(const char* dosName, DropFormat format, KitControlBlock* control) {
  FILE* file = KitOpenFile(dosName, "r");
  if (!file) return false;
  ReadLines(file, &gLines);
  fclose(file);
  DropValues v{};
  int shift = 0;
  bool caller = false;
  switch (format) {
    case kFormatDorinfo:
      caller = ReadDorinfo(gLines, &v);
      break;
    case kFormatDoorSys:
      shift = DoorSysShift(gLines);
      caller = ReadDoorSys(gLines, shift, &v);
      break;
    case kFormatChainTxt:
      caller = ReadChainTxt(gLines, &v);
      break;
    case kFormatSfDoors:
      caller = ReadSfDoors(gLines, &v);
      break;
    case kFormatCallInfo:
      caller = ReadCallInfo(gLines, &v);
      break;
    case kFormatNone:
      break;
  }
  if (!caller) return false;
  ReadExitInfo(dosName, &v);
  Apply(v, control);
  gRead.security = control->Security;
  gRead.minutes = control->MinutesLeft;
  if (WrittenBack(format) && AbsoluteHostPath(dosName, gRead.path, sizeof gRead.path) &&
      ReadBytes(dosName, gRead.bytes, sizeof gRead.bytes, &gRead.length)) {
    gRead.format = format;
    gRead.lineShift = shift;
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
  if (length >= 12 && strncasecmp(text + length - 12, "DORINFO", 7) == 0 && endsWith(".DEF")) {
    return kFormatDorinfo;
  }
  if (endsWith("CHAIN.TXT")) return kFormatChainTxt;
  if (endsWith("SFDOORS.DAT")) return kFormatSfDoors;
  if (endsWith("DOOR.SYS")) return kFormatDoorSys;
  if (endsWith("CALLINFO.BBS")) return kFormatCallInfo;
  return kFormatNone;
}

bool DropDirectoryOf(const char* bbsDir, int index, char* dir, size_t size) {
  const char* dirs[6];
  int count = 0;
  if (bbsDir[0]) dirs[count++] = bbsDir;
  dirs[count++] = "";
  static constexpr const char* kVariables[] = {"RA", "QUICK", "PCB", "BBS"};
  for (const char* variable : kVariables) {
    const char* value = getenv(variable);
    if (value && value[0]) dirs[count++] = value;
  }
  if (index < 0 || index >= count) return false;
  KitCopy(dir, size, dirs[index]);
  return true;
}

struct Candidate {
  char name[kPathSize];
  DropFormat format;
  timespec modified;
};

bool Exists(const char* dosName, timespec* modified) {
  char host[kPathSize];
  struct stat st;
  if (!KitHostPath(dosName, host, sizeof host) || stat(host, &st) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  if (modified) *modified = st.st_mtim;
  return true;
}

bool Newer(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

bool SearchDirectory(const char* dir, const char* nodeName, KitControlBlock* control) {
  struct Entry {
    const char* name;
    DropFormat format;
  };
  const Entry entries[] = {
      {nodeName, kFormatDorinfo},     {"DORINFO1.DEF", kFormatDorinfo},
      {"CHAIN.TXT", kFormatChainTxt}, {"SFDOORS.DAT", kFormatSfDoors},
      {"DOOR.SYS", kFormatDoorSys},   {"CALLINFO.BBS", kFormatCallInfo},
  };
  static Candidate candidates[6];
  int count = 0;
  bool ownDorinfo = false;
  for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i) {
    bool generic = i == 1;
    // DORINFO1.DEF beside this node's own DORINFO belongs to node 1's caller.
    if (generic && (strcasecmp(nodeName, "DORINFO1.DEF") == 0 || ownDorinfo)) continue;
    Candidate& c = candidates[count];
    KitJoinPath(dir, entries[i].name, c.name, sizeof c.name);
    if (!Exists(c.name, &c.modified)) continue;
    if (i == 0) ownDorinfo = true;
    c.format = entries[i].format;
    // Newest first; among equals the order of the list.
    int at = count++;
    while (at > 0 && Newer(c.modified, candidates[at - 1].modified)) --at;
    if (at != count - 1) {
      Candidate moved = c;
      memmove(&candidates[at + 1], &candidates[at], (count - 1 - at) * sizeof(Candidate));
      candidates[at] = moved;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (TryFile(candidates[i].name, candidates[i].format, control)) return true;
  }
  return false;
}

// ---- Write-back ----

// value written the way the original line wrote its number: right-aligned in the same width
// when it had leading blanks, with ".00" when it had a fraction.
void FormatLike(const unsigned char* original, size_t length, long value, char* out, size_t size) {
  size_t blanks = 0;
  while (blanks < length && original[blanks] == ' ') ++blanks;
  bool fraction = memchr(original, '.', length) != nullptr;
  char number[32];
  snprintf(number, sizeof number, "%ld%s", value, fraction ? ".00" : "");
  int width = blanks ? static_cast<int>(length < size ? length : size - 1) : 0;
  snprintf(out, size, "%*s", width, number);
}

struct LineEdit {
  int line;
  long value;
};

// Copies the text with the given lines' numbers replaced; every other byte, line ends included,
// stays as it was. Returns the new length, 0 when it does not fit.
size_t EditLines(const unsigned char* in, size_t length, const LineEdit* edits, int editCount,
                 unsigned char* out, size_t size) {
  const void* eof = memchr(in, 0x1A, length);
  size_t textEnd = eof ? static_cast<size_t>(static_cast<const unsigned char*>(eof) - in) : length;
  size_t used = 0;
  auto put = [&](const void* data, size_t n) {
    if (used + n > size) return false;
    memcpy(out + used, data, n);
    used += n;
    return true;
  };
  size_t start = 0;
  for (int line = 1; start < textEnd; ++line) {
    const void* lf = memchr(in + start, '\n', textEnd - start);
    size_t end = lf ? static_cast<size_t>(static_cast<const unsigned char*>(lf) - in) : textEnd;
    size_t contentEnd = end > start && in[end - 1] == '\r' ? end - 1 : end;
    const LineEdit* edit = nullptr;
    for (int i = 0; i < editCount; ++i) {
      if (edits[i].line == line) edit = &edits[i];
    }
    if (edit) {
      char text[64];
      FormatLike(in + start, contentEnd - start, edit->value, text, sizeof text);
      if (!put(text, strlen(text)) || !put(in + contentEnd, end - contentEnd)) return 0;
    } else if (!put(in + start, end - start)) {
      return 0;
    }
    if (!lf) break;
    if (!put("\n", 1)) return 0;
    start = end + 1;
  }
  if (!put(in + textEnd, length - textEnd)) return 0;
  return used;
}

// Replaces the file at path by data: written to a new file in the same directory, then renamed
// over the old one, so that a failure never leaves it half written.
bool ReplaceFile(const char* path, const unsigned char* data, size_t length) {
  const char* slash = strrchr(path, '/');
  if (!slash) return false;
  char temp[kPathSize + 32];
  int n =
      snprintf(temp, sizeof temp, "%.*s/.gatewell-XXXXXX", static_cast<int>(slash - path), path);
  if (n < 0 || static_cast<size_t>(n) >= sizeof temp) return false;
  int fd = mkstemp(temp);
  if (fd < 0) return false;
  struct stat st;
  if (stat(path, &st) == 0) {
    fchmod(fd, st.st_mode & 07777);
    // Keeps the BBS's owner where the door may (as root); elsewhere the file was the door's.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
    }
  }
  bool ok = true;
  size_t done = 0;
  while (ok && done < length) {
    ssize_t w = write(fd, data + done, length - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    if (ok) done += static_cast<size_t>(w);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temp, path) != 0) ok = false;
  if (!ok) unlink(temp);
  return ok;
}

long SecondsToWrite(int16_t minutes) {
  long seconds = static_cast<long>(minutes < 0 ? 0 : minutes) * 60;
  return seconds > kMaxWrittenSeconds ? kMaxWrittenSeconds : seconds;
}

void WriteExitInfo(const KitControlBlock* control) {
  unsigned char* b = gRead.exitBytes;
  ExitOffsets o = OffsetsOf(gRead.exitLayout);
  bool changed = false;
  if (control->Security != gRead.security) {
    PutWord(b, o.security, control->Security);
    changed = true;
  }
  if (control->MinutesLeft != gRead.minutes) {
    // The BBS counts the time used today: what the door used (or the sysop gave) moves it.
    long elapsed = Integer(b, o.elapsed) + static_cast<long>(gRead.minutes) - control->MinutesLeft;
    if (elapsed < 0) elapsed = 0;
    if (elapsed > INT16_MAX) elapsed = INT16_MAX;
    PutWord(b, o.elapsed, static_cast<unsigned>(elapsed));
    changed = true;
  }
  if (changed) ReplaceFile(gRead.exitPath, b, gRead.exitLength);
}

void WriteTextFile(const KitControlBlock* control) {
  LineEdit edits[3];
  int count = 0;
  bool timeChanged = control->MinutesLeft != gRead.minutes;
  bool securityChanged = control->Security != gRead.security;
  long minutes = control->MinutesLeft < 0 ? 0 : control->MinutesLeft;
  int shift = gRead.lineShift;
  switch (gRead.format) {
    case kFormatDoorSys:
      if (securityChanged) edits[count++] = {15 - shift, control->Security};
      if (timeChanged) {
        edits[count++] = {18 - shift, SecondsToWrite(control->MinutesLeft)};
        edits[count++] = {19 - shift, minutes};
      }
      break;
    case kFormatChainTxt:
      if (securityChanged) edits[count++] = {11, control->Security};
      if (timeChanged) edits[count++] = {16, SecondsToWrite(control->MinutesLeft)};
      break;
    case kFormatSfDoors:
      if (timeChanged) edits[count++] = {7, minutes};
      if (securityChanged) edits[count++] = {11, control->Security};
      break;
    default:
      break;
  }
  if (count == 0) return;
  static unsigned char out[kKeptSize + 512];
  size_t length = EditLines(gRead.bytes, gRead.length, edits, count, out, sizeof out);
  if (length) ReplaceFile(gRead.path, out, length);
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

bool KitDropDirectory(int index, char* dir, size_t size) {
  return DropDirectoryOf(KitControl.BBSDir, index, dir, size);
}

bool DropFileRead(KitControlBlock* control) {
  gRead.format = kFormatNone;
  gRead.exitLayout = kExitNone;
  DropFormat named = NamedFormat(control->BBSDir);
  if (named != kFormatNone) return TryFile(control->BBSDir, named, control);
  char nodeName[16];
  DropFileDorinfoName(control->Node, nodeName, sizeof nodeName);
  char dir[kPathSize];
  for (int i = 0; DropDirectoryOf(control->BBSDir, i, dir, sizeof dir); ++i) {
    if (SearchDirectory(dir, nodeName, control)) return true;
  }
  return false;
}

void DropFileWriteBack(const KitControlBlock* control) {
  if (gRead.exitLayout != kExitNone) {
    WriteExitInfo(control);
  } else if (gRead.format != kFormatNone) {
    WriteTextFile(control);
  }
  gRead.format = kFormatNone;
  gRead.exitLayout = kExitNone;
}
