#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/kit.h"
#include "kit/watch.h"
#include "kit/watch_paths.h"

namespace {

void DefaultDirectory(char* dir, size_t size) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    snprintf(dir, size, "%s/gatewell", runtime);
    return;
  }
  const char* temporary = getenv("TMPDIR");
  if (!temporary || temporary[0] != '/') temporary = "/tmp";
  snprintf(dir, size, "%s/gatewell-%u", temporary, static_cast<unsigned>(geteuid()));
}

}  // namespace

bool WatchOpenDirectory(const char* named, char* dir, size_t size, const char** problem, bool own) {
  if (named && named[0]) {
    KitCopy(dir, size, named);
  } else {
    DefaultDirectory(dir, size);
  }
  size_t length = strlen(dir);
  while (length > 1 && dir[length - 1] == '/') dir[--length] = '\0';
  if (own && mkdir(dir, 0700) != 0 && errno != EEXIST) {
    *problem = strerror(errno);
    return false;
  }
  struct stat st;
  if (lstat(dir, &st) != 0) {
    *problem = strerror(errno);
    return false;
  }
  errno = 0;
  // Root watches the nodes of the BBS's user: that user's directory, as strict as ever.
  uid_t self = geteuid();
  uid_t expected = !own && self == 0 ? st.st_uid : self;
  *problem = WatchDirectoryProblem(S_ISDIR(st.st_mode), st.st_uid, st.st_mode, expected);
  return *problem == nullptr;
}

unsigned long long WatchProcessStart(long pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  FILE* file = fopen(path, "r");
  if (!file) return 0;
  char text[1024];
  size_t n = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  text[n] = '\0';
  // The name in parentheses may hold blanks: count the fields from its closing one.
  char* p = strrchr(text, ')');
  if (!p) return 0;
  ++p;
  for (int field = 2; field < 22 && *p; ++p) {
    if (*p == ' ') ++field;
  }
  return strtoull(p, nullptr, 10);
}

bool WatchProcessAlive(long pid, unsigned long long start) {
  if (pid <= 0) return false;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  if (start == 0) return true;
  unsigned long long now = WatchProcessStart(pid);
  return now == 0 || now == start;
}
