// The outer loop's side of a call: one program after another, with the BBS's hang-up and
// termination signals taken here and passed on to the program that runs. The signals stay
// blocked in the loop and are taken with sigtimedwait, so none is lost between two programs and
// one the BBS left ignored still arrives.
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kit/kit.h"

namespace {

sigset_t entryMask;  // the mask the loop was started with, for the programs it runs
sigset_t taken;      // hang-up, termination and child signals: taken by sigtimedwait only
sigset_t hangUps;
bool hungUp = false;

// Passing a hang-up on, step by step: the signal itself, then SIGTERM, then SIGKILL; the run
// is given up a little before the second is over, so the call ends within it.
constexpr int64_t kTermAfterMs = 500;
constexpr int64_t kKillAfterMs = 900;
constexpr int64_t kGiveUpAfterMs = 980;

// Never runs (the signals are blocked); with it a signal ignored on entry is kept pending.
void Noted(int) {}

int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// "Cannot run PROGRAM: reason" on standard error, where the sysop trying the loop looks.
void Say(const char* cannot, const char* what, int error) {
  char text[PATH_MAX + 160];
  int n = snprintf(text, sizeof text, "Cannot %s %.200s: %s\n", cannot, what, strerror(error));
  if (n > 0) {
    ssize_t written =
        write(STDERR_FILENO, text, static_cast<size_t>(n) < sizeof text ? n : sizeof text - 1);
    (void)written;  // nowhere left to tell
  }
}

[[noreturn]] void StartChild(const KitProgram& program, bool ownGroup, bool foreground) {
  if (ownGroup) {
    setpgid(0, 0);
    if (foreground) tcsetpgrp(STDIN_FILENO, getpid());  // SIGTTOU is blocked: this works
  }
  if (program.socket >= 0) {
    char number[16];
    snprintf(number, sizeof number, "%d", program.socket);
    setenv("GATEWELL_SOCKET", number, 1);
    dup2(program.socket, STDIN_FILENO);
    dup2(program.socket, STDOUT_FILENO);
  }
  if (program.dir && chdir(program.dir) != 0) {
    int error = errno;
    Say("enter", program.dir, error);
    KitSysopLog(true, program.dir, "cannot enter the directory to run a door in: %s",
                strerror(error));
    _exit(127);
  }
  for (int s : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGCHLD}) signal(s, SIG_DFL);
  sigset_t mask = entryMask;
  for (int s : {SIGHUP, SIGTERM}) {
    if (program.holdsHangUps) {
      sigaddset(&mask, s);
    } else {
      sigdelset(&mask, s);
    }
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  execvp(program.argv[0], const_cast<char* const*>(program.argv));
  int error = errno;
  Say("run", program.argv[0], error);
  KitSysopLog(true, program.argv[0], "cannot run the program: %s", strerror(error));
  _exit(127);
}

int StatusOf(int raw) {
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

void PassOn(pid_t target, int signal) {
  kill(target, signal);
  kill(target, SIGCONT);  // a stopped program takes it too
}

// Waits for the child; target is where signals go (its pid, or its process group negated).
int WaitForChild(pid_t child, pid_t target) {
  int64_t passedAt = -1;
  bool termSent = false, killSent = false;
  for (;;) {
    int raw;
    pid_t done = waitpid(child, &raw, WNOHANG | WUNTRACED);
    if (done == child && WIFSTOPPED(raw)) {
      // The caller's Ctrl-Z stopped the door: nobody at the other end could go on with it.
      kill(target, SIGCONT);
      continue;
    }
    if (done == child) return StatusOf(raw);
    if (done < 0 && errno != EINTR) return 127;
    int signal;
    if (passedAt < 0) {
      signal = sigwaitinfo(&taken, nullptr);
    } else {
      int64_t since = NowMs() - passedAt;
      if (!termSent && since >= kTermAfterMs) {
        PassOn(target, SIGTERM);
        termSent = true;
      }
      if (!killSent && since >= kKillAfterMs) {
        kill(target, SIGKILL);
        killSent = true;
      }
      if (since >= kGiveUpAfterMs) return 128 + SIGKILL;
      int64_t next = !termSent ? kTermAfterMs : !killSent ? kKillAfterMs : kGiveUpAfterMs;
      int64_t left = next - since;
      timespec wait = {static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
      signal = sigtimedwait(&taken, nullptr, &wait);
    }
    if (signal == SIGHUP || signal == SIGTERM) {
      hungUp = true;
      PassOn(target, signal);
      if (passedAt < 0) passedAt = NowMs();
    }
  }
}

}  // namespace

void KitSuperviseEarly() {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigemptyset(&taken);
  sigemptyset(&hangUps);
  for (int s : {SIGHUP, SIGTERM}) {
    sigaddset(&hangUps, s);
    sigaddset(&taken, s);
    sigaddset(&blocked, s);
  }
  sigaddset(&taken, SIGCHLD);
  // SIGTTOU and SIGTTIN too: the loop hands the terminal's foreground to a door and takes it
  // back from the background.
  for (int s : {SIGCHLD, SIGTTOU, SIGTTIN}) sigaddset(&blocked, s);
  sigprocmask(SIG_BLOCK, &blocked, &entryMask);
  struct sigaction sa = {};
  sa.sa_handler = Noted;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGCHLD, &sa, nullptr);  // also undoes a SIGCHLD ignored on entry, which would reap
  // The caller's keys end no call: they are the programs' own.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
}

bool KitSuperviseHungUp() {
  timespec now = {0, 0};
  while (sigtimedwait(&hangUps, nullptr, &now) > 0) hungUp = true;
  return hungUp;
}

int KitSuperviseRun(const KitProgram& program) {
  // A door gets a process group of its own, and the terminal with it when the loop has the
  // terminal; a loop in the background of a terminal keeps its door beside it, as a shell would.
  bool terminal = isatty(STDIN_FILENO);
  bool foreground = terminal && tcgetpgrp(STDIN_FILENO) == getpgrp();
  bool ownGroup = program.ownGroup && (foreground || !terminal);
  foreground = foreground && ownGroup;
  pid_t child = fork();
  if (child < 0) {
    Say("start", program.argv[0], errno);
    return 127;
  }
  if (child == 0) StartChild(program, ownGroup, foreground);
  if (ownGroup) {
    setpgid(child, child);  // the child does the same: whichever comes first
    if (foreground) tcsetpgrp(STDIN_FILENO, child);
  }
  if (hungUp) {
    // A hang-up already came: the program is told at once.
    PassOn(ownGroup ? -child : child, SIGHUP);
  }
  int status = WaitForChild(child, ownGroup ? -child : child);
  if (foreground) tcsetpgrp(STDIN_FILENO, getpgrp());
  return status;
}

bool KitOwnDirectory(char* dir, size_t size) {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  char* slash = strrchr(path, '/');
  if (!slash) return false;
  *slash = '\0';
  if (strlen(path) + 1 > size) return false;
  KitCopy(dir, size, path[0] ? path : "/");
  return true;
}

bool KitIsExecutable(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

const char* KitEnvironment(const char* name) {
  return getenv(name);
}

bool KitSetEnvironment(const char* name, const char* value) {
  return setenv(name, value, 1) == 0;
}

int KitCallSocket(KitControlBlock* control, const char* handleOption) {
  int32_t handle = -1;
  if (handleOption) {
    handle = KitSocketHandle(handleOption);
  } else {
    control->CommType = 0;
    control->CommHandle = -1;
    char path[PATH_MAX];
    if (KitDropFileProbe(control, path, sizeof path) && control->CommType == 2) {
      handle = control->CommHandle;
    }
  }
  struct stat st;
  if (handle < 0 || fstat(handle, &st) != 0 || !S_ISSOCK(st.st_mode)) return -1;
  return handle;
}
