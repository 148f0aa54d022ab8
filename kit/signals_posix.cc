// The process's signals: keyboard signals ignored and hang-up signals held from the first
// instruction, the hang-up signals let in only while the line waits.
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <initializer_list>

#include "kit/kit.h"
#include "kit/platform.h"

namespace {

constexpr int kWriteBoundRepeatMs = 100;

volatile sig_atomic_t hangUpSeen = 0;
volatile sig_atomic_t resized = 0;  // the terminal's size changed
bool watchingResizes = false;
sigset_t waitMask;      // the mask while the line waits: hang-up signals let through
sigset_t originalMask;  // the mask the program was started with, for the programs it runs
bool ready = false;
sigset_t consoleWaitMask;  // the console client's: a resize let through as well
bool consoleReady = false;
// The keys' signals, and what they did before a program of the sysop's took the terminal.
constexpr int kKeySignals[] = {SIGINT, SIGQUIT, SIGTSTP};
struct sigaction keySignalsBefore[3];

void OnHangUp(int) {
  hangUpSeen = 1;
}

void OnResize(int) {
  resized = 1;
}

// Only there to break a blocking write off (no SA_RESTART).
void OnWriteBound(int) {}

void HoldHangUps() {
  if (ready) return;
  ready = true;
  // Hang-up signals stay blocked except while the line waits, so a file is never left half
  // written by one; they are seen at the next wait.
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGHUP);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &originalMask);
  waitMask = originalMask;
  sigdelset(&waitMask, SIGHUP);
  sigdelset(&waitMask, SIGTERM);
  struct sigaction sa = {};
  sa.sa_handler = OnHangUp;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sa.sa_handler = OnWriteBound;
  sigaction(SIGALRM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace

void KitSignalsEarly() {
  // Nothing the caller types ends the run: a cooked terminal (before raw mode and after the
  // restore) would turn Ctrl-C and Ctrl-\ into signals for the whole process group.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  HoldHangUps();
}

bool KitHangUpSeen() {
  if (hangUpSeen) return true;
  // One held back since the last wait counts as well.
  sigset_t pending;
  return sigpending(&pending) == 0 &&
         (sigismember(&pending, SIGHUP) == 1 || sigismember(&pending, SIGTERM) == 1);
}

int KitWaitWithHangUps(pollfd* fds, int count, int timeoutMs) {
  HoldHangUps();
  timespec t = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  return ppoll(fds, static_cast<nfds_t>(count), timeoutMs < 0 ? nullptr : &t, &waitMask);
}

void KitLetHangUpsIn(bool in) {
  HoldHangUps();
  static sigset_t held;
  if (in) {
    sigprocmask(SIG_SETMASK, &waitMask, &held);
  } else {
    sigprocmask(SIG_SETMASK, &held, nullptr);
  }
}

void KitBoundWrite(int milliseconds) {
  HoldHangUps();
  itimerval timer = {};
  if (milliseconds > 0) {
    timer.it_value = {milliseconds / 1000, (milliseconds % 1000) * 1000L};
    // Again and again: one that came before the write began must not leave it unbounded.
    timer.it_interval = {0, kWriteBoundRepeatMs * 1000L};
  }
  setitimer(ITIMER_REAL, &timer, nullptr);
}

void KitSignalsForChild() {
  for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGHUP, SIGTERM, SIGALRM}) signal(s, SIG_DFL);
  // The outer loop starts Gatewell with hang-ups held; a program Gatewell runs must get them.
  sigset_t mask = originalMask;
  sigdelset(&mask, SIGHUP);
  sigdelset(&mask, SIGTERM);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

void KitKeySignalsToChild(bool child) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (size_t i = 0; i < sizeof kKeySignals / sizeof kKeySignals[0]; ++i) {
    if (child) {
      sigaction(kKeySignals[i], &ignore, &keySignalsBefore[i]);
    } else {
      sigaction(kKeySignals[i], &keySignalsBefore[i], nullptr);
    }
  }
}

void KitTakeForeground() {
  if (!isatty(STDIN_FILENO)) return;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldTtou;
  sigaction(SIGTTOU, &ignore, &oldTtou);
  if (tcgetpgrp(STDIN_FILENO) != getpgrp()) tcsetpgrp(STDIN_FILENO, getpgrp());
  sigaction(SIGTTOU, &oldTtou, nullptr);
}

void KitSignalsForConsole() {
  HoldHangUps();
  KitResizeSeen();  // starts watching
  // Held like the hang-ups, so that a resize just before a wait still ends it.
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGWINCH);
  sigprocmask(SIG_BLOCK, &block, nullptr);
  consoleWaitMask = waitMask;
  sigdelset(&consoleWaitMask, SIGWINCH);
  consoleReady = true;
}

int KitConsoleWait(pollfd* fds, int count, int timeoutMs) {
  timespec t = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  return ppoll(fds, static_cast<nfds_t>(count), timeoutMs < 0 ? nullptr : &t,
               consoleReady ? &consoleWaitMask : &waitMask);
}

bool KitResizeSeen() {
  if (!watchingResizes) {
    watchingResizes = true;
    struct sigaction sa = {};
    sa.sa_handler = OnResize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // a wait for keys still wakes up: ppoll is never restarted
    sigaction(SIGWINCH, &sa, nullptr);
  }
  if (!resized) return false;
  resized = 0;
  return true;
}
