// The sysop's commands beside the door menu: gatewell --console NODE [DIR] watches a node,
// gatewell --nodes [DIR] lists the nodes with a caller. Without DIR, the "ConsoleDir" of
// door.cfg in the current directory, or the default directory.
#include "menu/watch.h"

#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "sitefiles/config.h"

namespace {

constexpr int kWatchUsageError = 2;  // as for any command line error

const char* ConsoleDirectory(const char* given) {
  if (given) return given;
  if (FILE* file = KitOpenFile("door.cfg", "r")) {
    fclose(file);
    ConfigBegin(0);
    ConfigReadLines("door.cfg");
  }
  return KitControl.ConsoleDir[0] ? KitControl.ConsoleDir : nullptr;
}

// The command's arguments are the ones after it; nothing may stand before it.
int ArgumentsAfter(int argc, const char* const* argv, const char* command) {
  return argc >= 2 && strcmp(argv[1], command) == 0 ? argc - 2 : -1;
}

}  // namespace

int WatchNodesCommand(int argc, const char* const* argv) {
  int n = ArgumentsAfter(argc, argv, "--nodes");
  if (n < 0 || n > 1) {
    fprintf(stderr, "usage: gatewell --nodes [DIRECTORY]\n");
    return kWatchUsageError;
  }
  KitSysopLogTellLoss(true);  // the sysop's own terminal
  return KitListNodes(ConsoleDirectory(n == 1 ? argv[2] : nullptr));
}

int WatchConsoleCommand(int argc, const char* const* argv) {
  int n = ArgumentsAfter(argc, argv, "--console");
  long node = n >= 1 ? KitDecimalValue(argv[2]) : 0;
  if (n < 1 || n > 2 || node < 1 || node > 65535) {
    fprintf(stderr, "usage: gatewell --console NODE [DIRECTORY]\n");
    return kWatchUsageError;
  }
  KitSysopLogTellLoss(true);  // the sysop's own terminal
  return KitConsoleAttach(static_cast<int>(node), ConsoleDirectory(n == 2 ? argv[3] : nullptr));
}
