// The node console's socket and files: a Unix-domain socket in a directory of this user only,
// never blocking, and the state file written whole and renamed.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "kit/kit.h"
#include "kit/watch_os.h"
#include "kit/watch_paths.h"

namespace {

// The inode number stands for the file's identity; 0 means none was found, and PosixRemoveOurs
// then removes nothing.
uint64_t FileOf(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 ? st.st_ino : 0;
}

// Reads errno, so call it straight after the failed call.
bool Again() {
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

int PosixListen(const char* path, uint64_t* file) {
  struct stat st;
  // lstat sees a link as itself, so a link to a socket is refused too.
  if (lstat(path, &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      errno = ENOTSOCK;
      return -1;
    }
    // bind fails with EADDRINUSE while the name exists, even if nobody listens.
    unlink(path);  // left by a run that did not end
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  KitCopy(address.sun_path, sizeof address.sun_path, path);
  // bind creates the file with 0777 less the mask, here 0600, so it never has a wider mode. The
  // mask belongs to the whole process, hence the prompt restore.
  mode_t old = umask(0177);
  int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  umask(old);
  if (bound != 0 || listen(fd, 4) != 0) {
    // close may change errno, which the caller reports.
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  *file = FileOf(path);
  return fd;
}

int PosixAccept(int listenFd, WatchPeer* peer) {
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  // A client that gave up before being accepted is no fault of the listening socket; -2 makes the
  // server close that socket for good.
  if (fd < 0) return Again() || errno == ECONNABORTED ? -1 : -2;
  WatchPeerOf(fd, peer);
  return fd;
}

long PosixSend(int fd, const void* data, size_t length) {
  // MSG_NOSIGNAL turns a vanished console into an error return instead of a SIGPIPE that could end
  // the process.
  ssize_t n = send(fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n > 0) return static_cast<long>(n);
  return n < 0 && Again() ? 0 : -1;
}

long PosixReceive(int fd, void* buffer, size_t size) {
  ssize_t n = recv(fd, buffer, size, MSG_DONTWAIT);
  if (n > 0) return static_cast<long>(n);
  // recv gives 0 at the end of the stream, which becomes -1 here, because 0 tells the caller to
  // try later.
  return n < 0 && Again() ? 0 : -1;
}

void PosixClose(int fd) {
  close(fd);
}

// Written whole beside it and renamed.
bool PosixReplace(const char* path, const char* text, size_t length, uint64_t* file) {
  char temporary[320];
  if (snprintf(temporary, sizeof temporary, "%s.new", path) >= static_cast<int>(sizeof temporary))
    return false;
  int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // A short write counts as failure, so a cut text never gets renamed into place.
  bool ok = write(fd, text, length) == static_cast<ssize_t>(length);
  close(fd);
  if (!ok || rename(temporary, path) != 0) {
    unlink(temporary);
    return false;
  }
  *file = FileOf(path);
  return true;
}

void PosixRemoveOurs(const char* path, uint64_t file) {
  if (file != 0 && FileOf(path) == file) unlink(path);
}

long PosixProcess() {
  return getpid();
}

long PosixParent() {
  return getppid();
}

uid_t PosixUser() {
  return geteuid();
}

}  // namespace

// Filled by position: the order must match the members of WatchServerOps.
WatchServerOps WatchServerOs = {
    PosixListen,  PosixAccept,        PosixSend,         PosixReceive,     PosixClose,
    PosixReplace, PosixRemoveOurs,    WatchReadSmall,    PosixProcess,     PosixParent,
    PosixUser,    WatchOpenDirectory, WatchProcessStart, WatchProcessAlive};
