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
// After the kernel read the caller's keys (count of them in keys): a console attaching or
// leaving, the sysop's keys, chat. The keys for the door go into out (size bytes; WatchKeysMax
// + count + 1 always enough), the console's typed ones first; returns their number. consoleTyped:
// the console's sysop typed a key, which keeps the caller's inactivity time-out away as well.
int WatchService(const uint8_t* keys, int count, uint8_t* out, int size, bool* consoleTyped);
// The call ends with errorLevel: the console is told; the node's state says "in a door" after
// 200, and is removed otherwise.
void WatchExit(int errorLevel);

// Forgets the node's console as a fresh session does: its descriptors closed, its files left.
void WatchReset();

#endif
