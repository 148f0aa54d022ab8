// The terminal's raw mode and size by termios and ioctl.
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "kit/tty.h"

namespace {

bool raw = false;
bool haveOriginal = false;  // the mode found the first time, put back at every restore
termios original;

}  // namespace

bool TtyMakeRaw() {
  if (raw) return true;
  if (!haveOriginal) {
    if (tcgetattr(STDIN_FILENO, &original) != 0) return false;
    haveOriginal = true;
  }
  termios mode = original;
  cfmakeraw(&mode);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) return false;
  raw = true;
  return true;
}

bool TtyIsRaw() {
  return raw;
}

void TtyRestore() {
  if (!raw) return;
  raw = false;
  tcsetattr(STDIN_FILENO, TCSANOW, &original);
}

bool TtySize(int* rows, int* columns) {
  winsize w = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0) return false;
  *rows = w.ws_row;
  *columns = w.ws_col;
  return true;
}
