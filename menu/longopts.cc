// --help, --version and the other commands that are not a door session. They run before the
// kit starts: no drop file is looked for and the terminal is left as it is.
#include "menu/longopts.h"

#include <cstdio>
#include <cstring>

#include "check/check.h"
#include "gatewell_version.h"
#include "menu/stats.h"
#include "menu/watch.h"

namespace {

constexpr int kUsageError = 2;

int ShowHelp(int argc, char** argv);
int ShowVersion(int, char**) {
  fputs("Gatewell " GATEWELL_VERSION "\n", stdout);
  return 0;
}

int RunCheck(int argc, char** argv) {
  return CheckMain(argc, argv);
}

int RunConsole(int argc, char** argv) {
  return WatchConsoleCommand(argc, argv);
}

int RunNodes(int argc, char** argv) {
  return WatchNodesCommand(argc, argv);
}

int RunStats(int argc, char** argv) {
  return StatsCommand(argc, argv);
}

struct LongOption {
  const char* name;                   // the whole argument
  int (*run)(int argc, char** argv);  // gets the whole command line; returns the exit status
  const char* arguments;              // for the usage text
  const char* help;
};

// One row a command; a new command (--check, --console NODE, --nodes) adds its row here. The
// first argument of the command line that names a row runs it, whatever comes around it.
const LongOption kLongOptions[] = {
    {"--help", ShowHelp, "", "show this text"},
    {"--version", ShowVersion, "", "show the version"},
    {"--check", RunCheck, "[options] [--as LEVEL [--ascii|--ansi|--avatar|--rip]]",
     "check the site's files as a run with these options would read them"},
    {"--console", RunConsole, "NODE [DIRECTORY] [--user USER]",
     "watch a node's call from this terminal, with the sysop's keys (Ctrl-] detaches)"},
    {"--nodes", RunNodes, "[DIRECTORY] [--user USER]", "list the nodes with a caller"},
    {"--stats", RunStats,
     "[LOG] [--since DATE] [--until DATE] [--by KIND] [--tsv] [--bulletin FILE]",
     "door usage by door, caller, node, hour or day, or a \"Top doors\" screen file"},
};

// The options of a door run, for the usage text; a new option adds its row here.
const char* const kRunOptions[][2] = {
    {"/L:name", "the door list file"},
    {"/C:name", "configuration file (default door.cfg); /C alone reads none"},
    {"/S:name", "base name of the menu screen files"},
    {"/N:text", "node text: the temporary batch file is temp<text>.bat"},
    {"/H", "show doors above the caller's level as ********"},
    {"/R", "read TRIBBS.SYS in BBSDir; its 20th line may turn RIP on"},
    {"/D:path", "the drop file of this call, or the directory the BBS writes it to"},
    {"/T:handle", "the caller is on the socket the BBS left open as this descriptor"},
};

constexpr int kHelpWidth = 79;  // an 80-column terminal
constexpr int kHelpColumn = 14;

// Prints text from column `column` (the cursor stands there), broken at blanks before the
// help's width; a continued line starts at column `indent`.
void PrintWrapped(const char* text, int column, int indent) {
  int at = column;
  while (*text) {
    // A word ends at a blank outside brackets: "[--by KIND]" stays together.
    int word = 0;
    for (int depth = 0; text[word] && (depth > 0 || text[word] != ' '); ++word) {
      if (text[word] == '[') ++depth;
      if (text[word] == ']' && depth > 0) --depth;
    }
    if (at > indent && at + 1 + word > kHelpWidth) {
      printf("\n%*s", indent, "");
      at = indent;
    } else if (at > column || (at > indent && at != column)) {
      putchar(' ');
      ++at;
    }
    printf("%.*s", word, text);
    at += word;
    text += word;
    while (*text == ' ') ++text;
  }
  putchar('\n');
}

// "  name   what it does", the name's column wide; a longer name gets a line of its own.
void PrintRow(const char* name, const char* help) {
  int length = static_cast<int>(strlen(name));
  printf("  %s", name);
  if (length + 3 > kHelpColumn) {
    printf("\n%*s", kHelpColumn, "");
  } else {
    printf("%*s", kHelpColumn - 2 - length, "");
  }
  PrintWrapped(help, kHelpColumn, kHelpColumn);
}

int ShowHelp(int, char**) {
  char usage[200] = "";
  size_t used = 0;
  for (const auto& option : kRunOptions) {
    int n = snprintf(usage + used, sizeof usage - used, "%s[%s]", used ? " " : "", option[0]);
    if (n > 0 && used + static_cast<size_t>(n) < sizeof usage) used += static_cast<size_t>(n);
  }
  printf("Usage: gatewell ");
  PrintWrapped(usage, 16, 16);
  printf("       gatewell COMMAND [arguments]\n");
  PrintWrapped(
      "A door menu for bulletin board systems. The BBS starts it for one caller as a door; it "
      "ends with 200 when the caller picked a door (the outer loop runs temp<N>.bat and starts "
      "it again) and with 100 when the caller goes back to the BBS.",
      0, 0);
  printf("\nOptions of a door run (the first character / or -, letters in any case):\n");
  for (const auto& option : kRunOptions) PrintRow(option[0], option[1]);
  printf("\nCommands (-h and -? are --help, -V is --version):\n");
  for (const LongOption& option : kLongOptions) {
    if (!option.arguments[0]) {
      PrintRow(option.name, option.help);
      continue;
    }
    char both[160];
    snprintf(both, sizeof both, "%s %s", option.name, option.arguments);
    printf("  ");
    PrintWrapped(both, 2, 10);
    printf("%*s", kHelpColumn, "");
    PrintWrapped(option.help, kHelpColumn, kHelpColumn);
  }
  putchar('\n');
  PrintWrapped(
      "Exit statuses: 200 door picked, 100 back to the BBS, 0 a critical error (no drop file, "
      "no line, no door list), 1 caller hung up, 2 sysop hung up (or a command line error), "
      "3 time used up, 4 inactivity, 5 sent back by the sysop. See gatewell(1).",
      0, 0);
  return 0;
}

// GNU's short forms, and DOS's "/?", taken before the letters of a door run ("-h" is not /H).
struct ShortAlias {
  const char* name;
  const char* command;
};
constexpr ShortAlias kShortAliases[] = {
    {"-h", "--help"}, {"-?", "--help"}, {"/?", "--help"}, {"-V", "--version"}};

const LongOption* Named(const char* argument) {
  for (const ShortAlias& alias : kShortAliases) {
    if (strcmp(argument, alias.name) == 0) argument = alias.command;
  }
  for (const LongOption& option : kLongOptions) {
    if (strcmp(argument, option.name) == 0) return &option;
  }
  return nullptr;
}

// An argument that is no option at all: it starts with neither / nor -.
bool IsWord(const char* argument) {
  return argument[0] != '/' && argument[0] != '-';
}

bool IsLong(const char* argument) {
  return argument[0] && argument[1] == '-';
}

}  // namespace

bool RunLongOption(int argc, char** argv, int* status) {
  for (int i = 1; i < argc; ++i) {
    const LongOption* option = Named(argv[i]);
    if (!option) continue;
    *status = option->run(argc, argv);
    if (fflush(stdout) != 0 && *status == 0) {
      fputs("gatewell: standard output could not be written\n", stderr);
      *status = 1;
    }
    return true;
  }
  for (int i = 1; i < argc; ++i) {
    if (!IsLong(argv[i])) continue;
    fprintf(stderr, "gatewell: unknown option \"%s\"; \"gatewell --help\" lists the options\n",
            argv[i]);
    *status = kUsageError;
    return true;
  }
  // Words alone ("gatewell foo") are no door run: a BBS's door entry gives options.
  bool words = argc > 1;
  for (int i = 1; i < argc; ++i) words = words && IsWord(argv[i]);
  if (words) {
    fprintf(stderr,
            "gatewell: \"%s\" is no option (options start with / or -); \"gatewell --help\" "
            "lists them\n",
            argv[1]);
    *status = kUsageError;
    return true;
  }
  return false;
}
