#include "tests/fake_console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kit/kit.h"

FakeConsoleOs FakeConsole;

namespace {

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

int FakeAccept(int, WatchPeer* peer) {
  if (FakeConsole.waiting.empty()) return -1;
  int index = FakeConsole.waiting.front();
  FakeConsole.waiting.pop_front();
  *peer = FakeConsole.Of(index).peer;
  return FakeConsoleOs::kListenFd + 1 + index;
}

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
  if (c->typed.empty()) return c->gone ? -1 : 0;
  size_t n = std::min(size, c->typed.size());
  memcpy(buffer, c->typed.data(), n);
  c->typed.erase(0, n);
  return static_cast<long>(n);
}

void FakeClose(int fd) {
  if (fd == FakeConsoleOs::kListenFd) FakeConsole.listening = false;
  if (FakeConsoleOs::Console* c = Find(fd)) c->closed = true;
}

bool FakeReplace(const char* path, const char* text, size_t length, uint64_t* file) {
  FakeConsole.files[path] = std::string(text, length);
  *file = 2;
  return true;
}

void FakeRemoveOurs(const char* path, uint64_t) {
  FakeConsole.files.erase(path);
}

bool FakeReadSmall(const char* path, char* text, size_t size) {
  auto found = FakeConsole.files.find(path);
  if (found == FakeConsole.files.end() || found->second.empty()) return false;
  KitCopy(text, size, found->second.c_str());
  return true;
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

bool FakeOpenDirectory(const char* named, char* dir, size_t size, const char** problem, uid_t,
                       bool) {
  FakeConsole.dir = std::string("/fake/") + (named && named[0] ? named : "gatewell-console");
  KitCopy(dir, size, FakeConsole.dir.c_str());
  *problem = FakeConsole.directoryProblem;
  errno = 0;
  return !*problem;
}

unsigned long long FakeProcessStart(long pid) {
  return static_cast<unsigned long long>(pid) * 10;
}

bool FakeProcessAlive(long pid, unsigned long long) {
  return pid == FakeConsole.process || std::find(FakeConsole.alive.begin(), FakeConsole.alive.end(),
                                                 pid) != FakeConsole.alive.end();
}

}  // namespace

int FakeConsoleOs::Attach(uid_t uid, bool known) {
  Console c;
  c.peer = {known, known ? uid : 0, known ? 7000 + static_cast<long>(consoles.size()) : 0};
  consoles.push_back(c);
  int index = static_cast<int>(consoles.size()) - 1;
  waiting.push_back(index);
  return index;
}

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
  WatchServerOs = {FakeListen,  FakeAccept,        FakeSend,         FakeReceive,     FakeClose,
                   FakeReplace, FakeRemoveOurs,    FakeReadSmall,    FakeProcess,     FakeParent,
                   FakeUser,    FakeOpenDirectory, FakeProcessStart, FakeProcessAlive};
  return saved;
}
