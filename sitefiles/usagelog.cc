/*
 * Logs door visits, one tab-separated line each, across two separate steps. UsageVisitBegin saves
 * the start time, the minutes left, the caller and the line's first fields in a state file.
 * UsageVisitEnd later reads and removes that file, decides how the visit ended and appends the
 * finished line. The state file is all that links the two, so its writer and reader must agree on
 * the order of its lines.
 */
#include "sitefiles/usagelog.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "kit/kit.h"

char UsageLogSetting[80];

namespace {

constexpr char kStateMagic[] = "Gatewell visit 1";
constexpr char kDefaultName[] = "USAGE.LOG";

const char* EndText(UsageEnd end) {
  switch (end) {
    case UsageEnd::Returned:
      return "returned";
    case UsageEnd::HangUp:
      return "hang-up";
    case UsageEnd::TimeOut:
      return "time-out";
  }
  return "returned";
}

// Used at both ends of a visit, so that the names UsageVisitEnd compares were made in the same
// way.
void CallerField(char* out, size_t size) {
  UsageField(KitControl.UserName[0] ? KitControl.UserName : KitControl.Alias, out, size);
}

// Reads one line of the state file without its line end; false at the end or when too long.
bool ReadStateLine(FILE* file, char* out, size_t size) {
  if (!fgets(out, static_cast<int>(size), file)) return false;
  size_t length = strlen(out);
  // A missing line feed means that the line was too long or the file was cut short; either way the
  // state is refused.
  if (length == 0 || out[length - 1] != '\n') return false;
  out[length - 1] = '\0';
  return true;
}

bool ReadState(const char* stateFile, UsageVisit* visit) {
  FILE* file = KitOpenFile(stateFile, "rb");
  if (!file) return false;
  char magic[32], start[24], minutes[16];
  // The lines must be read in the order UsageVisitBegin writes them, and a change of layout needs
  // a new first line so that old files are refused.
  bool ok = ReadStateLine(file, magic, sizeof magic) && strcmp(magic, kStateMagic) == 0 &&
            ReadStateLine(file, start, sizeof start) &&
            ReadStateLine(file, minutes, sizeof minutes) &&
            ReadStateLine(file, visit->caller, sizeof visit->caller) &&
            ReadStateLine(file, visit->fields, sizeof visit->fields);
  fclose(file);
  if (!ok) return false;
  visit->start = static_cast<time_t>(KitDecimalValue(start));
  visit->minutesLeft = static_cast<int>(KitDecimalValue(minutes));
  return true;
}

}  // namespace

bool UsageLogName(char* out, size_t size) {
  if (strcasecmp(UsageLogSetting, "Off") == 0) return false;
  if (UsageLogSetting[0]) {
    KitCopy(out, size, UsageLogSetting);
    return true;
  }
  // Beside the log file: its directory part, as a DOS name or a Linux one.
  const char* log = KitControl.LogFileName;
  size_t directory = 0;
  // Remembers the place after the last separator: "C:\GW\GATE.LOG" gives 6 and so
  // "C:\GW\USAGE.LOG". A drive's colon counts too, so "C:GATE.LOG" gives "C:USAGE.LOG".
  for (size_t i = 0; log[i]; ++i) {
    if (log[i] == '\\' || log[i] == '/' || (i == 1 && log[i] == ':')) directory = i + 1;
  }
  snprintf(out, size, "%.*s%s", static_cast<int>(directory), log, kDefaultName);
  return true;
}

void UsageField(const char* cp437, char* out, size_t size) {
  char safe[256];
  size_t i = 0;
  for (; cp437[i] && i + 1 < sizeof safe; ++i) {
    auto byte = static_cast<unsigned char>(cp437[i]);
    // Control characters become blanks: a tab or line feed in a name would break the log's columns
    // and the state file's lines.
    safe[i] = byte < 0x20 || byte == 0x7F ? ' ' : cp437[i];
  }
  safe[i] = '\0';
  KitUtf8FromCp437Text(safe, out, size);
}

void UsageLine(const UsageVisit& visit, time_t now, bool sameCall, char* out, size_t size) {
  // A clock that was set back gives 0, not a negative time. Minutes are rounded to the nearest: 89
  // seconds are 1, 90 are 2.
  long seconds = now > visit.start ? static_cast<long>(now - visit.start) : 0;
  long minutes = (seconds + 30) / 60;
  UsageEnd end = UsageEnd::Returned;
  if (!sameCall) {
    // The call ended inside the door, at a time nobody saw: by the caller's time limit when that
    // had run out by now, else by a hang-up, at the latest now.
    end = UsageEnd::HangUp;
    // With 30 minutes left, 1800 seconds or more count as a time-out of 30 minutes, however late
    // the next run comes. Without a positive limit it stays a hang-up.
    if (visit.minutesLeft > 0 && seconds >= visit.minutesLeft * 60L) {
      end = UsageEnd::TimeOut;
      minutes = visit.minutesLeft;
    }
  }
  snprintf(out, size, "%s\t%ld\t%s\n", visit.fields, minutes, EndText(end));
}

void UsageVisitBegin(const char* stateFile, int doorNumber, const char* doorName) {
  char logName[96];
  // With the log off no state file is written, so no visit waits for UsageVisitEnd.
  if (!UsageLogName(logName, sizeof logName)) return;
  UsageVisit visit{};
  visit.start = KitCalendarTime();
  visit.minutesLeft = KitControl.MinutesLeft + KitControl.HeldBackMinutes;
  CallerField(visit.caller, sizeof visit.caller);
  char when[40], door[240];
  KitIsoLocalTime(visit.start, when, sizeof when);
  UsageField(doorName, door, sizeof door);
  snprintf(visit.fields, sizeof visit.fields, "%s\t%u\t%s\t%u\t%d\t%s", when,
           static_cast<unsigned>(KitControl.Node), visit.caller,
           static_cast<unsigned>(KitControl.Security), doorNumber, door);
  // The 48 covers the two numbers and the line feeds: at most 20 and 11 characters, and 5.
  char state[sizeof kStateMagic + 48 + sizeof visit.caller + sizeof visit.fields];
  int length =
      snprintf(state, sizeof state, "%s\n%lld\n%d\n%s\n%s\n", kStateMagic,
               static_cast<long long>(visit.start), visit.minutesLeft, visit.caller, visit.fields);
  if (length < 0 || !KitReplaceFile(stateFile, state, static_cast<size_t>(length))) {
    KitSysopLog(false, stateFile, "the door visit cannot be kept for the usage log");
  }
}

void UsageVisitEnd(const char* stateFile, bool tempBatchFileThere) {
  UsageVisit visit{};
  FILE* probe = KitOpenFile(stateFile, "rb");
  if (!probe) return;  // no visit waits
  fclose(probe);
  bool read = ReadState(stateFile, &visit);
  // Removed before anything is logged, even when unreadable, so that the next run does not meet
  // the same visit again.
  KitRemoveFile(stateFile);
  if (!read) {
    KitSysopLog(false, stateFile,
                "a door visit's state file cannot be read: the visit is not logged");
    return;
  }
  char caller[sizeof visit.caller];
  CallerField(caller, sizeof caller);
  // A loop that keeps a stale temporary batch file would make another caller's visit look
  // returned: the caller tells.
  bool sameCall = tempBatchFileThere && strcmp(caller, visit.caller) == 0;
  char line[sizeof visit.fields + 40];
  UsageLine(visit, KitCalendarTime(), sameCall, line, sizeof line);
  char logName[96];
  if (!UsageLogName(logName, sizeof logName)) return;
  if (!KitAppendWhole(logName, line, strlen(line))) {
    // The line feed belongs to the usage log only; the system log gets the line without it.
    line[strlen(line) - 1] = '\0';
    KitSysopLog(false, logName, "the usage log cannot be written; the visit was: %s", line);
  }
}
