// The door's clocks: the calendar time and the local time of day, through the seam.
#include "kit/kit.h"
#include "kit/platform.h"

void KitTimeOfDay(int* hour, int* minute, int* weekday) {
  int w, h, m;
  KitClock.LocalClock(&w, &h, &m);
  if (hour) *hour = h;
  if (minute) *minute = m;
  if (weekday) *weekday = w;
}

time_t KitCalendarTime() {
  return KitClock.Now();
}
