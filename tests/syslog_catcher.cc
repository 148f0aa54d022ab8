/*
 * Binds a datagram socket in a temporary directory and names it in the environment for code that
 * logs; each message then waits in the socket's queue until Take drains it.
 */
#include "tests/syslog_catcher.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

SyslogCatcher::SyslogCatcher() : path_(dir_ / "log") {
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("no log socket");
  }
  setenv("GATEWELL_SYSLOG_SOCKET", path_.c_str(), 1);
}

SyslogCatcher::~SyslogCatcher() {
  unsetenv("GATEWELL_SYSLOG_SOCKET");
  if (fd_ >= 0) close(fd_);
}

std::vector<std::string> SyslogCatcher::Take() {
  std::vector<std::string> lines;
  char buffer[2048];
  for (;;) {
    // One datagram is one message; an empty queue gives -1 at once, which ends the loop.
    ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) break;
    lines.emplace_back(buffer, static_cast<size_t>(n));
  }
  return lines;
}
