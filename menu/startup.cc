#include "menu/startup.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "gatewell_version.h"
#include "kit/kit.h"
#include "menu/chat.h"
#include "menu/cycle.h"
#include "menu/longopts.h"
#include "options/options.h"
#include "screens/screens.h"
#include "sitefiles/config.h"
#include "sitefiles/doorlist.h"
#include "sitefiles/logfile.h"
#include "sitefiles/runlog.h"
#include "sitefiles/shared.h"
#include "sitefiles/tribbs.h"
#include "sitefiles/usagelog.h"

namespace {

constexpr char GatewellVersion[] = "Gatewell v" GATEWELL_VERSION;

DoorListTable DoorList;

void SetBanner() {
  char* banner = KitControl.StatusHelpText;
  constexpr int width = 79;
  int length = static_cast<int>(strlen(GatewellVersion));
  int left = (width - length) / 2;
  snprintf(banner, sizeof KitControl.StatusHelpText, "%*s%s%*s", left, "", GatewellVersion,
           width - left - length, "");
}

// /T:handle: the caller is on the socket the BBS left open as that descriptor (Synchronet's %H).
// Anything but a plain number names no descriptor, and the kit refuses it; -1 names none.
void UseSocketOption() {
  if (!Options.TSet) return;
  KitControl.CommType = 2;
  KitControl.CommHandle = KitSocketHandle(Options.T);
}

}  // namespace

int GatewellMain(int argc, char** argv) {
  if (int status; RunLongOption(argc, argv, &status)) return status;
  ScanOptions(argc, argv, &Options);
  KitControl.CommandLineNode = OptionNodeNumber(Options.N);
  UseSocketOption();
  FormTempBatchFile();
  SiteDiagnostic = SiteLogNoteForSysop;
  SiteLogHold();
  OptionProblems(argc, argv, SiteLogCommandLine);
  KitControl.ConfigReaderHook = ReadConfigFile;
  KitControl.ConfigFileName = Options.CSet ? Options.C : nullptr;
  KitControl.DropFileName = Options.D;
  KitControl.StatusStyleHook = KitStatusStyleSelector;
  KitControl.BeforeChatHook = SaveScreenBeforeChat;
  KitControl.AfterChatHook = RestoreScreenAfterChat;
  KitCopy(KitControl.ProgramName, sizeof KitControl.ProgramName, GatewellVersion);
  KitInit();
  SetBanner();
  LogFileUse(KitControl.LogFileName);
  // The loop removes a stale temporary batch file before a call's first start: still there, it
  // is this call's, and the caller came back from the door.
  bool returned = FileExists(TempBatchFile);
  // The call's first start told the sysop of the site's files already.
  SiteLogRelease(!returned);
  if (returned) SiteDiagnostic = nullptr;
  UsageVisitEnd(VisitStateFile, returned);
  if (returned) {
    AppendReturnLine();
    KitRemoveFile(TempBatchFile);
    KitPause(30);
  }
  LoadDoorList(Options.L, &DoorList);  // without L the name is empty and no list loads
  if (DoorList.DoorCount < 0) {
    KitCriticalError("No door list could be read.", Options.L,
                     Options.L[0] ? DoorList.Problem : "no /L option names the door list");
  }
  if (DoorList.DoorCount == 0) {
    KitCriticalError("The door list holds no door.", Options.L, "only its header line is there");
  }
  if (Options.R) ReadTribbsSys();
  if (Options.SSet) FormLevelScreenName(KitControl.Security);
  KitPause(20);
  KitClearInput();
  const MenuInputs menu = {.doors = &DoorList,
                           .security = 0,  // the cycle's to fill in: sysop keys change it
                           .hideLocked = Options.H,
                           .screenFile = Options.SSet ? Options.S : nullptr,
                           .levelScreen = LevelScreenName};
  if (KitTerminalTakes(KitControl.Terminal, KitGraphicsRip)) RunRipCycle(menu, TempBatchFile);
  RunTextCycle(menu, TempBatchFile);
}
