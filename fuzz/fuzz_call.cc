// A whole call on a sample site: the caller's keys, in bursts and pauses, on a line that breaks
// at any byte (the first two bytes of the input say where).
#include "fuzz/fuzz_site.h"
#include "kit/kit.h"
#include "menu/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSiteEnter();
  static bool siteReady = false;
  if (!siteReady) {
    siteReady = true;
    FuzzWriteText("DORINFO1.DEF",
                  "Test BBS\r\nAda\r\nLovelace\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nJohn\r\nDoe\r\n"
                  "Springfield\r\n2\r\n20\r\n45\r\n-1\r\n");
    FuzzWriteText("DOORS.LST",
                  "F1,E1;Go\r\nHello;HELLO.BAT\r\nSysop only;SYSOP.BAT;100\r\nGone;GONE.BAT\r\n");
    FuzzWriteText("HELLO.BAT", "echo hello\r\n");
    FuzzWriteText("SYSOP.BAT", "echo sysop\r\n");
  }
  size_t breakAfter = SIZE_MAX;
  if (size >= 2) {
    breakAfter = data[0] | static_cast<size_t>(data[1]) << 8;
    if (breakAfter == 0xFFFF) breakAfter = SIZE_MAX;
    data += 2;
    size -= 2;
  }
  remove("temp1.bat");
  FuzzFreshKit();
  FuzzLine(data, size, breakAfter);
  static char program[] = "gatewell";
  static char list[] = "/L:DOORS.LST";
  static char node[] = "/N:1";
  char* argv[] = {program, list, node, nullptr};
  FuzzRun([&] { GatewellMain(3, argv); });
  return 0;
}
