// The usage log: one tab-separated UTF-8 line for each door visit. While the caller is in the
// door, the visit waits in a small state file of the node beside the temporary batch file.
#ifndef GATEWELL_SITEFILES_USAGELOG_H
#define GATEWELL_SITEFILES_USAGELOG_H

#include <cstddef>
#include <ctime>

// The "UsageLog" keyword's value: empty for USAGE.LOG beside the log file, "Off", or a name.
extern char UsageLogSetting[80];

// The usage log's name; false when the setting turns it off.
bool UsageLogName(char* out, size_t size);

// How a visit ended.
enum class UsageEnd { Returned, HangUp, TimeOut };

// A visit that is pending: what the state file holds.
struct UsageVisit {
  time_t start;
  int minutesLeft;   // the caller's minutes at the hand-off
  char caller[112];  // the caller's name as the line has it, to know the same call again
  char fields[448];  // the line's first six fields, tab-separated
};

// A caller's or door's name as a field: code page 437 to UTF-8, every control byte (tab,
// line ends, escape) a blank.
void UsageField(const char* cp437, char* out, size_t size);
// The line of a visit that ended at now.
void UsageLine(const UsageVisit& visit, time_t now, bool sameCall, char* out, size_t size);

// At a hand-off that succeeded: the visit to door number doorNumber waits in stateFile.
void UsageVisitBegin(const char* stateFile, int doorNumber, const char* doorName);
// At start-up, once the drop file is read: a visit waiting in stateFile is logged. sameCall:
// the temporary batch file was still there, so the caller came back from the door, unless the
// visit was another caller's.
void UsageVisitEnd(const char* stateFile, bool tempBatchFileThere);

#endif
