// A normal run's listener to the readers' notes: the sysop finds in the system log what a
// check would have said, for the notes that change what the run does.
#include "sitefiles/runlog.h"

#include <cstdlib>

#include "kit/kit.h"
#include "sitefiles/notes.h"

namespace {

// Notes held until the run knows whether the call has logged them already.
constexpr int kHeldMax = 16;
struct HeldNote {
  char file[96];
  int line;
  char text[400];
};
HeldNote held[kHeldMax];
int heldCount = 0;
bool holding = false;

void Log(const char* file, int line, const char* text) {
  if (line > 0) {
    KitSysopLog(false, file, "line %d: %s", line, text);
  } else {
    KitSysopLog(false, file, "%s", text);
  }
}

void Hold(const char* file, int line, const char* text) {
  if (!holding) {
    Log(file, line, text);
  } else if (heldCount < kHeldMax) {
    HeldNote& h = held[heldCount++];
    KitCopy(h.file, sizeof h.file, file);
    h.line = line;
    KitCopy(h.text, sizeof h.text, text);
  }
}

void LogHeld() {
  for (int i = 0; i < heldCount; ++i) Log(held[i].file, held[i].line, held[i].text);
  heldCount = 0;
}

// A run that ends before it could tell (a critical error) logs what it holds.
void LogHeldAtExit() {
  if (holding) LogHeld();
  holding = false;
}

}  // namespace

void SiteLogHold() {
  static bool registered = false;
  if (!registered) registered = atexit(LogHeldAtExit) == 0;
  holding = true;
  heldCount = 0;
}

void SiteLogRelease(bool log) {
  holding = false;
  if (log) LogHeld();
  heldCount = 0;
}

void SiteLogNoteForSysop(const SiteNote& note) {
  switch (note.kind) {
    case SiteConfigUnknownKeyword:
    case SiteConfigTextCut:
    case SiteConfigColourUnknown:
    case SiteConfigNoDigits:
    case SiteConfigNumberText:
    case SiteConfigNumberUnused:
    case SiteConfigNumberLow:
    case SiteConfigUnknownName:
    case SiteConfigLongLine:
    case SiteDoorFieldCut:
      break;
    default:
      return;  // the rest is advice for the check, not worth a line on every call
  }
  char text[400];
  bool error = false;
  SiteDescribeNote(note, text, sizeof text, &error);
  Hold(note.file, note.line, text);
}

void SiteLogCommandLine(const char* text) {
  Hold("command line", 0, text);
}
