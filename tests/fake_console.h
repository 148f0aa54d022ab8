// A fake of the node console's seam (kit/watch_os.h): the console directory, the state file
// and the socket in memory, consoles that attach with the credentials a test gives them, type
// keys, stop reading or go away. KitTest puts it in place, so that no test's call makes a
// console directory or a socket.
#ifndef GATEWELL_TESTS_FAKE_CONSOLE_H
#define GATEWELL_TESTS_FAKE_CONSOLE_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "kit/watch.h"
#include "kit/watch_os.h"

struct FakeConsoleOs {
  static constexpr int kListenFd = 900;  // the consoles' descriptors follow it
  uid_t user = 1000;                     // the node's
  long process = 4242;
  long parent = 4241;
  const char* directoryProblem = nullptr;  // the directory cannot be used, for this reason
  std::string dir;                         // as opened
  bool listening = false;
  std::map<std::string, std::string> files;  // path: text
  std::vector<long> alive;                   // processes that run, besides this one

  // One console, from its connection on.
  struct Console {
    WatchPeer peer;
    std::string typed;        // bytes for the node to receive
    std::string received;     // everything the node sent it
    size_t takes = SIZE_MAX;  // bytes it still reads; then the socket is full
    bool gone = false;        // the console went away
    bool closed = false;      // the node closed it
  };
  std::vector<Console> consoles;
  std::deque<int> waiting;  // at the listening socket, not yet accepted

  // A console connecting with these credentials; its index in consoles.
  int Attach(uid_t uid, bool known = true);
  Console& Of(int index) { return consoles[static_cast<size_t>(index)]; }
  // What the node sent console index, as a console reads it.
  struct View {
    KitScreen screen;
    WatchReader reader;
  };
  View Read(int index) const;
};

extern FakeConsoleOs FakeConsole;

// Puts a fresh fake in place of the seam, until the returned table is put back.
WatchServerOps InstallFakeConsole();

// The console client's side (kit/watch_client.cc): the sysop's terminal and the node's socket
// played by a script, one step a wait.
struct FakeClientOs {
  struct Step {
    enum Kind { Keys, Node, NodeEnds, Stop, Resize, TerminalGone, Quiet } kind;
    std::string bytes;  // the sysop's keys, or what the node sends
    int rows = 0, columns = 0;
  };
  std::deque<Step> script;
  bool terminal = true;
  bool raw = false;
  bool stopped = false;
  bool resized = false;
  int rows = 25, columns = 80;
  int sizesAsked = 0;
  uid_t user = 1000;
  std::string shown;  // every byte written to the sysop's terminal
  std::string sent;   // every key sent to the node
  // What each Connect finds, in order: a peer, or the errno of a failure; the last repeats.
  struct Connection {
    int error;  // 0: connected
    WatchPeer peer;
  };
  std::deque<Connection> connections;
  int connects = 0;
  std::map<std::string, std::string> files;
  std::vector<long> alive;
  const char* directoryProblem = nullptr;
  int directoryErrno = 0;

  void Keys(const std::string& keys) { script.push_back({Step::Keys, keys}); }
  void Node(const std::string& bytes) { script.push_back({Step::Node, bytes}); }
  void Then(Step::Kind kind) { script.push_back({kind, ""}); }
  void Resize(int r, int c) { script.push_back({Step::Resize, "", r, c}); }
};

extern FakeClientOs FakeClient;

// Puts a fresh fake in place of the client's seam, until the returned table is put back.
WatchClientOps InstallFakeClient();

// Frames of a node, as the server sends them.
std::string NodeHello(int node);
std::string NodeText(const std::string& text);
std::string NodeEnd(int status);
// Every row of screen, as a first update sends it.
std::string NodeScreen(const KitScreen& screen);

#endif
