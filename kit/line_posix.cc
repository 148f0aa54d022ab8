// The caller's line on standard input and output, the clock and the process: the only place
// that touches termios, poll and signals.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "kit/platform.h"
#include "kit/watch_server.h"

namespace {

volatile sig_atomic_t lineGone = 0;
sigset_t waitMask;  // the mask while blocked in ppoll: hang-up signals let through
bool signalsReady = false;
bool haveOriginal = false;  // the mode found at the first open, put back at every restore
bool terminalRaw = false;
termios savedTerminal;

void OnHangUp(int) {
  lineGone = 1;
}

// Hang-up signals stay blocked except while the kit waits, so a file is never left half
// written by one; they are seen at the next wait.
void PrepareSignals() {
  if (signalsReady) return;
  signalsReady = true;
  struct sigaction sa = {};
  sa.sa_handler = OnHangUp;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGHUP);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &waitMask);
  sigdelset(&waitMask, SIGHUP);
  sigdelset(&waitMask, SIGTERM);
}

int PosixReadKeys(uint8_t* buffer, int max, int timeoutMs) {
  PrepareSignals();
  if (lineGone) return -1;
  pollfd fds[1 + WatchWaitFdMax] = {{STDIN_FILENO, POLLIN, 0}};
  int watched = WatchWaitFds(fds + 1, WatchWaitFdMax);
  timespec t = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  int r = ppoll(fds, static_cast<nfds_t>(1 + watched), timeoutMs < 0 ? nullptr : &t, &waitMask);
  if (lineGone) return -1;
  if (r < 0) return errno == EINTR ? 0 : -1;
  WatchWaitDone(fds + 1, watched);
  const pollfd& p = fds[0];
  if (r == 0 || p.revents == 0) return 0;  // nothing, or only the console
  if (p.revents & POLLIN) {
    ssize_t n = read(STDIN_FILENO, buffer, static_cast<size_t>(max));
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    return -1;
  }
  return -1;  // POLLHUP, POLLERR, POLLNVAL
}

bool PosixWriteBytes(const uint8_t* data, size_t length) {
  PrepareSignals();
  if (lineGone) return false;
  while (length > 0) {
    // A caller who stops reading must not keep a hang-up signal out: let it break the write.
    sigset_t held;
    sigprocmask(SIG_SETMASK, &waitMask, &held);
    ssize_t n = write(STDOUT_FILENO, data, length);
    sigprocmask(SIG_SETMASK, &held, nullptr);
    if (lineGone) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p = {STDOUT_FILENO, POLLOUT, 0};
        timespec t = {1, 0};
        ppoll(&p, 1, &t, &waitMask);
        if (lineGone) return false;
        continue;
      }
      return false;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

time_t PosixNow() {
  return time(nullptr);
}

int64_t PosixMonotonicMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void PosixLocalClock(int* weekday, int* hour, int* minute) {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  *weekday = local.tm_wday;
  *hour = local.tm_hour;
  *minute = local.tm_min;
}

void PosixSleep(int milliseconds) {
  timespec t = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

int PosixOpen(const char* path, int flags, int mode) {
  return open(path, flags, mode);
}

[[noreturn]] void PosixTerminate(int errorLevel) {
  exit(errorLevel);
}

void RestoreAtExit() {
  KitLineRestore();
}

}  // namespace

KitPlatformOps KitOs = {PosixReadKeys,   PosixWriteBytes, PosixNow,  PosixMonotonicMs,
                        PosixLocalClock, PosixSleep,      PosixOpen, PosixTerminate};

bool KitLineIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

void KitLineOpen() {
  PrepareSignals();
  if (terminalRaw || !KitLineIsTerminal()) return;
  if (!haveOriginal) {
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
    haveOriginal = true;
    atexit(RestoreAtExit);
  }
  termios raw = savedTerminal;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) terminalRaw = true;
}

void KitLineRestore() {
  if (!terminalRaw) return;
  terminalRaw = false;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
}
