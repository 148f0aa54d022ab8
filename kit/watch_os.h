// The node console's seam to the operating system: the node's socket and files
// (kit/watch_server_posix.cc). Tests replace it to attach consoles without a socket.
#ifndef GATEWELL_KIT_WATCH_OS_H
#define GATEWELL_KIT_WATCH_OS_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// Who is at the other end of a console's socket.
struct WatchPeer {
  bool known;  // false: the credentials could not be read
  uid_t uid;
  long pid;
};

struct WatchServerOps {
  // A socket listening at path, for this user only, in place of a socket that a run that did
  // not end left there; it never blocks. The descriptor, or -1 with errno (ENOTSOCK: something
  // other than a socket is at path). *file names the socket's file for RemoveOurs.
  int (*Listen)(const char* path, uint64_t* file);
  // A console waiting at the listening socket, with its peer: the descriptor, never blocking;
  // -1 when none waits now, -2 with errno when the socket can take none any more.
  int (*Accept)(int listenFd, WatchPeer* peer);
  // Never wait: the bytes taken or read, 0 when none now, -1 when the console is gone.
  long (*Send)(int fd, const void* data, size_t length);
  long (*Receive)(int fd, void* buffer, size_t size);
  void (*Close)(int fd);
  // Replaces path whole with text (mode 0600, no link followed): a reader never sees half of
  // it. *file as for Listen.
  bool (*Replace)(const char* path, const char* text, size_t length, uint64_t* file);
  // Removes path when it is still the file made (another run may have replaced it).
  void (*RemoveOurs)(const char* path, uint64_t file);
  // The whole of a small file, terminated (size - 1 bytes at most); false when there is none.
  bool (*ReadSmall)(const char* path, char* text, size_t size);
  long (*Process)();  // this process
  long (*Parent)();
  uid_t (*User)();  // its effective user
  // As kit/watch_paths.h.
  bool (*OpenDirectory)(const char* named, char* dir, size_t size, const char** problem,
                        uid_t owner, bool make);
  unsigned long long (*ProcessStart)(long pid);
  bool (*ProcessAlive)(long pid, unsigned long long start);
};

extern WatchServerOps WatchServerOs;

#endif
