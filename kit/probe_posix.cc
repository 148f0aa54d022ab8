// What the site check asks of the file system: a directory's names, and which drop file a call
// would read. The drop file's values come from the run's own search and readers.
#include <dirent.h>
#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/dropfile.h"
#include "kit/kit.h"

namespace {

constexpr size_t kPathSize = PATH_MAX;

// Where a call would look, in words, for when nothing is in reach now.
void DescribeSearch(const KitControlBlock* control, const char* only, char* out, size_t size) {
  char nodeName[16];
  DropFileDorinfoName(control->Node, nodeName, sizeof nodeName);
  char hexName[16];
  char hex[40] = "";
  if (DropFileHexDorinfoName(control->Node, hexName, sizeof hexName)) {
    snprintf(hex, sizeof hex, " or %s", hexName);
  }
  char names[160];
  snprintf(names, sizeof names,
           "the newest of %s%s%s, CHAIN.TXT, SFDOORS.DAT, DOOR.SYS, CALLINFO.BBS and DOOR32.SYS",
           nodeName, hex, strcasecmp(nodeName, "DORINFO1.DEF") ? " (else DORINFO1.DEF)" : "");
  if (only && !only[0]) {
    snprintf(out, size, "nothing: the call's drop file is named empty, a critical error");
    return;
  }
  if (only) {
    snprintf(out, size, "%s, or %s in that directory", only, names);
    return;
  }
  int used = snprintf(out, size, "%s in the first of: ", names);
  char dir[kPathSize];
  for (int i = 0; KitDropDirectory(i, dir, sizeof dir); ++i) {
    if (used < 0 || static_cast<size_t>(used) >= size) return;
    int n = snprintf(out + used, size - static_cast<size_t>(used), "%s%s", i ? ", " : "",
                     dir[0] ? dir : "the current directory");
    if (n < 0) return;
    used += n;
  }
}

}  // namespace

bool KitListDirectory(const char* dosDir, void (*each)(const char* name, void* context),
                      void* context) {
  char host[kPathSize];
  if (dosDir[0] && !KitHostPath(dosDir, host, sizeof host)) return false;
  DIR* d = opendir(dosDir[0] ? host : ".");
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    each(e->d_name, context);
  }
  closedir(d);
  return true;
}

// The drop file a call would read, found by the run's own search and readers. The check
// writes nothing, so the sysop's messages of the search are held back.
bool KitDropFileProbe(KitControlBlock* control, char* path, size_t size) {
  path[0] = '\0';
  KitSysopLogMute(true);
  bool found = DropFileRead(control);
  KitSysopLogMute(false);
  if (found) {
    KitCopy(path, size, DropFileUsed());
  } else {
    DescribeSearch(control, DropFileGiven(control), path, size);
  }
  return found;
}
