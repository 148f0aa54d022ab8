// The text drop files: DORINFOx.DEF, DOOR.SYS, CHAIN.TXT, SFDOORS.DAT and CALLINFO.BBS, read
// line by line into the caller's values, and the small readers they share with DOOR32.SYS.
#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/dropfile_internal.h"

void DropTrim(char* text) {
  size_t length = strlen(text);
  while (length && isspace(static_cast<unsigned char>(text[length - 1]))) text[--length] = '\0';
  size_t start = 0;
  while (isspace(static_cast<unsigned char>(text[start]))) ++start;
  if (start) memmove(text, text + start, length - start + 1);
}

namespace {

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

}  // namespace

void DropReadLines(FILE* file, TextLines* lines) {
  lines->count = 0;
  while (lines->count < kDropMaxLines &&
         ReadLine(file, lines->text[lines->count], sizeof lines->text[0])) {
    DropTrim(lines->text[lines->count]);
    ++lines->count;
  }
}

// Line n, counted from 1; "" when the file has fewer lines.
const char* DropLine(const TextLines& lines, int n) {
  return n >= 1 && n <= lines.count ? lines.text[n - 1] : "";
}

// A number at the start of text (blanks, a sign, at least one digit); trailing text ignored.
bool DropNumber(const char* text, long* value) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (isspace(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (!isdigit(*p)) return false;
  *value = KitDecimalValue(text);
  return true;
}

bool DropStartsWith(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

namespace {

int16_t ClampMinutes(long minutes) {
  if (minutes < 0) return 0;
  return minutes > INT16_MAX ? INT16_MAX : static_cast<int16_t>(minutes);
}

}  // namespace

void DropSetSecurity(DropValues* v, const char* text) {
  long value;
  if (!DropNumber(text, &value)) return;
  v->hasSecurity = true;
  // Clamped, not wrapped: a "-1" must never read as the highest level.
  v->security = static_cast<uint16_t>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
}

void DropSetMinutes(DropValues* v, const char* text) {
  long value;
  if (!DropNumber(text, &value)) return;
  v->hasMinutes = true;
  v->minutes = ClampMinutes(value);
}

void DropSetSeconds(DropValues* v, const char* text) {
  long value;
  if (!DropNumber(text, &value)) return;
  v->hasMinutes = true;
  v->minutes = ClampMinutes(value / 60);
}

namespace {

void SetScreenLength(DropValues* v, const char* text) {
  long value;
  if (!DropNumber(text, &value) || value <= 0) return;
  v->hasScreenLength = true;
  v->screenLength = value > 255 ? 255 : static_cast<uint8_t>(value);
}

}  // namespace

void DropSetRate(DropValues* v, long rate) {
  if (rate < 0) return;
  v->hasRate = true;
  v->rate = rate > static_cast<long>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(rate);
  if (rate == 0) v->local = true;
}

namespace {

void SetRateText(DropValues* v, const char* text) {
  long value;
  if (DropNumber(text, &value)) DropSetRate(v, value);
}

// A port counted from 1, as "COM2", "COM2:" or "2"; 0 is no port.
void SetPort(DropValues* v, const char* text, bool zeroIsLocal) {
  if (DropStartsWith(text, "COM")) text += 3;
  long value;
  if (!DropNumber(text, &value) || value < 0 || value > 255) return;
  v->hasPort = true;
  v->port = value == 0 ? 255 : static_cast<uint8_t>(value - 1);
  if (value == 0 && zeroIsLocal) v->local = true;
}

}  // namespace

void DropSetGraphics(DropValues* v, bool ansi, bool avatar, bool rip) {
  v->hasGraphics = true;
  v->ansi = ansi;
  v->avatar = avatar;
  v->rip = rip;
}

namespace {

// first + " " + last, or first alone; ProBoard writes blanks inside a last name as '_'.
void JoinName(const char* first, const char* last, char* out, size_t size) {
  char lastName[kDropLineSize];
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
    char joined[2 * kDropLineSize + 2];
    snprintf(joined, sizeof joined, "%s %s", first, lastName);
    KitCopy(out, size, joined);
  }
}

}  // namespace

// A file from which a caller can be read: a name, or a sound security level or time.
bool DropHasCaller(const DropValues& v) {
  return v.userName[0] || v.hasSecurity || v.hasMinutes;
}

namespace {

bool ReadDorinfo(const TextLines& l, DropValues* v) {
  KitCopy(v->systemName, sizeof v->systemName, DropLine(l, 1));
  JoinName(DropLine(l, 2), DropLine(l, 3), v->sysopName, sizeof v->sysopName);
  SetPort(v, DropLine(l, 4), true);
  SetRateText(v, DropLine(l, 5));
  JoinName(DropLine(l, 7), DropLine(l, 8), v->userName, sizeof v->userName);
  KitCopy(v->location, sizeof v->location, DropLine(l, 9));
  // 2 is AVATAR to some writers and ANSI to others: read it so that no caller gets codes the
  // terminal cannot show.
  long graphics;
  if (DropNumber(DropLine(l, 10), &graphics) && graphics >= 1 && graphics <= 3) {
    DropSetGraphics(v, true, graphics == 3, false);
  } else if (l.count >= 10) {
    DropSetGraphics(v, false, false, false);
  }
  DropSetSecurity(v, DropLine(l, 11));
  DropSetMinutes(v, DropLine(l, 12));
  return DropHasCaller(*v);
}

// IcyBoard leaves out line 5, so every later line sits one earlier: seen as a graphics code on
// line 19 where the minutes belong.
int DoorSysShift(const TextLines& l) {
  long value;
  const char* graphics = DropLine(l, 19);
  bool code = DropStartsWith(graphics, "GR") || DropStartsWith(graphics, "NG") ||
              DropStartsWith(graphics, "7E") || DropStartsWith(graphics, "RIP");
  return code && !DropNumber(graphics, &value) && DropNumber(DropLine(l, 18), &value) ? 1 : 0;
}

bool ReadDoorSys(const TextLines& l, int shift, DropValues* v) {
  auto at = [&](int n) { return DropLine(l, n >= 6 ? n - shift : n); };
  SetPort(v, at(1), true);
  SetRateText(v, at(2));
  KitCopy(v->userName, sizeof v->userName, at(10));
  KitCopy(v->location, sizeof v->location, at(11));
  DropSetSecurity(v, at(15));
  long minutes = 0, seconds = 0;
  bool hasMinutes = DropNumber(at(19), &minutes);
  bool hasSeconds = DropNumber(at(18), &seconds);
  if (hasMinutes && (minutes > 0 || !hasSeconds)) {
    DropSetMinutes(v, at(19));
  } else if (hasSeconds) {
    DropSetSeconds(v, at(18));
  }
  const char* graphics = at(20);
  if (DropStartsWith(graphics, "GR")) {
    DropSetGraphics(v, true, false, false);
  } else if (DropStartsWith(graphics, "RIP")) {
    DropSetGraphics(v, true, false, true);
  } else if (l.count >= 20 - shift) {
    DropSetGraphics(v, false, false, false);
  }
  SetScreenLength(v, at(21));
  KitCopy(v->sysopName, sizeof v->sysopName, at(35));
  KitCopy(v->alias, sizeof v->alias, at(36));
  return DropHasCaller(*v);
}

bool ReadChainTxt(const TextLines& l, DropValues* v) {
  KitCopy(v->alias, sizeof v->alias, DropLine(l, 2));
  KitCopy(v->userName, sizeof v->userName, DropLine(l, 3)[0] ? DropLine(l, 3) : DropLine(l, 2));
  SetScreenLength(v, DropLine(l, 10));
  DropSetSecurity(v, DropLine(l, 11));
  long value;
  if (DropNumber(DropLine(l, 14), &value)) DropSetGraphics(v, value != 0, false, false);
  if (DropNumber(DropLine(l, 15), &value) && value == 0) v->local = true;
  DropSetSeconds(v, DropLine(l, 16));
  if (DropStartsWith(DropLine(l, 20), "KB")) {
    v->local = true;
  } else {
    SetRateText(v, DropLine(l, 20));
  }
  SetPort(v, DropLine(l, 21), false);
  KitCopy(v->systemName, sizeof v->systemName, DropLine(l, 22));
  KitCopy(v->sysopName, sizeof v->sysopName, DropLine(l, 23));
  return DropHasCaller(*v);
}

bool ReadSfDoors(const TextLines& l, DropValues* v) {
  KitCopy(v->userName, sizeof v->userName, DropLine(l, 2));
  SetRateText(v, DropLine(l, 5));
  SetPort(v, DropLine(l, 6), false);
  DropSetMinutes(v, DropLine(l, 7));
  if (DropStartsWith(DropLine(l, 10), "TRUE")) {
    DropSetGraphics(v, true, false, false);
  } else if (DropStartsWith(DropLine(l, 10), "FALSE")) {
    DropSetGraphics(v, false, false, false);
  }
  DropSetSecurity(v, DropLine(l, 11));
  KitCopy(v->location, sizeof v->location, DropLine(l, 32));
  return DropHasCaller(*v);
}

bool ReadCallInfo(const TextLines& l, DropValues* v) {
  KitCopy(v->userName, sizeof v->userName, DropLine(l, 1));
  long code;
  if (DropNumber(DropLine(l, 2), &code)) {
    static constexpr long kRates[] = {2400, 300, 1200, 9600, 19200, 0, 38400};
    if (code >= 0 && code <= 6) {
      DropSetRate(v, kRates[code]);
    } else if (code == 7) {
      SetRateText(v, DropLine(l, 31));
    }
  }
  KitCopy(v->location, sizeof v->location, DropLine(l, 3));
  DropSetSecurity(v, DropLine(l, 4));
  DropSetMinutes(v, DropLine(l, 5));
  if (DropStartsWith(DropLine(l, 6), "COLOR")) {
    DropSetGraphics(v, true, false, false);
  } else if (DropStartsWith(DropLine(l, 6), "MONO")) {
    DropSetGraphics(v, false, false, false);
  }
  SetScreenLength(v, DropLine(l, 23));
  if (strcasecmp(DropLine(l, 28), "LOCAL") == 0) v->local = true;
  SetPort(v, DropLine(l, 29), true);
  return DropHasCaller(*v);
}

// A drop file is a few kilobytes: its start tells enough.
constexpr long kLookedAtBytes = 65536;

}  // namespace

// Binary is what no writer of drop files makes: a NUL, or no line end at all. Control bytes in a
// field (a caller's name may hold any) are the reader's to make harmless, not a reason to refuse
// the call.
bool DropTextFileLooksBinary(const char* dosName) {
  FILE* file = KitOpenFile(dosName, "rb");
  if (!file) return false;
  long bytes = 0;
  bool nul = false, lineEnd = false;
  int c;
  while (bytes < kLookedAtBytes && (c = getc(file)) != EOF && c != 0x1A) {
    ++bytes;
    if (c == 0) nul = true;
    if (c == '\n' || c == '\r') lineEnd = true;
  }
  fclose(file);
  return nul || (bytes > 0 && !lineEnd);
}

bool DropReadText(DropFormat format, const TextLines& lines, DropValues* v, int* shift) {
  *shift = 0;
  switch (format) {
    case kFormatDorinfo:
      return ReadDorinfo(lines, v);
    case kFormatDoorSys:
      *shift = DoorSysShift(lines);
      return ReadDoorSys(lines, *shift, v);
    case kFormatChainTxt:
      return ReadChainTxt(lines, v);
    case kFormatSfDoors:
      return ReadSfDoors(lines, v);
    case kFormatCallInfo:
      return ReadCallInfo(lines, v);
    case kFormatDoor32:
      return ReadDoor32(lines, v);
    case kFormatNone:
      break;
  }
  return false;
}
