#include "sitefiles/logfile.h"

#include <cstdio>

#include "kit/kit.h"

namespace {

char logName[80];

// Opens the log for one line; the second, write-only try serves callers of the RIP menu.
FILE* OpenLog(bool retryWriteOnly) {
  FILE* log = KitOpenFile(logName, "a+t");
  if (log) return log;
  if (retryWriteOnly) return KitOpenWriteKeep(logName, true);
  KitPrintf("Can't open log file...");
  return nullptr;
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
  FILE* log = OpenLog(false);
  if (!log) return;
  char time[8];
  TimeText(time, sizeof time);
  fseek(log, 0, SEEK_END);
  fprintf(log, "        Returned from door at %s.\n\r", time);
  fclose(log);
}

void AppendHandOffLine(const char* doorName, bool retryWriteOnly) {
  FILE* log = OpenLog(retryWriteOnly);
  if (!log) return;
  char time[8];
  TimeText(time, sizeof time);
  fseek(log, 0, SEEK_END);
  fprintf(log, "    Executed door: %s at %s.\n\r", doorName, time);
  fclose(log);
}
