// The directory the door was started in: the write-back at exit and the sysop's fallback log
// go there, whatever directory is current by then.
#include <cstring>

#include "kit/internal.h"
#include "kit/platform.h"

namespace {

char startDir[KitStartDirSize];

}  // namespace

void KitRememberStartDir() {
  memset(startDir, 0, sizeof startDir);
  KitProcess.CurrentDir(startDir, sizeof startDir);
}

void KitForgetStartDir() {
  memset(startDir, 0, sizeof startDir);
}

const char* KitStartDir() {
  return startDir;
}
