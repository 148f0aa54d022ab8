// The site's own files: the configuration file, the door list, each door's batch file and the
// built-in menus they make.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "check/check.h"
#include "kit/kit.h"
#include "sitefiles/config.h"
#include "sitefiles/notes.h"
#include "sitefiles/shared.h"

namespace {

constexpr int kScreenRows = 25;         // an 80 by 25 terminal
constexpr int kTextMenuRowsAround = 8;  // frame, blank rows, leave row, minutes and prompt
constexpr int kTextNameWidth = 29;      // a name's cell in the text menu
constexpr int kRipLabelWidth = 22;      // what fits on a RIP button
constexpr int kRipButtons = 36;         // three columns of twelve
constexpr char kRipLabelColour = 'F';   // the RIP menu's labels are white

const char* configName = "door.cfg";
bool configRead = false;

// Door-list lines the reader already reported as split or empty: their entries are not the
// sysop's doors, so nothing more is said of them. Each entry starts on its own line, so the lines
// read stay within the table's size.
bool reportedLines[DoorListSize + 1];

void OnDoorListNote(const SiteNote& note) {
  if ((note.kind == SiteDoorLineSplit || note.kind == SiteDoorEmptyLine) && note.line > 0 &&
      note.line <= DoorListSize) {
    reportedLines[note.line] = true;
  }
  CheckOnNote(note);
}

bool Reported(uint16_t line) {
  return line <= DoorListSize && reportedLines[line];
}

void OnConfigNote(const SiteNote& note) {
  if (note.kind == SiteConfigOpened) {
    configRead = true;
    configName = note.file;
  }
  CheckOnNote(note);
}

bool HexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The text menu's colours: positions 0 and 1 the frame, 3 and 4 the items.
void CheckTextColours(const char* list, int line, const char* colours) {
  int length = static_cast<int>(strlen(colours));
  static constexpr int kPositions[] = {0, 1, 3, 4};
  for (int position : kPositions) {
    if (position >= length) {
      CheckFinding(CheckSeverity::Warning, list, line,
                   "the header gives no colour at character %d, so the text menu uses its "
                   "default there: write the colours as in \"F1,E1,91\"",
                   position + 1);
      return;
    }
    unsigned char c = static_cast<unsigned char>(colours[position]);
    if (!HexDigit(colours[position])) {
      char shown[24];
      if (c > ' ' && c < 0x7F) {
        snprintf(shown, sizeof shown, "\"%c\"", c);
      } else {
        snprintf(shown, sizeof shown, "byte %02X", c);
      }
      CheckFinding(CheckSeverity::Warning, list, line,
                   "colour character %d of the header, %s, is no hexadecimal digit 0-9 or A-F "
                   "(upper case), so the text menu uses its default there",
                   position + 1, shown);
    }
  }
  for (int part = 0; part < 2; ++part) {
    char foreground = colours[part * 3], background = colours[part * 3 + 1];
    if (HexDigit(foreground) && HexDigit(background) &&
        HexValue(foreground) == (HexValue(background) & 7)) {
      CheckFinding(CheckSeverity::Warning, list, line,
                   "the text menu's %s %s on %s and cannot be read: pick another colour at "
                   "character %d or %d of the header",
                   part ? "door names are" : "frame is", SiteColourName(HexValue(foreground)),
                   SiteColourName(HexValue(background) & 7), part * 3 + 1, part * 3 + 2);
    }
  }
}

void CheckRipColours(const char* list, int line, const char* colours) {
  int length = static_cast<int>(strlen(colours));
  auto shown = [](char c) { return c > ' ' && c < 0x7F ? c : '?'; };
  if (length > 6) {
    char button = colours[6];
    if (!HexDigit(button)) {
      CheckFinding(CheckSeverity::Warning, list, line,
                   "the RIP button colour, character 7 of the header, \"%c\", is no colour 0-9 or "
                   "A-F: write one, e.g. \"9\" for light blue",
                   shown(button));
    } else if (button == kRipLabelColour) {
      CheckFinding(CheckSeverity::Warning, list, line,
                   "the RIP buttons are white (character 7 of the header is \"F\") and their "
                   "labels are white too, so no label can be read: pick another button colour, "
                   "e.g. \"9\" (light blue)");
    }
  }
  if (length > 7 && !(colours[7] >= '0' && colours[7] <= '9') &&
      !(colours[7] >= 'A' && colours[7] <= 'B')) {
    CheckFinding(CheckSeverity::Warning, list, line,
                 "the RIP background pattern, character 8 of the header, \"%c\", is no fill "
                 "pattern 0-9, A or B: write one, e.g. \"1\" (solid)",
                 shown(colours[7]));
  }
}

// The level text after the second ";": what the run makes of it, and whether that is what the
// sysop wrote.
void CheckLevel(const char* list, int line, const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (isspace(*p)) ++p;
  if (!*p) return;  // no level: every caller, as documented
  const unsigned char* digits = p;
  if (*digits == '+' || *digits == '-') ++digits;
  if (!isdigit(*digits)) {
    CheckFinding(CheckSeverity::Warning, list, line,
                 "level \"%s\" has no digits, so every caller may start this door: write a "
                 "level from 0 to 65535",
                 text);
    return;
  }
  long value = KitDecimalValue(text);
  const unsigned char* end = digits;
  while (isdigit(*end)) ++end;
  if (value < 0 || value > 65535) {
    CheckFinding(CheckSeverity::Warning, list, line,
                 "level %ld means %u (only the low 16 bits count): write a level from 0 to 65535",
                 value, static_cast<unsigned>(static_cast<unsigned long>(value) & 0xFFFFu));
  }
  if (*end) {
    CheckFinding(CheckSeverity::Warning, list, line,
                 "text after the level (\"%s\") is ignored: remove it",
                 reinterpret_cast<const char*>(end));
  }
}

void CheckName(const char* list, int line, const char* name, bool text, bool rip) {
  int length = static_cast<int>(strlen(name));
  if (length == 0) return;  // an empty line, reported by the reader
  if (text && length > kTextNameWidth) {
    CheckFinding(CheckSeverity::Warning, list, line,
                 "the name is %d characters long and pushes the text menu's right border out: "
                 "keep it to %d",
                 length, kTextNameWidth);
  }
  if (rip && length > kRipLabelWidth) {
    CheckFinding(CheckSeverity::Warning, list, line,
                 "the name is %d characters long and runs out of its RIP button: keep it to %d",
                 length, kRipLabelWidth);
  }
  if (rip && strchr(name, '|')) {
    CheckFinding(CheckSeverity::Warning, list, line,
                 "the name holds \"|\", which starts a RIPscrip command and breaks its RIP "
                 "button: remove it");
  }
  if (strchr(name, '`')) {
    CheckFinding(CheckSeverity::Warning, list, line,
                 "the name holds a back-quote, which starts a colour code: the name shows "
                 "wrong and changes the menu's colours; remove it");
  }
  if (strchr(name, '@')) {
    CheckFinding(CheckSeverity::Warning, list, line,
                 "the name holds \"@\", which takes the character after it as a colour: the "
                 "name shows wrong and changes the menu's colours; write \"at\" instead");
  }
}

void CheckBatchFile(const char* list, int line, const char* batch) {
  if (!batch[0]) {
    CheckFinding(CheckSeverity::Error, list, line,
                 "the door names no batch file: write name;batch file;level");
    return;
  }
  KitFileStatus status = KitFileOk;
  FILE* file = KitOpenFile(batch, "rb", &status);
  if (!file) {
    if (status == KitFileAccessDenied) {
      CheckFinding(CheckSeverity::Error, list, line,
                   "batch file %s cannot be read (access denied): let the door's user read it",
                   batch);
    } else {
      CheckFinding(CheckSeverity::Error, list, line,
                   "batch file %s does not exist: a caller who picks this door is told \"That "
                   "door cannot be started now.\"; write the batch file or mend its name",
                   batch);
    }
    return;
  }
  uint8_t buffer[512];
  size_t total = 0;
  bool carriageReturn = false;
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) {
    total += n;
    if (memchr(buffer, '\r', n)) carriageReturn = true;
  }
  fclose(file);
  if (total == 0) {
    CheckFinding(CheckSeverity::Warning, list, line,
                 "batch file %s is empty: the door does nothing", batch);
  } else if (carriageReturn) {
    CheckFinding(CheckSeverity::Error, list, line,
                 "batch file %s has CR LF line ends (written on DOS): sh runs each command with "
                 "a CR at its end and fails; convert it, e.g. sed -i 's/\\r$//' %s",
                 batch, batch);
  }
}

}  // namespace

DoorListTable CheckDoorTable;

void CheckConfiguration(const char* fileName, bool named) {
  configRead = false;
  configName = fileName;
  SiteDiagnostic = OnConfigNote;
  ConfigReadLines(fileName);
  SiteDiagnostic = nullptr;
  if (configRead) {
    CheckInfo("configuration: %s", configName);
  } else if (named && fileName[0]) {
    CheckFinding(CheckSeverity::Warning, fileName, 0,
                 "the configuration file named by /C cannot be read, so every setting keeps "
                 "its default: mend the name or the file");
  } else {
    CheckInfo("configuration: none (%s is not there): every setting keeps its default",
              fileName[0] ? fileName : "/C without a name");
  }
}

bool CheckDoorList(const char* name, bool named) {
  if (!named || !name[0]) {
    CheckFinding(CheckSeverity::Error, "command line", 0,
                 "no door list: name it with /L, e.g. /L:DOORS.LST, or every call ends with "
                 "a critical error");
    return false;
  }
  // A run waits for a busy list; the check only asks whether it can be read.
  KitFileStatus status = KitFileOk;
  FILE* file = KitOpenFile(name, "r", &status);
  if (!file) {
    const char* reason = status == KitFileAccessDenied ? "access denied"
                         : FileExists(name)            ? KitFileError()
                                                       : "no such file";
    CheckFinding(CheckSeverity::Error, name, 0,
                 "the door list cannot be read (%s): every call ends with a critical error; %s",
                 reason,
                 status == KitFileAccessDenied ? "let the door's user read it (chmod a+r)"
                                               : "mend /L or the file");
    return false;
  }
  fclose(file);
  memset(reportedLines, 0, sizeof reportedLines);
  SiteDiagnostic = OnDoorListNote;
  LoadDoorList(name, &CheckDoorTable);
  SiteDiagnostic = nullptr;
  if (CheckDoorTable.DoorCount < 0) {
    CheckFinding(CheckSeverity::Error, name, 0,
                 "the door list is empty: write a header line (colours;prompt) and a line for "
                 "each door");
    return false;
  }
  return true;
}

void CheckDoors(const char* list, bool builtInText, bool builtInRip) {
  const DoorEntry& header = CheckDoorTable.Entries[0];
  int headerLine = header.Line ? header.Line : 1;
  const char* colours = MenuColours(CheckDoorTable);
  bool headerColours = true;
  if (strspn(colours, " \t\r\n") == strlen(colours) && !MenuPrompt(CheckDoorTable)[0]) {
    CheckFinding(CheckSeverity::Warning, list, headerLine,
                 "the header line is empty, so the menu has default colours and no prompt: "
                 "write colours;prompt, e.g. \"F1,E1,91;Pick a door\"");
    headerColours = false;  // nothing more to say of its colours
  } else if (!MenuPrompt(CheckDoorTable)[0]) {
    CheckFinding(CheckSeverity::Warning, list, headerLine,
                 "the header gives no prompt: write colours;prompt, e.g. \"F1,E1,91;Pick a "
                 "door\"");
  }
  if (builtInText && headerColours) CheckTextColours(list, headerLine, colours);
  if (builtInRip && headerColours) CheckRipColours(list, headerLine, colours);
  int doors = CheckDoorTable.DoorCount;
  if (doors == 0) {
    CheckFinding(CheckSeverity::Error, list, headerLine,
                 "the door list holds no door, so every call ends with a critical error: write "
                 "a line name;batch file;level for each");
  }
  for (int i = 1; i <= doors; ++i) {
    const DoorEntry& entry = CheckDoorTable.Entries[i];
    // The second door of a split line, and an empty line, were reported as such.
    bool continuation = CheckDoorTable.Entries[i - 1].Line == entry.Line;
    bool split = i < doors && CheckDoorTable.Entries[i + 1].Line == entry.Line;
    if (continuation || (Reported(entry.Line) && !split)) continue;
    CheckName(list, entry.Line, entry.Name, builtInText, builtInRip && i <= kRipButtons);
    CheckBatchFile(list, entry.Line, entry.BatchFileName);
    CheckLevel(list, entry.Line, entry.LineText);
  }
  int rows = (doors + 1) / 2 + kTextMenuRowsAround;
  if (builtInText && rows > kScreenRows) {
    int first = 2 * (kScreenRows - kTextMenuRowsAround) + 1;  // the first door that does not fit
    CheckFinding(CheckSeverity::Warning, list, CheckDoorTable.Entries[first].Line,
                 "the text menu with %d doors needs %d rows: on an 80x25 screen its top border "
                 "scrolls away; keep to %d doors, or give callers a screen file (/S)",
                 doors, rows, first - 1);
  }
  if (builtInRip && doors > kRipButtons) {
    CheckFinding(CheckSeverity::Warning, list, CheckDoorTable.Entries[kRipButtons + 1].Line,
                 "the RIP menu has buttons for %d doors: doors %d to %d get none; keep to %d "
                 "doors, or give RIP callers a screen file (/S)",
                 kRipButtons, kRipButtons + 1, doors, kRipButtons);
  }
}
