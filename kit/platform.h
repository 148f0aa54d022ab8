// The kit's seams to the operating system, one table a subject, each filled by its platform
// file: the caller's bytes on the standard streams, the clocks, the process and the terminal
// (files are kit/files_platform.h's). Tests replace them to control keys, carrier, time and
// the exit.
#ifndef GATEWELL_KIT_PLATFORM_H
#define GATEWELL_KIT_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <ctime>

// The caller's line on standard input and output (kit/line_posix.cc).
struct KitStreamOps {
  // Bytes from standard input: how many were read, 0 when none came within timeoutMs, -1 when
  // the line is gone (end of file, hang-up, SIGTERM).
  int (*ReadBytes)(uint8_t* buffer, int max, int timeoutMs);
  // Bytes to standard output: how many the line took within timeoutMs (fewer than length, 0
  // when the caller reads nothing), -1 when the line is gone.
  long (*WriteBytes)(const uint8_t* data, size_t length, int timeoutMs);
};

extern KitStreamOps KitStreams;

// The clocks (kit/clock_posix.cc): the calendar, a monotonic clock for every wait and time-out,
// the local weekday and time of day, and a pause.
struct KitClockOps {
  time_t (*Now)();
  int64_t (*MonotonicMs)();
  void (*LocalClock)(int* weekday, int* hour, int* minute);
  void (*Sleep)(int milliseconds);
};

extern KitClockOps KitClock;

// The process (kit/process_posix.cc).
struct KitProcessOps {
  bool (*CurrentDir)(char* dir, size_t size);    // false (and "") when not known
  const char* (*Environment)(const char* name);  // null when not set
  bool (*ChangeDir)(const char* path);
  void (*Terminate)(int errorLevel);  // never returns (a test's fake throws)
};

extern KitProcessOps KitProcess;

// The terminal beyond the caller's line (kit/shell_posix.cc).
struct KitTerminalOps {
  // Runs program on the terminal, already in its own mode, and waits for it. The program gets
  // default signal dispositions and the signal mask Gatewell was started with (hang-ups let
  // through); the terminal's foreground is taken back afterwards.
  void (*RunShell)(const char* program);
  bool (*Size)(int* rows, int* columns);  // false when not known
  // True once after each change of the terminal's size; the first call starts watching.
  bool (*Resized)();
};

extern KitTerminalOps KitTerminal;

// Puts a terminal on standard input into raw mode for the run; restored by KitLineRestore,
// also on exit.
void KitLineOpen();
void KitLineRestore();
bool KitLineIsTerminal();
bool KitStandardOutputIsTerminal();
// True when standard error and standard output are one file (the same pseudo-terminal).
bool KitStandardErrorIsOutput();
// Waits up to timeoutMs (< 0: no limit) until fd is ready for events, letting hang-up signals
// in as every wait on the caller's line does: 1 ready, 0 not yet, -1 the line is gone.
int KitLineWait(int fd, short events, int timeoutMs);
// Descriptors that the line's waits for keys watch as well until the next call (count 0: none),
// so that the kernel waits once for all; what each is ready for is added to its revents.
constexpr int KitLineWaitAlsoMax = 4;
void KitLineWaitAlso(struct pollfd* fds, int count);

// Hang-up signals (kit/signals_posix.cc), set up by KitSignalsEarly.
struct pollfd;
// True once a hang-up or termination signal has come, also while it is still held back.
bool KitHangUpSeen();
// ppoll with the hang-up signals let in for the wait; timeoutMs < 0: no time-out.
int KitWaitWithHangUps(pollfd* fds, int count, int timeoutMs);
// Lets the hang-up signals in (a write the caller stopped reading must not keep them out), and
// holds them again.
void KitLetHangUpsIn(bool in);
// A blocking write started within the next milliseconds returns by then (with what it wrote,
// or EINTR); 0 disarms. For descriptors shared with the BBS, which stay blocking.
void KitBoundWrite(int milliseconds);
// In a child before exec: default dispositions and the mask the program was started with, the
// hang-up signals let through.
void KitSignalsForChild();
// While a program of the sysop's has the terminal, the keys' signals (Ctrl-C, Ctrl-\, Ctrl-Z)
// reach the whole process group: they are the program's, so this process ignores them, and
// takes them back as they were after.
void KitKeySignalsToChild(bool child);
// Makes this process group the terminal's foreground again, where a terminal is on standard
// input.
void KitTakeForeground();
// True once after each change of the terminal's size; the first call starts watching.
bool KitResizeSeen();
// The console client's signals: a hang-up or termination (KitHangUpSeen) and a resize of its
// terminal (KitResizeSeen) are held except while it waits in KitConsoleWait, as ppoll with
// them let in.
void KitSignalsForConsole();
int KitConsoleWait(pollfd* fds, int count, int timeoutMs);

#endif
