// The door list.
#include "fuzz/fuzz_site.h"
#include "sitefiles/doorlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSiteEnter();
  FuzzWriteFile("DOORS.LST", data, size);
  FuzzFreshKit();
  // Static, so the captureless lambda can name it; its contents carry over between inputs.
  static DoorListTable list;
  FuzzRun([] { LoadDoorList("DOORS.LST", &list); });
  return 0;
}
