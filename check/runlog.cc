// A normal run's listener to the readers' notes: the sysop finds in the system log what a
// check would have said, for the notes that change what the run does.
#include "check/check.h"
#include "kit/kit.h"

void CheckLogNoteForSysop(const SiteNote& note) {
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
  CheckDescribeNote(note, text, sizeof text, &error);
  KitSysopLog(false, note.file, "line %d: %s", note.line, text);
}
