// The caller's line on standard input and output: the line's poll; the terminal's raw mode is
// kit/tty_posix.cc's.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "kit/kit.h"
#include "kit/platform.h"
#include "kit/tty.h"

namespace {

// How long a write that poll found room for may block on the rest.
constexpr int kWriteBoundMinMs = 20;

bool restoreRegistered = false;  // the terminal's first mode is put back at exit

// The kernel's other descriptors, which a wait for keys watches as well.
pollfd* also = nullptr;
int alsoCount = 0;

// Waits for line, and while the kit waits for keys for the others too: one wait for all.
int WaitForKeys(pollfd* line, int timeoutMs) {
  pollfd fds[1 + KitLineWaitAlsoMax] = {*line};
  int count = (line->events & POLLIN) ? alsoCount : 0;
  for (int i = 0; i < count; ++i) fds[1 + i] = {also[i].fd, also[i].events, 0};
  int r = KitWaitWithHangUps(fds, 1 + count, timeoutMs);
  line->revents = fds[0].revents;
  if (r > 0) {
    for (int i = 0; i < count; ++i) also[i].revents |= fds[1 + i].revents;
  }
  return r;
}

int PosixReadBytes(uint8_t* buffer, int max, int timeoutMs) {
  if (KitHangUpSeen()) return -1;
  pollfd p = {STDIN_FILENO, POLLIN, 0};
  int r = WaitForKeys(&p, timeoutMs);
  if (KitHangUpSeen()) return -1;
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0 || p.revents == 0) return 0;  // nothing, or only the console
  if (p.revents & POLLIN) {
    ssize_t n = read(STDIN_FILENO, buffer, static_cast<size_t>(max));
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    return -1;
  }
  return -1;  // POLLHUP, POLLERR, POLLNVAL
}

// Standard output is shared with the BBS and stays blocking: the write waits for room first,
// and the timer breaks it off when the caller takes less than it was given.
long PosixWriteBytes(const uint8_t* data, size_t length, int timeoutMs) {
  if (KitHangUpSeen()) return -1;
  int64_t end = KitClock.MonotonicMs() + timeoutMs;
  size_t done = 0;
  while (done < length) {
    int64_t left = end - KitClock.MonotonicMs();
    pollfd p = {STDOUT_FILENO, POLLOUT, 0};
    int ready = KitWaitWithHangUps(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (KitHangUpSeen()) return -1;
    if (ready < 0 && errno != EINTR) return -1;
    if (ready == 0) break;  // the caller took nothing more in time
    if (ready < 0) continue;
    if (p.revents & POLLNVAL) return -1;
    KitBoundWrite(left > kWriteBoundMinMs ? static_cast<int>(left) : kWriteBoundMinMs);
    // A caller who stops reading must not keep a hang-up signal out: let it break the write.
    KitLetHangUpsIn(true);
    ssize_t n = write(STDOUT_FILENO, data + done, length - done);
    KitLetHangUpsIn(false);
    KitBoundWrite(0);
    if (KitHangUpSeen()) return -1;
    if (n < 0 && errno != EINTR && errno != EAGAIN) return -1;
    if (n > 0) done += static_cast<size_t>(n);
    if (KitClock.MonotonicMs() >= end) break;
  }
  return static_cast<long>(done);
}

void RestoreAtExit() {
  KitLineRestore();
}

}  // namespace

KitStreamOps KitStreams = {PosixReadBytes, PosixWriteBytes};

int KitLineWait(int fd, short events, int timeoutMs) {
  if (KitHangUpSeen()) return -1;
  // The others are watched while the kit waits for keys, not inside a write.
  pollfd p = {fd, events, 0};
  int r = WaitForKeys(&p, timeoutMs);
  if (KitHangUpSeen() || (r > 0 && (p.revents & POLLNVAL))) return -1;
  if (r < 0) return errno == EINTR ? 0 : -1;
  return r > 0 && p.revents ? 1 : 0;
}

void KitLineWaitAlso(pollfd* fds, int count) {
  also = fds;
  alsoCount = count < 0 ? 0 : count < KitLineWaitAlsoMax ? count : KitLineWaitAlsoMax;
  for (int i = 0; i < alsoCount; ++i) also[i].revents = 0;
}

bool KitLineIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

bool KitStandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool KitStandardErrorIsOutput() {
  struct stat out, err;
  return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
         out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

void KitLineOpen() {
  if (TtyIsRaw() || !KitLineIsTerminal()) return;
  if (!restoreRegistered) {
    restoreRegistered = true;
    atexit(RestoreAtExit);
  }
  TtyMakeRaw();
}

void KitLineRestore() {
  TtyRestore();
}
