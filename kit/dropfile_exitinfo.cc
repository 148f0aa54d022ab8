// EXITINFO.BBS, the binary record of QuickBBS and RemoteAccess that some BBSes write beside a
// text drop file: its layouts, the values it lays over the text file's, and its write-back.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "kit/dropfile_internal.h"
#include "kit/files_platform.h"

namespace {

// A BBS writes EXITINFO.BBS together with the drop file; one older than the drop file by more
// than this was left behind by an earlier call.
constexpr time_t kWrittenTogetherSeconds = 10;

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
  DropTrim(text);
  KitCopy(out, size, text);
}

ExitLayout LayoutOfSize(size_t size) {
  if (size == 644) return kExitQuick275;
  if (size == 903) return kExitQuick29;
  if (size == 1493) return kExitRa1;
  if (size >= 2363 && size <= kDropKeptSize) return kExitRa2;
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
    v->minutes = limit > INT16_MAX ? INT16_MAX : static_cast<int16_t>(limit);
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
  DropSetGraphics(v, ansi, avatar, rip);
  if (length > 0) {
    v->hasScreenLength = true;
    v->screenLength = length > 255 ? 255 : static_cast<uint8_t>(length);
  }
}

// Written for this call: not left behind by an earlier call (a later write-back of this call
// makes it newer, never older), and for the caller the drop file names.
bool ForThisCall(const unsigned char* b, const timespec& exitModified, const timespec& dropModified,
                 const DropValues& v) {
  if (exitModified.tv_sec < dropModified.tv_sec - kWrittenTogetherSeconds) return false;
  char name[40];
  PascalString(b, 241, 35, name, sizeof name);
  if (!name[0]) return false;
  return (v.userName[0] && strcasecmp(name, v.userName) == 0) ||
         (v.alias[0] && strcasecmp(name, v.alias) == 0);
}

}  // namespace

void DropReadExitInfo(const char* name, const timespec& dropModified, DropValues* v) {
  char host[kDropPathSize];
  KitFileFacts facts{};
  if (!KitHostPath(name, host, sizeof host)) return;
  KitFileOs.Facts(host, &facts);
  if (facts.kind != KitKindRegular) return;
  size_t length = 0;
  if (!DropReadBytes(name, DropState.exitBytes, sizeof DropState.exitBytes, &length)) return;
  ExitLayout layout = LayoutOfSize(length);
  if (layout == kExitNone) return;
  if (!ForThisCall(DropState.exitBytes, facts.modified, dropModified, *v)) {
    char shown[kDropPathSize];
    DropSysopPath(name, shown, sizeof shown);
    KitSysopLog(false, shown,
                "EXITINFO.BBS beside the drop file is not of this call (older, or of another "
                "caller): ignored");
    return;
  }
  OverlayExitInfo(layout, DropState.exitBytes, v);
  if (DropAbsolutePath(name, DropState.exitPath, sizeof DropState.exitPath)) {
    DropState.exitLayout = layout;
    DropState.exitLength = length;
  }
}

void DropWriteExitInfo(const KitControlBlock* control) {
  unsigned char* b = DropState.exitBytes;
  ExitOffsets o = OffsetsOf(DropState.exitLayout);
  bool changed = false;
  if (control->Security != DropState.security) {
    PutWord(b, o.security, control->Security);
    changed = true;
  }
  if (control->MinutesLeft != DropState.minutes) {
    // The BBS counts the time used today: what the door used (or the sysop gave) moves it.
    long elapsed =
        Integer(b, o.elapsed) + static_cast<long>(DropState.minutes) - control->MinutesLeft;
    if (elapsed < 0) elapsed = 0;
    if (elapsed > INT16_MAX) elapsed = INT16_MAX;
    PutWord(b, o.elapsed, static_cast<unsigned>(elapsed));
    changed = true;
  }
  if (changed) DropReplaceFile(DropState.exitPath, b, DropState.exitLength);
}
