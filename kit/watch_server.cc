// The node's console in a call: one console at a time, same user or root by the peer's
// credentials. Nothing here may hold the caller up: the socket never blocks, and a console that
// falls behind is redrawn whole later. The node's state file beside it says who the caller is
// and where, also while a door runs. The socket and the files are the seam's
// (kit/watch_os.h).
#include "kit/watch_server.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"
#include "kit/sysop.h"
#include "kit/watch.h"
#include "kit/watch_os.h"

static_assert(WatchWaitFdMax <= KitLineWaitAlsoMax, "the line's wait must watch them all");

namespace {

struct Server {
  bool tried;
  bool started;  // the directory is good: the state file is kept
  int listenFd = -1;
  int consoleFd = -1;
  bool listenReady, consoleReadable;
  bool lost;  // the console went away: chat ends
  char dir[256];
  char socketPath[128];
  char statePath[300];
  WatchQueue queue;
  WatchMirror mirror;
  uint8_t keys[WatchKeysMax];
  int keyCount;
  int writtenMinutes;
  // The files as this run made them: another run of the same node may have replaced them.
  uint64_t socketFile, stateFile;
  char door[81];
  long long since;
  char doorDir[256];
};

Server server;

void WriteState(bool inDoor) {
  WatchNodeState state = {};
  state.node = KitControl.Node;
  state.pid = WatchServerOs.Process();
  state.pidStart = WatchServerOs.ProcessStart(state.pid);
  state.parent = WatchServerOs.Parent();
  state.parentStart = WatchServerOs.ProcessStart(state.parent);
  KitCopy(state.name, sizeof state.name, KitControl.UserName);
  state.level = KitControl.Security;
  state.minutes = KitControl.MinutesLeft;
  state.local = KitControl.LocalCall;
  state.inDoor = inDoor;
  KitCopy(state.door, sizeof state.door, inDoor ? server.door : "");
  KitCopy(state.doorDir, sizeof state.doorDir, server.doorDir);
  state.since = server.since;
  state.written = KitClock.Now();
  char text[1024];
  size_t length = WatchStateFormat(state, text, sizeof text);
  if (length == 0) return;
  server.writtenMinutes = KitControl.MinutesLeft;
  uint64_t file = 0;
  if (WatchServerOs.Replace(server.statePath, text, length, &file)) server.stateFile = file;
}

void Send(int fd, uint8_t type, const void* payload, size_t length) {
  WatchQueue one;
  WatchQueueClear(&one);
  if (!WatchQueuePush(&one, type, payload, length)) return;
  (void)WatchServerOs.Send(fd, one.data, WatchQueueUsed(&one));
}

void SendText(int fd, const char* text) {
  Send(fd, WatchText, text, strnlen(text, WatchPayloadMax));
}

void OpenSocket() {
  if (!WatchSocketPath(server.dir, KitControl.Node, server.socketPath, sizeof server.socketPath)) {
    KitSysopLog(false, server.dir, "console directory name too long for a socket");
    return;
  }
  uint64_t file = 0;
  int fd = WatchServerOs.Listen(server.socketPath, &file);
  if (fd < 0) {
    if (errno == ENOTSOCK) {
      KitSysopLog(false, server.socketPath, "not a socket: no console for this node");
    } else {
      KitSysopLog(false, server.socketPath, "console socket: %s", strerror(errno));
    }
    return;
  }
  server.listenFd = fd;
  server.socketFile = file;
}

// Another Gatewell that is still running on this node (two BBS nodes set up with one number):
// its socket and state are left alone. A loop between two runs does not count: that is this
// caller coming back from a door.
long OtherRun() {
  char text[1024];
  if (!WatchServerOs.ReadSmall(server.statePath, text, sizeof text)) return 0;
  WatchNodeState state;
  if (!WatchStateParse(text, &state) || state.inDoor || state.pid == WatchServerOs.Process()) {
    return 0;
  }
  return WatchServerOs.ProcessAlive(state.pid, state.pidStart) ? state.pid : 0;
}

void Start() {
  server.tried = true;
  server.since = KitClock.Now();
  const char* problem = nullptr;
  // Started from the first wait: the current directory is the door directory by then.
  KitProcess.CurrentDir(server.doorDir, sizeof server.doorDir);
  if (!WatchServerOs.OpenDirectory(KitControl.ConsoleDir, server.dir, sizeof server.dir, &problem,
                                   WatchServerOs.User(), true)) {
    KitSysopLog(false, server.dir, "console directory not used (%s): no console for this node",
                problem);
    return;
  }
  if (!WatchStatePath(server.dir, KitControl.Node, server.statePath, sizeof server.statePath))
    return;
  long other = OtherRun();
  if (other != 0) {
    KitSysopLog(false, server.statePath, "node in use by process %ld: no console for this run",
                other);
    return;
  }
  server.started = true;
  WriteState(false);
  // A local call's console is the terminal it runs on.
  if (!KitControl.LocalCall) OpenSocket();
}

void DropConsole() {
  if (server.consoleFd < 0) return;
  WatchServerOs.Close(server.consoleFd);
  server.consoleFd = -1;
  server.consoleReadable = false;
  server.lost = true;
  WatchQueueClear(&server.queue);
}

void Accept() {
  server.listenReady = false;
  for (;;) {
    WatchPeer peer = {};
    int fd = WatchServerOs.Accept(server.listenFd, &peer);
    if (fd == -1) return;
    if (fd < 0) {
      // Out of descriptors: a connection left waiting would wake every wait at once.
      KitSysopLog(false, server.socketPath, "console socket closed: %s", strerror(errno));
      WatchServerOs.Close(server.listenFd);
      server.listenFd = -1;
      WatchServerOs.RemoveOurs(server.socketPath, server.socketFile);
      return;
    }
    if (!peer.known || !WatchPeerAllowed(peer.uid, WatchServerOs.User())) {
      KitSysopLog(false, server.socketPath, "console refused to user %u (process %d)",
                  static_cast<unsigned>(peer.uid), static_cast<int>(peer.pid));
      SendText(fd, "Not allowed: only the node's own user and root may watch it.");
      WatchServerOs.Close(fd);
      continue;
    }
    if (server.consoleFd >= 0) {
      char text[96];
      snprintf(text, sizeof text, "Node %u is already watched by another console.",
               static_cast<unsigned>(KitControl.Node));
      SendText(fd, text);
      WatchServerOs.Close(fd);
      continue;
    }
    server.consoleFd = fd;
    WatchQueueClear(&server.queue);
    WatchMirrorReset(&server.mirror);
    const uint8_t hello[5] = {'G', 'W', '1', static_cast<uint8_t>(KitControl.Node & 0xFF),
                              static_cast<uint8_t>(KitControl.Node >> 8)};
    WatchQueuePush(&server.queue, WatchHello, hello, sizeof hello);
  }
}

void ReadConsole() {
  server.consoleReadable = false;
  for (int i = 0; i < 4 && server.consoleFd >= 0; ++i) {
    int room = static_cast<int>(sizeof server.keys) - server.keyCount;
    uint8_t scratch[64];
    uint8_t* into = room > 0 ? server.keys + server.keyCount : scratch;  // a full buffer drops keys
    size_t size = room > 0 ? static_cast<size_t>(room) : sizeof scratch;
    long n = WatchServerOs.Receive(server.consoleFd, into, size);
    if (n > 0) {
      if (room > 0) server.keyCount += static_cast<int>(n);
      continue;
    }
    if (n == 0) return;
    DropConsole();  // gone
  }
}

void WriteConsole() {
  while (server.consoleFd >= 0 && WatchQueueUsed(&server.queue) > 0) {
    long n = WatchServerOs.Send(server.consoleFd, server.queue.data + server.queue.start,
                                WatchQueueUsed(&server.queue));
    if (n > 0) {
      WatchQueueConsume(&server.queue, static_cast<size_t>(n));
    } else if (n == 0) {
      return;
    } else {
      DropConsole();
    }
  }
}

// What changed on the screen goes out, as far as the socket takes it now.
void Output() {
  if (server.consoleFd < 0) return;
  SysopConsoleStatus();
  WatchUpdate(KitLocalScreen(), &server.mirror, &server.queue);
  WriteConsole();
}

}  // namespace

int WatchWaitFds(pollfd* fds, int max) {
  if (!server.tried && KitSessionStarted() && !KitExiting()) Start();
  if (!server.started || max < WatchWaitFdMax) return 0;
  if (KitControl.MinutesLeft != server.writtenMinutes)
    WriteState(false);  // once a minute, or Up/Down
  Output();
  int count = 0;
  if (server.listenFd >= 0) fds[count++] = {server.listenFd, POLLIN, 0};
  if (server.consoleFd >= 0) {
    short events = WatchQueueUsed(&server.queue) > 0 ? POLLIN | POLLOUT : POLLIN;
    fds[count++] = {server.consoleFd, events, 0};
  }
  return count;
}

void WatchWaitDone(const pollfd* fds, int count) {
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == server.listenFd) server.listenReady = true;
    if (fds[i].fd == server.consoleFd) server.consoleReadable = true;
  }
}

bool WatchRunning() {
  return server.started;
}

int WatchTakeKeys(uint8_t* typed, bool* lost) {
  *lost = false;
  if (!server.started) return 0;
  if (server.listenReady) Accept();
  if (server.consoleReadable) ReadConsole();
  *lost = server.lost;
  server.lost = false;
  int count = server.keyCount;
  memcpy(typed, server.keys, static_cast<size_t>(count));
  server.keyCount = 0;
  return count;
}

void WatchAfterKeys() {
  if (!server.started) return;
  SysopService();
  Output();
}

void WatchExit(int errorLevel) {
  if (!server.started) return;
  server.started = false;
  // The state first: a console that sees the end looks there for the door.
  if (errorLevel == 200) {
    server.since = KitClock.Now();
    WriteState(true);
  } else {
    WatchServerOs.RemoveOurs(server.statePath, server.stateFile);
  }
  if (server.listenFd >= 0) {
    WatchServerOs.Close(server.listenFd);
    server.listenFd = -1;
    WatchServerOs.RemoveOurs(server.socketPath, server.socketFile);
  }
  if (server.consoleFd >= 0) {
    if (!KitControl.LocalCall) SysopConsoleStatus();
    WatchUpdate(KitLocalScreen(), &server.mirror, &server.queue);
    const uint8_t status = static_cast<uint8_t>(errorLevel);
    WatchQueuePush(&server.queue, WatchEnd, &status, 1);
    WriteConsole();  // as far as it goes: a console that is behind reads the state file
    if (server.consoleFd >= 0) WatchServerOs.Close(server.consoleFd);
    server.consoleFd = -1;
  }
}

void KitNodeInDoor(const char* doorName) {
  KitCopy(server.door, sizeof server.door, doorName ? doorName : "");
}

void WatchReset() {
  if (server.consoleFd >= 0) WatchServerOs.Close(server.consoleFd);
  if (server.listenFd >= 0) WatchServerOs.Close(server.listenFd);
  server = Server{};
}
