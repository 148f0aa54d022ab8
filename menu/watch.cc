// The sysop's commands beside the door menu: gatewell --console NODE [DIR] watches a node,
// gatewell --nodes [DIR] lists the nodes with a caller. Without DIR, the "ConsoleDir" of
// door.cfg in the current directory, or the default directory.
#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "menu/gatewell.h"
#include "sitefiles/config.h"

namespace {

const char* ConsoleDirectory(const char* given) {
  if (given) return given;
  if (FILE* file = KitOpenFile("door.cfg", "r")) {
    fclose(file);
    ConfigBegin(0);
    ConfigReadLines("door.cfg");
  }
  return KitControl.ConsoleDir[0] ? KitControl.ConsoleDir : nullptr;
}

}  // namespace

bool ConsoleCommand(int argc, const char* const* argv, int* status) {
  if (argc < 2) return false;
  if (strcmp(argv[1], "--nodes") == 0) {
    if (argc > 3) {
      fprintf(stderr, "usage: gatewell --nodes [DIRECTORY]\n");
      *status = 1;
    } else {
      *status = KitListNodes(ConsoleDirectory(argc == 3 ? argv[2] : nullptr));
    }
    return true;
  }
  if (strcmp(argv[1], "--console") != 0) return false;
  long node = argc >= 3 ? KitDecimalValue(argv[2]) : 0;
  if (argc < 3 || argc > 4 || node < 1 || node > 65535) {
    fprintf(stderr, "usage: gatewell --console NODE [DIRECTORY]\n");
    *status = 1;
    return true;
  }
  *status =
      KitConsoleAttach(static_cast<int>(node), ConsoleDirectory(argc == 4 ? argv[3] : nullptr));
  return true;
}
