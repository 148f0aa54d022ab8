// The custom drop file reader. Each "CustomFileLine" of the configuration file consumes one
// line of the file and takes it as a line type of kLineTypes.
#include "sitefiles/customdrop.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "kit/kit.h"
#include "sitefiles/values.h"

namespace {

constexpr size_t kLineMax = 254;

// Null means no custom drop file is open, and then CustomDropReadLine does nothing. CustomDropOpen
// sets it and CustomDropClose closes and clears it.
FILE* file;
bool portNoneByComPort;  // a "ComPort" of 0: no serial port, so the call is local

enum LineKind : uint8_t {
  kIgnore,
  kComPort,     // counted from 1; 0 is no port
  kFossilPort,  // counted from 0
  kModemBps,
  kLocalMode,
  kName,      // name case, cut to size - 1
  kLastName,  // a blank and the name-cased text appended; the whole cut to size - 1
  kText,      // as written, cut to size - 1
  kHoursLeft,
  kMinutesLeft,
  kSecondsLeft,
  kYesNo,
  kGraphics,  // yes or no: the caller's terminal takes the graphic
  kNumber,    // in the width of the target
  kNode,
};

// Kinds that write fixed settings, such as kComPort or kNode, leave target null;
// CustomDropTakeLine then must not go through it.
struct LineType {
  const char* name;
  LineKind kind;
  void* target = nullptr;
  size_t size = 0;  // text: the limit plus one; number: the width; graphics: the KitGraphics
};

// The limit is the length kept, which may be less than the field holds: UserName at 34 is cut to
// 35 bytes with its terminator, UserLastName to 36.
#define NAME(f, limit) .target = KitControl.f, .size = (limit) + 1
#define FIELD(f) .target = &KitControl.f, .size = sizeof KitControl.f

constexpr LineType kLineTypes[] = {
    {.name = "Ignore", .kind = kIgnore},
    {.name = "ComPort", .kind = kComPort},
    {.name = "FossilPort", .kind = kFossilPort},
    {.name = "ModemBPS", .kind = kModemBps},
    {.name = "LocalMode", .kind = kLocalMode},
    {.name = "UserName", .kind = kName, NAME(UserName, 34)},
    {.name = "UserFirstName", .kind = kName, NAME(UserName, 34)},
    {.name = "UserLastName", .kind = kLastName, NAME(UserName, 35)},
    {.name = "Alias", .kind = kName, NAME(Alias, 35)},
    {.name = "HoursLeft", .kind = kHoursLeft},
    {.name = "MinutesLeft", .kind = kMinutesLeft},
    {.name = "SecondsLeft", .kind = kSecondsLeft},
    {.name = "ANSI", .kind = kGraphics, .size = KitGraphicsAnsi},
    {.name = "AVATAR", .kind = kGraphics, .size = KitGraphicsAvatar},
    {.name = "PagePausing", .kind = kYesNo, FIELD(PagePausing)},
    {.name = "ScreenLength", .kind = kNumber, FIELD(ScreenLength)},
    {.name = "ScreenClearing", .kind = kYesNo, FIELD(ScreenClearing)},
    {.name = "Security", .kind = kNumber, FIELD(Security)},
    {.name = "City", .kind = kName, NAME(Location, 25)},
    {.name = "Node", .kind = kNode},
    {.name = "SysopName", .kind = kName, NAME(SysopName, 38)},
    {.name = "SysopFirstName", .kind = kName, NAME(SysopName, 38)},
    {.name = "SysopLastName", .kind = kLastName, NAME(SysopName, 39)},
    {.name = "SystemName", .kind = kText, NAME(SystemName, 39)},
    {.name = "RIP", .kind = kGraphics, .size = KitGraphicsRip},
};

#undef NAME
#undef FIELD

static_assert(std::size(kLineTypes) == 25);
// Each bound is the largest NAME limit for that field plus the terminator, so raising a limit in
// kLineTypes means raising it here too.
static_assert(sizeof KitControl.UserName >= 36 && sizeof KitControl.Alias >= 36);
static_assert(sizeof KitControl.Location >= 26);
static_assert(sizeof KitControl.SysopName >= 40 && sizeof KitControl.SystemName >= 40);

// Bytes outside A to Z pass through unchanged, accented letters included.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void LocalCall() {
  KitControl.ConnectRate = 0;
  KitControl.LocalCall = true;
}

// Minutes left is one total that every time line adds to, in its 16 bits.
void AddMinutes(uint32_t minutes) {
  // Adding unsigned lets the sum wrap without signed overflow: a stored -36 counts as 65500, and
  // 100 more gives 65600, kept as 64.
  uint32_t total = static_cast<uint16_t>(KitControl.MinutesLeft) + minutes;
  KitControl.MinutesLeft = static_cast<int16_t>(static_cast<uint16_t>(total));
}

// How many numbers the text holds decides what they mean. As minutes, 90 alone is 90, while 1 and
// 30 are an hour and a half, also 90.
void AddTime(LineKind kind, const char* text) {
  uint32_t n[3];
  int count = ConfigTimeList(text, n, nullptr);
  if (count == 0) return;
  switch (kind) {
    case kHoursLeft:
      AddMinutes(n[0] * 60u);
      break;
    case kMinutesLeft:
      AddMinutes(count == 1 ? n[0] : n[0] * 60u + n[1]);
      break;
    default:  // seconds
      if (count == 1) {
        AddMinutes(n[0] / 60u);
      } else if (count == 2) {
        // Leftover seconds are dropped: 5 and 90 add 5 + 1 = 6 minutes.
        AddMinutes(n[0] + n[1] / 60u);
      } else {
        AddMinutes(n[0] * 60u + n[1] + n[2] / 60u);
      }
      break;
  }
}

// The next line, its end removed; the rest of a line longer than the buffer is skipped.
bool ReadLine(char* out, size_t size) {
  size_t length = 0;
  bool any = false;
  // An int keeps EOF apart from a byte of 255.
  for (int c; (c = getc(file)) != EOF;) {
    any = true;
    if (c == '\n') break;
    // Reading goes on to the newline even when the buffer is full, so the next call starts on the
    // next line of the file and the line types stay in step.
    if (length + 1 < size) out[length++] = static_cast<char>(c);
  }
  out[length] = '\0';
  if (length > 0 && out[length - 1] == '\r') out[length - 1] = '\0';
  // A blank line gives true with empty text, as it still uses up one line type; false means the
  // file had already ended.
  return any;
}

void ResetCaller() {
  KitCopy(KitControl.UserName, sizeof KitControl.UserName, "Unknown User");
  KitCopy(KitControl.Location, sizeof KitControl.Location, "Unknown Location");
  KitControl.Security = 1;
  // Time lines add to this total, so it has to start from zero.
  KitControl.MinutesLeft = 0;
  KitControl.Terminal = KitTerminalKind::Ansi;
  KitControl.PagePausing = true;
  KitControl.ScreenClearing = true;
  KitControl.ScreenLength = 23;
  // A "PageDuration" in the configuration file still wins, because ConfigApplyHeldBack writes it
  // later.
  KitControl.PageDuration = 15;
  // Without a "ModemBPS" line the call is local.
  LocalCall();
  KitControl.CustomDropFileRead = true;
}

}  // namespace

const char* CustomDropLineTypeName(size_t index) {
  return index < std::size(kLineTypes) ? kLineTypes[index].name : nullptr;
}

void CustomDropNameCase(char* text) {
  bool start = true;
  for (char* p = text; *p; ++p) {
    *p = start ? KitUpper(*p) : Lower(*p);
    // Only a space starts a new word, so SMITH-JONES becomes Smith-jones.
    start = *p == ' ';
  }
}

void CustomDropTakeLine(const char* type, const char* text) {
  const LineType* t = nullptr;
  for (const LineType& candidate : kLineTypes) {
    if (strcasecmp(type, candidate.name) == 0) {
      t = &candidate;
      break;
    }
  }
  if (!t) return;

  char name[kLineMax + 1];
  switch (t->kind) {
    case kIgnore:
      break;
    case kComPort: {
      uint32_t port = ConfigNumber(text, 1);
      portNoneByComPort = port == 0;
      // Port 1 is stored as 0, and 0 as 255, the mark for no port that CustomDropClose looks for.
      KitControl.SerialPort = static_cast<uint8_t>(port == 0 ? 255 : port - 1);
      if (port == 0) LocalCall();
      break;
    }
    case kFossilPort:
      // This port replaces an earlier "ComPort" of 0, so closing the file no longer forces a local
      // call.
      portNoneByComPort = false;
      KitControl.SerialPort = static_cast<uint8_t>(ConfigNumber(text, 1));
      break;
    case kModemBps:
      KitControl.ConnectRate = ConfigNumber(text, 4);
      // A rate other than 0 lifts the local call that ResetCaller set.
      KitControl.LocalCall = KitControl.ConnectRate == 0;
      break;
    case kLocalMode:
      if (ConfigYesNo(text)) LocalCall();
      break;
    case kName:
      KitCopy(name, sizeof name, text);
      CustomDropNameCase(name);
      KitCopy(static_cast<char*>(t->target), t->size, name);
      break;
    // The first name has to be taken before this, since its line overwrites the target: John, then
    // DOE, gives John Doe.
    case kLastName: {
      KitCopy(name, sizeof name, text);
      CustomDropNameCase(name);
      char* target = static_cast<char*>(t->target);
      // The target is also a source here, so the joined name is built apart and cut only when
      // copied back.
      char whole[2 * (kLineMax + 1)];
      snprintf(whole, sizeof whole, "%s %s", target, name);
      KitCopy(target, t->size, whole);
      break;
    }
    case kText:
      KitCopy(static_cast<char*>(t->target), t->size, text);
      break;
    case kHoursLeft:
    case kMinutesLeft:
    case kSecondsLeft:
      AddTime(t->kind, text);
      break;
    case kYesNo:
      *static_cast<bool*>(t->target) = ConfigYesNo(text);
      break;
    case kGraphics:
      KitControl.Terminal =
          KitTerminalWith(KitControl.Terminal, static_cast<unsigned>(t->size), ConfigYesNo(text));
      break;
    case kNumber: {
      uint32_t n = ConfigNumber(text, t->size);
      // Widths other than 1 are written as 2 bytes, so a kNumber row needs a target of one or the
      // other.
      if (t->size == 1) {
        *static_cast<uint8_t*>(t->target) = static_cast<uint8_t>(n);
      } else {
        *static_cast<uint16_t*>(t->target) = static_cast<uint16_t>(n);
      }
      break;
    }
    case kNode:
      KitControl.Node = static_cast<uint16_t>(ConfigNumber(text, 2));
      KitControl.NodeSet = true;
      break;
  }
}

void CustomDropOpen(const char* name) {
  if (file || KitControl.LocalMode) return;
  char dir[1024];
  char path[1024];
  for (int i = 0; !file && KitDropDirectory(i, dir, sizeof dir); ++i) {
    // A directory whose joined path would not fit with its separator and terminator is passed
    // over, and the search goes on with the next.
    if (strlen(dir) + 1 + strlen(name) >= sizeof path) continue;
    KitJoinPath(dir, name, path, sizeof path);
    file = KitOpenFile(path, "r");
  }
  // When no directory has the file, the caller's values stay untouched.
  if (!file) return;
  portNoneByComPort = false;
  ResetCaller();
}

void CustomDropReadLine(const char* type) {
  if (!file) return;
  char line[kLineMax + 1];
  // Once the file has run out, further line types set nothing and the earlier values stand.
  if (ReadLine(line, sizeof line)) CustomDropTakeLine(type, line);
}

void CustomDropClose() {
  if (!file) return;
  fclose(file);
  file = nullptr;
  // A later "ModemBPS" line cannot reach a caller without a port.
  if (portNoneByComPort && KitControl.SerialPort == 255) LocalCall();
  portNoneByComPort = false;
}

bool CustomDropIsOpen() {
  return file != nullptr;
}
