// The drop file this node would read now, with the values a run would take from it. The BBS
// writes one for every call, so none in reach is no finding: only where a call would look.
#include <cstdio>

#include "check/check.h"
#include "kit/kit.h"

namespace {

void ShowValues(const char* source, const KitControlBlock& c) {
  char call[40];
  if (c.LocalCall || c.ConnectRate == 0) {
    snprintf(call, sizeof call, "local");
  } else {
    snprintf(call, sizeof call, "remote at %lu bps", static_cast<unsigned long>(c.ConnectRate));
  }
  CheckInfo("drop file: %s: %s, level %u, %d minutes, %s, %s", source,
            c.UserName[0] ? c.UserName : "(no name)", c.Security, c.MinutesLeft,
            KitTerminalName(c.Terminal), call);
}

}  // namespace

void CheckDropFile() {
  static constexpr const char* kFrom[] = {"TASK", "Node in the configuration file",
                                          "neither TASK nor Node nor a number in /N: is set",
                                          "/N: on the command line"};
  KitNodeSource source = KitChooseNode(&KitControl);
  CheckInfo("node: %u (%s)", KitControl.Node, kFrom[static_cast<int>(source)]);
  if (KitControl.LocalMode) {
    CheckInfo(
        "drop file: none read: LocalMode makes every call a local call for the sysop (60 "
        "minutes, ANSI)");
    return;
  }
  if (KitControl.CustomDropFileRead) {
    ShowValues("the custom drop file (CustomFileName)", KitControl);
    return;
  }
  KitControlBlock values = KitControl;
  char path[1024];
  if (KitDropFileProbe(&values, path, sizeof path)) {
    char host[1024];
    ShowValues(KitHostPath(path, host, sizeof host) ? host : path, values);
  } else {
    CheckInfo("drop file: none in reach now; a call would read %s", path);
  }
}
