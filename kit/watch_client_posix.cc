// The console client's terminal and socket: the sysop's keys and screen on standard input and
// output, a stream to the node's Unix-domain socket, the users and the clock.
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "kit/kit.h"
#include "kit/platform.h"
#include "kit/tty.h"
#include "kit/watch_os.h"
#include "kit/watch_paths.h"

namespace {

bool PosixIsTerminal() {
  // Keys come from standard input and the drawing goes to standard output, so redirecting either
  // one makes OpenConsole refuse before raw mode is set.
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

// Pause passes fd -1 to wait on the keyboard alone. On a timeout or error ready is left untouched,
// so callers zero it first.
int PosixWait(int fd, int timeoutMs, WatchReady* ready) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};
  int r = KitConsoleWait(fds, fd >= 0 ? 2 : 1, timeoutMs);
  if (r <= 0) return r;
  ready->keys = (fds[0].revents & POLLIN) != 0;
  // A hangup with input still pending counts as keys, so the last bytes are read before the
  // terminal is given up.
  ready->terminalGone = fds[0].revents != 0 && !ready->keys;
  // Any event counts, not just POLLIN: a hangup or error must reach the read in Watch, which then
  // ends the attachment.
  ready->socket = fd >= 0 && fds[1].revents != 0;
  return r;
}

long PosixReadKeys(uint8_t* keys, size_t size) {
  return static_cast<long>(read(STDIN_FILENO, keys, size));
}

bool PosixWrite(const uint8_t* data, size_t length) {
  // A terminal may take only part of a drawing; the rest must follow, or an escape sequence would
  // be cut in the middle.
  while (length > 0) {
    ssize_t n = write(STDOUT_FILENO, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

int PosixConnect(const char* path, WatchPeer* peer) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  KitCopy(address.sun_path, sizeof address.sun_path, path);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // close may change errno, and EndsWithoutConnection tells a refusal (EACCES, EPERM) from an
    // absent node by it.
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  WatchPeerOf(fd, peer);
  return fd;
}

long PosixRead(int fd, uint8_t* buffer, size_t size) {
  return static_cast<long>(read(fd, buffer, size));
}

void PosixSend(int fd, const uint8_t* data, size_t length) {
  // Without MSG_NOSIGNAL, a node that has just closed its end would raise SIGPIPE here, which by
  // default kills the console before Leave restores the terminal.
  ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
  (void)n;
}

void PosixClose(int fd) {
  close(fd);
}

uid_t PosixUser() {
  return geteuid();
}

uid_t PosixRealUser() {
  return getuid();
}

bool PosixUserNamed(const char* name, uid_t* uid) {
  const passwd* entry = getpwnam(name);
  if (!entry) return false;
  *uid = entry->pw_uid;
  return true;
}

bool PosixCurrentDirOwner(uid_t* uid) {
  struct stat here;
  if (stat(".", &here) != 0) return false;
  *uid = here.st_uid;
  return true;
}

time_t PosixNow() {
  return time(nullptr);
}

void PosixLocalTime(time_t when, int* hour, int* minute) {
  // If the conversion fails, the zeroed tm gives 00:00.
  tm local = {};
  localtime_r(&when, &local);
  *hour = local.tm_hour;
  *minute = local.tm_min;
}

}  // namespace

// Entries are matched by position, so their order must follow the members of WatchClientOps.
// PosixUser and PosixRealUser have the same signature: swapping them would still compile.
WatchClientOps WatchClientOs = {PosixIsTerminal,
                                KitSignalsForConsole,
                                KitHangUpSeen,
                                KitResizeSeen,
                                TtyMakeRaw,
                                TtyRestore,
                                TtySize,
                                PosixWait,
                                PosixReadKeys,
                                PosixWrite,
                                PosixConnect,
                                PosixRead,
                                PosixSend,
                                PosixClose,
                                WatchReadSmall,
                                PosixUser,
                                PosixRealUser,
                                PosixUserNamed,
                                PosixCurrentDirOwner,
                                PosixNow,
                                PosixLocalTime,
                                WatchOpenDirectory,
                                WatchProcessAlive};
