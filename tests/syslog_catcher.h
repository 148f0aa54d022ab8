// A system log of the test's own: a datagram socket that the program under test is pointed at
// through GATEWELL_SYSLOG_SOCKET.
#ifndef GATEWELL_TESTS_SYSLOG_CATCHER_H
#define GATEWELL_TESTS_SYSLOG_CATCHER_H

#include <string>
#include <vector>

#include "tests/test_helpers.h"

class SyslogCatcher {
 public:
  SyslogCatcher();  // also sets GATEWELL_SYSLOG_SOCKET for this process
  ~SyslogCatcher();
  SyslogCatcher(const SyslogCatcher&) = delete;
  SyslogCatcher& operator=(const SyslogCatcher&) = delete;
  // For a program started with a cleaned environment.
  std::string Env() const { return "GATEWELL_SYSLOG_SOCKET=" + path_; }
  // Every message received so far, in order.
  std::vector<std::string> Take();

 private:
  TempDir dir_;
  std::string path_;
  int fd_ = -1;
};

#endif
