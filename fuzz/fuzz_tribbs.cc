// TRIBBS.SYS, read for its RIP line.
#include "fuzz/fuzz_site.h"
#include "kit/kit.h"
#include "sitefiles/tribbs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSiteEnter();
  FuzzWriteFile("tribbs.sys", data, size);
  FuzzFreshKit();
  // Must come after FuzzFreshKit, which clears KitControl; "." is the private directory made
  // current by FuzzSiteEnter.
  KitCopy(KitControl.BBSDir, sizeof KitControl.BBSDir, ".");
  FuzzRun([] { ReadTribbsSys(); });
  return 0;
}
