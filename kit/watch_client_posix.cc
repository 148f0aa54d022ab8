// The console client (gatewell --console NODE) and the list of nodes (gatewell --nodes).
//
// The client draws the node's screen as a local call draws it (kit/console.cc) and sends every
// key typed to the node, where the sysop keys act; Ctrl-] detaches and leaves the call as it is.
// While the caller is in a door it shows which door, and attaches again when the door menu
// starts again; it ends when the call ends.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kit/console.h"
#include "kit/kit.h"
#include "kit/screen.h"
#include "kit/tty.h"
#include "kit/watch.h"
#include "kit/watch_paths.h"

namespace {

constexpr int kRetryMs = 250;  // how often a console waiting for the door menu looks again

volatile sig_atomic_t resized = 0;
volatile sig_atomic_t stopped = 0;
sigset_t waitMask;
KitScreen screen;
WatchReader reader;

void OnResize(int) {
  resized = 1;
}

void OnStop(int) {
  stopped = 1;
}

bool WriteOut(const uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(STDOUT_FILENO, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

void PrepareSignals() {
  struct sigaction sa = {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnResize;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = OnStop;
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGWINCH);
  sigaddset(&block, SIGHUP);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &waitMask);
  sigdelset(&waitMask, SIGWINCH);
  sigdelset(&waitMask, SIGHUP);
  sigdelset(&waitMask, SIGTERM);
}

// The terminal as it was found, with a last line for the sysop.
void Leave(const char* text) {
  if (TtyIsRaw()) {
    ConsoleReset(WriteOut);
    TtyRestore();
  }
  if (text) {
    fputs(text, stdout);
    fputc('\n', stdout);
    fflush(stdout);
  }
}

void CheckSize() {
  resized = 0;
  int rows = 0, columns = 0;
  if (!TtySize(&rows, &columns)) rows = columns = 0;
  ConsoleSetSize(rows, columns);
  ConsoleRedraw(&screen);
}

bool ReadState(const char* path, WatchNodeState* state) {
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char text[1024];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  return WatchStateParse(text, state);
}

// The state of a call that is still on: Gatewell's process in the menu, the loop's in a door.
bool LiveState(const char* path, WatchNodeState* state) {
  if (!ReadState(path, state)) return false;
  if (state->inDoor) return WatchProcessAlive(state->parent, state->parentStart);
  return WatchProcessAlive(state->pid, state->pidStart);
}

void Where(const WatchNodeState& state, char* out, size_t size) {
  time_t since = static_cast<time_t>(state.since);
  tm local = {};
  localtime_r(&since, &local);
  WatchWhere(state, local.tm_hour, local.tm_min, out, size);
}

// A notice in place of the node's screen, in the same drawing; drawn again only when it
// changes (or the terminal did).
char shownNotice[400];

void ShowNotice(const char* first, const char* second) {
  char both[sizeof shownNotice];
  snprintf(both, sizeof both, "%s\n%s", first, second);
  if (strcmp(both, shownNotice) == 0) return;
  KitCopy(shownNotice, sizeof shownNotice, both);
  ScreenReset(&screen);
  ScreenPutText(&screen, 0, 0, first, 0x07);
  ScreenPutText(&screen, 2, 0, second, 0x07);
  screen.cursorRow = 0;
  screen.cursorColumn = 0;
  ConsoleDraw(&screen, WriteOut);
}

// The user whose nodes this console watches: the BBS's.
uid_t expectedOwner;
char peerProblem[120];  // why the node's socket was not trusted

// A connection to the node's socket, held by the BBS's user: another user's socket in its place
// could show a fake screen and take what the sysop types.
int Connect(const char* path, int* error) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  KitCopy(address.sun_path, sizeof address.sun_path, path);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = errno;
    close(fd);
    return -1;
  }
  ucred peer = {};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != expectedOwner) {
    snprintf(peerProblem, sizeof peerProblem,
             "its socket is held by user %u (process %d), not by user %u",
             static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid),
             static_cast<unsigned>(expectedOwner));
    *error = EPERM;
    close(fd);
    return -1;
  }
  return fd;
}

// The BBS's user: the one named (a name or a number), else the console's own user, and for root
// the owner of the door directory (the current one). False, with the reason, when the name is
// no user.
bool ChooseOwner(const char* user, char* why, size_t size) {
  if (user && user[0]) {
    char* end = nullptr;
    unsigned long number = strtoul(user, &end, 10);
    if (end != user && *end == '\0') {
      expectedOwner = static_cast<uid_t>(number);
      return true;
    }
    const passwd* entry = getpwnam(user);
    if (!entry) {
      snprintf(why, size, "no user \"%s\"", user);
      return false;
    }
    expectedOwner = entry->pw_uid;
    return true;
  }
  expectedOwner = geteuid();
  struct stat here;
  if (expectedOwner == 0 && stat(".", &here) == 0) expectedOwner = here.st_uid;
  return true;
}

// The directory, made safe to trust: the BBS's user's own, 0700. False, with why, when not.
bool OpenTrusted(const char* dirName, const char* user, char* dir, size_t size, char* why,
                 size_t whySize) {
  if (!ChooseOwner(user, why, whySize)) {
    dir[0] = '\0';
    return false;
  }
  const char* problem = nullptr;
  if (WatchOpenDirectory(dirName, dir, size, &problem, expectedOwner, false)) return true;
  int error = errno;
  bool byDoorDirectory = geteuid() == 0 && !(user && user[0]);
  snprintf(why, whySize, "%s%s", problem,
           byDoorDirectory && strstr(problem, "another user")
               ? ": run this in the door directory, or name the BBS's user with --user"
               : "");
  errno = error;
  return false;
}

enum class Outcome { Detached, Ended, Refused, Gone };

// Sends the keys typed up to the detach key; true when it came.
bool PassKeys(int fd, const uint8_t* keys, size_t count) {
  const void* stop = memchr(keys, WatchDetachKey, count);
  size_t length = stop ? static_cast<size_t>(static_cast<const uint8_t*>(stop) - keys) : count;
  if (length > 0) {
    ssize_t n = send(fd, keys, length, MSG_NOSIGNAL);
    (void)n;  // a node that is gone shows as the end of its stream
  }
  return stop != nullptr;
}

// One attachment: until the node's stream ends or the sysop detaches.
Outcome Watch(int fd) {
  shownNotice[0] = '\0';
  WatchReaderReset(&reader);
  ScreenReset(&screen);
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int r = ppoll(fds, 2, nullptr, &waitMask);
    if (stopped) return Outcome::Detached;
    if (resized && reader.helloSeen) {
      CheckSize();
      ConsoleDraw(&screen, WriteOut);
    }
    if (r < 0) continue;  // EINTR
    if (fds[1].revents & POLLIN) {
      uint8_t keys[256];
      ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
      if (n <= 0 || PassKeys(fd, keys, static_cast<size_t>(n))) return Outcome::Detached;
    } else if (fds[1].revents) {
      return Outcome::Detached;  // the sysop's terminal is gone
    }
    if (fds[0].revents) {
      uint8_t bytes[8192];
      ssize_t n = read(fd, bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bool before = reader.helloSeen;
      WatchRead(&reader, &screen, bytes, static_cast<size_t>(n));
      if (reader.broken) break;
      if (!before && reader.helloSeen) CheckSize();
      if (reader.helloSeen) ConsoleDraw(&screen, WriteOut);
    }
  }
  if (!reader.helloSeen && reader.textNew) return Outcome::Refused;
  return reader.endStatus >= 0 && reader.endStatus != 200 ? Outcome::Ended : Outcome::Gone;
}

// Waits a little for the node, taking keys meanwhile; true when the sysop detached.
bool Pause() {
  pollfd p = {STDIN_FILENO, POLLIN, 0};
  timespec t = {0, kRetryMs * 1000000L};
  int r = ppoll(&p, 1, &t, &waitMask);
  if (stopped) return true;
  if (resized) {
    CheckSize();
    ConsoleDraw(&screen, WriteOut);
  }
  if (r > 0) {
    uint8_t keys[64];
    ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
    return n <= 0 || memchr(keys, WatchDetachKey, static_cast<size_t>(n)) != nullptr;
  }
  return false;
}

void Refused(const char* path, const char* why, char* message, size_t size, int node) {
  if (peerProblem[0]) why = peerProblem;
  KitSysopLog(false, path, "console for node %d refused to user %u: %s", node,
              static_cast<unsigned>(getuid()), why);
  snprintf(message, size, "Not allowed to watch node %d: %s.", node, why);
}

struct ConsolePaths {
  char socket[128];
  char state[300];
};

// The directory, the node's paths and the terminal; false, with the exit status, when this
// console cannot watch.
bool OpenConsole(int node, const char* dirName, const char* user, ConsolePaths* paths,
                 int* status) {
  *status = 1;
  char dir[256];
  char problem[200];
  char message[320];
  if (!OpenTrusted(dirName, user, dir, sizeof dir, problem, sizeof problem)) {
    if (errno == ENOENT && dir[0] && !(dirName && dirName[0])) {
      fprintf(stderr, "gatewell: node %d has no caller (no console directory %s).\n", node, dir);
      return false;
    }
    Refused(dir, problem, message, sizeof message, node);
    fprintf(stderr, "gatewell: %s\n", message);
    return false;
  }
  if (!WatchSocketPath(dir, node, paths->socket, sizeof paths->socket) ||
      !WatchStatePath(dir, node, paths->state, sizeof paths->state)) {
    fprintf(stderr, "gatewell: console directory name too long: %s\n", dir);
    return false;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    fprintf(stderr, "gatewell: --console needs a terminal\n");
    return false;
  }
  PrepareSignals();
  if (!TtyMakeRaw()) {
    fprintf(stderr, "gatewell: cannot set the terminal up: %s\n", strerror(errno));
    return false;
  }
  return true;
}

// After a connection: true, with the exit status, when the console ends.
bool EndsAfterWatch(Outcome outcome, int node, int* status) {
  char message[320];
  switch (outcome) {
    case Outcome::Detached:
      snprintf(message, sizeof message, "Detached from node %d; the call goes on.", node);
      *status = 0;
      break;
    case Outcome::Refused:
      snprintf(message, sizeof message, "%s", reader.text);
      *status = 1;
      break;
    case Outcome::Ended:
      snprintf(message, sizeof message, "The call on node %d has ended (status %d).", node,
               reader.endStatus);
      *status = 0;
      break;
    case Outcome::Gone:
      return false;  // a door, or the node's process gone: the state file tells
  }
  Leave(message);
  return true;
}

// No connection: the state file says whether the node is in a door, local or without a caller.
// True, with the exit status, when the console ends.
bool EndsWithoutConnection(int node, const ConsolePaths& paths, int error, bool attached,
                           int* status) {
  char message[320];
  if (error == EACCES || error == EPERM) {
    Refused(paths.socket, strerror(error), message, sizeof message, node);
    Leave(message);
    *status = 1;
    return true;
  }
  WatchNodeState state;
  if (!LiveState(paths.state, &state)) {
    snprintf(message, sizeof message,
             attached ? "The call on node %d has ended." : "Node %d has no caller.", node);
    Leave(message);
    *status = attached ? 0 : 1;
    return true;
  }
  if (state.local) {
    snprintf(message, sizeof message,
             "Node %d is a local call: its console is the terminal it runs on.", node);
    Leave(message);
    *status = 1;
    return true;
  }
  char where[128];
  Where(state, where, sizeof where);
  char first[200];
  snprintf(first, sizeof first, "Node %d: %.35s is in the %.100s.", node, state.name, where);
  ShowNotice(first, state.inDoor ? "Back here when the door menu starts again. Ctrl-] detaches."
                                 : "Waiting for the node's console. Ctrl-] detaches.");
  if (!Pause()) return false;
  snprintf(message, sizeof message, "Detached from node %d; the call goes on.", node);
  Leave(message);
  *status = 0;
  return true;
}

}  // namespace

int KitConsoleAttach(int node, const char* dirName, const char* user) {
  KitControl.Node = static_cast<uint16_t>(node);
  static ConsolePaths paths;
  int status;
  if (!OpenConsole(node, dirName, user, &paths, &status)) return status;
  ScreenReset(&screen);
  CheckSize();
  bool attached = false;
  for (;;) {
    int error = 0;
    int fd = Connect(paths.socket, &error);
    if (fd >= 0) {
      Outcome outcome = Watch(fd);
      close(fd);
      attached = attached || reader.helloSeen;
      if (EndsAfterWatch(outcome, node, &status)) return status;
    } else if (EndsWithoutConnection(node, paths, error, attached, &status)) {
      return status;
    }
  }
}

int KitListNodes(const char* dirName, const char* user) {
  char dir[256];
  char problem[200];
  if (!OpenTrusted(dirName, user, dir, sizeof dir, problem, sizeof problem)) {
    if (errno == ENOENT && dir[0]) {
      printf("No node has a caller.\n");
      return 0;
    }
    char shown[sizeof dir * 2];
    KitVisible(shown, sizeof shown, dir);
    fprintf(stderr, "gatewell: console directory %s %s\n", shown, problem);
    return 1;
  }
  DIR* d = opendir(dir);
  if (!d) {
    fprintf(stderr, "gatewell: cannot read %s: %s\n", dir, strerror(errno));
    return 1;
  }
  constexpr int kMaxNodes = 1000;
  static WatchNodeState nodes[kMaxNodes];
  int count = 0;
  while (dirent* entry = readdir(d)) {
    int node = 0;
    char rest[8] = "";
    if (sscanf(entry->d_name, "node%d.stat%7s", &node, rest) != 2 || strcmp(rest, "e") != 0) {
      continue;
    }
    char path[sizeof dir + 300];
    snprintf(path, sizeof path, "%s/%s", dir, entry->d_name);
    if (count < kMaxNodes && LiveState(path, &nodes[count])) ++count;
  }
  closedir(d);
  qsort(nodes, static_cast<size_t>(count), sizeof nodes[0], [](const void* a, const void* b) {
    return static_cast<const WatchNodeState*>(a)->node -
           static_cast<const WatchNodeState*>(b)->node;
  });
  if (count == 0) {
    printf("No node has a caller.\n");
    return 0;
  }
  // One door directory for all, as with the default console directory: said once above.
  bool oneDoorDir = true;
  for (int i = 1; i < count; ++i)
    oneDoorDir = oneDoorDir && !strcmp(nodes[i].doorDir, nodes[0].doorDir);
  if (oneDoorDir && nodes[0].doorDir[0]) printf("Door directory %s\n", nodes[0].doorDir);
  printf("%4s  %-35s %5s %5s  %s\n", "Node", "Name", "Level", "Left", "Where");
  time_t now = time(nullptr);
  for (int i = 0; i < count; ++i) {
    char where[128];
    Where(nodes[i], where, sizeof where);
    printf("%4d  %-35s %5d %5d  %s%s%s%s\n", nodes[i].node, nodes[i].name, nodes[i].level,
           WatchMinutesLeft(nodes[i], now), where, nodes[i].local ? " (local call)" : "",
           oneDoorDir ? "" : "  in ", oneDoorDir ? "" : nodes[i].doorDir);
  }
  return 0;
}
