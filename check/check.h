// `gatewell --check`: reads the site as a run would, with the run's own readers, and reports
// every mistake a sysop can mend, one finding a line, like a compiler. Writes nothing.
#ifndef GATEWELL_CHECK_CHECK_H
#define GATEWELL_CHECK_CHECK_H

#include <cstddef>
#include <cstdint>

#include "sitefiles/diagnostic.h"
#include "sitefiles/doorlist.h"

// The check: exit status 0 without findings, 1 with warnings only, 2 with errors.
int CheckMain(int argc, const char* const* argv);

// Findings.
enum class CheckSeverity { Warning, Error };
void CheckReset();
// "file:line: warning: text"; line 0 leaves the line out.
void CheckFinding(CheckSeverity severity, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A line of information, not a finding.
void CheckInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
int CheckStatus();
void CheckSummary();

// A reader's note in words a sysop acts on; the check's listener to SiteDiagnostic. A normal run
// can hand the same words to the system log.
void CheckDescribeNote(const SiteNote& note, char* text, size_t size, bool* error);
void CheckOnNote(const SiteNote& note);
// The listener of a normal run: the notes that change what a run does go to the system log.
void CheckLogNoteForSysop(const SiteNote& note);
// Once a call is enough: the notes are held from CheckLogHold until CheckLogRelease logs them
// (log) or drops them, because an earlier start of the same call logged them. A run that ends in
// between logs them.
void CheckLogHold();
void CheckLogRelease(bool log);
// The keyword the reader knows that is nearest to word (case aside), or null when none is near.
const char* CheckNearestKeyword(const char* word);
// The name of the list nearest to word in the same way; names(index) is null past the last.
const char* CheckNearestName(const char* word, const char* (*names)(size_t index));

// "light blue" for 9; "no colour" outside 0 to 15.
const char* CheckColourName(int value);

// What a caller gets, for the screen summary and the preview.
enum class CheckTerminal : uint8_t { Ascii, Ansi, Avatar, Rip };
const char* CheckTerminalName(CheckTerminal terminal);
void CheckSetTerminal(CheckTerminal terminal);
// The screen file a caller of this level and terminal gets; false: the built-in menu.
bool CheckScreenFileFor(uint16_t level, CheckTerminal terminal, char* found, size_t size);

// The door list as the check read it.
extern DoorListTable CheckDoorTable;

// The parts of the check, in the order they run.
void CheckConfiguration(const char* fileName, bool named);
void CheckDropFile();
// Reads the list into CheckDoorTable; false when it gave no door list at all.
bool CheckDoorList(const char* name, bool named);
void CheckScreens(bool* builtInText, bool* builtInRip);
void CheckDoors(const char* listName, bool builtInText, bool builtInRip);
void CheckPreview(uint16_t level, CheckTerminal terminal);

#endif
