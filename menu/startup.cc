// Start-up: the command line, the kit's settings, the return from a door, the door list and
// TRIBBS.SYS, then the menu cycle.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "menu/gatewell.h"
#include "sitefiles/config.h"
#include "sitefiles/logfile.h"

SessionOptions Options;
char TempBatchFile[4 + OptionNodeMax + 4 + 1];
char LevelScreenName[OptionNameMax + 7];
char LogFileCopy[80];

namespace {

constexpr int kTribbsLines = 20;
constexpr int kTribbsRead = 78;
constexpr int kSharedRetrySeconds = 25;

char TribbsLines[kTribbsLines][kTribbsRead + 1];
uint8_t ChatScreenBuffer[KitScreenImageSize];
bool ChatScreenSaved = false;

struct OptionSpec {
  char letter;
  char* value;  // null for a flag
  int size;
  bool* set;
};

void SetBanner() {
  char* banner = KitControl.StatusHelpText;
  constexpr int width = 79;
  int length = static_cast<int>(strlen(GatewellVersion));
  int left = (width - length) / 2;
  snprintf(banner, sizeof KitControl.StatusHelpText, "%*s%s%*s", left, "", GatewellVersion,
           width - left - length, "");
}

}  // namespace

void ScanOptions(int argc, const char* const* argv, SessionOptions* options) {
  memset(options, 0, sizeof *options);
  const OptionSpec specs[] = {
      {'C', options->C, sizeof options->C, &options->CSet},
      {'S', options->S, sizeof options->S, &options->SSet},
      {'H', nullptr, 0, &options->H},
      {'N', options->N, sizeof options->N, nullptr},
      {'R', nullptr, 0, &options->R},
      {'L', options->L, sizeof options->L, &options->LSet},
  };
  for (const OptionSpec& spec : specs) {
    for (int i = 1; i < argc; ++i) {
      const char* argument = argv[i];
      if (!argument[0] || toupper(static_cast<unsigned char>(argument[1])) != spec.letter) {
        continue;
      }
      if (spec.set) *spec.set = true;
      if (spec.value)
        KitCopy(spec.value, static_cast<size_t>(spec.size),
                strlen(argument) >= 3 ? argument + 3 : "");
    }
  }
}

void FormTempBatchFile() {
  snprintf(TempBatchFile, sizeof TempBatchFile, "temp%s.bat", Options.N);
}

void FormLevelScreenName(uint16_t security) {
  snprintf(LevelScreenName, sizeof LevelScreenName, "%s%d", Options.S,
           static_cast<int>(static_cast<int16_t>(security)));
}

FILE* OpenSharedFile(const char* name, const char* mode) {
  time_t start = KitCalendarTime();
  for (;;) {
    KitFileStatus status;
    FILE* file = KitOpenFile(name, mode, &status);
    if (file) return file;
    if (status != KitFileAccessDenied) return nullptr;
    if (KitCalendarTime() - start >= kSharedRetrySeconds) return nullptr;
    KitKernel();
  }
}

bool FileExists(const char* name) {
  FILE* file = OpenSharedFile(name, "r");
  if (!file) return false;
  fclose(file);
  return true;
}

void SaveScreenBeforeChat() {
  ChatScreenSaved = KitSaveScreen(ChatScreenBuffer);
  KitClearScreen();
}

void RestoreScreenAfterChat() {
  if (ChatScreenSaved) KitRestoreScreen(ChatScreenBuffer);
}

void ReadTribbsSys() {
  char path[sizeof KitControl.BBSDir + 12];
  snprintf(path, sizeof path, "%s\\tribbs.sys", KitControl.BBSDir);
  FILE* file = OpenSharedFile(path, "r");
  if (!file) return;
  int lines = 0;
  while (lines < kTribbsLines && fgets(TribbsLines[lines], kTribbsRead + 1, file)) ++lines;
  fclose(file);
  if (lines == kTribbsLines && TribbsLines[kTribbsLines - 1][0] == 'Y') KitControl.RIP = true;
}

int GatewellMain(int argc, char** argv) {
  int status;
  if (ConsoleCommand(argc, argv, &status)) return status;
  ScanOptions(argc, argv, &Options);
  FormTempBatchFile();
  KitControl.ConfigReaderHook = ReadConfigFile;
  KitControl.ConfigFileName = Options.CSet ? Options.C : nullptr;
  KitControl.StatusStyleHook = KitStatusStyleSelector;
  KitControl.BeforeChatHook = SaveScreenBeforeChat;
  KitControl.AfterChatHook = RestoreScreenAfterChat;
  KitCopy(KitControl.ProgramName, sizeof KitControl.ProgramName, GatewellVersion);
  KitInit();
  SetBanner();
  KitCopy(LogFileCopy, sizeof LogFileCopy, KitControl.LogFileName);
  if (FileExists(TempBatchFile)) {
    AppendReturnLine();
    KitRemoveFile(TempBatchFile);
    KitPause(30);
  }
  LoadDoorList(Options.L);  // without L the name is empty and no list loads
  if (DoorList.DoorCount < 0) {
    fprintf(stderr, "%s: no door list could be read from \"%s\"\n", GatewellVersion,
            Options.LSet ? Options.L : "");
  }
  if (Options.R) ReadTribbsSys();
  if (Options.SSet) FormLevelScreenName(KitControl.Security);
  KitPause(20);
  KitClearInput();
  if (KitControl.RIP) RunRipCycle();
  RunTextCycle();
}
