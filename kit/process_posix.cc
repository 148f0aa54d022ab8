// The process's working directory, its environment and its end.
#include <unistd.h>

#include <cstdlib>

#include "kit/platform.h"

namespace {

bool PosixCurrentDir(char* dir, size_t size) {
  if (getcwd(dir, size)) return true;
  // A failed getcwd leaves dir undefined, so it becomes an empty string, unless size 0 leaves no
  // room for the terminator.
  if (size > 0) dir[0] = '\0';
  return false;
}

const char* PosixEnvironment(const char* name) {
  return getenv(name);
}

bool PosixChangeDir(const char* path) {
  return chdir(path) == 0;
}

[[noreturn]] void PosixTerminate(int errorLevel) {
  // Unlike _exit, this runs atexit handlers and flushes stdio buffers first.
  exit(errorLevel);
}

}  // namespace

KitProcessOps KitProcess = {PosixCurrentDir, PosixEnvironment, PosixChangeDir, PosixTerminate};
