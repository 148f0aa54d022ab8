// Eight nodes at once through the real loop script, callers picking doors at random, coming
// back or ending the call inside a door: the usage log against DOOR.LOG and against what the
// callers did, then --stats and the bulletin made from it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/screen.h"
#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

constexpr int kNodes = 8;
constexpr int kMinutes = 60;  // each caller's time

// Door 1 comes back at once, door 2 after "seven minutes" (it moves the visit's start back),
// door 3 is for the sysop only, door 4 keeps the caller until the call ends, door 5 too after
// "a hundred minutes", past the caller's time.
const char kDoorList[] =
    "F1,E1;Go\r\nQuick;QUICK.BAT\r\nSeven minutes;SEVEN.BAT\r\nSysop only;SYSOP.BAT;100\r\n"
    "Stay;STAY.BAT\r\nMarathon;LONG.BAT\r\n";
const char kShift[] =
    "f=visit$TASK.tmp\nstart=$(sed -n 2p $f)\n"
    "sed \"2s/.*/$((start - SECONDS_BACK))/\" $f > $f.new && mv $f.new $f\n";

struct Visit {
  int node;
  std::string caller, door;
  int minutes;
  std::string end;
};

enum class Step { Start, Prompt, DoorText };

struct Node {
  int number;
  std::mt19937 random;
  int call = 0;
  int visitsLeft = 0;
  std::string caller;
  DoorRun::Setup setup;
  std::unique_ptr<DoorRun> run;
  Step step = Step::Start;
  std::string awaited;  // the door's own words, then the prompt again
  bool killAfter = false;
  std::vector<Visit> visits;  // as the caller made them, in order
};

const char* const kCallers[] = {"ANN SMITH", "BOB JONES", "CAROL KING", "DAVE LEE", "EVE ADAMS"};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

std::string Env(const char* name, const std::string& fallback) {
  const char* value = getenv(name);
  return value && value[0] ? value : fallback;
}

// The loop program and the sample script, which sysops may have copied.
class UsageSoak : public ::testing::TestWithParam<std::string> {};

TEST_P(UsageSoak, EightNodesThroughTheLoopLogEveryVisitOnce) {
  // GATEWELL_SOAK_CALLS runs a bigger soak by hand; the suite keeps it short.
  const int calls = std::stoi(Env("GATEWELL_SOAK_CALLS", "3"));
  TempDir dir;
  WriteFile(dir / "DOORS.LST", kDoorList);
  WriteFile(dir / "QUICK.BAT", "echo door quick\n");
  std::string shift = kShift;
  auto shifted = [&](int seconds) {
    std::string text = shift;
    text.replace(text.find("SECONDS_BACK"), 12, std::to_string(seconds));
    return text;
  };
  WriteFile(dir / "SEVEN.BAT", shifted(7 * 60) + "echo door seven\n");
  WriteFile(dir / "SYSOP.BAT", "echo door sysop\n");
  WriteFile(dir / "STAY.BAT", "echo door stay\nsleep 30\n");
  WriteFile(dir / "LONG.BAT", shifted(100 * 60) + "echo door marathon\nsleep 30\n");

  std::vector<Node> nodes;
  for (int n = 1; n <= kNodes; ++n) {
    nodes.push_back(Node{});
    nodes.back().number = n;
    nodes.back().random.seed(static_cast<unsigned>(n * 7919));
    // Made once: each making writes the script again, under the shells reading it.
    std::string drop = "DORINFO" + std::to_string(n) + ".DEF";
    nodes.back().setup = LoopRun(GetParam(), dir.path(), {std::to_string(n), drop});
    nodes.back().setup.terminal = true;  // a session of its own: the door goes with the call
  }
  int done = 0;
  auto deadline = NowMs() + 20000 * calls;
  while (done < kNodes && NowMs() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (Node& node : nodes) {
      if (node.call == calls && node.step == Step::Start) continue;
      std::string drop = "DORINFO" + std::to_string(node.number) + ".DEF";
      switch (node.step) {
        case Step::Start: {
          node.caller = kCallers[(node.number + node.call) % 5];
          size_t blank = node.caller.find(' ');
          WriteFile(dir / drop, DorinfoFile(node.caller.substr(0, blank),
                                            node.caller.substr(blank + 1), 0, 20, kMinutes));
          node.run = std::make_unique<DoorRun>(node.setup);
          node.visitsLeft = static_cast<int>(node.random() % 4);
          node.step = Step::Prompt;
          break;
        }
        case Step::Prompt: {
          if (!node.run->WaitFor("[1-5]: ", 5)) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the program reads
          int door;
          if (node.visitsLeft > 0) {
            --node.visitsLeft;
            door = static_cast<int>(node.random() % 3) + 1;  // quick, seven, or refused
          } else {
            door = static_cast<int>(node.random() % 3);  // leave, stay, marathon
            door = door == 0 ? 0 : door + 3;
          }
          node.run->Type(door == 0 ? "\r" : std::to_string(door) + "\r");
          switch (door) {
            case 0:
              EXPECT_EQ(node.run->Finish(20000), 100) << node.run->error();
              ++node.call;
              node.step = Step::Start;
              if (node.call == calls) ++done;
              break;
            case 1:
              node.visits.push_back({node.number, node.caller, "Quick", 0, "returned"});
              node.awaited = "door quick";
              node.step = Step::DoorText;
              break;
            case 2:
              node.visits.push_back({node.number, node.caller, "Seven minutes", 7, "returned"});
              node.awaited = "door seven";
              node.step = Step::DoorText;
              break;
            case 3:
              break;  // above the caller's level: the menu again
            default:
              node.visits.push_back({node.number, node.caller, door == 4 ? "Stay" : "Marathon",
                                     door == 4 ? 0 : kMinutes, door == 4 ? "hang-up" : "time-out"});
              node.awaited = door == 4 ? "door stay" : "door marathon";
              node.step = Step::DoorText;
              node.killAfter = true;
              break;
          }
          break;
        }
        case Step::DoorText:
          if (!node.run->WaitFor(node.awaited, 5)) break;
          if (!node.killAfter) {
            node.step = Step::Prompt;
            break;
          }
          node.run->Signal(SIGKILL);  // the BBS drops the call inside the door
          node.run->Finish();
          node.killAfter = false;
          ++node.call;
          node.step = Step::Start;
          if (node.call == calls) ++done;
          break;
      }
    }
  }
  for (Node& node : nodes) {
    if (node.call < calls) {
      std::string shown;
      for (char c : node.run->output()) {
        shown += c >= ' ' && c < 0x7F ? std::string(1, c) : "\\x" + std::to_string(c & 0xFF);
      }
      ADD_FAILURE() << "node " << node.number << " stuck in call " << node.call << " at step "
                    << static_cast<int>(node.step) << " awaiting " << node.awaited << "; output "
                    << shown.substr(shown.size() > 400 ? shown.size() - 400 : 0) << "; status "
                    << node.run->Finish(100) << "; error: " << node.run->error();
    }
  }
  ASSERT_EQ(done, kNodes) << "the soak did not finish in time";
  // A call that ended inside a door is logged by the node's next call: one more for each.
  for (Node& node : nodes) {
    if (node.visits.empty() || node.visits.back().end == "returned") continue;
    DoorRun last(node.setup);
    last.Answer("[1-5]: ", "\r");
    EXPECT_EQ(last.Finish(20000), 100);
  }

  std::map<int, std::vector<Visit>> logged;
  std::vector<Visit> all;
  for (const std::string& line : Split(ReadFile(dir / "USAGE.LOG"), '\n')) {
    std::vector<std::string> f = Split(line, '\t');
    ASSERT_EQ(f.size(), 8u) << line;
    Visit v{std::stoi(f[1]), f[2], f[5], std::stoi(f[6]), f[7]};
    EXPECT_EQ(f[3], "20");
    logged[v.node].push_back(v);
    all.push_back(v);
  }
  size_t expected = 0;
  for (const Node& node : nodes) {
    expected += node.visits.size();
    const std::vector<Visit>& got = logged[node.number];
    ASSERT_EQ(got.size(), node.visits.size()) << "node " << node.number;
    for (size_t i = 0; i < got.size(); ++i) {
      const Visit& want = node.visits[i];
      EXPECT_EQ(got[i].caller, want.caller) << node.number << " " << i;
      EXPECT_EQ(got[i].door, want.door) << node.number << " " << i;
      EXPECT_EQ(got[i].minutes, want.minutes) << node.number << " " << i << " " << want.door;
      EXPECT_EQ(got[i].end, want.end) << node.number << " " << i << " " << want.door;
    }
  }
  // DOOR.LOG's "Executed door" lines, one for each visit.
  std::multiset<std::string> executed, visited;
  for (std::string line : Split(ReadFile(dir / "DOOR.LOG"), '\n')) {
    if (!line.empty() && line[0] == '\r') line.erase(0, 1);  // its lines end LF CR
    const std::string head = "    Executed door: ";
    if (line.compare(0, head.size(), head) != 0) continue;
    executed.insert(line.substr(head.size(), line.rfind(" at ") - head.size()));
  }
  for (const Visit& v : all) visited.insert(v.door);
  EXPECT_EQ(executed, visited);
  EXPECT_EQ(all.size(), expected);
  std::map<std::string, int> ends;
  for (const Visit& v : all) ++ends[v.end];
  printf("soak (%s): %d nodes, %d calls each, %zu visits: %d returned, %d hang-up, %d time-out\n",
         GetParam().c_str(), kNodes, calls, all.size(), ends["returned"], ends["hang-up"],
         ends["time-out"]);
  EXPECT_GT(expected, static_cast<size_t>(kNodes));

  // --stats against the callers' own record.
  std::map<std::string, std::pair<int, std::set<std::string>>> byDoor;
  std::map<std::string, int> minutes;
  for (const Node& node : nodes) {
    for (const Visit& v : node.visits) {
      ++byDoor[v.door].first;
      byDoor[v.door].second.insert(v.caller);
      minutes[v.door] += v.minutes;
    }
  }
  DoorRun::Setup stats;
  stats.dir = dir.path();
  stats.args = {"--stats", "--tsv"};
  DoorRun table(stats);
  EXPECT_EQ(table.Finish(), 0);
  std::vector<std::string> rows = Split(table.output(), '\n');
  ASSERT_EQ(rows.size(), byDoor.size() + 1) << table.output();
  for (size_t i = 1; i < rows.size(); ++i) {
    std::vector<std::string> f = Split(rows[i], '\t');
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(std::stoi(f[1]), byDoor[f[0]].first) << f[0];
    EXPECT_EQ(std::stoul(f[2]), byDoor[f[0]].second.size()) << f[0];
    EXPECT_EQ(std::stoi(f[3]), minutes[f[0]]) << f[0];
    if (i > 1) {
      EXPECT_GE(std::stoi(Split(rows[i - 1], '\t')[1]), std::stoi(f[1]));
    }
  }

  // The bulletin as a BBS would show it, made by the program.
  stats.args = {"--stats", "--bulletin", "TOPDOORS.ANS"};
  DoorRun bulletin(stats);
  EXPECT_EQ(bulletin.Finish(), 0) << bulletin.error();
  std::string ans = ReadFile(dir / "TOPDOORS.ANS");
  KitScreen screen;
  ScreenReset(&screen);
  ScreenFeed(&screen, reinterpret_cast<const uint8_t*>(ans.data()), ans.size());
  std::string top = Split(rows[1], '\t')[0];
  EXPECT_NE(ScreenRow(screen, 0).find(" Top doors "), std::string::npos);
  EXPECT_EQ(ScreenRow(screen, 3).substr(0, 6 + top.size()), "\xBA  1. " + top);
  EXPECT_FALSE(FileThere(dir / ".gatewell-0.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Loops, UsageSoak, ::testing::Values(kLoopProgram, "/bin/sh"),
                         [](const ::testing::TestParamInfo<std::string>& loop) {
                           return loop.param == kLoopProgram ? "Program" : "Script";
                         });

}  // namespace
