// `gatewell --check`: reads the site as a run would, with the run's own readers, and reports
// every mistake a sysop can mend, one finding a line, like a compiler. Writes nothing.
#ifndef GATEWELL_CHECK_CHECK_H
#define GATEWELL_CHECK_CHECK_H

#include <cstddef>
#include <cstdint>

#include "kit/kit.h"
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

// The check's listener to SiteDiagnostic: each note a finding, in the words of sitefiles/notes.
void CheckOnNote(const SiteNote& note);

// The screen file a caller of this level and terminal gets; false: the built-in menu.
bool CheckScreenFileFor(uint16_t level, KitTerminalKind terminal, char* found, size_t size);

// The door list as the check read it.
extern DoorListTable CheckDoorTable;

// The parts of the check, in the order they run.
void CheckConfiguration(const char* fileName, bool named);
void CheckDropFile();
// Reads the list into CheckDoorTable; false when it gave no door list at all.
bool CheckDoorList(const char* name, bool named);
void CheckScreens(bool* builtInText, bool* builtInRip);
void CheckDoors(const char* listName, bool builtInText, bool builtInRip);
void CheckPreview(uint16_t level, KitTerminalKind terminal);

#endif
