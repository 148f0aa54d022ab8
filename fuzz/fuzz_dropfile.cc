// One drop file type (GATEWELL_DROP_NAME) as a BBS might write it: read, then written back.
// EXITINFO.BBS is read beside a DORINFO1.DEF of its own.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "fuzz/fuzz_site.h"
#include "kit/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSiteEnter();
  for (const char* stale : {"DORINFO1.DEF", "EXITINFO.BBS", "DOOR.SYS", "CHAIN.TXT", "SFDOORS.DAT",
                            "CALLINFO.BBS", "DOOR32.SYS"}) {
    remove(stale);
  }
  if (strcmp(GATEWELL_DROP_NAME, "EXITINFO.BBS") == 0) {
    FuzzWriteText("DORINFO1.DEF",
                  "Test BBS\r\nAda\r\nLovelace\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nJohn\r\nDoe\r\n"
                  "Springfield\r\n1\r\n20\r\n45\r\n-1\r\n");
  }
  FuzzWriteFile(GATEWELL_DROP_NAME, data, size);
  FuzzFreshKit();
  FuzzLine(nullptr, 0, SIZE_MAX);
  FuzzRun([] {
    KitStartSession();
    // A caller who used time and was given another level: both go back into the file.
    KitControl.MinutesLeft = static_cast<int16_t>(KitControl.MinutesLeft - 3);
    KitControl.Security = static_cast<uint16_t>(KitControl.Security + 1);
    KitExit(0, false);
  });
  return 0;
}
