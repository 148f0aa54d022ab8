// The terminal beyond the caller's line: the sysop's shell on it and its size.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/platform.h"
#include "kit/tty.h"

namespace {

[[noreturn]] void ExecShell(const char* program) {
  KitSignalsForChild();
  execlp(program, program, static_cast<char*>(nullptr));
  char failed[128];
  int n = snprintf(failed, sizeof failed, "Cannot run %.80s: %s\n", program, strerror(errno));
  if (n > 0) {
    ssize_t written = write(STDERR_FILENO, failed, static_cast<size_t>(n));
    (void)written;  // nowhere left to tell
  }
  _exit(127);
}

void PosixRunShell(const char* program) {
  KitKeySignalsToChild(true);
  pid_t child = fork();
  if (child == 0) ExecShell(program);
  if (child > 0) {
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  KitKeySignalsToChild(false);
  // A job-control shell that was killed leaves the terminal to its dead process group: take it
  // back, or every read would fail as if the line were gone.
  KitTakeForeground();
}

bool PosixTerminalSize(int* rows, int* columns) {
  int r = 0, c = 0;
  if (!TtySize(&r, &c) || r == 0 || c == 0) return false;
  *rows = r;
  *columns = c;
  return true;
}

}  // namespace

KitTerminalOps KitTerminal = {PosixRunShell, PosixTerminalSize, KitResizeSeen};
