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

int ShowHelp(int, char**) {
  printf("Usage: gatewell");
  for (const auto& option : kRunOptions) printf(" [%s]", option[0]);
  printf(
      "\n       gatewell COMMAND [arguments]\n"
      "A door menu for bulletin board systems. The BBS starts it for one caller as a door;\n"
      "it ends with 200 when the caller picked a door (the outer loop runs temp<N>.bat and\n"
      "starts it again) and with 100 when the caller goes back to the BBS.\n"
      "\nOptions of a door run (the first character may be / or -, letters in any case):\n");
  for (const auto& option : kRunOptions) printf("  %-22s %s\n", option[0], option[1]);
  printf("\nCommands:\n");
  for (const LongOption& option : kLongOptions) {
    char both[128];
    snprintf(both, sizeof both, "%s%s%s", option.name, option.arguments[0] ? " " : "",
             option.arguments);
    printf("  %-22s %s\n", both, option.help);
  }
  printf(
      "\nExit statuses: 200 door picked, 100 back to the BBS, 0 no drop file, 1 caller hung\n"
      "up, 2 sysop hung up (or a command line error), 3 time used up, 4 inactivity, 5 sent\n"
      "back by the sysop. See gatewell(1).\n");
  return 0;
}

bool IsLong(const char* argument) {
  return argument[0] && argument[1] == '-';
}

}  // namespace

bool RunLongOption(int argc, char** argv, int* status) {
  for (int i = 1; i < argc; ++i) {
    if (!IsLong(argv[i])) continue;
    for (const LongOption& option : kLongOptions) {
      if (strcmp(argv[i], option.name) == 0) {
        *status = option.run(argc, argv);
        if (fflush(stdout) != 0 && *status == 0) {
          fputs("gatewell: standard output could not be written\n", stderr);
          *status = 1;
        }
        return true;
      }
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (!IsLong(argv[i])) continue;
    fprintf(stderr, "gatewell: unknown option \"%s\"; \"gatewell --help\" lists the options\n",
            argv[i]);
    *status = kUsageError;
    return true;
  }
  return false;
}
