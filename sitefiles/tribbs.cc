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
  if (!file) {
    // One that is there but cannot be read would leave a RIP caller on text without a word.
    char why[96];
    KitCopy(why, sizeof why, KitFileError());
    if (FileExists(path)) {
      KitSysopLog(false, path, "cannot be read (%s): RIP is as the drop file says", why);
    }
    return;
  }
  int lines = 0;
  while (lines < kTribbsLines && fgets(TribbsLines[lines], kTribbsRead + 1, file)) ++lines;
  fclose(file);
  if (lines == kTribbsLines && TribbsLines[kTribbsLines - 1][0] == 'Y') {
    KitControl.Terminal = KitTerminalWith(KitControl.Terminal, KitGraphicsRip, true);
  }
}
