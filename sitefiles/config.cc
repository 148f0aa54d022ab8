// The configuration file reader. Every keyword is one row of kKeywords: how its value is read
// and which setting it lands in. Settings the drop file would overwrite are held back and put
// in force once the kit has read the drop file.
#include "sitefiles/config.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <iterator>

#include "kit/kit.h"
#include "sitefiles/customdrop.h"
#include "sitefiles/diagnostic.h"
#include "sitefiles/sitetext.h"
#include "sitefiles/usagelog.h"
#include "sitefiles/values.h"

namespace {

constexpr size_t kLineMax = 256;
constexpr size_t kKeywordMax = 32;

// Settings put in force only after the drop file has been read, so that they win over it.
struct HeldBack {
  bool pagingGiven;
  int16_t pagingStart;
  int16_t pagingEnd;
  uint16_t inactivityTimeout;
  char sysopName[sizeof KitControl.SysopName];
  char systemName[sizeof KitControl.SystemName];
  bool pageDurationGiven;
  uint8_t pageDuration;
  char doorDir[sizeof KitControl.DoorDir];
};

HeldBack held;
int today;  // weekday, Sunday 0, read once per reading
// Where the line being read stands, for the diagnostic notes.
const char* noteFile = "";
int noteLine = 0;

enum ConfigKind : uint8_t {
  kNumber,       // decimal, in the width of the target; low..high or left as it is
  kHexNumber,    // hexadecimal from the first decimal digit on
  kFlag,         // the keyword alone switches the target on
  kText,         // the value as written, cut to size - 1 characters
  kColour,       // a colour description
  kDoorDir,      // text without its closing backslash
  kPagingHours,  // two time lists; only the row for today's weekday counts
  kFifoTrigger,  // 1, 4, 8 or 14; anything else 4
  kCustomFileName,
  kCustomFileLine,
  kSyslogFacility,  // user or local0..local7; any other name is the default, user
};

// The system log's facilities a sysop routes by, in the order of their codes: user (1), then
// local0 to local7 (16 to 23).
constexpr const char* kSyslogFacilities[] = {
    "user", "local0", "local1", "local2", "local3", "local4", "local5", "local6", "local7",
};

const char* SyslogFacilityName(size_t index) {
  return index < std::size(kSyslogFacilities) ? kSyslogFacilities[index] : nullptr;
}

// The facility code of a name; 0, which the system log takes as user, for any other name.
uint8_t FacilityCode(const char* name) {
  for (size_t i = 0; i < std::size(kSyslogFacilities); ++i) {
    if (strcasecmp(name, kSyslogFacilities[i]) == 0) return static_cast<uint8_t>(i ? 15 + i : 1);
  }
  return 0;
}

// Keywords read and kept that nothing acts on under Linux: the caller's line is standard input
// and output, not a serial port; the log is always written; nothing swaps.
constexpr const char* kSerialPortKeywords[] = {
    "LockedBPS",     "SerialPort",     "NoFossil", "PortAddress",     "PortIRQ",
    "ReceiveBuffer", "TransmitBuffer", "NoFIFO",   "FIFOTriggerSize",
};
constexpr const char* kInertKeywords[] = {
    "DisableLogging", "PageDuration", "SwappingDisable", "SwappingDir", "SwappingNoEMS",
};

struct ConfigKeyword {
  const char* name;
  ConfigKind kind;
  void* target = nullptr;  // the setting written
  size_t size = 0;         // bytes of the target: a number's width, a text's limit plus one
  uint32_t low = 0;        // numbers outside low..high leave the setting as it is
  uint32_t high = UINT32_MAX;
  int day = -1;           // paging hours: the weekday of the row
  bool* given = nullptr;  // switched on whenever the target is written
  void* keep = nullptr;   // a copy of the target, put in force again after the drop file
  // For the notes: what a number counts, the values a run puts in force (high 0: any) and the
  // values below which the setting works against the caller.
  const char* unit = nullptr;
  uint32_t useLow = 0;
  uint32_t useHigh = 0;
  uint32_t warnBelow = 0;
  const char* (*names)(size_t index) = nullptr;  // the value is one of these, without case
};

#define FIELD(f) .target = &KitControl.f, .size = sizeof KitControl.f
#define HELD(f) .target = &held.f, .size = sizeof held.f

constexpr ConfigKeyword kKeywords[] = {
    {.name = "Node", .kind = kNumber, FIELD(Node), .given = &KitControl.NodeSet},
    {.name = "BBSDir", .kind = kText, FIELD(BBSDir)},
    {.name = "DoorDir", .kind = kDoorDir, FIELD(DoorDir), .keep = held.doorDir},
    {.name = "LogFileName", .kind = kText, FIELD(LogFileName)},
    {.name = "DisableLogging", .kind = kFlag, FIELD(DisableLogging)},
    {.name = "SundayPagingHours", .kind = kPagingHours, .day = 0},
    {.name = "MondayPagingHours", .kind = kPagingHours, .day = 1},
    {.name = "TuesdayPagingHours", .kind = kPagingHours, .day = 2},
    {.name = "WednesdayPagingHours", .kind = kPagingHours, .day = 3},
    {.name = "ThursdayPagingHours", .kind = kPagingHours, .day = 4},
    {.name = "FridayPagingHours", .kind = kPagingHours, .day = 5},
    {.name = "SaturdayPagingHours", .kind = kPagingHours, .day = 6},
    {.name = "MaximumDoorTime",
     .kind = kNumber,
     FIELD(MaximumDoorTime),
     .unit = "minutes",
     .useHigh = 1440},  // 0: no limit
    {.name = "SysopName", .kind = kText, FIELD(SysopName), .keep = held.sysopName},
    {.name = "SystemName", .kind = kText, FIELD(SystemName), .keep = held.systemName},
    {.name = "SwappingDisable", .kind = kFlag, FIELD(SwappingDisable)},
    {.name = "SwappingDir", .kind = kText, FIELD(SwappingDir)},
    {.name = "SwappingNoEMS", .kind = kFlag, FIELD(SwappingNoEMS)},
    {.name = "LockedBPS", .kind = kNumber, FIELD(LockedBPS)},
    {.name = "SerialPort", .kind = kNumber, FIELD(SerialPort)},
    {.name = "CustomFileName", .kind = kCustomFileName},
    {.name = "CustomFileLine", .kind = kCustomFileLine, .names = CustomDropLineTypeName},
    {.name = "InactivityTimeout",
     .kind = kNumber,
     HELD(inactivityTimeout),
     .unit = "seconds",
     .useLow = 1,
     .useHigh = 32767,
     .warnBelow = 30},
    {.name = "PageDuration", .kind = kNumber, HELD(pageDuration), .given = &held.pageDurationGiven},
    {.name = "ChatUserColour", .kind = kColour, FIELD(ChatUserColour)},
    {.name = "ChatSysopColour", .kind = kColour, FIELD(ChatSysopColour)},
    {.name = "FileListTitleColour", .kind = kColour, FIELD(FileListTitleColour)},
    {.name = "FileListNameColour", .kind = kColour, FIELD(FileListNameColour)},
    {.name = "FileListSizeColour", .kind = kColour, FIELD(FileListSizeColour)},
    {.name = "FileListDescriptionColour", .kind = kColour, FIELD(FileListDescriptionColour)},
    {.name = "FileListOfflineColour", .kind = kColour, FIELD(FileListOfflineColour)},
    {.name = "Personality", .kind = kText, FIELD(Personality), .names = KitStatusStyleName},
    {.name = "NoFossil", .kind = kFlag, FIELD(NoFossil)},
    {.name = "PortAddress", .kind = kHexNumber, FIELD(PortAddress)},
    {.name = "PortIRQ", .kind = kNumber, FIELD(PortIRQ), .low = 1, .high = 15},
    {.name = "ReceiveBuffer", .kind = kNumber, FIELD(ReceiveBuffer), .low = 1},
    {.name = "TransmitBuffer", .kind = kNumber, FIELD(TransmitBuffer), .low = 1},
    {.name = "PagePromptColour", .kind = kColour, FIELD(PagePromptColour)},
    {.name = "LocalMode", .kind = kFlag, FIELD(LocalMode)},
    {.name = "PopupMenuTitleColour", .kind = kColour, FIELD(PopupMenuTitleColour)},
    {.name = "PopupMenuBorderColour", .kind = kColour, FIELD(PopupMenuBorderColour)},
    {.name = "PopupMenuTextColour", .kind = kColour, FIELD(PopupMenuTextColour)},
    {.name = "PopupMenuKeyColour", .kind = kColour, FIELD(PopupMenuKeyColour)},
    {.name = "PopupMenuHighlightColour", .kind = kColour, FIELD(PopupMenuHighlightColour)},
    {.name = "PopupMenuHighKeyColour", .kind = kColour, FIELD(PopupMenuHighKeyColour)},
    {.name = "NoFIFO", .kind = kFlag, FIELD(NoFIFO)},
    {.name = "FIFOTriggerSize", .kind = kFifoTrigger, FIELD(FIFOTriggerSize)},
    {.name = "SocketTelnet", .kind = kFlag, FIELD(SocketTelnet)},
    {.name = "CallerUTF8", .kind = kFlag, FIELD(CallerUTF8)},
    {.name = "ConsoleDir", .kind = kText, FIELD(ConsoleDir)},
    {.name = "UsageLog", .kind = kText, .target = UsageLogSetting, .size = sizeof UsageLogSetting},
    {.name = "SyslogFacility",
     .kind = kSyslogFacility,
     FIELD(SyslogFacility),
     .names = SyslogFacilityName},
};

#undef FIELD
#undef HELD

static_assert(std::size(kKeywords) == 52);

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

const char* SkipBlanks(const char* p) {
  while (KitIsBlank(*p)) ++p;
  return p;
}

void StoreNumber(void* target, size_t width, uint32_t value) {
  if (width == 1) {
    *static_cast<uint8_t*>(target) = static_cast<uint8_t>(value);
  } else if (width == 2) {
    *static_cast<uint16_t*>(target) = static_cast<uint16_t>(value);
  } else {
    *static_cast<uint32_t*>(target) = value;
  }
}

// Minutes after midnight of a time list: hours * 60 + minutes, in the width of the setting.
int16_t Minutes(const uint32_t numbers[3]) {
  return static_cast<int16_t>(static_cast<uint16_t>(numbers[0] * 60u + numbers[1]));
}

void ReadPagingHours(const char* value) {
  uint32_t start[3], end[3];
  const char* rest = value;
  ConfigTimeList(value, start, &rest);
  ConfigTimeList(rest, end, nullptr);
  held.pagingGiven = true;
  held.pagingStart = Minutes(start);
  held.pagingEnd = Minutes(end);
}

// True when the stream has another byte; it stays to be read.
bool HasDigit(const char* text) {
  for (; *text; ++text) {
    if (IsDigit(*text)) return true;
  }
  return false;
}

void Note(SiteNoteKind kind, const ConfigKeyword& k, const char* value, long number = 0) {
  SiteReport(noteFile, noteLine, kind, k.name, value, number);
}

bool NamedIn(const char* (*names)(size_t), const char* value) {
  for (size_t i = 0; const char* name = names(i); ++i) {
    if (strcasecmp(name, value) == 0) return true;
  }
  return false;
}

bool Listed(const char* const* list, size_t count, const char* name) {
  for (size_t i = 0; i < count; ++i) {
    if (strcmp(list[i], name) == 0) return true;
  }
  return false;
}

// A number is read from its first digit to its last, so "5m" is 5: whatever else the value holds
// is a unit or a slip that the reader does not see.
void NoteNumber(const ConfigKeyword& k, const char* value) {
  // Those keywords are reported as doing nothing already.
  if (Listed(kSerialPortKeywords, std::size(kSerialPortKeywords), k.name) ||
      Listed(kInertKeywords, std::size(kInertKeywords), k.name)) {
    return;
  }
  const char* p = SkipBlanks(value);
  const char* digits = p;
  while (IsDigit(*p)) ++p;
  uint32_t n = ConfigNumber(value, k.size);
  if (p == digits || *p) {
    Note(SiteConfigNumberText, k, value, static_cast<long>(n));
  } else if (k.useHigh && (n < k.useLow || n > k.useHigh)) {
    Note(SiteConfigNumberUnused, k, value, static_cast<long>(n));
  } else if (n < k.warnBelow) {
    Note(SiteConfigNumberLow, k, value, static_cast<long>(n));
  }
}

// What the reader can tell of a line that will not do what it says.
void NoteValue(const ConfigKeyword& k, const char* value) {
  if (!SiteDiagnostic) return;
  if (Listed(kSerialPortKeywords, std::size(kSerialPortKeywords), k.name)) {
    Note(SiteConfigSerialKeyword, k, value);
  }
  if (Listed(kInertKeywords, std::size(kInertKeywords), k.name)) {
    Note(SiteConfigInertKeyword, k, value);
  }
  if (k.names && value[0] && !NamedIn(k.names, value)) Note(SiteConfigUnknownName, k, value);
  switch (k.kind) {
    case kNumber:
      if (!HasDigit(value)) {
        Note(SiteConfigNoDigits, k, value);
      } else {
        NoteNumber(k, value);
      }
      break;
    case kHexNumber:
    case kFifoTrigger:
      if (!HasDigit(value)) Note(SiteConfigNoDigits, k, value);
      break;
    case kFlag:
      if (value[0]) Note(SiteConfigFlagValue, k, value);
      break;
    case kText:
    case kDoorDir:
      if (strlen(value) >= k.size) Note(SiteConfigTextCut, k, value, static_cast<long>(k.size - 1));
      break;
    default:
      break;
  }
}

void CarryOut(const ConfigKeyword& k, const char* value) {
  NoteValue(k, value);
  switch (k.kind) {
    case kNumber:
    case kHexNumber: {
      uint32_t n = k.kind == kNumber ? ConfigNumber(value, k.size)
                                     : ConfigLowBits(ConfigHexNumber(value), k.size);
      if (n < k.low || n > k.high) return;
      StoreNumber(k.target, k.size, n);
      break;
    }
    case kFlag:
      *static_cast<bool*>(k.target) = true;
      break;
    case kText:
      KitCopy(static_cast<char*>(k.target), k.size, value);
      break;
    case kColour: {
      bool understood = true;
      uint8_t colour = KitColourDescription(value, -1, &understood);
      if (!understood) Note(SiteConfigColourUnknown, k, value, colour);
      *static_cast<uint8_t*>(k.target) = colour;
      break;
    }
    case kDoorDir:
      ConfigDoorDir(value, static_cast<char*>(k.target), k.size);
      break;
    case kPagingHours:
      if (k.day == today) ReadPagingHours(value);
      return;
    case kFifoTrigger: {
      uint32_t n = ConfigNumber(value, k.size);
      StoreNumber(k.target, k.size, n == 1 || n == 4 || n == 8 || n == 14 ? n : 4);
      break;
    }
    case kCustomFileName:
      CustomDropOpen(value);
      return;
    case kCustomFileLine:
      CustomDropReadLine(value);
      return;
    case kSyslogFacility:
      *static_cast<uint8_t*>(k.target) = FacilityCode(value);
      break;
  }
  if (k.given) *k.given = true;
  if (k.keep) memcpy(k.keep, k.target, k.size);
}

// The part of a name after its last directory separator or drive colon.
const char* BareName(const char* name) {
  const char* bare = nullptr;
  for (const char* p = name; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') bare = p + 1;
  }
  return bare;
}

}  // namespace

const char* ConfigKeywordName(size_t index) {
  return index < std::size(kKeywords) ? kKeywords[index].name : nullptr;
}

bool ConfigNumberRuleOf(const char* keyword, ConfigNumberRule* rule) {
  for (const ConfigKeyword& k : kKeywords) {
    if (strcasecmp(k.name, keyword) == 0) {
      *rule = ConfigNumberRule{k.unit, k.useLow, k.useHigh, k.warnBelow};
      return true;
    }
  }
  return false;
}

ConfigNameList ConfigValueNames(const char* keyword) {
  for (const ConfigKeyword& k : kKeywords) {
    if (strcasecmp(k.name, keyword) == 0) return k.names;
  }
  return nullptr;
}

void ConfigDoorDir(const char* value, char* out, size_t size) {
  KitCopy(out, size, value);
  size_t length = strlen(out);
  if (length > 1 && out[length - 1] == '\\' && out[length - 2] != ':') out[length - 1] = '\0';
}

void ConfigBegin(int weekday) {
  CustomDropClose();
  held = HeldBack{};
  today = weekday;
}

void ConfigReadLine(const char* text) {
  char line[kLineMax + 1];
  KitCopy(line, sizeof line, text);
  line[strcspn(line, "\r\n;")] = '\0';

  const char* p = SkipBlanks(line);
  if (!*p) return;
  char keyword[kKeywordMax + 1];
  size_t length = 0;
  for (; *p && !KitIsBlank(*p); ++p) {
    if (length < kKeywordMax) keyword[length++] = *p;
  }
  keyword[length] = '\0';

  char* value = line + (SkipBlanks(p) - line);
  size_t valueLength = strlen(value);
  while (valueLength > 0 && KitIsBlank(value[valueLength - 1])) value[--valueLength] = '\0';

  for (const ConfigKeyword& k : kKeywords) {
    if (strcasecmp(keyword, k.name) == 0) {
      CarryOut(k, value);
      return;
    }
  }
  SiteReport(noteFile, noteLine, SiteConfigUnknownKeyword, keyword, value);
}

void ConfigReadLines(const char* fileName) {
  int hour, minute, weekday;
  KitTimeOfDay(&hour, &minute, &weekday);
  ConfigBegin(weekday);

  FILE* file = KitOpenFile(fileName, "r");
  noteFile = fileName;
  if (!file) {
    const char* bare = BareName(fileName);
    if (bare) file = KitOpenFile(bare, "r");
    noteFile = bare ? bare : "";
  }
  if (file) {
    SiteReport(noteFile, 0, SiteConfigOpened, noteFile);
    // One byte more than a line: a longer line is read on as the next one.
    char line[kLineMax + 1];
    bool lineEnded = true;
    SiteText text;
    SiteTextBegin(file, &text);
    while (SiteTextGets(line, sizeof line, &text)) {
      if (lineEnded) ++noteLine;
      if (text.lacking[0]) SiteReport(noteFile, noteLine, SiteTextNotInCodePage, text.lacking);
      lineEnded = strchr(line, '\n') != nullptr;
      if (!lineEnded && SiteTextMoreFollows(&text)) {
        SiteReport(noteFile, noteLine, SiteConfigLongLine, "", "", static_cast<long>(kLineMax));
      }
      ConfigReadLine(line);
    }
    fclose(file);
  }
  noteFile = "";
  noteLine = 0;
  CustomDropClose();
}

void ConfigApplyHeldBack() {
  if (held.pagingGiven) {
    KitControl.PagingStart = held.pagingStart;
    KitControl.PagingEnd = held.pagingEnd;
  }
  if (held.inactivityTimeout != 0 && held.inactivityTimeout <= 32767) {
    KitControl.InactivityTimeout = held.inactivityTimeout;
  }
  if (held.sysopName[0]) KitCopy(KitControl.SysopName, sizeof KitControl.SysopName, held.sysopName);
  if (held.systemName[0]) {
    KitCopy(KitControl.SystemName, sizeof KitControl.SystemName, held.systemName);
  }
  if (held.pageDurationGiven) KitControl.PageDuration = held.pageDuration;
  // A directory that cannot be entered leaves the door where it started.
  if (held.doorDir[0]) KitChangeDir(held.doorDir);
}

void ReadConfigFile(const char* fileName) {
  ConfigReadLines(fileName ? fileName : "door.cfg");
  KitStartSession();
  ConfigApplyHeldBack();
}
