/*
 * Stands in for the system calls of the console server and of its client, so tests drive both
 * without sockets, terminals or processes. Each install function fills a table of function
 * pointers with the fakes here, which work on one global state object per side. On the server
 * side, consoles queue until accepted, and what is sent to them gathers for later decoding. On the
 * client side, each wait takes one scripted step, and the reads that follow draw on that step. The
 * frame builders at the end make the bytes a scripted node sends.
 */
#include "tests/fake_console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "kit/kit.h"

FakeConsoleOs FakeConsole;

namespace {

// Descriptors follow the listening one in order of attachment: kListenFd + 1 is console 0. For a
// lower descriptor the subtraction wraps to a huge index, so the test on fd has to stay beside the
// range test.
FakeConsoleOs::Console* Find(int fd) {
  size_t index = static_cast<size_t>(fd - FakeConsoleOs::kListenFd - 1);
  return fd > FakeConsoleOs::kListenFd && index < FakeConsole.consoles.size()
             ? &FakeConsole.consoles[index]
             : nullptr;
}

int FakeListen(const char*, uint64_t* file) {
  FakeConsole.listening = true;
  *file = 1;
  return FakeConsoleOs::kListenFd;
}

// Hands out consoles in the order they attached, and -1 once none is waiting.
int FakeAccept(int, WatchPeer* peer) {
  if (FakeConsole.waiting.empty()) return -1;
  int index = FakeConsole.waiting.front();
  FakeConsole.waiting.pop_front();
  *peer = FakeConsole.Of(index).peer;
  return FakeConsoleOs::kListenFd + 1 + index;
}

// The console's takes is a budget that makes a slow reader: with 10 left, a send of 25 bytes
// stores 10 and returns 10, and the next send returns 0. SIZE_MAX means no limit and is never
// counted down.
long FakeSend(int fd, const void* data, size_t length) {
  FakeConsoleOs::Console* c = Find(fd);
  if (!c || c->gone || c->closed) return -1;
  size_t n = std::min(length, c->takes);
  if (c->takes != SIZE_MAX) c->takes -= n;
  c->received.append(static_cast<const char*>(data), n);
  return static_cast<long>(n);
}

long FakeReceive(int fd, void* buffer, size_t size) {
  FakeConsoleOs::Console* c = Find(fd);
  if (!c || c->closed) return -1;
  // Keys typed before the console went are delivered first. Here 0 means nothing typed yet, unlike
  // recv on a stream, where it means the end.
  if (c->typed.empty()) return c->gone ? -1 : 0;
  size_t n = std::min(size, c->typed.size());
  memcpy(buffer, c->typed.data(), n);
  c->typed.erase(0, n);
  return static_cast<long>(n);
}

void FakeClose(int fd) {
  if (fd == FakeConsoleOs::kListenFd) FakeConsole.listening = false;
  // The entry is marked, not erased: erasing would shift the later indexes, and Read can still
  // decode what a closed console received.
  if (FakeConsoleOs::Console* c = Find(fd)) c->closed = true;
}

bool FakeReplace(const char* path, const char* text, size_t length, uint64_t* file) {
  FakeConsole.files[path] = std::string(text, length);
  *file = 2;
  return true;
}

// The identity passed in is ignored, so the entry goes whoever wrote it.
void FakeRemoveOurs(const char* path, uint64_t) {
  FakeConsole.files.erase(path);
}

bool ReadFrom(const std::map<std::string, std::string>& files, const char* path, char* text,
              size_t size) {
  auto found = files.find(path);
  // An empty file counts as unreadable, just like a missing one.
  if (found == files.end() || found->second.empty()) return false;
  KitCopy(text, size, found->second.c_str());
  return true;
}

bool FakeReadSmall(const char* path, char* text, size_t size) {
  return ReadFrom(FakeConsole.files, path, text, size);
}

long FakeProcess() {
  return FakeConsole.process;
}

long FakeParent() {
  return FakeConsole.parent;
}

uid_t FakeUser() {
  return FakeConsole.user;
}

// A null or empty name selects the default directory. The path is filled in even when
// directoryProblem makes the call fail.
bool FakeOpenDirectory(const char* named, char* dir, size_t size, const char** problem, uid_t,
                       bool) {
  FakeConsole.dir = std::string("/fake/") + (named && named[0] ? named : "gatewell-console");
  KitCopy(dir, size, FakeConsole.dir.c_str());
  *problem = FakeConsole.directoryProblem;
  errno = 0;
  return !*problem;
}

// Derived from the pid, so different processes get different start values: 42 gives 420.
unsigned long long FakeProcessStart(long pid) {
  return static_cast<unsigned long long>(pid) * 10;
}

// The server's own process counts as alive without being listed; the start value is not compared.
bool FakeProcessAlive(long pid, unsigned long long) {
  return pid == FakeConsole.process || std::find(FakeConsole.alive.begin(), FakeConsole.alive.end(),
                                                 pid) != FakeConsole.alive.end();
}

}  // namespace

int FakeConsoleOs::Attach(uid_t uid, bool known) {
  Console c;
  // Taken before the push, so the third value is 7000 plus the new index: 7001 for the second
  // console. An unknown peer has uid 0, which is also root's, so known must be looked at first.
  c.peer = {known, known ? uid : 0, known ? 7000 + static_cast<long>(consoles.size()) : 0};
  consoles.push_back(c);
  int index = static_cast<int>(consoles.size()) - 1;
  waiting.push_back(index);
  return index;
}

// Decodes from the first byte with a fresh reader at each call, so calls don't affect one another.
// The index must be one that Attach returned.
FakeConsoleOs::View FakeConsoleOs::Read(int index) const {
  View view;
  ScreenReset(&view.screen);
  WatchReaderReset(&view.reader);
  const std::string& bytes = consoles[static_cast<size_t>(index)].received;
  WatchRead(&view.reader, &view.screen, reinterpret_cast<const uint8_t*>(bytes.data()),
            bytes.size());
  return view;
}

WatchServerOps InstallFakeConsole() {
  WatchServerOps saved = WatchServerOs;
  FakeConsole = FakeConsoleOs{};
  // Filled by position: FakeProcess and FakeParent have the same signature, so swapping them would
  // still compile.
  WatchServerOs = {FakeListen,  FakeAccept,        FakeSend,         FakeReceive,     FakeClose,
                   FakeReplace, FakeRemoveOurs,    FakeReadSmall,    FakeProcess,     FakeParent,
                   FakeUser,    FakeOpenDirectory, FakeProcessStart, FakeProcessAlive};
  return saved;
}

FakeClientOs FakeClient;

namespace {

constexpr int kNodeFd = 800;
FakeClientOs::Step current;  // the step the last wait found

FakeClientOs::Step Next() {
  // Throwing ends a test whose script is too short, where a real wait would hang. A script
  // therefore needs a step that makes the client leave.
  if (FakeClient.script.empty()) throw std::runtime_error("the client waits for what never comes");
  FakeClientOs::Step step = FakeClient.script.front();
  FakeClient.script.pop_front();
  return step;
}

bool ClientIsTerminal() {
  return FakeClient.terminal;
}

void ClientSignals() {}

bool ClientStopped() {
  return FakeClient.stopped;
}

// Reading the flag clears it, so one resize is reported once.
bool ClientResized() {
  bool was = FakeClient.resized;
  FakeClient.resized = false;
  return was;
}

bool ClientMakeRaw() {
  FakeClient.raw = true;
  return true;
}

void ClientRestore() {
  FakeClient.raw = false;
}

bool ClientSize(int* rows, int* columns) {
  ++FakeClient.sizesAsked;
  *rows = FakeClient.rows;
  *columns = FakeClient.columns;
  return true;
}

// Returns as poll does: 1 for something ready, 0 for a time-out, -1 for a wait cut short by a
// signal. Stop and Resize set their flags before returning -1, as a signal handler would have
// done.
int ClientWait(int fd, int, WatchReady* ready) {
  current = Next();
  switch (current.kind) {
    case FakeClientOs::Step::Keys:
      ready->keys = true;
      return 1;
    case FakeClientOs::Step::Node:
    case FakeClientOs::Step::NodeEnds:
      if (fd < 0) throw std::runtime_error("node bytes while the client is not connected");
      ready->socket = true;
      return 1;
    case FakeClientOs::Step::Stop:
      FakeClient.stopped = true;
      return -1;
    case FakeClientOs::Step::Resize:
      FakeClient.rows = current.rows;
      FakeClient.columns = current.columns;
      FakeClient.resized = true;
      return -1;
    case FakeClientOs::Step::TerminalGone:
      ready->terminalGone = true;
      return 1;
    case FakeClientOs::Step::Quiet:
      return 0;
  }
  return 0;
}

// Does not use up the step: a second read before the next wait gets the same bytes, and bytes
// beyond size are not kept for later.
long ClientReadKeys(uint8_t* keys, size_t size) {
  if (current.kind != FakeClientOs::Step::Keys) return 0;
  size_t n = std::min(size, current.bytes.size());
  memcpy(keys, current.bytes.data(), n);
  return static_cast<long>(n);
}

bool ClientWrite(const uint8_t* data, size_t length) {
  FakeClient.shown.append(reinterpret_cast<const char*>(data), length);
  return true;
}

int ClientConnect(const char*, WatchPeer* peer) {
  ++FakeClient.connects;
  if (FakeClient.connections.empty()) {
    errno = ENOENT;
    return -1;
  }
  FakeClientOs::Connection c = FakeClient.connections.front();
  // The last entry stays and answers all later attempts: with a refusal followed by a success, the
  // first connect fails and each one after it succeeds.
  if (FakeClient.connections.size() > 1) FakeClient.connections.pop_front();
  if (c.error) {
    errno = c.error;
    return -1;
  }
  *peer = c.peer;
  return kNodeFd;
}

long ClientRead(int, uint8_t* buffer, size_t size) {
  // A return of 0 is the end of the stream, as with read.
  if (current.kind == FakeClientOs::Step::NodeEnds) return 0;
  size_t n = std::min(size, current.bytes.size());
  memcpy(buffer, current.bytes.data(), n);
  return static_cast<long>(n);
}

void ClientSend(int, const uint8_t* data, size_t length) {
  FakeClient.sent.append(reinterpret_cast<const char*>(data), length);
}

void ClientClose(int) {}

bool ClientReadSmall(const char* path, char* text, size_t size) {
  return ReadFrom(FakeClient.files, path, text, size);
}

uid_t ClientUser() {
  return FakeClient.user;
}

bool ClientUserNamed(const char* name, uid_t* uid) {
  if (strcmp(name, "bbs") != 0) return false;
  *uid = 1000;
  return true;
}

bool ClientCurrentDirOwner(uid_t* uid) {
  *uid = 1000;
  return true;
}

// The clock stands still, so times shown are the same in every run. ClientLocalTime splits it
// without a time zone: 1700000000 gives 22:13.
time_t ClientNow() {
  return 1700000000;
}

void ClientLocalTime(time_t when, int* hour, int* minute) {
  *hour = static_cast<int>(when / 3600 % 24);
  *minute = static_cast<int>(when / 60 % 60);
}

bool ClientOpenDirectory(const char* named, char* dir, size_t size, const char** problem, uid_t,
                         bool) {
  KitCopy(dir, size,
          (std::string("/fake/") + (named && named[0] ? named : "gatewell-console")).c_str());
  *problem = FakeClient.directoryProblem;
  // Set last, because building the path above may itself change errno.
  errno = FakeClient.directoryErrno;
  return !*problem;
}

bool ClientProcessAlive(long pid, unsigned long long) {
  return std::find(FakeClient.alive.begin(), FakeClient.alive.end(), pid) != FakeClient.alive.end();
}

std::string Frame(uint8_t type, const void* payload, size_t length) {
  WatchQueue queue;
  WatchQueueClear(&queue);
  WatchQueuePush(&queue, type, payload, length);
  return std::string(reinterpret_cast<const char*>(queue.data), WatchQueueUsed(&queue));
}

}  // namespace

// ClientUser fills two neighbouring slots, so both lookups give the same user.
WatchClientOps InstallFakeClient() {
  WatchClientOps saved = WatchClientOs;
  FakeClient = FakeClientOs{};
  WatchClientOs = {ClientIsTerminal,
                   ClientSignals,
                   ClientStopped,
                   ClientResized,
                   ClientMakeRaw,
                   ClientRestore,
                   ClientSize,
                   ClientWait,
                   ClientReadKeys,
                   ClientWrite,
                   ClientConnect,
                   ClientRead,
                   ClientSend,
                   ClientClose,
                   ClientReadSmall,
                   ClientUser,
                   ClientUser,
                   ClientUserNamed,
                   ClientCurrentDirOwner,
                   ClientNow,
                   ClientLocalTime,
                   ClientOpenDirectory,
                   ClientProcessAlive};
  return saved;
}

std::string NodeHello(int node) {
  // The node number goes low byte first: 300 becomes 44, 1.
  const uint8_t hello[5] = {'G', 'W', '1', static_cast<uint8_t>(node & 0xFF),
                            static_cast<uint8_t>(node >> 8)};
  return Frame(WatchHello, hello, sizeof hello);
}

std::string NodeText(const std::string& text) {
  return Frame(WatchText, text.data(), text.size());
}

std::string NodeEnd(int status) {
  // One byte carries the status: 200 stays 200, but 256 would become 0.
  const uint8_t byte = static_cast<uint8_t>(status);
  return Frame(WatchEnd, &byte, 1);
}

std::string NodeScreen(const KitScreen& screen) {
  // Both statics outlive the call, so they are reset below; otherwise an earlier screen would
  // affect this one's bytes.
  static WatchQueue queue;
  static WatchMirror mirror;
  WatchQueueClear(&queue);
  WatchMirrorReset(&mirror);
  WatchUpdate(&screen, &mirror, &queue);
  return std::string(reinterpret_cast<const char*>(queue.data), WatchQueueUsed(&queue));
}
