// The sysop's copy of the kit's and Gatewell's critical errors and warnings. Under a BBS the
// door's standard error is often the caller's screen, so these go to the system log, where a
// Linux sysop looks, as RFC 3164 datagrams to /dev/log (or GATEWELL_SYSLOG_SOCKET).
#include <fcntl.h>
#include <sys/socket.h>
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

bool gMuted = false;

constexpr int kFacilityUser = 1;
constexpr int kSeverityError = 3;
constexpr int kSeverityWarning = 4;
constexpr char kFallbackName[] = "gatewell.err";

// The node as the session will take it: TASK, else "Node", else 1.
unsigned NodeNumber() {
  const char* task = getenv("TASK");
  if (task && task[0]) return KitConfigNumber(task) & 0xFFFF;
  return KitControl.NodeSet || KitControl.Node ? KitControl.Node : 1;
}

// Never waits: a system log that is full or stuck costs the message its way there, not the
// caller a hang.
bool SendTo(const char* socketPath, int type, const char* data, size_t length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (strlen(socketPath) >= sizeof address.sun_path) return false;
  KitCopy(address.sun_path, sizeof address.sun_path, socketPath);
  int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(length);
  close(fd);
  return sent;
}

bool SendToSystemLog(const char* line, size_t length) {
  const char* path = getenv("GATEWELL_SYSLOG_SOCKET");
  if (!path || !path[0]) path = "/dev/log";
  if (SendTo(path, SOCK_DGRAM, line, length)) return true;
  // Some system loggers listen on a stream socket: one message a line.
  char framed[1100];
  int n = snprintf(framed, sizeof framed, "%.*s\n", static_cast<int>(length), line);
  return n > 0 && static_cast<size_t>(n) < sizeof framed &&
         SendTo(path, SOCK_STREAM, framed, static_cast<size_t>(n));
}

// Without a system log the line is kept in the start directory, never shown to the caller.
void AppendToFallback(const char* stamp, const char* message) {
  char path[KitStartDirSize + sizeof kFallbackName + 1];
  const char* dir = KitStartDir();
  snprintf(path, sizeof path, "%s%s%s", dir, dir[0] ? "/" : "", kFallbackName);
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0640);
  if (fd < 0) return;
  char line[1100];
  int n = snprintf(line, sizeof line, "%s gatewell[%d]: %s\n", stamp, static_cast<int>(getpid()),
                   message);
  // The last resort: a failed write has nowhere left to be told.
  if (n > 0) (void)!write(fd, line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
  close(fd);
}

}  // namespace

void KitSysopLogMute(bool mute) {
  gMuted = mute;
}

void KitSysopLog(bool critical, const char* file, const char* format, ...) {
  if (gMuted) return;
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
  int priority = kFacilityUser * 8 + (critical ? kSeverityError : kSeverityWarning);
  char line[1024];
  int n = snprintf(line, sizeof line, "<%d>%s gatewell[%d]: %s", priority, stamp,
                   static_cast<int>(getpid()), message);
  if (n < 0) n = 0;
  size_t length = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  if (!SendToSystemLog(line, length)) AppendToFallback(stamp, message);
  errno = savedErrno;
}
