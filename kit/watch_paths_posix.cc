/*
 * Prepares and checks the console directory, identifies processes, and reads small files and
 * socket peers. WatchOpenDirectory builds the path, makes what is missing if asked, then judges
 * what lstat finds there, new or old alike. A process id alone can be reused, so WatchProcessAlive
 * pairs it with the start time that WatchProcessStart reads from /proc. The only state kept
 * between calls is the static text of an ownership problem.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/kit.h"
#include "kit/watch.h"
#include "kit/watch_os.h"
#include "kit/watch_paths.h"

namespace {

// Makes path and its missing parents, each 0700; false with errno set.
bool MakeDirectories(char* path) {
  // EEXIST also covers a plain file or a link; WatchOpenDirectory's lstat sorts those out
  // afterwards.
  if (mkdir(path, 0700) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  char* slash = strrchr(path, '/');
  if (!slash || slash == path) return false;
  *slash = '\0';
  bool parent = MakeDirectories(path);
  *slash = '/';
  return parent && (mkdir(path, 0700) == 0 || errno == EEXIST);
}

}  // namespace

bool WatchOpenDirectory(const char* named, char* dir, size_t size, const char** problem,
                        uid_t owner, bool make) {
  char here[1024] = "";
  const char* name = named && named[0] ? named : WatchDefaultDirName;
  if (name[0] != '/' && !getcwd(here, sizeof here)) here[0] = '\0';
  snprintf(dir, size, "%s%s%s", here, here[0] ? "/" : "", name);
  // With a trailing slash lstat would follow a link, so "/a/b//" becomes "/a/b"; a lone "/" stays.
  size_t length = strlen(dir);
  while (length > 1 && dir[length - 1] == '/') dir[--length] = '\0';
  if (make && !MakeDirectories(dir)) {
    *problem = strerror(errno);
    return false;
  }
  struct stat st;
  if (lstat(dir, &st) != 0) {
    *problem = strerror(errno);
    return false;
  }
  errno = 0;
  *problem = WatchDirectoryProblem(S_ISDIR(st.st_mode), st.st_uid, st.st_mode, owner);
  if (*problem && S_ISDIR(st.st_mode) && st.st_uid != owner) {
    // Static because *problem outlives this call; the next such failure overwrites it.
    static char whose[96];
    snprintf(whose, sizeof whose, "%s (user %u, not user %u)", *problem,
             static_cast<unsigned>(st.st_uid), static_cast<unsigned>(owner));
    *problem = whose;
  }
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
  // What follows the parenthesis still counts as field 2; each blank starts the next, so the loop
  // ends at field 22, the start time.
  for (int field = 2; field < 22 && *p; ++p) {
    if (*p == ' ') ++field;
  }
  return strtoull(p, nullptr, 10);
}

bool WatchProcessAlive(long pid, unsigned long long start) {
  if (pid <= 0) return false;
  // EPERM means the process exists but belongs to another user.
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  if (start == 0) return true;
  unsigned long long now = WatchProcessStart(pid);
  return now == 0 || now == start;
}

bool WatchReadSmall(const char* path, char* text, size_t size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  ssize_t n = read(fd, text, size - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  return true;
}

void WatchPeerOf(int fd, WatchPeer* peer) {
  // Zeroed, so after a failure uid reads 0, root's number: test known first.
  ucred credentials = {};
  socklen_t size = sizeof credentials;
  peer->known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0;
  peer->uid = credentials.uid;
  peer->pid = credentials.pid;
}
