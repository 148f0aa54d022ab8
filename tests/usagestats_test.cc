// gatewell --stats over usage logs made here, against a count made here in another way.
#include "sitefiles/usagestats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

// Checks the usage statistics at two levels: runs of the program with --stats in a fresh
// directory, and one pass through the UsageStats functions in this process. For the large
// comparison, the visits from MakeVisits go two ways: through LineOf into the log that Stats has
// the program read, and straight into ExpectedRows, which counts them with a map, sets and sorts.
// Both ways must agree on grouping, date bounds, row order and median. Smaller logs, with figures
// that can be worked out by hand, cover the text layout, bad lines and the configured log.
struct Visit {
  std::string when;  // YYYY-MM-DDTHH:MM:SS+01:00
  int node;
  std::string caller;
  std::string door;
  int minutes;
};

// The ending follows from the minutes, so a log of varied visits has all three: 7 minutes give 7 %
// 3 = 1, "hang-up". The columns 20 and 3 are constant, as ExpectedRows counts nothing from them.
std::string LineOf(const Visit& v) {
  static const char* const kEnds[] = {"returned", "hang-up", "time-out"};
  return v.when + "\t" + std::to_string(v.node) + "\t" + v.caller + "\t20\t3\t" + v.door + "\t" +
         std::to_string(v.minutes) + "\t" + kEnds[v.minutes % 3] + "\n";
}

// Visits spread over a year, some doors and callers far more often than others.
std::vector<Visit> MakeVisits(int count, unsigned seed) {
  // The order in which the snprintf arguments below draw from the generator is left to the
  // compiler, so one seed may give other dates elsewhere. The tests hold all the same, because the
  // log and the expected rows come from the same vector.
  std::mt19937 random(seed);
  const std::vector<std::string> doors = {"Trade Wars 2002", "Legend of the Red Dragon",
                                          "Barren Realms",   "Usurper",
                                          "T\xc3\xa9tris",   "Chess"};
  std::vector<Visit> visits;
  for (int i = 0; i < count; ++i) {
    char when[32];
    // Days stop at 28, so that each date exists in every month.
    snprintf(when, sizeof when, "2026-%02u-%02uT%02u:%02u:07+01:00",
             static_cast<unsigned>(random() % 12 + 1), static_cast<unsigned>(random() % 28 + 1),
             static_cast<unsigned>(random() % 24), static_cast<unsigned>(random() % 60));
    // The smaller of two draws favours low numbers, and 6 and 7 wrap round to doors 0 and 1. Door
    // 0 gets 18 of 64 chances, door 5 only 5, so the order by visits has something to sort.
    size_t door = std::min(random() % 8, random() % 8) % doors.size();
    // The range of minutes grows with the door's index: 0 to 4 for door 0, 0 to 104 for door 5.
    visits.push_back({when, static_cast<int>(random() % 8 + 1),
                      "Caller " + std::to_string(random() % 40), doors[door],
                      static_cast<int>(random() % (door * 20 + 5))});
  }
  return visits;
}

// One group's count. The set holds callers, or doors when the grouping is by caller; all keeps
// each visit's minutes, because a median can't be had from the sum.
struct Expected {
  int visits = 0;
  std::set<std::string> distinct;
  long minutes = 0;
  std::vector<int> all;
};

// Works on twice the median to stay in whole numbers: 3 and 10 give 13, printed as "6.5". The list
// must not be empty, which holds because a group is made only with its first visit.
std::string MedianText(std::vector<int> minutes) {
  std::sort(minutes.begin(), minutes.end());
  size_t n = minutes.size();
  int twice = n % 2 ? 2 * minutes[n / 2] : minutes[n / 2 - 1] + minutes[n / 2];
  return std::to_string(twice / 2) + (twice % 2 ? ".5" : "");
}

// The table --stats --tsv should print, counted with the standard library.
std::vector<std::string> ExpectedRows(const std::vector<Visit>& visits, const std::string& by,
                                      const std::string& since, const std::string& until) {
  std::map<std::string, Expected> groups;
  for (const Visit& v : visits) {
    std::string day = v.when.substr(0, 10);
    // Dates as YYYY-MM-DD sort as text in calendar order. Both bounds are inclusive, and an empty
    // one is no bound.
    if ((!since.empty() && day < since) || (!until.empty() && day > until)) continue;
    std::string key = by == "door"     ? v.door
                      : by == "caller" ? v.caller
                      : by == "node"   ? std::to_string(v.node)
                      : by == "hour"   ? v.when.substr(11, 2)
                                       : day;
    Expected& e = groups[key];
    ++e.visits;
    e.distinct.insert(by == "caller" ? v.door : v.caller);
    e.minutes += v.minutes;
    e.all.push_back(v.minutes);
  }
  // The map hands the rows over sorted by key, which is already the final order for hours and
  // days.
  std::vector<std::pair<std::string, Expected>> rows(groups.begin(), groups.end());
  if (by == "door" || by == "caller") {
    // The stable sort keeps groups with equal visits in the key order of the map.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      return a.second.visits > b.second.visits;
    });
  } else if (by == "node") {
    // As text, node 10 would come before node 2, so nodes are compared as numbers.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return std::stoi(a.first) < std::stoi(b.first); });
  }
  std::vector<std::string> lines = {by + "\tvisits\t" + (by == "caller" ? "doors" : "callers") +
                                    "\tminutes\tmedian"};
  for (const auto& [key, e] : rows) {
    lines.push_back(key + "\t" + std::to_string(e.visits) + "\t" +
                    std::to_string(e.distinct.size()) + "\t" + std::to_string(e.minutes) + "\t" +
                    MedianText(e.all));
  }
  return lines;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Result {
  int status;
  std::string out, err;
};

// Runs the program with --stats ahead of the given arguments. Finish comes before the two outputs
// are read, so they are taken from a run that has ended.
Result Stats(const TempDir& dir, const std::vector<std::string>& args) {
  DoorRun::Setup setup;
  setup.dir = dir.path();
  setup.args = {"--stats"};
  setup.args.insert(setup.args.end(), args.begin(), args.end());
  DoorRun run(setup);
  int status = run.Finish(20000);
  return {status, run.output(), run.error()};
}

TEST(UsageStats, TablesMatchACountMadeApart) {
  TempDir dir;
  std::vector<Visit> visits = MakeVisits(5000, 22);
  std::string log;
  for (const Visit& v : visits) log += LineOf(v);
  WriteFile(dir / "USAGE.LOG", log);
  // Covers each grouping without bounds, then both bounds, only a start and only an end. No date
  // made is later than 2026-12-28, so the start bound there leaves a single day.
  struct Case {
    std::string by, since, until;
  } cases[] = {{"door", "", ""},
               {"caller", "", ""},
               {"node", "", ""},
               {"hour", "", ""},
               {"day", "", ""},
               {"door", "2026-03-01", "2026-03-31"},
               {"node", "2026-12-28", ""},
               {"caller", "", "2026-01-01"}};
  for (const Case& c : cases) {
    std::vector<std::string> args = {"USAGE.LOG", "--tsv", "--by", c.by};
    if (!c.since.empty()) args.insert(args.end(), {"--since", c.since});
    if (!c.until.empty()) args.insert(args.end(), {"--until", c.until});
    Result r = Stats(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), ExpectedRows(visits, c.by, c.since, c.until))
        << c.by << " " << c.since << " " << c.until;
  }
}

TEST(UsageStats, TextTablesAreAlignedWithTheBusiestHours) {
  TempDir dir;
  WriteFile(dir / "USAGE.LOG",
            "2026-12-24T21:05:13+01:00\t1\tAnn\t20\t1\tT\xc3\xa9tris\t10\treturned\n"
            "2026-12-24T21:35:00+01:00\t2\tBob\t20\t1\tT\xc3\xa9tris\t3\thang-up\n"
            "2026-12-25T09:00:00+01:00\t2\tAnn\t20\t2\tLegend of the Red Dragon\t4\ttime-out\n");
  Result r = Stats(dir, {"USAGE.LOG"});
  EXPECT_EQ(r.status, 0);
  // The first door has 10 + 3 = 13 minutes and a median of 6.5. Its accented letter is two bytes
  // but one column, so the padding must count characters for the figures to line up.
  EXPECT_EQ(r.out,
            "Door usage in USAGE.LOG, 2026-12-24 to 2026-12-25: 3 visits by 2 callers, 17 "
            "minutes\n\n"
            "Door                        Visits   Callers    Minutes   Median\n"
            "T\xc3\xa9tris                           2         2         13      6.5\n"
            "Legend of the Red Dragon         1         1          4        4\n"
            "\nBusiest hours\nHour         Visits\n"
            "21:00-21:59       2\n"
            "09:00-09:59       1\n");
}

TEST(UsageStats, LinesThatAreNoVisitsAreNamedAndSkipped) {
  TempDir dir;
  std::string good = "2026-12-24T21:05:13+01:00\t1\tAnn\t20\t1\tChess\t10\treturned\n";
  std::string log = good + "garbage\n" + good +
                    "2026-12-24T21:05:13+01:00\t1\tAnn\t20\t1\tChess\tten\treturned\n" +
                    "2026-12-24T25:05:13+01:00\t1\tAnn\t20\t1\tChess\t10\treturned\n" +
                    "2026-12-24T21:05:13+01:00\t1\tAnn\t20\t1\tChess\t10\tleft\n" +
                    std::string(5000, 'x') + "\n" + good + "2026-12-24T21:05:13";  // cut short
  WriteFile(dir / "USAGE.LOG", log);
  Result r = Stats(dir, {"USAGE.LOG", "--tsv"});
  EXPECT_EQ(r.status, 0);
  // Three good visits of 10 minutes by one caller: 30 in all, median 10.
  EXPECT_EQ(Lines(r.out)[1], "Chess\t3\t1\t30\t10");
  for (int line : {2, 4, 5, 6, 7, 9}) {
    EXPECT_NE(r.err.find("USAGE.LOG:" + std::to_string(line) + ": not a visit line, skipped"),
              std::string::npos)
        << line << "\n"
        << r.err;
  }
  // Exactly six messages, so no good line is reported and no bad one twice.
  EXPECT_EQ(Lines(r.err).size(), 6u) << r.err;
}

TEST(UsageStats, CommandLineMistakesAndAMissingLog) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string said;
  } cases[] = {
      {{"--by", "week"}, 2, "\"--by\" takes door, caller, node, hour or day"},
      {{"--since", "24.12.2026"}, 2, "\"--since\" needs a date as YYYY-MM-DD"},
      {{"--until"}, 2, "\"--until\" needs a date"},
      {{"a.log", "b.log"}, 2, "\"b.log\" is a second usage log"},
      {{"--bulletin", "TOP.TXT"}, 2, "\"TOP.TXT\" is no bulletin's name"},
      {{"--bulletin", "TOP.ANS", "--by", "hour"}, 2, "\"hour\" is no grouping of the bulletin"},
      {{"--fast"}, 2, "\"--fast\" is no option of --stats"},
      {{"none.log"}, 0, ""},
  };
  for (const Case& c : cases) {
    Result r = Stats(dir, c.args);
    // Mistakes in the arguments end with 2, while a log that does not exist counts as an empty one
    // and ends with 0.
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  Result none = Stats(dir, {"none.log"});
  EXPECT_EQ(none.out, "No door visits in none.log.\n");
}

// Without a name, the usage log is the one the configuration gives a run.
TEST(UsageStats, TheConfiguredLogIsReadByDefault) {
  TempDir dir;
  WriteFile(dir / "door.cfg", "DoorDir games\r\nUsageLog logs/use.tsv\r\n");
  std::string line = "2026-12-24T21:05:13+01:00\t1\tAnn\t20\t1\tChess\t10\treturned\n";
  ASSERT_EQ(system(("mkdir -p " + dir / "games/logs").c_str()), 0);
  // The log's relative path is taken from DoorDir, hence games/logs. Two identical lines are two
  // visits, not a duplicate to drop.
  WriteFile(dir / "games/logs/use.tsv", line + line);
  Result r = Stats(dir, {"--tsv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out).at(1), "Chess\t2\t1\t20\t10");
  WriteFile(dir / "other.cfg", "UsageLog off\r\n");
  Result off = Stats(dir, {"/C:other.cfg"});
  EXPECT_EQ(off.status, 1);
  EXPECT_NE(off.err.find("turns the usage log off"), std::string::npos) << off.err;
}

// Past the tables' bounds the totals stay whole, and the sysop is told what is not.
TEST(UsageStats, MoreDistinctCallersThanTheTableHoldsIsSaid) {
  // The calls keep their order: Begin, a Line for each visit, Finish, and only then the totals and
  // rows.
  UsageStatsBegin(UsageQuery{"", "", UsageGroup::Caller});
  std::string line;
  // The bound is included, so there is one caller more than the table holds.
  for (uint32_t i = 0; i <= UsageKeysMax; ++i) {
    line =
        "2026-12-24T21:05:13+01:00\t1\tCaller " + std::to_string(i) + "\t20\t1\tChess\t2\treturned";
    // The visit whose caller finds no room must still be accepted as a valid line.
    ASSERT_TRUE(UsageStatsLine(line.data(), line.size()));
  }
  UsageStatsFinish();
  const UsageTotals& totals = UsageStatsTotals();
  EXPECT_TRUE(totals.keysFull);
  EXPECT_EQ(totals.visits, UsageKeysMax + 1);
  // Visits and minutes include the caller without a row; only the row count stops at the maximum.
  EXPECT_EQ(totals.minutes, 2u * (UsageKeysMax + 1));
  EXPECT_EQ(UsageStatsRowCount(), static_cast<int>(UsageKeysMax));
  // The median is held doubled: 2 minutes are 4.
  EXPECT_EQ(UsageStatsRowAt(0).medianTwice, 4u);
}

}  // namespace
