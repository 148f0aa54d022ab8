// The sysop's copy of the kit's and Gatewell's critical errors and warnings. Under a BBS the
// door's standard error is often the caller's screen, so these go to the system log, where a
// Linux sysop looks, as RFC 3164 datagrams to /dev/log (or GATEWELL_SYSLOG_SOCKET).
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"

namespace {

bool muted = false;
bool tellLoss = false;  // a sysop's own command: a lost message is said on standard error
bool lossTold = false;

constexpr int kFacilityUser = 1;
constexpr int kSeverityError = 3;
constexpr int kSeverityWarning = 4;
constexpr char kFallbackName[] = "gatewell.err";
// A log daemon that takes longer than this to accept is stuck: the message takes the fallback.
constexpr int kConnectBoundMs = 200;

// The node as the session will take it: TASK, else "Node", else /N:, else 1.
unsigned NodeNumber() {
  const char* task = getenv("TASK");
  if (task && task[0]) return KitConfigNumber(task) & 0xFFFF;
  if (KitControl.NodeSet) return KitControl.Node;
  if (KitControl.CommandLineNode) return KitControl.CommandLineNode;
  return KitControl.Node ? KitControl.Node : 1;
}

const char* SystemLogPath() {
  const char* path = getenv("GATEWELL_SYSLOG_SOCKET");
  return path && path[0] ? path : "/dev/log";
}

// A socket connected to the log, or -1 with errno set. Never waits long: a system log that is
// full or stuck costs the message its way there, not the caller a hang.
int Connect(const char* socketPath, int type) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (strlen(socketPath) >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  KitCopy(address.sun_path, sizeof address.sun_path, socketPath);
  int fd = socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (errno == EINPROGRESS) {
    pollfd p = {fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (poll(&p, 1, kConnectBoundMs) == 1 &&
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
      return fd;
    }
    errno = error ? error : ETIMEDOUT;
  }
  int saved = errno;
  close(fd);
  errno = saved;
  return -1;
}

bool SendTo(const char* socketPath, int type, const char* data, size_t length) {
  int fd = Connect(socketPath, type);
  if (fd < 0) return false;
  bool sent = send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(length);
  int saved = errno;
  close(fd);
  errno = sent ? 0 : saved;
  return sent;
}

// False with errno set when the log did not take the line.
bool SendToSystemLog(const char* line, size_t length) {
  const char* path = SystemLogPath();
  if (SendTo(path, SOCK_DGRAM, line, length)) return true;
  if (errno != EPROTOTYPE) return false;
  // Some system loggers listen on a stream socket: one message a line.
  char framed[1100];
  int n = snprintf(framed, sizeof framed, "%.*s\n", static_cast<int>(length), line);
  return n > 0 && static_cast<size_t>(n) < sizeof framed &&
         SendTo(path, SOCK_STREAM, framed, static_cast<size_t>(n));
}

void FallbackPath(char* path, size_t size) {
  const char* dir = KitStartDir();
  snprintf(path, size, "%s%s%s", dir, dir[0] ? "/" : "", kFallbackName);
}

// Without a system log the line is kept in the start directory, never shown to the caller.
// False with errno set when it could not be.
bool AppendToFallback(const char* stamp, const char* message) {
  char path[KitStartDirSize + sizeof kFallbackName + 1];
  FallbackPath(path, sizeof path);
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0640);
  if (fd < 0) return false;
  char line[1100];
  int n = snprintf(line, sizeof line, "%s gatewell[%d]: %s\n", stamp, static_cast<int>(getpid()),
                   message);
  size_t length = n < 0                                  ? 0
                  : static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n)
                                                         : sizeof line - 1;
  bool written = write(fd, line, length) == static_cast<ssize_t>(length);
  int saved = errno;
  close(fd);
  errno = written ? 0 : saved;
  return written;
}

const char* FallbackProblem(int error) {
  return error == ELOOP ? "it is a symbolic link, which is not followed" : strerror(error);
}

// The message had nowhere to go. Only a sysop's own command says so, once: a door run's
// standard error is the caller's screen.
void TellLoss(int logError, int fallbackError, const char* message) {
  if (!tellLoss || lossTold) return;
  lossTold = true;
  char path[KitStartDirSize + sizeof kFallbackName + 1];
  FallbackPath(path, sizeof path);
  fprintf(stderr,
          "gatewell: the sysop's messages are lost: the system log %s takes none (%s) and %s "
          "cannot be written (%s); this one was: %s\n",
          SystemLogPath(), strerror(logError), path, FallbackProblem(fallbackError), message);
  fflush(stderr);
}

}  // namespace

bool KitSysopLogWouldReach(char* why, size_t size) {
  const char* path = SystemLogPath();
  int fd = Connect(path, SOCK_DGRAM);
  if (fd < 0 && errno == EPROTOTYPE) fd = Connect(path, SOCK_STREAM);
  int logError = errno;
  if (fd >= 0) {
    close(fd);
    snprintf(why, size, "the system log %s", path);
    return true;
  }
  char fallback[KitStartDirSize + sizeof kFallbackName + 1];
  FallbackPath(fallback, sizeof fallback);
  char dir[KitStartDirSize];
  KitCopy(dir, sizeof dir, KitStartDir()[0] ? KitStartDir() : ".");
  struct stat status;
  const char* problem = nullptr;
  if (lstat(fallback, &status) == 0) {
    if (S_ISLNK(status.st_mode)) {
      problem = FallbackProblem(ELOOP);
    } else if (!S_ISREG(status.st_mode)) {
      problem = "it is not a file";
    } else if (access(fallback, W_OK) != 0) {
      problem = strerror(errno);
    }
  } else if (errno != ENOENT) {
    problem = strerror(errno);
  } else if (access(dir, W_OK | X_OK) != 0) {
    problem = strerror(errno);
  }
  if (!problem) {
    snprintf(why, size, "%s (the system log %s takes none: %s)", fallback, path,
             strerror(logError));
    return true;
  }
  snprintf(why, size, "the system log %s takes none (%s) and %s cannot be written (%s)", path,
           strerror(logError), fallback, problem);
  return false;
}

void KitSysopLogTellLoss(bool tell) {
  tellLoss = tell;
}

void KitSysopLogMute(bool mute) {
  muted = mute;
}

void KitSysopLog(bool critical, const char* file, const char* format, ...) {
  if (muted) return;
  int savedErrno = errno;
  char text[700];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  char raw[960];
  if (file && file[0]) {
    snprintf(raw, sizeof raw, "node %u: %s: %s", NodeNumber(), text, file);
  } else {
    snprintf(raw, sizeof raw, "node %u: %s", NodeNumber(), text);
  }
  // One line, whatever a file or a caller's name held, and nothing a terminal that shows the
  // log would act on.
  char message[960];
  KitVisible(message, sizeof message, raw);
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
  int facility = KitControl.SyslogFacility ? KitControl.SyslogFacility : kFacilityUser;
  int priority = facility * 8 + (critical ? kSeverityError : kSeverityWarning);
  char line[1024];
  int n = snprintf(line, sizeof line, "<%d>%s gatewell[%d]: %s", priority, stamp,
                   static_cast<int>(getpid()), message);
  if (n < 0) n = 0;
  size_t length = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  if (!SendToSystemLog(line, length)) {
    int logError = errno;
    if (!AppendToFallback(stamp, message)) TellLoss(logError, errno, message);
  }
  errno = savedErrno;
}
