// The node console's seams to the operating system: the node's socket and files
// (kit/watch_server_posix.cc), and the console client's terminal and socket
// (kit/watch_client_posix.cc). Tests replace them to run both sides without a socket.
#ifndef GATEWELL_KIT_WATCH_OS_H
#define GATEWELL_KIT_WATCH_OS_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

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

// What a wait of the console client found.
struct WatchReady {
  bool socket;        // the node's socket has something (bytes, its end)
  bool keys;          // the sysop typed
  bool terminalGone;  // the sysop's terminal hung up
};

// The console client's: the sysop's terminal, the node's socket, the files and users
// (kit/watch_client_posix.cc).
struct WatchClientOps {
  bool (*IsTerminal)();  // standard input and output both are
  // Sets up the signals (kit/signals_posix.cc): a hang-up or termination stops the client, a
  // resize of the terminal redraws it.
  void (*Signals)();
  bool (*Stopped)();
  bool (*Resized)();  // true once after each change of the terminal's size
  // The terminal (kit/tty.h).
  bool (*MakeRaw)();
  void (*Restore)();
  bool (*Size)(int* rows, int* columns);
  // Waits up to timeoutMs (< 0: no limit) for the node's socket fd (-1: none) and the sysop's
  // keys, the signals let in: how many are ready, -1 when a signal came.
  int (*Wait)(int fd, int timeoutMs, WatchReady* ready);
  long (*ReadKeys)(uint8_t* keys, size_t size);       // 0 or -1: the terminal is gone
  bool (*Write)(const uint8_t* data, size_t length);  // all of it, or false
  // The node's socket, with its peer; -1 with errno.
  int (*Connect)(const char* path, WatchPeer* peer);
  long (*Read)(int fd, uint8_t* buffer, size_t size);        // 0: its end; -1 with errno
  void (*Send)(int fd, const uint8_t* data, size_t length);  // a node that is gone ends its stream
  void (*Close)(int fd);
  bool (*ReadSmall)(const char* path, char* text, size_t size);  // as WatchServerOps's
  uid_t (*User)();                                               // the effective user
  uid_t (*RealUser)();  // the one who runs the console, for the log
  bool (*UserNamed)(const char* name, uid_t* uid);
  bool (*CurrentDirOwner)(uid_t* uid);
  time_t (*Now)();
  void (*LocalTime)(time_t when, int* hour, int* minute);
  // As kit/watch_paths.h.
  bool (*OpenDirectory)(const char* named, char* dir, size_t size, const char** problem,
                        uid_t owner, bool make);
  bool (*ProcessAlive)(long pid, unsigned long long start);
};

extern WatchClientOps WatchClientOs;

#endif
