// The manual pages against the programs they describe: a command or option that --help lists
// and the synopsis leaves out is one a sysop reading the manual never learns of.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

std::string Synopsis(const std::string& page) {
  std::string text = ReadFile(std::string(GATEWELL_SOURCE_DIR "/doc/") + page);
  size_t start = text.find(".SH SYNOPSIS");
  size_t end = text.find(".SH DESCRIPTION");
  if (start == std::string::npos || end == std::string::npos || end < start) return "";
  std::string synopsis = text.substr(start, end - start);
  // The page writes a minus as \- so that it is not taken for a hyphen.
  for (size_t at; (at = synopsis.find("\\-")) != std::string::npos;) synopsis.erase(at, 1);
  return synopsis;
}

// Every --word and every /X option that a program's --help names.
std::set<std::string> Named(const std::string& help) {
  std::set<std::string> names;
  std::regex word("--[a-z][a-z-]*|(^|[\\s\\[])(/[A-Z])");
  for (std::sregex_iterator i(help.begin(), help.end(), word), end; i != end; ++i) {
    names.insert((*i)[2].matched ? (*i)[2].str() : i->str());
  }
  return names;
}

TEST(Manual, EachSynopsisNamesEveryCommandAndOptionOfTheHelp) {
  struct Case {
    const char* page;
    const char* program;
    bool options;  // its /X options are its own, not the ones it passes on
  } cases[] = {
      {"gatewell.1", GATEWELL_BINARY, true},
      {"gatewell-loop.1", GATEWELL_LOOP_BINARY, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    DoorRun::Setup setup;
    setup.dir = dir.path();
    setup.program = c.program;
    setup.args = {"--help"};
    DoorRun run(setup);
    ASSERT_EQ(run.Finish(), 0) << c.program;
    std::string synopsis = Synopsis(c.page);
    ASSERT_FALSE(synopsis.empty()) << c.page;
    std::set<std::string> names = Named(run.output());
    EXPECT_GT(names.size(), 1u) << run.output();
    for (const std::string& name : names) {
      if (name[0] == '/' && !c.options) continue;
      EXPECT_NE(synopsis.find(name), std::string::npos) << name << " is not in " << c.page;
    }
  }
}

}  // namespace
