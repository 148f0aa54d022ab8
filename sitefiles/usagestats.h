// The usage log read back: visits, distinct callers, total and median minutes, grouped by door,
// caller, node, hour or day, in fixed tables. The lines come in one at a time, so any reader of
// the file can feed them.
#ifndef GATEWELL_SITEFILES_USAGESTATS_H
#define GATEWELL_SITEFILES_USAGESTATS_H

#include <cstddef>
#include <cstdint>

// The tables' bounds: distinct keys of each kind (callers, doors, groups), distinct pairs of a
// group and a caller, and visits kept for the medians.
constexpr uint32_t UsageKeysMax = 100000;
constexpr uint32_t UsagePairsMax = 1000000;
constexpr uint32_t UsageVisitsMax = 4194304;
constexpr int UsageLineMax = 1024;  // bytes of one line, without its end

enum class UsageGroup : uint8_t { Door, Caller, Node, Hour, Day };

struct UsageQuery {
  char since[11];  // YYYY-MM-DD or empty: the first and last day counted, both included
  char until[11];
  UsageGroup by;
};

// One row of the table. The median is kept doubled, so that the mean of two middle visits
// stays whole: 25 is 12.5 minutes.
struct UsageRow {
  const char* key;  // the door's or caller's name, the node, "HH" or "YYYY-MM-DD"
  size_t keyLength;
  uint32_t visits;
  uint32_t distinct;  // callers; doors when grouped by caller
  uint64_t minutes;
  uint32_t medianTwice;
};

struct UsageTotals {
  uint64_t linesRead;
  uint64_t linesUnreadable;
  uint64_t visits;  // counted: readable and within the dates
  uint64_t minutes;
  uint32_t callers;
  uint32_t hourVisits[24];
  char first[11], last[11];  // the first and last day counted
  // The bounds that were reached: rows or numbers past them are not whole.
  bool keysFull, pairsFull, visitsFull;
};

// Forgets every earlier reading.
void UsageStatsBegin(const UsageQuery& query);
// One line without its end; false when it is no visit line (it is not counted).
bool UsageStatsLine(const char* line, size_t length);
// Sorts the rows (door and caller by visits, most first; node by number; hour and day in time
// order) and
// works out the medians. The rows stay valid until the next UsageStatsBegin.
void UsageStatsFinish();
int UsageStatsRowCount();
const UsageRow& UsageStatsRowAt(int index);
const UsageTotals& UsageStatsTotals();

// A date as --since and --until take it: YYYY-MM-DD.
bool UsageIsDate(const char* text);

#endif
