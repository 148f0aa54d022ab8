// Findings as a compiler prints them; the readers' notes become findings in their own words.
#include <cstdarg>
#include <cstdio>

#include "check/check.h"
#include "kit/kit.h"
#include "sitefiles/notes.h"

namespace {

int warnings = 0;
int errors = 0;

// Names and values in a finding come from the site's files and the caller's drop file: shown
// with their control characters made visible.
void Print(const char* severity, const char* file, int line, const char* text) {
  char shownFile[1200];
  char shownText[2400];
  KitVisible(shownFile, sizeof shownFile, file);
  KitVisible(shownText, sizeof shownText, text);
  if (line > 0) {
    printf("%s:%d: %s: %s\n", shownFile, line, severity, shownText);
  } else {
    printf("%s: %s: %s\n", shownFile, severity, shownText);
  }
}

}  // namespace

void CheckReset() {
  warnings = errors = 0;
}

void CheckFinding(CheckSeverity severity, const char* file, int line, const char* format, ...) {
  char text[600];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (severity == CheckSeverity::Error) {
    ++errors;
    Print("error", file, line, text);
  } else {
    ++warnings;
    Print("warning", file, line, text);
  }
}

void CheckInfo(const char* format, ...) {
  char text[2048];
  char shown[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  KitVisible(shown, sizeof shown, text);
  puts(shown);
}

int CheckStatus() {
  return errors ? 2 : warnings ? 1 : 0;
}

void CheckSummary() {
  if (!errors && !warnings) {
    printf("gatewell --check: no findings\n");
  } else {
    printf("gatewell --check: %d error%s, %d warning%s\n", errors, errors == 1 ? "" : "s", warnings,
           warnings == 1 ? "" : "s");
  }
  fflush(stdout);
}

void CheckOnNote(const SiteNote& note) {
  if (note.kind == SiteConfigOpened) return;
  char text[600];
  bool error;
  SiteDescribeNote(note, text, sizeof text, &error);
  CheckFinding(error ? CheckSeverity::Error : CheckSeverity::Warning, note.file, note.line, "%s",
               text);
}
