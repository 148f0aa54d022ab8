// A custom drop file, read by the line types a configuration gives for it.
#include "fuzz/fuzz_site.h"
#include "kit/kit.h"
#include "sitefiles/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSiteEnter();
  // The bytes to be read are the fuzz input, while the configuration that says how to read them is
  // fixed.
  FuzzWriteFile("CUSTOM.DRP", data, size);
  FuzzWriteText("door.cfg",
                "CustomFileName CUSTOM.DRP\r\nCustomFileLine UserName\r\n"
                "CustomFileLine UserLastName\r\nCustomFileLine City\r\n"
                "CustomFileLine Security\r\nCustomFileLine MinutesLeft\r\n"
                "CustomFileLine SecondsLeft\r\nCustomFileLine HoursLeft\r\n"
                "CustomFileLine ANSI\r\nCustomFileLine ComPort\r\n"
                "CustomFileLine FossilPort\r\nCustomFileLine ModemBPS\r\n"
                "CustomFileLine Ignore\r\nCustomFileLine Node\r\n"
                "CustomFileLine ScreenLength\r\nCustomFileLine RIP\r\n");
  FuzzFreshKit();
  // No keys and no write limit: the first read already reports the line gone.
  FuzzLine(nullptr, 0, SIZE_MAX);
  // The hook has to be set after FuzzFreshKit, which assigns an empty KitControl and would wipe
  // it.
  KitControl.ConfigReaderHook = ReadConfigFile;
  FuzzRun([] { KitInit(); });
  return 0;
}
