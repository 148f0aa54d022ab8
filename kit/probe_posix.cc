// What the site check asks of the file system: a directory's names, and which drop file a call
// would read. The drop file's values come from the run's own search and readers.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/dropfile.h"
#include "kit/kit.h"

namespace {

constexpr size_t kPathSize = PATH_MAX;

bool StatOf(const char* dosName, struct stat* st) {
  char host[kPathSize];
  return KitHostPath(dosName, host, sizeof host) && stat(host, st) == 0;
}

bool Newer(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Reads exactly name through the run's reader: a drop file named as BBSDir is read on its own.
bool ReadNamed(KitControlBlock* control, const char* name) {
  // A name too long to stand in BBSDir: the run's full search, which finds the same file.
  if (strlen(name) >= sizeof control->BBSDir) return DropFileRead(control);
  KitControlBlock trial = *control;
  KitCopy(trial.BBSDir, sizeof trial.BBSDir, name);
  if (!DropFileRead(&trial)) return false;
  KitCopy(trial.BBSDir, sizeof trial.BBSDir, control->BBSDir);
  *control = trial;
  return true;
}

// The candidates of one directory in the order a run tries them: this node's DORINFO (which
// keeps another node's DORINFO1.DEF out), DORINFO1.DEF, CHAIN.TXT, SFDOORS.DAT, DOOR.SYS and
// CALLINFO.BBS, newest first.
bool ProbeDirectory(KitControlBlock* control, const char* dir, char* path, size_t size) {
  char nodeName[16];
  DropFileDorinfoName(control->Node, nodeName, sizeof nodeName);
  const char* names[] = {nodeName,      "DORINFO1.DEF", "CHAIN.TXT",
                         "SFDOORS.DAT", "DOOR.SYS",     "CALLINFO.BBS"};
  struct Candidate {
    char name[kPathSize];
    timespec modified;
  };
  static Candidate candidates[6];
  int count = 0;
  bool own = false;
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    if (i == 1 && (strcasecmp(nodeName, "DORINFO1.DEF") == 0 || own)) continue;
    Candidate& c = candidates[count];
    KitJoinPath(dir, names[i], c.name, sizeof c.name);
    struct stat st;
    if (!StatOf(c.name, &st) || !S_ISREG(st.st_mode)) continue;
    if (i == 0) own = true;
    c.modified = st.st_mtim;
    int at = count++;
    while (at > 0 && Newer(c.modified, candidates[at - 1].modified)) --at;
    if (at != count - 1) {
      Candidate moved = c;
      memmove(&candidates[at + 1], &candidates[at],
              static_cast<size_t>(count - 1 - at) * sizeof(Candidate));
      candidates[at] = moved;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (ReadNamed(control, candidates[i].name)) {
      KitCopy(path, size, candidates[i].name);
      return true;
    }
  }
  return false;
}

// Where a call would look, in words, for when nothing is in reach now.
void DescribeSearch(const KitControlBlock* control, const char* only, char* out, size_t size) {
  char nodeName[16];
  DropFileDorinfoName(control->Node, nodeName, sizeof nodeName);
  char names[120];
  snprintf(names, sizeof names,
           "the newest of %s%s, CHAIN.TXT, SFDOORS.DAT, DOOR.SYS and CALLINFO.BBS", nodeName,
           strcasecmp(nodeName, "DORINFO1.DEF") ? " (else DORINFO1.DEF)" : "");
  if (only && only[0]) {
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

// The one place that knows where a call's drop file is looked for; the values themselves come
// from DropFileRead.
bool KitDropFileProbe(KitControlBlock* control, const char* only, char* path, size_t size) {
  path[0] = '\0';
  if (only && only[0]) {
    struct stat st;
    bool found = false;
    if (StatOf(only, &st) && S_ISDIR(st.st_mode)) {
      found = ProbeDirectory(control, only, path, size);
    } else if (StatOf(only, &st)) {
      KitCopy(path, size, only);
      found = ReadNamed(control, only);
    }
    if (!found) DescribeSearch(control, only, path, size);
    return found;
  }
  char dir[kPathSize];
  for (int i = 0; KitDropDirectory(i, dir, sizeof dir); ++i) {
    if (i == 0 && control->BBSDir[0]) {
      struct stat st;
      // BBSDir may name the drop file itself.
      if (StatOf(control->BBSDir, &st) && S_ISREG(st.st_mode)) {
        KitCopy(path, size, control->BBSDir);
        return DropFileRead(control);
      }
    }
    if (ProbeDirectory(control, dir, path, size)) return true;
  }
  DescribeSearch(control, nullptr, path, size);
  return false;
}
