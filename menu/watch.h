// The sysop's commands beside the door menu: --console NODE watches a node live, --nodes lists
// the callers.
#ifndef GATEWELL_MENU_WATCH_H
#define GATEWELL_MENU_WATCH_H

// Each gets the whole command line, the command its first argument; returns the exit status.
int WatchNodesCommand(int argc, const char* const* argv);
int WatchConsoleCommand(int argc, const char* const* argv);

#endif
