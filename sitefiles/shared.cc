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
    if (status != KitFileAccessDenied) return nullptr;
    if (KitCalendarTime() - start >= kSharedRetrySeconds) return nullptr;
    KitKernel();
  }
}

bool FileExists(const char* name) {
  FILE* file = OpenSharedFile(name, "r");
  if (!file) return false;
  fclose(file);
  return true;
}
