// The door session: start, the kernel that services line, clock and limits, and the exit.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/console.h"
#include "kit/defaults.h"
#include "kit/dropfile.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/line.h"
#include "kit/platform.h"
#include "kit/sysop.h"
#include "kit/watch_server.h"

KitControlBlock KitControl;

namespace {

struct SessionState {
  int exitLevel;
  uint8_t exitStep;   // the exit's next step: each is done once, in order
  bool styleByName;   // StatusStyleHook ran
  bool lineOpen;      // LineOpen succeeded
  bool startRefused;  // the drop file left the caller no time: the run ends before any menu
};

SessionState session;

[[noreturn]] void Terminate(int errorLevel) {
  KitProcess.Terminate(errorLevel);
  abort();  // a Terminate that returned
}

constexpr int kInactivityWarning = 10;  // seconds before the time-out

// As the README spells them; compared without case.
constexpr const char* kStyleNames[] = {"Standard", "RemoteAccess", "Wildcat", "PCBoard"};

constexpr int kHoldMs = 3000;  // a last word stays on the caller's screen this long

// The BBS may clear the caller's screen the moment the door ends: the last word stays until a
// key comes, the caller hangs up or kHoldMs pass. Nothing to wait for where no screen is.
void HoldLastWord() {
  if (!LineIsScreen()) return;
  int64_t end = KitClock.MonotonicMs() + kHoldMs;
  for (int64_t left = kHoldMs; left > 0; left = end - KitClock.MonotonicMs()) {
    uint8_t key;
    if (LineRead(&key, 1, static_cast<int>(left < KitMaxWaitMs ? left : KitMaxWaitMs)) != 0) return;
  }
}

// The name in the kit's critical errors: the program name up to its first blank. The caller
// gets the one line, on standard error and, where that is not the caller's screen, on the line
// too (the line is opened for it when the session has not yet); the sysop's copy names the file
// and the reason. lineUsable: false when the line itself is what failed.
void TellCritical(const char* text, const char* file, const char* reason, bool lineUsable) {
  const char* name = KitControl.ProgramName[0] ? KitControl.ProgramName : "Door";
  int length = static_cast<int>(strcspn(name, " "));
  char line[200];
  snprintf(line, sizeof line, "Critical Error [%.*s]: %s", length, name, text);
  fprintf(stderr, "%s\n", line);
  fflush(stderr);
  KitSysopLog(true, file, "%s (%s)", line, reason);
  char why[96];
  if (!lineUsable || KitLineIsDead() || (!session.lineOpen && !LineOpen(why, sizeof why))) return;
  session.lineOpen = true;
  if (!LineHasStandardError()) {
    KitFlush();
    static const uint8_t kEnd[] = {'\r', '\n'};
    if (LineWrite(reinterpret_cast<const uint8_t*>(line), strlen(line)) != LineResult::Written ||
        LineWrite(kEnd, sizeof kEnd) != LineResult::Written) {
      return;
    }
  }
  HoldLastWord();
}

[[noreturn]] void CriticalError(const char* text, const char* file, const char* reason,
                                bool lineUsable) {
  TellCritical(text, file, reason, lineUsable);
  LineClose();
  Terminate(0);
}

void ChooseStyle() {
  KitControl.StatusStyle = KitStyleStandard;
  if (!session.styleByName) return;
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
  KitControl.Terminal = KitTerminalWith(KitControl.Terminal, KitGraphicsAnsi, true);
  KitControl.MinutesLeft = 60;
  KitCopy(KitControl.Location, sizeof KitControl.Location,
          KitControl.SystemName[0] ? KitControl.SystemName : "Unknown Location");
  if (!KitControl.UserName[0]) {
    KitCopy(KitControl.UserName, sizeof KitControl.UserName,
            KitControl.SysopName[0] ? KitControl.SysopName : "Sysop");
  }
}

void Warn(const char* text) {
  if (KitLineIsDead()) return;
  KitOutputText("\n\r");
  KitOutputText(text);
  KitOutputText("\n\r");
  KitFlush();
}

void CheckLimits() {
  int64_t now = KitClock.MonotonicMs();
  while (now - KitMinuteStartMs() >= 60000) {
    KitSetMinuteStartMs(KitMinuteStartMs() + 60000);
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
    if (session.startRefused && !KitLineIsDead()) HoldLastWord();
    KitExit(3, false);
  }
  int64_t idle = now - KitLastActivityMs();
  int64_t limit = static_cast<int64_t>(KitControl.InactivityTimeout) * 1000;
  if (idle >= limit) {
    Warn("Maximum user inactivity time has elapsed, please call again.");
    KitExit(4, true);
  }
  // A time-out of 10 seconds or less leaves no room for the warning.
  if (!KitInactivityWarned() && limit > kInactivityWarning * 1000 &&
      idle >= limit - kInactivityWarning * 1000) {
    KitMarkInactivityWarned();
    Warn("You will be disconnected in 10 seconds unless you press a key.");
  }
}

// How long the kernel may block before a limit needs looking at.
int WaitBudget(int timeoutMs) {
  int64_t now = KitClock.MonotonicMs();
  int64_t budget = timeoutMs < 0 ? KitMaxWaitMs : timeoutMs;
  int64_t minute = KitMinuteStartMs() + 60000 - now;
  int64_t limit = static_cast<int64_t>(KitControl.InactivityTimeout) * 1000;
  bool warningDue = !KitInactivityWarned() && limit > kInactivityWarning * 1000;
  int64_t idleEvent =
      KitLastActivityMs() + (warningDue ? limit - kInactivityWarning * 1000 : limit) - now;
  if (minute < budget) budget = minute;
  if (idleEvent < budget) budget = idleEvent;
  if (budget > KitMaxWaitMs) budget = KitMaxWaitMs;
  return budget < 0 ? 0 : static_cast<int>(budget);
}

// The exit, in order: what the caller still gets, the time given back, the write-back in the
// starting directory, then the terminal.
void ExitFlush() {
  if (!KitLineIsDead()) KitFlush();
}

void ExitGiveBackMinutes() {
  int minutes = KitControl.MinutesLeft + KitControl.HeldBackMinutes;
  KitControl.MinutesLeft = static_cast<int16_t>(minutes > INT16_MAX ? INT16_MAX : minutes);
  KitControl.HeldBackMinutes = 0;
}

void ExitWriteBack() {
  // The drop file's path may be relative to where the door started.
  if (KitStartDir()[0]) (void)KitProcess.ChangeDir(KitStartDir());
  if (KitSessionStarted()) DropFileWriteBack(&KitControl);
}

void ExitRestoreTerminal() {
  if (KitControl.LocalCall && KitSessionStarted()) ConsoleReset(LineWriteTerminal);
  ScreenReset(KitLocalScreen());
  LineClose();
  // A caller who hung up while the exit ran gets no door started by the outer loop.
  if (KitHangUpSeen()) session.exitLevel = 1;
}

// Last, so that the node's state and a watching console get the status as it stands.
void ExitTellConsole() {
  WatchExit(session.exitLevel);
}

constexpr void (*kExitSteps[])() = {ExitFlush, ExitGiveBackMinutes, ExitWriteBack,
                                    ExitRestoreTerminal, ExitTellConsole};

}  // namespace

void KitResetState() {
  memset(&session, 0, sizeof session);
  KitSessionStateReset();
  KitForgetStartDir();
  KitInputReset();
  KitOutputReset();
  LineReset();
  SysopReset();
  ConsoleResetState();
  WatchReset();
}

const char* KitStatusStyleName(size_t index) {
  return index < sizeof kStyleNames / sizeof kStyleNames[0] ? kStyleNames[index] : nullptr;
}

void KitStatusStyleSelector() {
  session.styleByName = true;
}

void KitInit() {
  KitResetState();
  KitRememberStartDir();
  KitSetStartDefaults(&KitControl);
  if (KitControl.StatusStyleHook) KitControl.StatusStyleHook();
  if (KitControl.ConfigReaderHook) {
    KitControl.ConfigReaderHook(KitControl.ConfigFileName ? KitControl.ConfigFileName : "door.cfg");
  }
  if (!KitSessionStarted()) KitStartSession();
}

KitNodeSource KitChooseNode(KitControlBlock* control) {
  const char* task = KitProcess.Environment("TASK");
  if (task && task[0]) {
    control->Node = static_cast<uint16_t>(KitConfigNumber(task));
    return KitNodeSource::Task;
  }
  if (control->NodeSet) return KitNodeSource::Configuration;
  if (control->CommandLineNode) {
    control->Node = control->CommandLineNode;
    return KitNodeSource::CommandLine;
  }
  control->Node = 1;
  return KitNodeSource::Default;
}

void KitStartSession() {
  if (KitSessionStarted()) return;
  KitMarkStarted();
  KitChooseNode(&KitControl);
  if (KitControl.LocalMode) {
    SetUpLocalMode();
  } else if (KitControl.CustomDropFileRead) {
    if (KitControl.MinutesLeft == 0) KitControl.MinutesLeft = 30;
  } else {
    uint8_t configuredPort = KitControl.SerialPort;
    if (!DropFileRead(&KitControl)) {
      const char* file;
      const char* reason = DropFileProblem(&file);
      CriticalError("Unable to read door information (drop) file.", file, reason, true);
    }
    // "SerialPort" of the configuration file replaces the drop file's port.
    if (configuredPort != 255 && !KitControl.LocalCall) KitControl.SerialPort = configuredPort;
  }
  if (KitControl.ConnectRate == 0) KitControl.LocalCall = true;
  // A socket from the BBS carries a caller from outside, whatever the drop file's rate.
  if (LineNamesSocket() && !KitControl.LocalMode) KitControl.LocalCall = false;
  if (KitControl.MaximumDoorTime >= 1 && KitControl.MaximumDoorTime <= 1440 &&
      KitControl.MinutesLeft > KitControl.MaximumDoorTime) {
    KitControl.HeldBackMinutes =
        static_cast<int16_t>(KitControl.MinutesLeft - KitControl.MaximumDoorTime);
    KitControl.MinutesLeft = static_cast<int16_t>(KitControl.MaximumDoorTime);
  }
  KitSetSessionDefaults(&KitControl);
  ChooseStyle();
  char why[96];
  // The caller gets the kit's line; the sysop learns what is wrong with the handle.
  if (!LineOpen(why, sizeof why))
    CriticalError("Unable to open the caller's line.", "", why, false);
  session.lineOpen = true;
  session.startRefused = KitControl.MinutesLeft <= 0;
  KitSetMinuteStartMs(KitClock.MonotonicMs());
  KitActivity();
  if (KitControl.LocalCall) ConsoleInvalidate(KitLocalScreen());
}

void KitHoldLine(int milliseconds) {
  int64_t end = KitClock.MonotonicMs() + milliseconds;
  for (int64_t left = milliseconds; left > 0 && !KitKeyWaiting();
       left = end - KitClock.MonotonicMs()) {
    KitService(static_cast<int>(left < KitMaxWaitMs ? left : KitMaxWaitMs));
  }
}

void KitCriticalError(const char* text, const char* file, const char* reason) {
  TellCritical(text, file, reason, true);
  KitExit(0, false);
}

// The line ended (recorded where a read or write found it): the run ends with the line's
// status, or, during the exit, the exit's status becomes it.
void KitCheckLine() {
  int level = KitTakeLineEnd();
  if (level == 0) return;
  if (KitExiting()) {
    session.exitLevel = level;
    return;
  }
  KitExit(level, level != 1);
}

namespace {

// A sysop's key asked for the end of the run.
void ActOnExitRequest() {
  int level;
  if (KitExitRequested(&level)) KitExit(level, true);
}

}  // namespace

void KitFlush() {
  // The sysop's status line goes with everything drawn on the local screen.
  if (KitControl.LocalCall && KitSessionStarted() && !KitLineIsDead()) SysopDrawStatus();
  KitOutputFlush();
  KitCheckLine();
}

void KitService(int timeoutMs) {
  KitFlush();
  KitServiceKeys(timeoutMs);
}

namespace {

// The door's chat hooks, run here where the sysop's keys stopped for them; the rest of their read
// goes on after each.
void RunChatHooks(uint8_t* out, int size, int* used) {
  for (SysopHook hook; (hook = SysopTakeHook()) != SysopHook::None;) {
    void (*run)() =
        hook == SysopHook::BeforeChat ? KitControl.BeforeChatHook : KitControl.AfterChatHook;
    if (run) run();
    SysopHookDone(hook);
    *used += SysopResumeKeys(out + *used, size - *used);
  }
}

}  // namespace

int KitConsoleKeys(const uint8_t* keys, int count, uint8_t* out, int size, bool* consoleTyped) {
  *consoleTyped = false;
  if (!WatchRunning()) {
    int n = count < 0 ? 0 : count < size ? count : size;
    memcpy(out, keys, static_cast<size_t>(n));
    return n;
  }
  uint8_t typed[WatchKeysMax];
  bool lost;
  int typedCount = WatchTakeKeys(typed, &lost);
  int used = 0;
  if (lost) {
    SysopEndChat();  // as if the sysop pressed Escape
    RunChatHooks(out, size, &used);
  }
  if (SysopChatting()) {
    SysopChatCallerKeys(keys, count);
    count = 0;
  } else if (SysopKeyboardOff()) {
    count = 0;
  }
  *consoleTyped = typedCount > 0;
  // Also with no keys: an Escape the console left open times out here, or the kernel's wait
  // would stay cut short for it. The console's keys go ahead of the line's of the same pass.
  used += SysopFilterKeys(typed, typedCount, out + used, size - used);
  RunChatHooks(out, size, &used);
  if (KitExitRequested(nullptr) || KitLineIsDead()) return used;  // the kernel ends the run
  for (int i = 0; i < count && used < size; ++i) out[used++] = keys[i];
  WatchAfterKeys();
  return used;
}

namespace {

// One pass of the kernel: the limits, the line's keys, the sysop's keys and the console's, the
// key ring.
void ServicePass(int timeoutMs) {
  if (KitExiting()) return;
  KitCheckLine();
  if (KitLineIsDead()) KitExit(1, false);
  CheckLimits();
  int room = KitKeyRoom();
  uint8_t buffer[256];
  int wait = WaitBudget(timeoutMs);
  wait = SysopWaitLimit(wait);  // a local keyboard's or a console's open Escape
  // The console's descriptors wait with the line's; the console then acts on what is ready.
  pollfd watched[WatchWaitFdMax];
  int watchedCount = WatchWaitFds(watched, WatchWaitFdMax);
  KitLineWaitAlso(watched, watchedCount);
  int n = LineRead(buffer, room ? room : 1, wait);
  KitLineWaitAlso(nullptr, 0);
  WatchWaitDone(watched, watchedCount);
  if (n < 0) {
    KitLineBroke();
    KitCheckLine();
  }
  // The door's keys of this pass: the console's typed keys and an Escape of the last read may
  // come with the line's.
  uint8_t keys[WatchKeysMax + sizeof buffer + 1];
  bool held = SysopChatting();
  bool typed;  // a key of the local keyboard or the console, a sysop's too
  if (KitControl.LocalCall) {
    typed = n > 0;
    n = SysopFilterKeys(buffer, n, keys, sizeof keys);
    RunChatHooks(keys, sizeof keys, &n);
    KitCheckLine();
    ActOnExitRequest();
    SysopService();
  } else {
    n = KitConsoleKeys(buffer, n, keys, sizeof keys, &typed);
    KitCheckLine();
    ActOnExitRequest();
  }
  KitInputTake(keys, n, typed || held || SysopChatting());
  CheckLimits();
}

}  // namespace

void KitServiceKeys(int timeoutMs) {
  ServicePass(timeoutMs);
  // Chat is a state of the call, not a loop of its own: while the sysop chats, the door waits
  // here with the caller's clock held, and each pass serves the chat.
  while (SysopChatting() && !KitExiting()) {
    SysopHoldClock();
    KitFlush();
    ServicePass(-1);
  }
}

void KitPollKeys() {
  KitService(0);
}

void KitKernel() {
  KitService(100);
}

uint8_t KitWaitKey() {
  while (!KitKeyWaiting()) KitService(-1);
  return KitTakeKey();
}

void KitExit(int errorLevel, bool hangUp) {
  (void)hangUp;  // the BBS drops the line when the door's process ends
  if (!KitExiting()) {
    KitMarkExiting(true);
    session.exitStep = 0;
    // A line that ended before the exit and was not acted on gives its status.
    int lineLevel = KitTakeLineEnd();
    session.exitLevel = lineLevel ? lineLevel : errorLevel;
  }
  // Each step is done once, in order; a line that ends during one changes the status only.
  while (session.exitStep < sizeof kExitSteps / sizeof kExitSteps[0])
    kExitSteps[session.exitStep++]();
  KitMarkExiting(false);  // done: only a test's Terminate comes back from here
  Terminate(session.exitLevel);
}

void KitPause(int milliseconds) {
  KitFlush();
  KitClock.Sleep(milliseconds);
}
