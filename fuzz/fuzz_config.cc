// The configuration file, with the custom drop file it may name (CUSTOM.DRP, left from the
// custom drop file target or absent) and the kit's start it drives.
#include "fuzz/fuzz_site.h"
#include "kit/kit.h"
#include "sitefiles/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSiteEnter();
  FuzzWriteFile("door.cfg", data, size);
  FuzzWriteText("DORINFO1.DEF",
                "Test BBS\r\nAda\r\nLovelace\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nJohn\r\nDoe\r\n"
                "Springfield\r\n1\r\n20\r\n45\r\n-1\r\n");
  FuzzFreshKit();
  FuzzLine(nullptr, 0, SIZE_MAX);
  KitControl.ConfigReaderHook = ReadConfigFile;
  FuzzRun([] { KitInit(); });
  return 0;
}
