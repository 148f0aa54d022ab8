/*
 * Forks a program with a connection placed at a chosen descriptor and plays the caller at the
 * other end. Bytes from the program reach output_ through ReadSome, which both WaitFor and Finish
 * drive; standard output and standard error are collected only in Finish, once the program has
 * ended. A status_ of -2 means the child has not been reaped yet, and both Finish and the
 * destructor decide by it.
 */
#include "tests/socket_helpers.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "kit/telnet.h"
#include "kit/utf8.h"
#include "tests/test_helpers.h"

namespace {

// A connected TCP pair on the loopback interface.
void TcpPair(int ends[2]) {
  // Binding to port 0 lets the kernel pick a free port, which getsockname then puts in address for
  // the connect. One thread can connect and then accept, because the kernel completes the
  // handshake for a listening socket on its own.
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("listen");
  }
  ends[0] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(ends[0], reinterpret_cast<sockaddr*>(&address), size) != 0) {
    throw std::runtime_error("connect");
  }
  ends[1] = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (ends[1] < 0) throw std::runtime_error("accept");
}

}  // namespace

SocketDoor::SocketDoor(const Setup& setup) {
  int ends[2] = {-1, -1};
  if (setup.handle == kSocket) {
    if (setup.tcp) {
      TcpPair(ends);
    } else if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      throw std::runtime_error("socketpair");
    }
    // Status flags belong to the open file description, so the copy made by dup2 in the child and
    // program_ in the parent share them. That is how ProgramEndFlags sees a change the program
    // makes.
    if (setup.nonBlocking) fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    if (setup.bufferBytes > 0) {
      setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &setup.bufferBytes, sizeof setup.bufferBytes);
      setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &setup.bufferBytes, sizeof setup.bufferBytes);
    }
  } else if (setup.handle == kFile) {
    ends[1] = open((setup.dir + "/DOORS.LST").c_str(), O_RDONLY | O_CLOEXEC);
  }
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  // Written before the fork; 14 bytes fit in an empty pipe, so this cannot block. UnreadInput
  // later shows whether the program took them.
  if (write(in[1], "typed on stdin", 14) != 14) throw std::runtime_error("write");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Every descriptor here is close-on-exec; the ones the program gets are placed by dup2.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (ends[1] >= 0) dup2(ends[1], setup.descriptor);
    // _exit skips the exit handlers and stdio buffers the child copied from the test process.
    if (chdir(setup.dir.c_str()) != 0) _exit(127);
    for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK", "COMSPEC"}) unsetenv(name);
    std::vector<char*> argv;
    const char* program = setup.program.empty() ? GATEWELL_BINARY : setup.program.c_str();
    argv.push_back(const_cast<char*>(program));
    for (const std::string& a : setup.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // An ignored signal stays ignored across exec. With the default restored, an unguarded write
    // to a closed connection kills the program, and Finish reports 128 + 13 = 141.
    signal(SIGPIPE, SIG_DFL);
    execv(program, argv.data());
    _exit(127);
  }
  peer_ = ends[0];
  // While this copy is open, the program's exit brings no end of stream on peer_, so Finish has to
  // watch the process itself.
  program_ = setup.handle == kSocket ? ends[1] : -1;
  if (setup.handle == kFile) close(ends[1]);
  stdinRead_ = in[0];
  stdinWrite_ = in[1];
  // The parent's write ends must go, or the read loops in Finish would never reach end of file.
  close(out[1]);
  stdout_fd_ = out[0];
  close(err[1]);
  err_ = err[0];
}

SocketDoor::~SocketDoor() {
  if (status_ == -2 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {peer_, program_, stdinRead_, stdinWrite_, stdout_fd_, err_}) {
    if (fd >= 0) close(fd);
  }
}

bool SocketDoor::ReadSome(int timeoutMs) {
  if (peer_ < 0) return false;
  pollfd p = {peer_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  ssize_t n = recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT);
  // An interrupted read counts as success without adding bytes, so a draining loop tries again;
  // end of stream and other errors return false.
  if (n <= 0) return n < 0 && errno == EINTR;
  output_.append(buffer, static_cast<size_t>(n));
  return true;
}

bool SocketDoor::WaitFor(const std::string& text, int timeoutMs) {
  return WaitForText(output_, &seen_, text, timeoutMs, [this](int left) {
    ReadSome(left);
    return peer_ >= 0;
  });
}

void SocketDoor::Type(const std::string& keys) {
  if (peer_ < 0) return;
  ssize_t n = send(peer_, keys.data(), keys.size(), MSG_NOSIGNAL);
  (void)n;  // a program already gone is seen by the test's next check
}

void SocketDoor::Answer(const std::string& prompt, const std::string& keys) {
  if (!WaitFor(prompt)) throw std::runtime_error("prompt never came: " + prompt);
  // The program discards typed-ahead keys right after its prompt; let it reach its read.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Type(keys);
}

void SocketDoor::TypeByteByByte(const std::string& keys) {
  for (char c : keys) {
    Type(std::string(1, c));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
}

void SocketDoor::HangUp() {
  if (peer_ >= 0) close(peer_);
  peer_ = -1;
}

void SocketDoor::Reset() {
  // Must be set before HangUp closes the descriptor, since the close acts on it.
  linger off = {1, 0};
  if (peer_ >= 0) setsockopt(peer_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  HangUp();
}

int SocketDoor::Finish(int timeoutMs) {
  if (status_ != -2) return status_;
  int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    int raw;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    if (NowMs() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      status_ = -1;
      break;
    }
    // Reading while waiting keeps a program with much to write from blocking on a full connection.
    // The sleep prevents a busy loop once peer_ is closed, when ReadSome returns at once.
    if (!ReadSome(20)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Collects what was still in the connection when the program ended; 50 ms without a byte ends
  // it.
  while (ReadSome(50)) {
  }
  char buffer[4096];
  ssize_t n;
  while ((n = read(err_, buffer, sizeof buffer)) > 0) error_.append(buffer, static_cast<size_t>(n));
  while ((n = read(stdout_fd_, buffer, sizeof buffer)) > 0) {
    stdout_.append(buffer, static_cast<size_t>(n));
  }
  return status_;
}

int SocketDoor::FinishUnread(int timeoutMs) {
  // With a time-out of 0, Finish checks once for an ended child, then kills it and returns -1.
  return WaitUntilEnded(pid_, timeoutMs) ? Finish() : Finish(0);
}

size_t SocketDoor::Offer(const std::string& bytes) {
  ssize_t n = peer_ < 0 ? -1 : send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

std::string SocketDoor::UnreadInput() {
  // Without this close the loop below would block after the last byte instead of seeing end of
  // file. The bytes are consumed, so a second call returns an empty string.
  close(stdinWrite_);
  stdinWrite_ = -1;
  std::string unread;
  char buffer[256];
  ssize_t n;
  while ((n = read(stdinRead_, buffer, sizeof buffer)) > 0)
    unread.append(buffer, static_cast<size_t>(n));
  return unread;
}

int SocketDoor::ProgramEndFlags() const {
  return program_ >= 0 ? fcntl(program_, F_GETFL) : -1;
}

std::string TelnetEscaped(const std::string& bytes) {
  // Room for the worst case, every byte doubled: three bytes with one 0xFF among them get six and
  // use four.
  std::string out(bytes.size() * 2, '\0');
  size_t n = TelnetEscape(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                          reinterpret_cast<uint8_t*>(out.data()));
  return out.substr(0, n);
}

std::string Utf8Of(const std::string& cp437) {
  // A code page 437 character needs at most three bytes in UTF-8: 0xC9, a frame corner, becomes E2
  // 95 94.
  std::string out(cp437.size() * 3, '\0');
  size_t n = Utf8FromCp437(reinterpret_cast<const uint8_t*>(cp437.data()), cp437.size(),
                           reinterpret_cast<uint8_t*>(out.data()));
  return out.substr(0, n);
}
