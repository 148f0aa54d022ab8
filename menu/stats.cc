/*
 * Reads a usage log and reports door usage as a text table, as tab-separated rows or as a bulletin
 * file. StatsCommand scans the options, settles which log to read and feeds its lines to the usage
 * statistics between UsageStatsBegin and UsageStatsFinish; the rows and totals are read only after
 * that. Skipped lines, exceeded bounds and errors go to stderr, which keeps them out of a
 * redirected report. The options and both large buffers are static, so two runs must not overlap.
 */
#include "menu/stats.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "kit/kit.h"
#include "screens/bulletin.h"
#include "sitefiles/config.h"
#include "sitefiles/usagelog.h"
#include "sitefiles/usagestats.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kLinesReported = 20;  // unreadable lines named one by one; the rest counted
constexpr int kKeyWidthMax = 40;

// The pointers refer into argv and are not owned.
struct StatsOptions {
  const char* log;  // null: the configuration's usage log
  // Null: ConfiguredLog reads door.cfg.
  const char* config;
  const char* bulletin;
  bool tsv;
  UsageQuery query;
};

// Must stay larger than UsageLineMax: ReadLog keeps up to that many bytes between reads, and with
// no room left fread would return 0, which it takes for the end of the file.
char readBuffer[1 << 20];
char bulletinText[32768];

// Both name tables follow the order of UsageGroup, because --by casts the index to the enum and
// the printers cast it back.
const char* const kGroupNames[] = {"door", "caller", "node", "hour", "day"};
const char* const kGroupHeads[] = {"Door", "Caller", "Node", "Hour", "Day"};

// A mistake on the command line: what is wrong, with the argument concerned.
int UsageError(const char* value, const char* what) {
  fprintf(stderr, "gatewell --stats: \"%s\" %s; \"gatewell --help\" shows the usage\n", value,
          what);
  return kUsageError;
}

// The out buffer must hold 11 bytes, a ten-character date and its terminator. A null value means
// the option was the last argument.
bool TakeDate(const char* value, char* out) {
  if (!value || !UsageIsDate(value)) return false;
  KitCopy(out, 11, value);
  return true;
}

// Returns 0, or the usage error status once the message is printed. Options that take a value move
// i past it, so the value is not read as an option or a log name.
int ScanStatsOptions(int argc, const char* const* argv, StatsOptions* options) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    // The whole command line arrives here, so the command's own name can stand anywhere in it.
    if (strcmp(a, "--stats") == 0) continue;
    if (strcmp(a, "--tsv") == 0) {
      options->tsv = true;
    } else if (strcmp(a, "--since") == 0 || strcmp(a, "--until") == 0) {
      // The third character tells --since from --until.
      bool since = a[2] == 's';
      if (!TakeDate(next, since ? options->query.since : options->query.until)) {
        return UsageError(a, "needs a date as YYYY-MM-DD");
      }
      ++i;
    } else if (strcmp(a, "--by") == 0) {
      bool known = false;
      for (int g = 0; g < 5; ++g) {
        if (next && strcmp(next, kGroupNames[g]) == 0) {
          options->query.by = static_cast<UsageGroup>(g);
          known = true;
        }
      }
      if (!known) return UsageError(a, "takes door, caller, node, hour or day");
      ++i;
    } else if (strcmp(a, "--bulletin") == 0) {
      if (!next) return UsageError(a, "needs the file to write");
      options->bulletin = argv[++i];
    } else if ((a[0] == '/' || a[0] == '-') && (a[1] == 'C' || a[1] == 'c')) {
      // This branch stands before the unknown-option test, which would otherwise refuse -C:name.
      options->config = strlen(a) >= 3 ? a + 3 : "";
    } else if (a[0] == '-' && a[1]) {
      // A lone "-" is not refused here and counts as a log name.
      return UsageError(a, "is no option of --stats");
    } else if (options->log) {
      return UsageError(a, "is a second usage log: name one");
    } else {
      options->log = a;
    }
  }
  // Checked after the loop because --by may come before or after --bulletin.
  if (options->bulletin && options->query.by != UsageGroup::Door) {
    return UsageError(kGroupNames[static_cast<int>(options->query.by)],
                      "is no grouping of the bulletin, which shows the doors: leave out --by");
  }
  return 0;
}

// The usage log a run would write: the configuration read as a run reads it.
bool ConfiguredLog(const char* config, char* out, size_t size) {
  int weekday;
  KitTimeOfDay(nullptr, nullptr, &weekday);
  ConfigBegin(weekday);
  ConfigReadLines(config ? config : "door.cfg");
  if (!KitControl.LogFileName[0]) KitCopy(KitControl.LogFileName, 80, "DOOR.LOG");
  char name[96];
  if (!UsageLogName(name, sizeof name)) return false;
  // A leading slash or backslash, or a drive as in C:, marks a full path. Other names are joined
  // to DoorDir when the configuration sets one.
  bool relative = !(name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'));
  if (KitControl.DoorDir[0] && relative) {
    KitJoinPath(KitControl.DoorDir, name, out, size);
  } else {
    KitCopy(out, size, name);
  }
  return true;
}

// Counts every unreadable line but names only the first 20. With 25 such lines, 20 are named and
// ReadLog sums up the other 5.
void ReportLine(const char* log, uint64_t number, uint64_t* reported) {
  if (++*reported <= kLinesReported) {
    fprintf(stderr, "gatewell --stats: %s:%llu: not a visit line, skipped\n", log,
            static_cast<unsigned long long>(number));
  }
}

// Feeds every line of the file to the reader, and closes it; false when it cannot be read.
bool ReadLog(FILE* file, const char* log) {
  uint64_t number = 0, reported = 0;
  size_t held = 0;        // bytes of a line that goes on past the last read
  bool skipping = false;  // within a line too long to hold
  for (;;) {
    // New bytes go behind the held part of an unfinished line, so a line split across two reads is
    // whole again when its end arrives.
    size_t n = fread(readBuffer + held, 1, sizeof readBuffer - held, file);
    size_t have = held + n;
    size_t start = 0;
    for (;;) {
      auto* end = static_cast<char*>(memchr(readBuffer + start, '\n', have - start));
      if (!end) break;
      size_t length = static_cast<size_t>(end - (readBuffer + start));
      ++number;
      if (length && readBuffer[start + length - 1] == '\r') --length;
      // The test of skipping comes first, so the tail of an overlong line is reported and never
      // parsed as a line of its own.
      if (skipping || length > UsageLineMax || !UsageStatsLine(readBuffer + start, length)) {
        ReportLine(log, number, &reported);
      }
      skipping = false;
      // Measured from end again, because length may have lost a carriage return and would leave
      // start one byte short.
      start += static_cast<size_t>(end - (readBuffer + start)) + 1;
    }
    held = have - start;
    // When nothing more was read, the last pass has already moved the unfinished line to the front
    // of the buffer, where the code after the loop expects it.
    if (n == 0) break;
    // The bytes are dropped but number stays as it is, so a line spanning several reads is counted
    // and reported once, when its end is found.
    if (held > UsageLineMax) {
      skipping = true;  // counted once its end comes
      held = 0;
    } else {
      memmove(readBuffer, readBuffer + start, held);
    }
  }
  // A read error ends the loop just as the end of the file does. Only ferror tells them apart, and
  // it must be asked before fclose.
  bool failed = ferror(file) != 0;
  fclose(file);
  // held cannot exceed UsageLineMax here, since the loop drops anything longer and sets skipping
  // instead.
  if (held > 0 || skipping) {  // a last line without its end
    ++number;
    if (skipping || !UsageStatsLine(readBuffer, held)) ReportLine(log, number, &reported);
  }
  if (reported > kLinesReported) {
    fprintf(stderr, "gatewell --stats: %s: %llu more lines that are no visit lines, skipped\n", log,
            static_cast<unsigned long long>(reported - kLinesReported));
  }
  return !failed;
}

// Characters of UTF-8 text as a terminal shows them, one column each.
int Columns(const char* text, size_t length) {
  int columns = 0;
  for (size_t i = 0; i < length; ++i) {
    // UTF-8 continuation bytes have the top bits 10 and are not counted: é is C3 A9, where C3
    // counts and A9 does not, giving one column.
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

// The bytes of at most columns characters.
size_t Cut(const char* text, size_t length, int columns) {
  int seen = 0;
  for (size_t i = 0; i < length; ++i) {
    // Stops at the first byte of the character past the limit, so no character is split. For
    // "aébc" and 3 columns the result is 4 bytes.
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80 && ++seen > columns) return i;
  }
  return length;
}

// Takes twice the median so that halves stay exact in integers: 7 prints 3.5 and 8 prints 4.
void Median(uint32_t twice, char* out, size_t size) {
  snprintf(out, size, "%u%s", twice / 2, twice % 2 ? ".5" : "");
}

// Keys are printed whole here, while PrintText cuts them to the column width.
void PrintTsv(const StatsOptions& options) {
  int g = static_cast<int>(options.query.by);
  printf("%s\tvisits\t%s\tminutes\tmedian\n", kGroupNames[g],
         options.query.by == UsageGroup::Caller ? "doors" : "callers");
  for (int i = 0; i < UsageStatsRowCount(); ++i) {
    const UsageRow& row = UsageStatsRowAt(i);
    char median[16];
    Median(row.medianTwice, median, sizeof median);
    printf("%.*s\t%u\t%u\t%llu\t%s\n", static_cast<int>(row.keyLength), row.key, row.visits,
           row.distinct, static_cast<unsigned long long>(row.minutes), median);
  }
}

void PrintBusiestHours(const UsageTotals& totals) {
  int hours[24];
  for (int h = 0; h < 24; ++h) hours[h] = h;
  // Most visits first, earlier hour on a tie; 24 entries, so insertion is plenty.
  for (int i = 1; i < 24; ++i) {
    // The strict comparison never swaps equals, which keeps the earlier hour ahead. With 3 visits
    // at 09, 5 at 20 and 5 at 21 the order is 20, 21, 09.
    for (int j = i; j > 0 && totals.hourVisits[hours[j]] > totals.hourVisits[hours[j - 1]]; --j) {
      int t = hours[j];
      hours[j] = hours[j - 1];
      hours[j - 1] = t;
    }
  }
  printf("\nBusiest hours\nHour         Visits\n");
  // The hours are sorted, so the first one without visits ends the list; fewer than five may be
  // shown.
  for (int i = 0; i < 5 && totals.hourVisits[hours[i]] > 0; ++i) {
    printf("%02d:00-%02d:59 %7u\n", hours[i], hours[i], totals.hourVisits[hours[i]]);
  }
}

void PrintText(const StatsOptions& options, const char* log) {
  const UsageTotals& totals = UsageStatsTotals();
  if (totals.visits == 0) {
    printf("No door visits in %s%s.\n", log,
           options.query.since[0] || options.query.until[0] ? " between those dates" : "");
    return;
  }
  printf("Door usage in %s, %s to %s: %llu visits by %u callers, %llu minutes\n\n", log,
         totals.first, totals.last, static_cast<unsigned long long>(totals.visits), totals.callers,
         static_cast<unsigned long long>(totals.minutes));
  int g = static_cast<int>(options.query.by);
  int width = static_cast<int>(strlen(kGroupHeads[g]));
  for (int i = 0; i < UsageStatsRowCount(); ++i) {
    const UsageRow& row = UsageStatsRowAt(i);
    int columns = Columns(row.key, row.keyLength);
    // The width starts at the heading's length and grows to the longest key, up to 40. Under
    // "Door", keys of 12 and 55 columns give 12, then 40.
    if (columns > width) width = columns < kKeyWidthMax ? columns : kKeyWidthMax;
  }
  printf("%-*s  %8s  %8s  %9s  %7s\n", width, kGroupHeads[g], "Visits",
         options.query.by == UsageGroup::Caller ? "Doors" : "Callers", "Minutes", "Median");
  for (int i = 0; i < UsageStatsRowCount(); ++i) {
    const UsageRow& row = UsageStatsRowAt(i);
    size_t bytes = Cut(row.key, row.keyLength, width);
    // Padding is counted in columns because printf pads by bytes, which would shift rows with
    // accented names. Cut keeps the key within width, so pad is not negative.
    int pad = width - Columns(row.key, bytes);
    char median[16];
    Median(row.medianTwice, median, sizeof median);
    printf("%.*s%*s  %8u  %8u  %9llu  %7s\n", static_cast<int>(bytes), row.key, pad, "", row.visits,
           row.distinct, static_cast<unsigned long long>(row.minutes), median);
  }
  if (options.query.by == UsageGroup::Door) PrintBusiestHours(totals);
}

void ReportBounds() {
  const UsageTotals& totals = UsageStatsTotals();
  if (totals.keysFull) {
    fprintf(stderr,
            "gatewell --stats: more than %u distinct callers, doors or rows: visits past that "
            "bound are in the totals but in no row\n",
            UsageKeysMax);
  }
  if (totals.pairsFull) {
    fprintf(stderr,
            "gatewell --stats: more than %u distinct callers of rows: the callers columns "
            "count too few\n",
            UsagePairsMax);
  }
  if (totals.visitsFull) {
    fprintf(stderr, "gatewell --stats: more than %u visits: the medians are of the first %u\n",
            UsageVisitsMax, UsageVisitsMax);
  }
}

int WriteBulletin(const char* name) {
  BulletinFamily family;
  if (!BulletinFamilyOf(name, &family)) {
    return UsageError(name, "is no bulletin's name: it ends in .ASC, .ANS, .AVT or .RIP");
  }
  char updated[40];
  KitIsoLocalTime(KitCalendarTime(), updated, sizeof updated);
  // Both indexes rely on the ISO layout: 2024-05-01T18:30:00 becomes 2024-05-01 18:30.
  updated[16] = '\0';  // to the minute
  updated[10] = ' ';
  size_t length = DrawBulletin(family, updated, bulletinText, sizeof bulletinText);
  // The temporary file is named by the node: not a node's, whatever "Node" the configuration
  // gave, so no write-back of a call in the same directory is met.
  KitControl.Node = 0;
  if (!KitReplaceFile(name, bulletinText, length)) {
    fprintf(stderr, "gatewell --stats: the bulletin %s cannot be written\n", name);
    return 1;
  }
  return 0;
}

}  // namespace

int StatsCommand(int argc, const char* const* argv) {
  static StatsOptions options;
  // The object is static, so values from an earlier call are cleared first.
  options = StatsOptions{};
  if (int status = ScanStatsOptions(argc, argv, &options)) return status;
  char log[192];
  // A log named on the command line leaves the configuration unread.
  if (options.log) {
    KitCopy(log, sizeof log, options.log);
  } else if (!ConfiguredLog(options.config, log, sizeof log)) {
    fputs(
        "gatewell --stats: the configuration turns the usage log off (UsageLog Off): name "
        "the file to read\n",
        stderr);
    return 1;
  }
  UsageStatsBegin(options.query);
  // No file yet is a board without visits; one that is there and cannot be read is an error.
  KitFileStatus status;
  FILE* file = KitOpenFile(log, "rb", &status);
  // ReadLog closes the file whether or not it succeeds, so nothing is closed here.
  if ((!file && status == KitFileAccessDenied) || (file && !ReadLog(file, log))) {
    fprintf(stderr, "gatewell --stats: the usage log %s cannot be read\n", log);
    return 1;
  }
  UsageStatsFinish();
  // Comes before the output form is chosen, so bulletin and tab-separated runs get these notes
  // too.
  ReportBounds();
  // With both --bulletin and --tsv given, only the bulletin is written.
  if (options.bulletin) return WriteBulletin(options.bulletin);
  if (options.tsv) {
    PrintTsv(options);
  } else {
    PrintText(options, log);
  }
  return 0;
}
