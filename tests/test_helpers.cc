/*
 * Gives the tests bounded waits, scratch directories, raw file access, a view of screen and
 * terminal state, and a made-up drop file. Both waits fix one deadline on the monotonic clock at
 * entry, so a change of the system time neither stretches nor cuts them. The two directory classes
 * act in the constructor and undo it in the destructor; a constructor that fails throws, so the
 * test stops before it works in the wrong place.
 */
#include "tests/test_helpers.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "kit/kit.h"
#include "kit/screen.h"

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool WaitUntilEnded(pid_t pid, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    siginfo_t info = {};
    // With WNOHANG, waitid also returns 0 when the child is still running, and si_pid then stays
    // 0: hence the zeroed info and the comparison with pid. WNOWAIT leaves the child to be reaped,
    // so a later wait still gets its status.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    // Tested after the look at the child, so a timeout of 0 still looks once.
    if (NowMs() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool WaitForText(const std::string& output, size_t* seen, const std::string& text, int timeoutMs,
                 const std::function<bool(int)>& readMore) {
  int64_t deadline = NowMs() + timeoutMs;
  bool more = true;
  for (;;) {
    // Searches all the output from *seen on, so a text split between two reads is found. With "ab
    // door" and *seen 0, "door" is at 3 and *seen becomes 7.
    size_t at = output.find(text, *seen);
    if (at != std::string::npos) {
      *seen = at + text.size();
      return true;
    }
    int64_t left = deadline - NowMs();
    // Comes after the search, so what the last readMore brought is still looked at. On failure
    // *seen stays put.
    if (!more || left <= 0) return false;
    more = readMore(static_cast<int>(left));
  }
}

TempDir::TempDir() {
  // A writable array, since mkdtemp puts the real name over the X's.
  char pattern[] = "/tmp/gatewell-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileThere(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

std::string Repeat(const std::string& text, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += text;
  return s;
}

void SetScreenWindow(KitScreen* screen, int left, int top, int right, int bottom) {
  screen->windowLeft = left;
  screen->windowTop = top;
  screen->windowRight = right;
  screen->windowBottom = bottom;
  static constexpr uint8_t kNothing = 0;
  ScreenFeed(screen, &kNothing, 0);  // brings the window and the cursor in range
}

bool CallerTakes(unsigned graphic) {
  return KitTerminalTakes(KitControl.Terminal, graphic);
}

void SetCallerTakes(unsigned graphic, bool on) {
  KitControl.Terminal = KitTerminalWith(KitControl.Terminal, graphic, on);
}

std::string ScreenRow(const KitScreen& screen, int row) {
  std::string text;
  for (const KitCell& cell : screen.cells[row]) text += static_cast<char>(cell.character);
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

ScopedChdir::ScopedChdir(const std::string& dir) {
  char buf[4096];
  // Taken before the move; if getcwd fails, old_ stays empty and the destructor changes nothing.
  if (getcwd(buf, sizeof buf)) old_ = buf;
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed: " + dir);
}

ScopedChdir::~ScopedChdir() {
  if (old_.empty()) return;
  // A destructor has no one to tell; a test left in the wrong directory fails on its own.
  bool back = chdir(old_.c_str()) == 0;
  (void)back;
}

std::string DoorSysFor(const std::string& port, const std::string& rate, int minutes,
                       const std::string& location) {
  std::string text;
  for (int line = 1; line <= 31; ++line) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely about string + string.
    switch (line) {
      case 1:
        text.append(port);
        break;
      case 2:
        text.append(rate);
        break;
      case 10:
        text.append("John Doe");
        break;
      case 11:
        text.append(location);
        break;
      case 15:
        text.append("20");
        break;
      case 18:
        // For 33 minutes this line is 1980 and the next 33.
        text.append(std::to_string(minutes * 60));
        break;
      case 19:
        text.append(std::to_string(minutes));
        break;
      case 20:
        text.append("GR");
        break;
      default:
        text.append("0");
        break;
    }
    text.append("\r\n");
  }
  return text;
}
