#include "sitefiles/logfile.h"

#include <cstdio>

#include "kit/kit.h"

namespace {

char logName[80];

constexpr int kPathMax = 300;

// One line to the log; the second, write-only try serves callers of the RIP menu. A line the
// log does not take goes to the system log with the reason, where the sysop finds both.
void AppendLine(const char* line, bool retryWriteOnly) {
  FILE* log = KitOpenFile(logName, "a+t");
  if (!log && retryWriteOnly) log = KitOpenWriteKeep(logName, true);
  const char* reason;
  if (log) {
    fseek(log, 0, SEEK_END);
    bool written = fprintf(log, "%s\n\r", line) > 0 && fflush(log) == 0;
    if (fclose(log) == 0 && written) return;
    reason = "a write failed";
  } else {
    reason = KitFileError();
    if (!retryWriteOnly) KitPrintf("Can't open log file...");
  }
  char path[kPathMax];
  KitShownPath(logName, path, sizeof path);
  KitSysopLog(false, path, "the log cannot be written (%s); the line was \"%s\"", reason, line);
}

void TimeText(char* text, size_t size) {
  int hour, minute;
  KitTimeOfDay(&hour, &minute);
  snprintf(text, size, "%.2d:%.2d", hour, minute);
}

}  // namespace

void LogFileUse(const char* name) {
  KitCopy(logName, sizeof logName, name);
}

void AppendReturnLine() {
  char time[8];
  TimeText(time, sizeof time);
  char line[40];
  snprintf(line, sizeof line, "        Returned from door at %s.", time);
  AppendLine(line, false);
}

void AppendHandOffLine(const char* doorName, bool retryWriteOnly) {
  char time[8];
  TimeText(time, sizeof time);
  char line[160];
  snprintf(line, sizeof line, "    Executed door: %s at %s.", doorName, time);
  AppendLine(line, retryWriteOnly);
}
