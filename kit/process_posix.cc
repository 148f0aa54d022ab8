// The process's working directory and environment.
#include <unistd.h>

#include <cstdlib>

#include "kit/platform.h"

namespace {

bool PosixCurrentDir(char* dir, size_t size) {
  if (getcwd(dir, size)) return true;
  if (size > 0) dir[0] = '\0';
  return false;
}

const char* PosixEnvironment(const char* name) {
  return getenv(name);
}

bool PosixChangeDir(const char* path) {
  return chdir(path) == 0;
}

}  // namespace

KitProcessOps KitProcess = {PosixCurrentDir, PosixEnvironment, PosixChangeDir};
