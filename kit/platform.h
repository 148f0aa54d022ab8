// The seam between the kit and the operating system: the caller's line, the clock, opening
// files and ending the process. Tests replace these to control keys, carrier, time and access.
#ifndef GATEWELL_KIT_PLATFORM_H
#define GATEWELL_KIT_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <ctime>

struct KitPlatformOps {
  // Keys from standard input: bytes read, 0 when none came within timeoutMs, -1 when the line
  // is gone (end of file, hang-up, SIGTERM).
  int (*ReadKeys)(uint8_t* buffer, int max, int timeoutMs);
  // Bytes to standard output, all of them; false when the line is gone.
  bool (*WriteBytes)(const uint8_t* data, size_t length);
  time_t (*Now)();
  int64_t (*MonotonicMs)();
  void (*LocalClock)(int* weekday, int* hour, int* minute);
  void (*Sleep)(int milliseconds);
  int (*Open)(const char* path, int flags, int mode);
  void (*Terminate)(int errorLevel);  // never returns (a test's fake throws)
};

extern KitPlatformOps KitOs;

// Puts a terminal on standard input into raw mode for the run; restored by KitLineRestore,
// also on exit.
void KitLineOpen();
void KitLineRestore();
bool KitLineIsTerminal();
// Waits up to timeoutMs (< 0: no limit) until fd is ready for events, letting hang-up signals
// in as every wait on the caller's line does: 1 ready, 0 not yet, -1 the line is gone.
int KitLineWait(int fd, short events, int timeoutMs);

#endif
