// The node's console, as the door's kernel sees it (kit/watch_server.cc).
#ifndef GATEWELL_KIT_WATCH_SERVER_H
#define GATEWELL_KIT_WATCH_SERVER_H

#include <poll.h>

#include <cstdint>

constexpr int WatchWaitFdMax = 2;
constexpr int WatchKeysMax = 256;  // the console's keys held for one pass

// Before the kernel's wait: sends the console what changed and gives the descriptors for the
// line's wait to watch as well (the listening socket, the console). Opens the node's console
// at the first call.
int WatchWaitFds(pollfd* fds, int max);
// After the wait: which of them are ready.
void WatchWaitDone(const pollfd* fds, int count);
// A console server runs for this call.
bool WatchRunning();
// After the kernel read the caller's keys: a console attaching, the console's bytes read. The
// console's typed keys of the pass go into typed (WatchKeysMax), their number returned; lost:
// the console went away, so a chat of its sysop ends. 0 and false when no server runs.
int WatchTakeKeys(uint8_t* typed, bool* lost);
// After the kernel acted on the pass's keys: the terminal's size, the console's screen.
void WatchAfterKeys();
// The call ends with errorLevel: the console is told; the node's state says "in a door" after
// 200, and is removed otherwise.
void WatchExit(int errorLevel);

// Forgets the node's console as a fresh session does: its descriptors closed, its files left.
void WatchReset();

#endif
