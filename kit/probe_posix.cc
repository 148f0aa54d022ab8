// What the site check asks of the file system: a directory's names, and which drop file a call
// would read. The drop file's values come from the run's own search and readers.
#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/dropfile.h"
#include "kit/dropfile_internal.h"
#include "kit/files_platform.h"
#include "kit/kit.h"

namespace {

constexpr size_t kPathSize = PATH_MAX;

// The names the search looks for, in words: "the newest of DORINFO2.DEF (else DORINFO1.DEF),
// CHAIN.TXT, ... and DOOR32.SYS".
void DescribeNames(const KitControlBlock* control, char* out, size_t size) {
  int used = snprintf(out, size, "the newest of ");
  for (int i = 0; i < kDropFormatCount && used >= 0 && static_cast<size_t>(used) < size; ++i) {
    const DropFormat& format = kDropFormats[i];
    char name[128];
    if (format.namedForNode) {
      char nodeName[16], hexName[16];
      DropFileDorinfoName(control->Node, nodeName, sizeof nodeName);
      char hex[40] = "";
      if (DropFileHexDorinfoName(control->Node, hexName, sizeof hexName)) {
        snprintf(hex, sizeof hex, " or %s", hexName);
      }
      char generic[40] = "";
      if (strcasecmp(nodeName, format.name) != 0) {
        snprintf(generic, sizeof generic, " (else %s)", format.name);
      }
      snprintf(name, sizeof name, "%s%s%s", nodeName, hex, generic);
    } else {
      KitCopy(name, sizeof name, format.name);
    }
    const char* separator = i == 0 ? "" : i + 1 == kDropFormatCount ? " and " : ", ";
    used += snprintf(out + used, size - static_cast<size_t>(used), "%s%s", separator, name);
  }
}

// Where a call would look, in words, for when nothing is in reach now.
void DescribeSearch(const KitControlBlock* control, const char* only, char* out, size_t size) {
  char names[160];
  DescribeNames(control, names, sizeof names);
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
  char host[kPathSize] = "";
  if (dosDir[0] && (!KitHostPath(dosDir, host, sizeof host) || !host[0])) return false;
  return KitFileOs.List(host, each, context);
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
