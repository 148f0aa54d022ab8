// Calendar time as the local clock shows it.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "kit/kit.h"

void KitIsoLocalTime(time_t t, char* out, size_t size) {
  tm local{};
  localtime_r(&t, &local);
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  offset = labs(offset);
  snprintf(out, size, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign,
           offset / 60, offset % 60);
}
