// The console directory and the processes named in state files, for the console's server and
// client (kit/watch_paths_posix.cc).
#ifndef GATEWELL_KIT_WATCH_PATHS_H
#define GATEWELL_KIT_WATCH_PATHS_H

#include <cstddef>

// The console directory's name in the door directory when "ConsoleDir" names none: a directory
// of the BBS's user that nobody else can make first, and one for each door directory, so two
// BBSes or door directories of one user never share a node's console.
constexpr char WatchDefaultDirName[] = "gatewell-console";

#include <sys/types.h>

// The directory named (a relative name in the current directory, the door directory), or by
// default gatewell-console in the door directory, as an absolute path. With make, it is made
// 0700 when missing, with any missing parents. False, with the reason, when it is not a
// directory of owner's with no access for anyone else.
bool WatchOpenDirectory(const char* named, char* dir, size_t size, const char** problem,
                        uid_t owner, bool make);
// When the process started (clock ticks after boot), so a reused process id is not taken for
// it; 0 when there is no such process.
unsigned long long WatchProcessStart(long pid);
// The process is there and is the one that was (started at start; 0: not known).
bool WatchProcessAlive(long pid, unsigned long long start);
// A state file's text, read whole without following a link (size - 1 bytes at most, terminated);
// false when it cannot be read or is empty.
bool WatchReadSmall(const char* path, char* text, size_t size);
// Who is at the other end of a connected Unix socket, as the kernel says.
struct WatchPeer;
void WatchPeerOf(int fd, WatchPeer* peer);

#endif
