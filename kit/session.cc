// The door session: start, the kernel that services line, clock and limits, and the exit.
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/console.h"
#include "kit/dropfile.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"
#include "kit/sysop.h"
#include "kit/watch_server.h"

KitControlBlock KitControl;
KitState KitStateBlock;

namespace {

KitState& S = KitStateBlock;

[[noreturn]] void Terminate(int errorLevel) {
  KitOs.Terminate(errorLevel);
  abort();  // a Terminate that returned
}

constexpr int kInactivityWarning = 10;  // seconds before the time-out
constexpr int kMaxWaitMs = 1000;        // longest single block, so limits are seen in time

struct ColourDefault {
  uint8_t KitControlBlock::*field;
  uint8_t value;
};

constexpr ColourDefault kColourDefaults[] = {
    {&KitControlBlock::ChatUserColour, 0x0F},
    {&KitControlBlock::ChatSysopColour, 0x0C},
    {&KitControlBlock::FileListTitleColour, 0x0F},
    {&KitControlBlock::FileListNameColour, 0x0E},
    {&KitControlBlock::FileListSizeColour, 0x0D},
    {&KitControlBlock::FileListDescriptionColour, 0x03},
    {&KitControlBlock::FileListOfflineColour, 0x0C},
    {&KitControlBlock::PagePromptColour, 0x0F},
    {&KitControlBlock::PopupMenuTitleColour, 0x74},
    {&KitControlBlock::PopupMenuBorderColour, 0x70},
    {&KitControlBlock::PopupMenuTextColour, 0x70},
    {&KitControlBlock::PopupMenuKeyColour, 0x7F},
    {&KitControlBlock::PopupMenuHighlightColour, 0x07},
    {&KitControlBlock::PopupMenuHighKeyColour, 0x0F},
};

constexpr const char* kStyleNames[] = {"STANDARD", "REMOTEACCESS", "WILDCAT", "PCBOARD"};

// The name in the kit's critical errors: the program name up to its first blank.
void CriticalError(const char* text) {
  const char* name = KitControl.ProgramName[0] ? KitControl.ProgramName : "Door";
  int length = static_cast<int>(strcspn(name, " "));
  fprintf(stderr, "Critical Error [%.*s]: %s\n", length, name, text);
  fflush(stderr);
  KitLineRestore();
  Terminate(0);
}

void SetDefaults() {
  KitControl.ScreenLength = 23;
  KitControl.ScreenClearing = true;
  KitControl.PagePausing = true;
  KitControl.SerialPort = 255;
  KitControl.LockedBPS = 1;
  KitControl.PageDuration = 15;
  KitControl.InactivityTimeout = 200;
  KitControl.PagingStart = 1440;
  KitControl.PagingEnd = 1440;
  KitControl.FIFOTriggerSize = 4;
  KitControl.ReceiveBuffer = 256;
  KitControl.TransmitBuffer = 1024;
}

void ChooseStyle() {
  KitControl.StatusStyle = KitStyleStandard;
  if (!S.styleByName) return;
  for (size_t i = 0; i < sizeof kStyleNames / sizeof kStyleNames[0]; ++i) {
    if (strcasecmp(KitControl.Personality, kStyleNames[i]) == 0) {
      KitControl.StatusStyle = static_cast<KitStatusStyle>(i);
      return;
    }
  }
}

void SetUpLocalMode() {
  KitControl.ConnectRate = 0;
  KitControl.LocalCall = true;
  KitControl.ANSI = true;
  KitControl.MinutesLeft = 60;
  KitCopy(KitControl.Location, sizeof KitControl.Location,
          KitControl.SystemName[0] ? KitControl.SystemName : "Unknown Location");
  if (!KitControl.UserName[0]) {
    KitCopy(KitControl.UserName, sizeof KitControl.UserName,
            KitControl.SysopName[0] ? KitControl.SysopName : "Sysop");
  }
}

void Warn(const char* text) {
  if (S.lineDead) return;
  KitSendText("\n\r");
  KitSendText(text);
  KitSendText("\n\r");
  KitFlush();
}

void CheckLimits() {
  int64_t now = KitOs.MonotonicMs();
  while (now - S.lastMinuteMs >= 60000) {
    S.lastMinuteMs += 60000;
    --KitControl.MinutesLeft;
    if (KitControl.MinutesLeft > 0 && KitControl.MinutesLeft <= 3) {
      char text[80];
      snprintf(text, sizeof text, "You have %d minute%s left for this session.",
               KitControl.MinutesLeft, KitControl.MinutesLeft == 1 ? "" : "s");
      Warn(text);
    }
  }
  if (KitControl.MinutesLeft <= 0) {
    Warn("Sorry, you have used up of your time for this session.");
    KitExit(3, false);
  }
  int64_t idle = now - S.lastKeyMs;
  int64_t limit = static_cast<int64_t>(KitControl.InactivityTimeout) * 1000;
  if (idle >= limit) {
    Warn("Maximum user inactivity time has elapsed, please call again.");
    KitExit(4, true);
  }
  // A time-out of 10 seconds or less leaves no room for the warning.
  if (!S.inactivityWarned && limit > kInactivityWarning * 1000 &&
      idle >= limit - kInactivityWarning * 1000) {
    S.inactivityWarned = true;
    Warn("You will be disconnected in 10 seconds unless you press a key.");
  }
}

// How long the kernel may block before a limit needs looking at.
int WaitBudget(int timeoutMs) {
  int64_t now = KitOs.MonotonicMs();
  int64_t budget = timeoutMs < 0 ? kMaxWaitMs : timeoutMs;
  int64_t minute = S.lastMinuteMs + 60000 - now;
  int64_t limit = static_cast<int64_t>(KitControl.InactivityTimeout) * 1000;
  bool warningDue = !S.inactivityWarned && limit > kInactivityWarning * 1000;
  int64_t idleEvent = S.lastKeyMs + (warningDue ? limit - kInactivityWarning * 1000 : limit) - now;
  if (minute < budget) budget = minute;
  if (idleEvent < budget) budget = idleEvent;
  if (budget > kMaxWaitMs) budget = kMaxWaitMs;
  return budget < 0 ? 0 : static_cast<int>(budget);
}

}  // namespace

void KitResetState() {
  memset(&S, 0, sizeof S);
  ScreenReset(&S.screen);
  SysopReset();
}

void KitStatusStyleSelector() {
  S.styleByName = true;
}

void KitInit() {
  KitResetState();
  if (!getcwd(S.startDir, sizeof S.startDir)) S.startDir[0] = '\0';
  SetDefaults();
  if (KitControl.StatusStyleHook) KitControl.StatusStyleHook();
  if (KitControl.ConfigReaderHook) {
    KitControl.ConfigReaderHook(KitControl.ConfigFileName ? KitControl.ConfigFileName : "door.cfg");
  }
  if (!S.started) KitStartSession();
}

void KitStartSession() {
  if (S.started) return;
  S.started = true;
  const char* task = getenv("TASK");
  if (task && task[0]) {
    KitControl.Node = static_cast<uint16_t>(KitConfigNumber(task));
  } else if (!KitControl.NodeSet) {
    KitControl.Node = 1;
  }
  if (KitControl.LocalMode) {
    SetUpLocalMode();
  } else if (KitControl.CustomDropFileRead) {
    if (KitControl.MinutesLeft == 0) KitControl.MinutesLeft = 30;
  } else {
    uint8_t configuredPort = KitControl.SerialPort;
    if (!DropFileRead(&KitControl)) CriticalError("Unable to read door information (drop) file.");
    // "SerialPort" of the configuration file replaces the drop file's port.
    if (configuredPort != 255 && !KitControl.LocalCall) KitControl.SerialPort = configuredPort;
  }
  if (KitControl.ConnectRate == 0) KitControl.LocalCall = true;
  if (KitControl.MaximumDoorTime >= 1 && KitControl.MaximumDoorTime <= 1440 &&
      KitControl.MinutesLeft > KitControl.MaximumDoorTime) {
    KitControl.HeldBackMinutes =
        static_cast<int16_t>(KitControl.MinutesLeft - KitControl.MaximumDoorTime);
    KitControl.MinutesLeft = static_cast<int16_t>(KitControl.MaximumDoorTime);
  }
  for (const ColourDefault& c : kColourDefaults) {
    if (KitControl.*c.field == 0) KitControl.*c.field = c.value;
  }
  if (!KitControl.LogFileName[0]) {
    KitCopy(KitControl.LogFileName, sizeof KitControl.LogFileName, "DOOR.LOG");
  }
  if (!KitControl.SysopName[0]) {
    KitCopy(KitControl.SysopName, sizeof KitControl.SysopName, "Sysop");
  }
  KitControl.InactivityTimeout = 200;
  KitControl.PagingStart = 1440;
  KitControl.PagingEnd = 1440;
  ChooseStyle();
  KitLineOpen();
  int64_t now = KitOs.MonotonicMs();
  S.lastMinuteMs = now;
  S.lastKeyMs = now;
  if (KitControl.LocalCall) ConsoleInvalidate(&S.screen);
}

void KitService(int timeoutMs) {
  KitFlush();
  if (S.lineDead) KitExit(1, false);
  CheckLimits();
  uint8_t room = static_cast<uint8_t>(S.keyTail - S.keyHead - 1);
  uint8_t buffer[256];
  int wait = WaitBudget(timeoutMs);
  wait = SysopWaitLimit(wait);  // a local keyboard's or a console's open Escape
  int n = KitOs.ReadKeys(buffer, room ? room : 1, wait);
  if (n < 0) {
    S.lineDead = true;
    KitExit(1, false);
  }
  if (KitControl.LocalCall) {
    n = SysopFilterKeys(buffer, n);
    SysopService();
  } else {
    n = WatchService(buffer, n);
  }
  for (int i = 0; i < n && static_cast<uint8_t>(S.keyHead + 1) != S.keyTail; ++i) {
    // Telnet clients send Enter as CR LF or CR NUL: one key, not two.
    bool pair = S.lastKeyCr && (buffer[i] == '\n' || buffer[i] == '\0');
    S.lastKeyCr = buffer[i] == '\r';
    if (!pair) S.keys[S.keyHead++] = buffer[i];
  }
  if (n > 0) {
    S.lastKeyMs = KitOs.MonotonicMs();
    S.inactivityWarned = false;
  }
  CheckLimits();
}

void KitKernel() {
  KitService(100);
}

bool KitKeyWaiting() {
  return S.keyHead != S.keyTail;
}

uint8_t KitTakeKey() {
  return KitKeyWaiting() ? S.keys[S.keyTail++] : 0;
}

uint8_t KitWaitKey() {
  while (!KitKeyWaiting()) KitService(-1);
  return KitTakeKey();
}

void KitExit(int errorLevel, bool hangUp) {
  (void)hangUp;  // the BBS drops the line when the door's process ends
  if (S.exiting) Terminate(errorLevel);
  S.exiting = true;
  if (!S.lineDead) KitFlush();
  int minutes = KitControl.MinutesLeft + KitControl.HeldBackMinutes;
  KitControl.MinutesLeft = static_cast<int16_t>(minutes > INT16_MAX ? INT16_MAX : minutes);
  KitControl.HeldBackMinutes = 0;
  if (S.startDir[0] && chdir(S.startDir) != 0) {
  }
  if (S.started) DropFileWriteBack(&KitControl);
  WatchExit(errorLevel);
  if (KitControl.LocalCall && S.started) {
    ConsoleReset(KitOs.WriteBytes);
  }
  ScreenReset(&S.screen);
  KitLineRestore();
  Terminate(errorLevel);
}

void KitTimeOfDay(int* hour, int* minute, int* weekday) {
  int w, h, m;
  KitOs.LocalClock(&w, &h, &m);
  if (hour) *hour = h;
  if (minute) *minute = m;
  if (weekday) *weekday = w;
}

void KitPause(int milliseconds) {
  KitFlush();
  KitOs.Sleep(milliseconds);
}

time_t KitCalendarTime() {
  return KitOs.Now();
}
