// The text drop files: DORINFOx.DEF, DOOR.SYS, CHAIN.TXT, SFDOORS.DAT and CALLINFO.BBS, read
// line by line into the caller's values.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "kit/dropfile_internal.h"

namespace {

// A line without a number, or with zero or less, leaves the length unset. Larger values stop at
// 255, since the field is one byte: 300 would otherwise wrap to 44.
void SetScreenLength(DropValues* v, const char* text) {
  long value;
  if (!DropNumber(text, &value) || value <= 0) return;
  v->hasScreenLength = true;
  v->screenLength = value > 255 ? 255 : static_cast<uint8_t>(value);
}

// Text without a number leaves the rate as it was; "0" goes on to DropSetRate, which marks the
// call local.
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
  // Ports are stored from 0, so "COM2" gives 1. 255 is free to mean no port, because the highest
  // number let through, 255, is stored as 254.
  v->port = value == 0 ? 255 : static_cast<uint8_t>(value - 1);
  if (value == 0 && zeroIsLocal) v->local = true;
}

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

// IcyBoard leaves out line 5, so every later line sits one earlier: seen as a graphics code on
// line 19 where the minutes belong.
int DoorSysShift(const TextLines& l) {
  long value;
  const char* graphics = DropLine(l, 19);
  bool code = DropStartsWith(graphics, "GR") || DropStartsWith(graphics, "NG") ||
              DropStartsWith(graphics, "7E") || DropStartsWith(graphics, "RIP");
  return code && !DropNumber(graphics, &value) && DropNumber(DropLine(l, 18), &value) ? 1 : 0;
}

}  // namespace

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

bool ReadDoorSys(const TextLines& l, DropValues* v) {
  int shift = v->lineShift = DoorSysShift(l);
  auto at = [&](int n) { return DropLine(l, n >= 6 ? n - shift : n); };
  SetPort(v, at(1), true);
  SetRateText(v, at(2));
  KitCopy(v->userName, sizeof v->userName, at(10));
  KitCopy(v->location, sizeof v->location, at(11));
  DropSetSecurity(v, at(15));
  long minutes = 0, seconds = 0;
  bool hasMinutes = DropNumber(at(19), &minutes);
  bool hasSeconds = DropNumber(at(18), &seconds);
  // Minutes win when positive. A 0 there gives way to a readable seconds line, so 0 minutes with
  // 1800 seconds becomes 30 minutes; with no seconds the 0 stands.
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
    // Other codes are plain text, once the file is long enough to hold the line: 20 lines, or 19
    // when shifted.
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
  // "KB" stands in place of a rate. SetRateText would ignore it, as it holds no number, so it is
  // tested first.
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
  // Here the whole line must match, not just its start.
  if (strcasecmp(DropLine(l, 28), "LOCAL") == 0) v->local = true;
  SetPort(v, DropLine(l, 29), true);
  return DropHasCaller(*v);
}
