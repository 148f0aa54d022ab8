#include "sitefiles/tribbs.h"

#include <cstdio>

#include "kit/kit.h"
#include "sitefiles/shared.h"

namespace {

constexpr int kTribbsLines = 20;
constexpr int kTribbsRead = 78;

char TribbsLines[kTribbsLines][kTribbsRead + 1];

}  // namespace

void ReadTribbsSys() {
  char path[sizeof KitControl.BBSDir + 12];
  snprintf(path, sizeof path, "%s\\tribbs.sys", KitControl.BBSDir);
  FILE* file = OpenSharedFile(path, "r");
  if (!file) return;
  int lines = 0;
  while (lines < kTribbsLines && fgets(TribbsLines[lines], kTribbsRead + 1, file)) ++lines;
  fclose(file);
  if (lines == kTribbsLines && TribbsLines[kTribbsLines - 1][0] == 'Y') {
    KitControl.Terminal = KitTerminalWith(KitControl.Terminal, KitGraphicsRip, true);
  }
}
