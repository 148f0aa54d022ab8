// The console client (gatewell --console NODE) and the list of nodes (gatewell --nodes).
//
// The client draws the node's screen as a local call draws it (kit/console.cc) and sends every
// key typed to the node, where the sysop keys act; Ctrl-] detaches and leaves the call as it is.
// While the caller is in a door it shows which door, and attaches again when the door menu
// starts again; it ends when the call ends. The sysop's terminal, the node's socket and the
// files are the seam's (kit/watch_os.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kit/console.h"
#include "kit/files_platform.h"
#include "kit/kit.h"
#include "kit/screen.h"
#include "kit/watch.h"
#include "kit/watch_os.h"

namespace {

constexpr int kRetryMs = 250;  // how often a console waiting for the door menu looks again

struct Client {
  KitScreen screen;
  WatchReader reader;
  // A notice in place of the node's screen, in the same drawing; drawn again only when it
  // changes (or the terminal did).
  char shownNotice[400];
  // The user whose nodes this console watches: the BBS's.
  uid_t expectedOwner;
  char peerProblem[120];  // why the node's socket was not trusted
  bool raw;               // the terminal is in raw mode
};

Client client;

bool WriteOut(const uint8_t* data, size_t length) {
  return WatchClientOs.Write(data, length);
}

// The terminal as it was found, with a last line for the sysop.
void Leave(const char* text) {
  if (client.raw) {
    ConsoleReset(WriteOut);
    WatchClientOs.Restore();
    client.raw = false;
  }
  if (text) {
    fputs(text, stdout);
    fputc('\n', stdout);
    fflush(stdout);
  }
}

void CheckSize() {
  (void)WatchClientOs.Resized();  // this is the size after it
  int rows = 0, columns = 0;
  if (!WatchClientOs.Size(&rows, &columns)) rows = columns = 0;
  ConsoleSetSize(rows, columns);
  ConsoleRedraw(&client.screen);
}

bool ReadState(const char* path, WatchNodeState* state) {
  char text[1024];
  return WatchClientOs.ReadSmall(path, text, sizeof text) && WatchStateParse(text, state);
}

// The state of a call that is still on: Gatewell's process in the menu, the loop's in a door.
bool LiveState(const char* path, WatchNodeState* state) {
  if (!ReadState(path, state)) return false;
  if (state->inDoor) return WatchClientOs.ProcessAlive(state->parent, state->parentStart);
  return WatchClientOs.ProcessAlive(state->pid, state->pidStart);
}

void Where(const WatchNodeState& state, char* out, size_t size) {
  int hour = 0, minute = 0;
  WatchClientOs.LocalTime(static_cast<time_t>(state.since), &hour, &minute);
  WatchWhere(state, hour, minute, out, size);
}

void ShowNotice(const char* first, const char* second) {
  char both[sizeof client.shownNotice];
  snprintf(both, sizeof both, "%s\n%s", first, second);
  if (strcmp(both, client.shownNotice) == 0) return;
  KitCopy(client.shownNotice, sizeof client.shownNotice, both);
  ScreenReset(&client.screen);
  ScreenPutText(&client.screen, 0, 0, first, 0x07);
  ScreenPutText(&client.screen, 2, 0, second, 0x07);
  client.screen.cursorRow = 0;
  client.screen.cursorColumn = 0;
  ConsoleDraw(&client.screen, WriteOut);
}

// A connection to the node's socket, held by the BBS's user: another user's socket in its place
// could show a fake screen and take what the sysop types.
int Connect(const char* path, int* error) {
  WatchPeer peer = {};
  int fd = WatchClientOs.Connect(path, &peer);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  if (!peer.known || peer.uid != client.expectedOwner) {
    snprintf(client.peerProblem, sizeof client.peerProblem,
             "its socket is held by user %u (process %d), not by user %u",
             static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid),
             static_cast<unsigned>(client.expectedOwner));
    *error = EPERM;
    WatchClientOs.Close(fd);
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
      client.expectedOwner = static_cast<uid_t>(number);
      return true;
    }
    if (!WatchClientOs.UserNamed(user, &client.expectedOwner)) {
      snprintf(why, size, "no user \"%s\"", user);
      return false;
    }
    return true;
  }
  client.expectedOwner = WatchClientOs.User();
  uid_t owner;
  if (client.expectedOwner == 0 && WatchClientOs.CurrentDirOwner(&owner)) {
    client.expectedOwner = owner;
  }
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
  if (WatchClientOs.OpenDirectory(dirName, dir, size, &problem, client.expectedOwner, false)) {
    return true;
  }
  int error = errno;
  bool byDoorDirectory = WatchClientOs.User() == 0 && !(user && user[0]);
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
  // A node that is gone shows as the end of its stream.
  if (length > 0) WatchClientOs.Send(fd, keys, length);
  return stop != nullptr;
}

// One attachment: until the node's stream ends or the sysop detaches.
Outcome Watch(int fd) {
  client.shownNotice[0] = '\0';
  WatchReaderReset(&client.reader);
  ScreenReset(&client.screen);
  for (;;) {
    WatchReady ready = {};
    int r = WatchClientOs.Wait(fd, -1, &ready);
    if (WatchClientOs.Stopped()) return Outcome::Detached;
    if (client.reader.helloSeen && WatchClientOs.Resized()) {
      CheckSize();
      ConsoleDraw(&client.screen, WriteOut);
    }
    if (r < 0) continue;  // a signal
    if (ready.keys) {
      uint8_t keys[256];
      long n = WatchClientOs.ReadKeys(keys, sizeof keys);
      if (n <= 0 || PassKeys(fd, keys, static_cast<size_t>(n))) return Outcome::Detached;
    } else if (ready.terminalGone) {
      return Outcome::Detached;  // the sysop's terminal is gone
    }
    if (ready.socket) {
      uint8_t bytes[8192];
      long n = WatchClientOs.Read(fd, bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bool before = client.reader.helloSeen;
      WatchRead(&client.reader, &client.screen, bytes, static_cast<size_t>(n));
      if (client.reader.broken) break;
      if (!before && client.reader.helloSeen) CheckSize();
      if (client.reader.helloSeen) ConsoleDraw(&client.screen, WriteOut);
    }
  }
  if (!client.reader.helloSeen && client.reader.textNew) return Outcome::Refused;
  return client.reader.endStatus >= 0 && client.reader.endStatus != 200 ? Outcome::Ended
                                                                        : Outcome::Gone;
}

// Waits a little for the node, taking keys meanwhile; true when the sysop detached.
bool Pause() {
  WatchReady ready = {};
  int r = WatchClientOs.Wait(-1, kRetryMs, &ready);
  if (WatchClientOs.Stopped()) return true;
  if (WatchClientOs.Resized()) {
    CheckSize();
    ConsoleDraw(&client.screen, WriteOut);
  }
  if (r > 0) {
    uint8_t keys[64];
    long n = WatchClientOs.ReadKeys(keys, sizeof keys);
    return n <= 0 || memchr(keys, WatchDetachKey, static_cast<size_t>(n)) != nullptr;
  }
  return false;
}

void Refused(const char* path, const char* why, char* message, size_t size, int node) {
  if (client.peerProblem[0]) why = client.peerProblem;
  KitSysopLog(false, path, "console for node %d refused to user %u: %s", node,
              static_cast<unsigned>(WatchClientOs.RealUser()), why);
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
  if (!WatchClientOs.IsTerminal()) {
    fprintf(stderr, "gatewell: --console needs a terminal\n");
    return false;
  }
  WatchClientOs.Signals();
  if (!WatchClientOs.MakeRaw()) {
    fprintf(stderr, "gatewell: cannot set the terminal up: %s\n", strerror(errno));
    return false;
  }
  client.raw = true;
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
      snprintf(message, sizeof message, "%s", client.reader.text);
      *status = 1;
      break;
    case Outcome::Ended:
      snprintf(message, sizeof message, "The call on node %d has ended (status %d).", node,
               client.reader.endStatus);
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

// The nodes of the listing, in the directory's order.
constexpr int kMaxNodes = 1000;

struct Listing {
  const char* dir;
  WatchNodeState* nodes;
  int count;
};

void ListedName(const char* name, void* context) {
  Listing* listing = static_cast<Listing*>(context);
  int node = 0;
  char rest[8] = "";
  if (sscanf(name, "node%d.stat%7s", &node, rest) != 2 || strcmp(rest, "e") != 0) return;
  char path[556];
  snprintf(path, sizeof path, "%s/%s", listing->dir, name);
  if (listing->count < kMaxNodes && LiveState(path, &listing->nodes[listing->count])) {
    ++listing->count;
  }
}

}  // namespace

int KitConsoleAttach(int node, const char* dirName, const char* user) {
  KitControl.Node = static_cast<uint16_t>(node);
  client = Client{};
  static ConsolePaths paths;
  int status;
  if (!OpenConsole(node, dirName, user, &paths, &status)) return status;
  ScreenReset(&client.screen);
  CheckSize();
  bool attached = false;
  for (;;) {
    int error = 0;
    int fd = Connect(paths.socket, &error);
    if (fd >= 0) {
      Outcome outcome = Watch(fd);
      WatchClientOs.Close(fd);
      attached = attached || client.reader.helloSeen;
      if (EndsAfterWatch(outcome, node, &status)) return status;
    } else if (EndsWithoutConnection(node, paths, error, attached, &status)) {
      return status;
    }
  }
}

int KitListNodes(const char* dirName, const char* user) {
  client = Client{};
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
  static WatchNodeState nodes[kMaxNodes];
  Listing listing = {dir, nodes, 0};
  if (!KitFileOs.List(dir, ListedName, &listing)) {
    fprintf(stderr, "gatewell: cannot read %s: %s\n", dir, strerror(errno));
    return 1;
  }
  int count = listing.count;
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
  time_t now = WatchClientOs.Now();
  for (int i = 0; i < count; ++i) {
    char where[128];
    Where(nodes[i], where, sizeof where);
    printf("%4d  %-35s %5d %5d  %s%s%s%s\n", nodes[i].node, nodes[i].name, nodes[i].level,
           WatchMinutesLeft(nodes[i], now), where, nodes[i].local ? " (local call)" : "",
           oneDoorDir ? "" : "  in ", oneDoorDir ? "" : nodes[i].doorDir);
  }
  return 0;
}
