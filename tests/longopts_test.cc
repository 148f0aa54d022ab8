// The commands that are not a door session (--help, --version): run as a sysop would, in a
// directory with no drop file, on a pipe and on a pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gatewell_version.h"
#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

const std::string kVersion = "Gatewell " GATEWELL_VERSION "\n";

struct Ran {
  int status;
  std::string out, err;
  bool wroteFiles;
};

Ran RunWith(const std::vector<std::string>& args) {
  TempDir site;  // empty: a kit that started would find no drop file and say so
  DoorRun::Setup setup;
  setup.dir = site.path();
  setup.args = args;
  DoorRun run(setup);
  int status = run.Finish();
  bool wrote = FileThere(site / "DOOR.LOG") || FileThere(site / "temp.bat");
  return {status, run.output(), run.error(), wrote};
}

TEST(LongOptions, HelpAndVersionPrintAndEndBeforeTheKitStarts) {
  struct Case {
    std::vector<std::string> args;
    bool help;  // else the version
  } cases[] = {
      {{"--version"}, false},
      {{"--help"}, true},
      {{"/L:DOORS.LST", "/N:2", "--version"}, false},  // options of a run change nothing
      {{"--help", "--no-such-option"}, true},          // the first command wins
      {{"--no-such-option", "--version"}, false},
      // GNU's and DOS's short forms come before the letters of a door run.
      {{"-h"}, true},
      {{"-?"}, true},
      {{"/?"}, true},
      {{"/L:DOORS.LST", "-V"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Ran ran = RunWith(c.args);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    EXPECT_FALSE(ran.wroteFiles);
    if (c.help) {
      EXPECT_EQ(ran.out.rfind("Usage: gatewell [/L:name] [/C:name]", 0), 0u) << ran.out;
      for (const char* text : {"\n  /L:name ", "\n  /R ", "\n  --help ", "\n  --version "})
        EXPECT_NE(ran.out.find(text), std::string::npos) << text;
      size_t start = 0;
      for (size_t end; (end = ran.out.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 79u) << ran.out.substr(start, end - start);  // an 80-column screen
      }
    } else {
      EXPECT_EQ(ran.out, kVersion);
    }
  }
}

// Words alone are no door run: a usage error, and nothing of a run (no critical error, no
// gatewell.err).
TEST(LongOptions, WordsAloneAreAUsageError) {
  for (std::vector<std::string> args : {std::vector<std::string>{"foo"}, {"DOORS.LST", "2"}}) {
    TempDir site;
    DoorRun::Setup setup;
    setup.dir = site.path();
    setup.args = args;
    DoorRun run(setup);
    EXPECT_EQ(run.Finish(), 2);
    EXPECT_EQ(run.output(), "");
    EXPECT_EQ(run.error(), "gatewell: \"" + args[0] +
                               "\" is no option (options start with / or -); \"gatewell --help\" "
                               "lists them\n");
    EXPECT_FALSE(FileThere(site / "gatewell.err"));
  }
}

TEST(LongOptions, AnUnknownOneIsAnErrorNamingHelp) {
  for (const char* argument : {"--helps", "--", "/-x", "---version"}) {
    SCOPED_TRACE(argument);
    Ran ran = RunWith({"/L:DOORS.LST", argument});
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, std::string("gatewell: unknown option \"") + argument +
                           "\"; \"gatewell --help\" lists the options\n");
    EXPECT_FALSE(ran.wroteFiles);
  }
}

TEST(LongOptions, AnOutputThatCannotBeWrittenIsNoSuccess) {
  TempDir site;
  DoorRun::Setup setup;
  setup.dir = site.path();
  setup.program = "/bin/sh";
  setup.args = {"-c", "\"$0\" --version >/dev/full", GATEWELL_BINARY};
  DoorRun run(setup);
  EXPECT_EQ(run.Finish(), 1);
  EXPECT_EQ(run.error(), "gatewell: standard output could not be written\n");
}

// Splits the terminal's output into lines (the terminal turns LF into CR LF).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  return lines;
}

TEST(LongOptions, LeaveTheTerminalModeAsItWas) {
  for (const char* command : {"--version", "--help"}) {
    SCOPED_TRACE(command);
    TempDir site;
    DoorRun::Setup setup;
    setup.dir = site.path();
    setup.terminal = true;
    setup.program = "/bin/sh";
    // The terminal's settings before and after, around the program's own output.
    setup.args = {"-c", "stty -g; \"$0\" \"$1\"; echo \"status $?\"; stty -g", GATEWELL_BINARY,
                  command};
    DoorRun run(setup);
    ASSERT_EQ(run.Finish(), 0) << run.error();
    std::vector<std::string> lines = Lines(run.output());
    ASSERT_GE(lines.size(), 4u) << run.output();
    EXPECT_NE(lines.front(), "");
    EXPECT_EQ(lines.front(), lines.back());
    EXPECT_EQ(lines[lines.size() - 2], "status 0");
    if (std::string(command) == "--version") {
      EXPECT_EQ(lines[1] + "\n", kVersion);
    } else {
      EXPECT_EQ(lines[1].rfind("Usage: gatewell ", 0), 0u);
    }
    EXPECT_EQ(run.error(), "");
  }
}

}  // namespace
