// The sysop's commands beside the door menu: gatewell --console NODE [DIR] watches a node,
// gatewell --nodes [DIR] lists the nodes with a caller. Without DIR, the "ConsoleDir" of
// door.cfg in the current directory, or the default directory of the door directory (door.cfg's
// DoorDir, else the current one). --user names the BBS's user, whose directory it must be.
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
    ConfigApplyHeldBack();  // into DoorDir, where a relative ConsoleDir is, as for the node
  }
  return KitControl.ConsoleDir[0] ? KitControl.ConsoleDir : nullptr;
}

struct WatchArguments {
  const char* given[2];  // NODE and DIRECTORY, or DIRECTORY
  int count;
  const char* user;  // --user USER: the BBS's user; null: the default
};

// The command's arguments are the ones after it, --user USER anywhere among them; nothing may
// stand before it. False when they do not fit.
bool ScanArguments(int argc, const char* const* argv, const char* command, int most,
                   WatchArguments* out) {
  *out = WatchArguments{};
  if (argc < 2 || strcmp(argv[1], command) != 0) return false;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--user") == 0) {
      if (i + 1 >= argc) return false;
      out->user = argv[++i];
    } else if (strncmp(argv[i], "--user=", 7) == 0) {
      out->user = argv[i] + 7;
    } else if (out->count < most) {
      out->given[out->count++] = argv[i];
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int WatchNodesCommand(int argc, const char* const* argv) {
  WatchArguments a;
  if (!ScanArguments(argc, argv, "--nodes", 1, &a)) {
    fprintf(stderr, "usage: gatewell --nodes [DIRECTORY] [--user USER]\n");
    return kWatchUsageError;
  }
  KitSysopLogTellLoss(true);  // the sysop's own terminal
  return KitListNodes(ConsoleDirectory(a.count == 1 ? a.given[0] : nullptr), a.user);
}

int WatchConsoleCommand(int argc, const char* const* argv) {
  WatchArguments a;
  bool fits = ScanArguments(argc, argv, "--console", 2, &a);
  long node = fits && a.count >= 1 ? KitDecimalValue(a.given[0]) : 0;
  if (!fits || a.count < 1 || node < 1 || node > 65535) {
    fprintf(stderr, "usage: gatewell --console NODE [DIRECTORY] [--user USER]\n");
    return kWatchUsageError;
  }
  KitSysopLogTellLoss(true);  // the sysop's own terminal
  return KitConsoleAttach(static_cast<int>(node),
                          ConsoleDirectory(a.count == 2 ? a.given[1] : nullptr), a.user);
}
