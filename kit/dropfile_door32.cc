// DOOR32.SYS, the drop file of the telnet era: 11 lines, the comm type and handle first. Each
// BBS package writes it a little differently; the readings below take them all.
#include <strings.h>

#include <cstring>

#include "kit/dropfile_internal.h"

namespace {

constexpr long kCommLocal = 0;
constexpr long kCommSerial = 1;
constexpr long kCommTelnet = 2;

// WWIV 5 writes the time left in seconds; it names itself on line 4.
bool WritesSeconds(const char* software) {
  return strncasecmp(software, "WWIV", 4) == 0;
}

}  // namespace

bool ReadDoor32(const TextLines& l, DropValues* v) {
  long comm;
  if (!DropNumber(DropLine(l, 1), &comm) || comm < kCommLocal || comm > kCommTelnet) return false;
  long handle = -1;
  DropNumber(DropLine(l, 2), &handle);
  v->hasComm = true;
  v->commType = static_cast<uint8_t>(comm);
  v->commHandle = handle < INT32_MIN ? INT32_MIN : handle > INT32_MAX ? INT32_MAX : handle;
  long rate = -1;
  DropNumber(DropLine(l, 3), &rate);
  // Local only by the file's own markers: comm type 0 with a rate of 0 (Mystic), or MBSE's
  // serial type with port 0. Synchronet and WWIV write type 0 for a remote caller on
  // standard input and output, with the caller's rate.
  bool local = rate == 0 && (comm == kCommLocal || (comm == kCommSerial && handle == 0));
  if (local) {
    v->local = true;
  } else if (rate > 0) {
    DropSetRate(v, rate);
  }
  KitCopy(v->userName, sizeof v->userName, DropLine(l, 6));
  KitCopy(v->alias, sizeof v->alias, DropLine(l, 7));
  DropSetSecurity(v, DropLine(l, 8));
  if (WritesSeconds(DropLine(l, 4))) {
    DropSetSeconds(v, DropLine(l, 9));
  } else {
    DropSetMinutes(v, DropLine(l, 9));
  }
  long emulation;
  if (DropNumber(DropLine(l, 10), &emulation)) {
    // 0 plain, 1 ANSI, 2 AVATAR (which shows ANSI too), 3 RIP, 4 Max Graphics (ANSI).
    DropSetGraphics(v, emulation >= 1 && emulation <= 4, emulation == 2, emulation == 3);
  }
  return DropHasCaller(*v);
}
