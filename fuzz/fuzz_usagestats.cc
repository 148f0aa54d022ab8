// The usage log read back for --stats, and the bulletins drawn from what it gave.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "screens/bulletin.h"
#include "sitefiles/usagestats.h"

namespace {

char screen[65536];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the grouping and whether the dates bound the count.
  UsageQuery query{};
  if (size > 0) {
    query.by = static_cast<UsageGroup>(data[0] % 5);
    if (data[0] & 0x80) memcpy(query.since, "2026-06-01", 11);
    ++data;
    --size;
  }
  UsageStatsBegin(query);
  const char* text = reinterpret_cast<const char*>(data);
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && text[i] != '\n') continue;
    if (i - start <= static_cast<size_t>(UsageLineMax)) UsageStatsLine(text + start, i - start);
    start = i + 1;
  }
  UsageStatsFinish();
  for (int i = 0; i < UsageStatsRowCount(); ++i) (void)UsageStatsRowAt(i);
  if (query.by == UsageGroup::Door) {
    for (BulletinFamily family : {BulletinFamily::Ascii, BulletinFamily::Ansi,
                                  BulletinFamily::Avatar, BulletinFamily::Rip}) {
      DrawBulletin(family, "2026-12-26 01:35", screen, sizeof screen);
    }
  }
  return 0;
}
