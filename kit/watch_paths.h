// The console directory and the processes named in state files, for the console's server and
// client (kit/watch_paths_posix.cc).
#ifndef GATEWELL_KIT_WATCH_PATHS_H
#define GATEWELL_KIT_WATCH_PATHS_H

#include <cstddef>

// The directory named, or by default $XDG_RUNTIME_DIR/gatewell, else gatewell-<uid> in the
// temporary directory; made 0700 when missing. False, with the reason, when it is not a
// directory of this user's own with no access for anyone else. Root's console may use another
// user's directory (own: false).
bool WatchOpenDirectory(const char* named, char* dir, size_t size, const char** problem,
                        bool own = true);
// When the process started (clock ticks after boot), so a reused process id is not taken for
// it; 0 when there is no such process.
unsigned long long WatchProcessStart(long pid);
// The process is there and is the one that was (started at start; 0: not known).
bool WatchProcessAlive(long pid, unsigned long long start);

#endif
