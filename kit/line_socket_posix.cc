// The caller's line on a socket the BBS left open in the process (DOOR32.SYS comm type 2). The
// connection outlives Gatewell: the next door and the BBS read it after us, so it is never shut
// down, its file status flags stay as found (every call says MSG_DONTWAIT instead of setting
// O_NONBLOCK on the shared open file), and it is read a byte at a time so that keys the kit does
// not take stay queued for them.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "kit/line.h"
#include "kit/platform.h"

namespace {

int socketFd = -1;
int foundFlags = -1;

int SocketRead(uint8_t* buffer, int max, int timeoutMs) {
  if (socketFd < 0) return -1;
  int ready = KitLineWait(socketFd, POLLIN, timeoutMs);
  if (ready <= 0) return ready;
  ssize_t n = recv(socketFd, buffer, static_cast<size_t>(max), MSG_DONTWAIT);
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return -1;  // end of stream or a reset: the caller is gone
}

long SocketWrite(const uint8_t* data, size_t length, int timeoutMs) {
  if (socketFd < 0) return -1;
  int64_t end = KitClock.MonotonicMs() + timeoutMs;
  size_t done = 0;
  while (done < length) {
    // MSG_NOSIGNAL: a caller who hung up is a failed write, never a SIGPIPE.
    ssize_t n = send(socketFd, data + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    int64_t left = end - KitClock.MonotonicMs();
    if (left <= 0) break;
    int ready = KitLineWait(socketFd, POLLOUT, static_cast<int>(left));
    if (ready < 0) return -1;
    if (ready == 0) break;  // the caller took nothing more in time
  }
  return static_cast<long>(done);
}

bool SocketPeek(uint8_t* byte) {
  return socketFd >= 0 && recv(socketFd, byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
}

void SocketClose() {
  if (socketFd < 0) return;
  int flags = fcntl(socketFd, F_GETFL);
  if (foundFlags >= 0 && flags >= 0 && flags != foundFlags) fcntl(socketFd, F_SETFL, foundFlags);
  close(socketFd);  // our descriptor only: the connection stays up for the BBS
  socketFd = -1;
}

const char* KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode)) return "a device";
  return "no socket";
}

}  // namespace

bool KitSocketTransport(int handle, KitTransport* transport, char* why, size_t size) {
  struct stat status;
  const char* problem = nullptr;
  int type = 0;
  socklen_t typeSize = sizeof type;
  if (handle < 0 || fstat(handle, &status) != 0) {
    problem = "no open descriptor";
  } else if (!S_ISSOCK(status.st_mode)) {
    problem = KindOf(status.st_mode);
  } else if (getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 ||
             type != SOCK_STREAM) {
    problem = "not a stream socket";
  }
  if (handle == INT32_MIN) {
    snprintf(why, size, "Comm handle is not a descriptor number.");
    return false;
  }
  if (problem) {
    snprintf(why, size, "Comm handle %d is not an open socket (%s).", handle, problem);
    return false;
  }
  socketFd = handle;
  foundFlags = fcntl(handle, F_GETFL);
  *transport = {SocketRead, SocketWrite, SocketPeek, SocketClose, true};
  return true;
}
