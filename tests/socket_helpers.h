// Runs the built program as a BBS with a socket I/O method does: the caller's connection left
// open in the process as a descriptor, the BBS's end of it held by the test as the caller's
// terminal would be; standard input and output are pipes that must stay untouched.
#ifndef GATEWELL_TESTS_SOCKET_HELPERS_H
#define GATEWELL_TESTS_SOCKET_HELPERS_H

#include <sys/types.h>

#include <string>
#include <vector>

class SocketDoor {
 public:
  enum Handle { kSocket, kFile, kNothing };  // what the program finds at the handle
  struct Setup {
    std::string dir;
    std::vector<std::string> args;
    std::string program;  // what to run instead of the built program
    Handle handle = kSocket;
    int descriptor = 15;       // where the program finds it
    bool tcp = false;          // a TCP loopback connection (a real reset) for a socket pair
    bool nonBlocking = false;  // the BBS left its socket in non-blocking mode
    int bufferBytes = 0;       // the kernel's buffers for the connection, both ways; 0: default
  };
  explicit SocketDoor(const Setup& setup);
  ~SocketDoor();
  SocketDoor(const SocketDoor&) = delete;
  SocketDoor& operator=(const SocketDoor&) = delete;

  // Reads until the output holds text after what earlier waits consumed; false on time-out.
  bool WaitFor(const std::string& text, int timeoutMs = 5000);
  // Waits for text, lets the program reach its read, then types keys.
  void Answer(const std::string& prompt, const std::string& keys);
  void Type(const std::string& keys);
  // Each byte a write of its own with a pause, so that the program's reads find them apart.
  void TypeByteByByte(const std::string& keys);
  void HangUp();  // closes the caller's end: end of stream
  void Reset();   // closes it with SO_LINGER 0: a TCP reset
  // Waits for the end; the exit status, or -1 on time-out (the program is killed).
  int Finish(int timeoutMs = 5000);
  // Finish for a caller who reads nothing until the program has ended.
  int FinishUnread(int timeoutMs);
  // Sends what the connection takes now without a wait; the bytes taken.
  size_t Offer(const std::string& bytes);

  const std::string& output() const { return output_; }  // every byte from the socket
  const std::string& error() const { return error_; }
  const std::string& standardOutput() const { return stdout_; }
  // What is still unread on the program's standard input.
  std::string UnreadInput();
  // The file status flags of the program's end of the connection now (O_NONBLOCK, ...).
  int ProgramEndFlags() const;
  pid_t pid() const { return pid_; }

 private:
  bool ReadSome(int timeoutMs);
  pid_t pid_ = -1;
  int peer_ = -1;     // the caller's end
  int program_ = -1;  // a copy of the program's end, to look at its flags
  int stdinRead_ = -1, stdinWrite_ = -1, stdout_fd_ = -1, err_ = -1;
  size_t seen_ = 0;
  std::string output_, error_, stdout_;
  int status_ = -2;
};

// What the program writes on a socket that carries telnet or UTF-8, from the code page 437 bytes
// of a run on the standard streams.
std::string TelnetEscaped(const std::string& bytes);
std::string Utf8Of(const std::string& cp437);

#endif
