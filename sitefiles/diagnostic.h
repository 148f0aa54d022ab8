// What the site's readers met on the way: the configuration file and the door list report each
// line they read differently from what its writer probably meant. A normal run gives some of
// the notes to the system log, `gatewell --check` all of them as findings (sitefiles/notes).
#ifndef GATEWELL_SITEFILES_DIAGNOSTIC_H
#define GATEWELL_SITEFILES_DIAGNOSTIC_H

#include <cstdio>

enum SiteNoteKind {
  SiteConfigOpened,          // text: the name the file was opened under
  SiteConfigUnknownKeyword,  // text: the keyword; detail: the value
  SiteConfigTextCut,         // text: the keyword; detail: the value; number: the length kept
  SiteConfigColourUnknown,   // text: the keyword; detail: the value; number: the attribute used
  SiteConfigSerialKeyword,   // text: the keyword; a serial-port setting
  SiteConfigInertKeyword,    // text: the keyword; read and kept, nothing acts on it
  SiteConfigNoDigits,        // text: the keyword; detail: the value
  SiteConfigNumberText,      // text: the keyword; detail: the value; number: the value read
  SiteConfigNumberUnused,    // text: the keyword; detail: the value; number: the value read
  SiteConfigNumberLow,       // text: the keyword; detail: the value; number: the value read
  SiteConfigUnknownName,     // text: the keyword; detail: the value, none of the names it takes
  SiteConfigFlagValue,       // text: the keyword; detail: what followed the flag
  SiteConfigLongLine,        // number: the longest line read in one piece
  SiteDoorLineSplit,         // number: the characters kept in the first door
  SiteDoorEmptyLine,         //
  SiteDoorsDropped,          // number: how many lines were dropped, from this one on
  SiteDoorFieldCut,          // text: the field as kept; number: the length kept
  SiteTextNotInCodePage,     // text: the character, in UTF-8, that code page 437 lacks
};

struct SiteNote {
  const char* file;
  int line;  // from 1; 0 when the text came from elsewhere
  SiteNoteKind kind;
  const char* text;
  const char* detail;
  long number;
};

using SiteNoteHook = void (*)(const SiteNote& note);

// The listener; null: nobody listens.
extern SiteNoteHook SiteDiagnostic;

inline void SiteReport(const char* file, int line, SiteNoteKind kind, const char* text = "",
                       const char* detail = "", long number = 0) {
  if (SiteDiagnostic) SiteDiagnostic(SiteNote{file, line, kind, text, detail, number});
}

// After a line that filled the reader's buffer: true when the file goes on, so the line was cut
// rather than ending at the file's end.
bool SiteMoreFollows(FILE* file);

#endif
