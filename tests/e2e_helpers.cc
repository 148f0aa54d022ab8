/*
 * Runs a program as a child process on a pseudo-terminal or a set of pipes, so that a test can
 * wait for its output, type, hang up, send signals and collect its exit status. Output reaches
 * output_ through ReadSome, which both WaitFor and Finish drive; stderr has its own pipe and is
 * collected by Finish after the child exits. A status_ of -2 means the child has not been reaped,
 * and a descriptor of -1 means that end is closed. The free functions build setups for loop runs,
 * make a drop file's text and check time-stamped lines.
 */
#include "tests/e2e_helpers.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/test_helpers.h"

DoorRun::DoorRun(const Setup& setup) : terminal_(setup.terminal) {
  int errPipe[2];
  if (pipe(errPipe) != 0) throw std::runtime_error("pipe");
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int master = -1;
  int slave = -1;
  if (terminal_) {
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(setup.rows);
    size.ws_col = static_cast<unsigned short>(setup.columns);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("pty");
  } else if (pipe(inPipe) != 0 || pipe(outPipe) != 0) {
    throw std::runtime_error("pipe");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    if (terminal_) {
      // Only a session leader can take a controlling terminal, so setsid must come before
      // TIOCSCTTY.
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      close(master);
      close(slave);
    } else {
      if (setup.ownGroup) setpgid(0, 0);
      dup2(inPipe[0], 0);
      dup2(outPipe[1], 1);
      // Had the child kept its copy of the input pipe's write end, it would never see end of file
      // on stdin after HangUp.
      close(inPipe[0]);
      close(inPipe[1]);
      close(outPipe[0]);
      close(outPipe[1]);
    }
    dup2(errPipe[1], 2);
    close(errPipe[0]);
    close(errPipe[1]);
    // The directory changes before execv, so a relative argument such as ./gatewell-loop.sh is
    // found in setup.dir.
    if (chdir(setup.dir.c_str()) != 0) _exit(127);
    // Cleared before setup.env is applied, so the child sees these names only when the test sets
    // them.
    for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK", "COMSPEC"}) unsetenv(name);
    // putenv keeps the pointer it is given, hence the copy; a later entry for the same name
    // replaces an earlier one.
    for (const std::string& e : setup.env) putenv(strdup(e.c_str()));
    std::vector<char*> argv;
    const char* program = setup.program.empty() ? GATEWELL_BINARY : setup.program.c_str();
    argv.push_back(const_cast<char*>(program));
    for (const std::string& a : setup.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Ignored signals stay ignored across execv, and Type makes this process ignore SIGPIPE. The
    // hangUpIgnored case must follow this loop, or SIGHUP would be reset.
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP}) signal(s, SIG_DFL);
    if (setup.hangUpIgnored) signal(SIGHUP, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none,
                nullptr);  // as a BBS starts a door, whatever this process holds
    execv(program, argv.data());
    _exit(127);
  }
  // While this process held the write end, the read loop in Finish would never reach end of file.
  close(errPipe[1]);
  err_ = errPipe[0];
  if (terminal_) {
    close(slave);
    // The pty master serves both directions. Other methods compare in_ with out_ to avoid closing
    // it twice or using it after it is closed.
    in_ = out_ = master;
  } else {
    close(inPipe[0]);
    close(outPipe[1]);
    in_ = inPipe[1];
    out_ = outPipe[0];
  }
}

DoorRun::~DoorRun() {
  if (status_ == -2 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (in_ >= 0 && in_ != out_) close(in_);
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

// True means data was added or the read was interrupted, so calling again is worthwhile. False
// means a timeout or the end of output; only the latter leaves out_ at -1.
bool DoorRun::ReadSome(int timeoutMs) {
  if (out_ < 0) return false;
  pollfd p = {out_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  ssize_t n = read(out_, buffer, sizeof buffer);
  if (n <= 0) {
    if (n < 0 && errno == EINTR) return true;
    // End of output (or EIO from a pty whose slave is closed).
    if (in_ == out_) in_ = -1;
    close(out_);
    out_ = -1;
    return false;
  }
  output_.append(buffer, static_cast<size_t>(n));
  return true;
}

bool DoorRun::WaitFor(const std::string& text, int timeoutMs) {
  return WaitForText(output_, &seen_, text, timeoutMs, [this](int left) {
    ReadSome(left);
    // Reports whether output is still open, not whether anything arrived, so a quiet spell is not
    // taken for the end.
    return out_ >= 0;
  });
}

void DoorRun::Type(const std::string& keys) {
  if (in_ < 0) return;
  // Keys typed after the program ended must not end the test by SIGPIPE (the program's own
  // SIGPIPE is set back to the default before it starts).
  signal(SIGPIPE, SIG_IGN);
  ssize_t n = write(in_, keys.data(), keys.size());
  (void)n;
}

void DoorRun::Answer(const std::string& prompt, const std::string& keys) {
  if (!WaitFor(prompt)) throw std::runtime_error("prompt never came: " + prompt);
  // The program discards typed-ahead keys right after its prompt; let it reach its read.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Type(keys);
}

void DoorRun::HangUp() {
  if (terminal_) {
    // Closing the master hangs up the terminal, so no more output can be read either. With pipes
    // only the input closes, and the program's last output stays readable.
    close(out_);
    in_ = out_ = -1;
  } else if (in_ >= 0) {
    close(in_);
    in_ = -1;
  }
}

void DoorRun::StopReading() {
  // Left alone on a terminal, where the same descriptor also carries the input.
  if (out_ >= 0 && out_ != in_) {
    close(out_);
    out_ = -1;
  }
}

void DoorRun::Signal(int signal) {
  kill(pid_, signal);
}

void DoorRun::Resize(int rows, int columns) {
  if (!terminal_ || out_ < 0) return;
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(out_, TIOCSWINSZ, &size);
}

int DoorRun::Finish(int timeoutMs) {
  if (status_ != -2) return status_;
  int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    int raw;
    pid_t r = waitpid(pid_, &raw, WNOHANG);
    if (r == pid_) {
      // The child has ended, but what it wrote may still be buffered; this drains it until 50 ms
      // pass without data or the output closes.
      while (ReadSome(50)) {
      }
      char buffer[4096];
      ssize_t n;
      while ((n = read(err_, buffer, sizeof buffer)) > 0)
        error_.append(buffer, static_cast<size_t>(n));
      // Death by signal is reported the way shells do: SIGKILL, number 9, gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return status_;
    }
    if (NowMs() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      status_ = -1;
      return status_;
    }
    // Reading while waiting keeps the child from blocking on a full pipe. Once out_ is closed
    // ReadSome returns at once, and the sleep prevents a busy loop.
    if (!ReadSome(20)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int DoorRun::FinishUnread(int timeoutMs) {
  // Output is not read during the wait. Finish(0) still checks waitpid once before it kills the
  // child and returns -1.
  return WaitUntilEnded(pid_, timeoutMs) ? Finish() : Finish(0);
}

std::string DoorRun::error() const {
  return error_;
}

long DoorRun::CpuTicks() const {
  std::string stat = ReadFile("/proc/" + std::to_string(pid_) + "/stat");
  // The command name stands in parentheses and may itself hold spaces or parentheses, so fields
  // are split only after the last one.
  size_t at = stat.rfind(')');
  if (at == std::string::npos) return -1;
  std::vector<std::string> fields;
  size_t pos = at + 2;
  while (pos < stat.size()) {
    size_t end = stat.find(' ', pos);
    if (end == std::string::npos) end = stat.size();
    fields.push_back(stat.substr(pos, end - pos));
    pos = end + 1;
  }
  // Counted from the state field: utime and stime are the 12th and 13th.
  if (fields.size() < 13) return -1;
  return std::stol(fields[11]) + std::stol(fields[12]);
}

DoorRun::Setup LoopScriptRun(const std::string& dir, const std::vector<std::string>& args,
                             const std::vector<std::string>& env, const std::string& shell) {
  WriteFile(dir + "/gatewell-loop.sh",
            ReadFile(std::string(GATEWELL_SOURCE_DIR) + "/examples/site/gatewell-loop.sh"));
  DoorRun::Setup setup;
  setup.dir = dir;
  setup.program = shell;
  setup.args = {"./gatewell-loop.sh"};
  setup.args.insert(setup.args.end(), args.begin(), args.end());
  // Comes first so that a GATEWELL entry in env, applied later, overrides it.
  setup.env = {std::string("GATEWELL=") + GATEWELL_BINARY};
  setup.env.insert(setup.env.end(), env.begin(), env.end());
  return setup;
}

std::vector<std::string> LoopsAtHand() {
  std::vector<std::string> loops = {kLoopProgram};
  for (const char* shell : {"/bin/sh", "/bin/dash", "/bin/bash"}) {
    if (access(shell, X_OK) == 0) loops.push_back(shell);
  }
  return loops;
}

DoorRun::Setup LoopRun(const std::string& loop, const std::string& dir,
                       const std::vector<std::string>& args, const std::vector<std::string>& env) {
  if (loop != kLoopProgram) return LoopScriptRun(dir, args, env, loop);
  DoorRun::Setup setup;
  setup.dir = dir;
  setup.program = GATEWELL_LOOP_BINARY;
  setup.args = args;
  setup.env = {std::string("GATEWELL=") + GATEWELL_BINARY};
  setup.env.insert(setup.env.end(), env.begin(), env.end());
  return setup;
}

std::string DorinfoFile(const std::string& first, const std::string& last, int graphics,
                        int security, int minutes, const std::string& rate) {
  return "Test BBS\r\nAda\r\nLovelace\r\nCOM1\r\n" + rate + "\r\n0\r\n" + first + "\r\n" + last +
         "\r\nSpringfield\r\n" + std::to_string(graphics) + "\r\n" + std::to_string(security) +
         "\r\n" + std::to_string(minutes) + "\r\n-1\r\n";
}

bool IsTimedLine(const std::string& text, const std::string& prefix, const std::string& suffix) {
  // The length check comes first, so the five characters at t and the suffix comparison stay in
  // bounds.
  if (text.size() != prefix.size() + 5 + suffix.size()) return false;
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  if (text.compare(prefix.size() + 5, suffix.size(), suffix) != 0) return false;
  const char* t = text.c_str() + prefix.size();
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Accepts 00:00 to 23:59: 24:00 fails the hour test, and 12:60 fails because its minute tens
  // digit is not below 6.
  return digit(t[0]) && digit(t[1]) && t[2] == ':' && digit(t[3]) && digit(t[4]) &&
         (t[0] - '0') * 10 + (t[1] - '0') < 24 && t[3] < '6';
}
