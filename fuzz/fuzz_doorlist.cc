// The door list.
#include "fuzz/fuzz_site.h"
#include "menu/gatewell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSiteEnter();
  FuzzWriteFile("DOORS.LST", data, size);
  FuzzFreshKit();
  FuzzRun([] { LoadDoorList("DOORS.LST"); });
  return 0;
}
