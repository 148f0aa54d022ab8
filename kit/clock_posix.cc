// The clocks: calendar time as the local clock shows it, the monotonic clock and a pause.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "kit/kit.h"
#include "kit/platform.h"

namespace {

time_t PosixNow() {
  return time(nullptr);
}

int64_t PosixMonotonicMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void PosixLocalClock(int* weekday, int* hour, int* minute) {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  *weekday = local.tm_wday;
  *hour = local.tm_hour;
  *minute = local.tm_min;
}

void PosixSleep(int milliseconds) {
  // Splits the pause as timespec requires, with nanoseconds below one second: 1500 gives 1 s and
  // 500000000 ns.
  timespec t = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // nanosleep leaves the unslept time in t, so a signal resumes the pause instead of restarting
  // it.
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

KitClockOps KitClock = {PosixNow, PosixMonotonicMs, PosixLocalClock, PosixSleep};

void KitIsoLocalTime(time_t t, char* out, size_t size) {
  tm local{};
  localtime_r(&t, &local);
  long offset = local.tm_gmtoff / 60;
  // The sign is taken before labs, and apart from the hours, which would lose it when they are 0.
  // An offset of -12600 seconds is -210 minutes and prints as -03:30.
  char sign = offset < 0 ? '-' : '+';
  offset = labs(offset);
  snprintf(out, size, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign,
           offset / 60, offset % 60);
}
