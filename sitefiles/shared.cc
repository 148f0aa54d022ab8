/*
 * Opens files that other nodes may be using, waiting only while the status says busy, and judges a
 * file's presence by the status of an attempt to read it.
 */
#include "sitefiles/shared.h"

#include <ctime>

#include "kit/kit.h"

namespace {

constexpr int kSharedRetrySeconds = 25;

}  // namespace

FILE* OpenSharedFile(const char* name, const char* mode) {
  time_t start = KitCalendarTime();
  for (;;) {
    KitFileStatus status;
    FILE* file = KitOpenFile(name, mode, &status);
    if (file) return file;
    if (status != KitFileBusy) return nullptr;
    // Tested after a busy try, so the file is tried at least once.
    if (KitCalendarTime() - start >= kSharedRetrySeconds) return nullptr;
    KitKernel();
  }
}

bool FileExists(const char* name) {
  KitFileStatus status = KitFileOk;
  FILE* file = KitOpenFile(name, "r", &status);
  // One the door's user may not read is there all the same.
  if (!file) return status == KitFileAccessDenied || status == KitFileBusy;
  fclose(file);
  return true;
}
