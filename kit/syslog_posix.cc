// The system log: messages for the sysop that no caller should see. Identity "gatewell", the
// node and the file concerned in each message. GATEWELL_SYSLOG_SOCKET names a datagram socket
// that gets the lines instead (tests catch them there).
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/kit.h"

void KitSysopLog(bool critical, const char* file, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  char line[700];
  n = snprintf(line, sizeof line, "node %u: %s%s%s", static_cast<unsigned>(KitControl.Node),
               file && file[0] ? file : "", file && file[0] ? ": " : "", text);
  if (n < 0) return;
  const char* socketName = getenv("GATEWELL_SYSLOG_SOCKET");
  if (socketName && socketName[0]) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (strlen(socketName) >= sizeof address.sun_path) return;
    strcpy(address.sun_path, socketName);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    char datagram[760];
    int length =
        snprintf(datagram, sizeof datagram, "gatewell%s: %s", critical ? " critical" : "", line);
    if (length > 0) {
      size_t size = static_cast<size_t>(length) < sizeof datagram ? static_cast<size_t>(length)
                                                                  : sizeof datagram - 1;
      sendto(fd, datagram, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address),
             sizeof address);
    }
    close(fd);
    return;
  }
  openlog("gatewell", LOG_PID | LOG_NDELAY, LOG_USER);
  syslog(critical ? LOG_ERR : LOG_WARNING, "%s", line);
  closelog();
}
