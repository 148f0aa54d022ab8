// Watching a node from another terminal: the console protocol, its bounded queue, the node
// state file and the checks on the console's directory and peers. Plain logic, no system calls;
// the server (kit/watch_server.cc) and the client (kit/watch_client.cc) use it.
//
// The server sends frames: a type byte, a 16-bit little-endian payload length, the payload.
//   'H' hello: "GW1" and the node (2 bytes, little-endian)
//   'R' row: the row (1 byte), then 80 pairs of character and attribute
//   'C' cursor: row, column (1 byte each)
//   'T' text: a notice for the sysop (a second console, a refusal)
//   'E' end: the call's exit status (1 byte); 200 means the node is now in a door
// The console sends the sysop's keys as they are typed: raw bytes, no frames.
#ifndef GATEWELL_KIT_WATCH_H
#define GATEWELL_KIT_WATCH_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "kit/screen.h"

constexpr uint8_t WatchHello = 'H';
constexpr uint8_t WatchRow = 'R';
constexpr uint8_t WatchCursor = 'C';
constexpr uint8_t WatchText = 'T';
constexpr uint8_t WatchEnd = 'E';
constexpr char WatchVersion[] = "GW1";
constexpr size_t WatchFrameHeader = 3;
constexpr size_t WatchRowPayload = 1 + 2 * KitScreenColumns;
constexpr size_t WatchPayloadMax = WatchRowPayload;
// About three whole screens: a console that falls further behind is redrawn, not caught up.
constexpr size_t WatchQueueSize = 16384;
constexpr uint8_t WatchDetachKey = 0x1D;  // Ctrl-]

// Bytes waiting for the console, in whole frames.
struct WatchQueue {
  uint8_t data[WatchQueueSize];
  size_t start;  // first byte not yet written
  size_t end;
};

void WatchQueueClear(WatchQueue* queue);
size_t WatchQueueUsed(const WatchQueue* queue);
// False, and nothing queued, when the frame does not fit.
bool WatchQueuePush(WatchQueue* queue, uint8_t type, const void* payload, size_t length);
// Takes the first count bytes off: those the socket took.
void WatchQueueConsume(WatchQueue* queue, size_t count);

// What the console was last sent: it gets only the rows that differ from it.
struct WatchMirror {
  KitCell cells[KitScreenRows][KitScreenColumns];
  int cursorRow, cursorColumn;
  bool whole;  // the next update sends every row
};

void WatchMirrorReset(WatchMirror* mirror);
// Queues the rows of screen that differ from the mirror and the cursor, all or nothing: when
// they do not fit, nothing is queued and the next update that fits sends the whole screen.
// Returns false in that case.
bool WatchUpdate(const KitScreen* screen, WatchMirror* mirror, WatchQueue* queue);

// The console's side: frames read from the stream, in any pieces, applied to a screen.
struct WatchReader {
  uint8_t frame[WatchFrameHeader + WatchPayloadMax];
  size_t used;
  bool helloSeen;
  bool broken;  // a frame the console does not know: the stream cannot be followed
  int node;
  int endStatus;  // -1 until an 'E' frame came
  char text[WatchPayloadMax + 1];
  bool textNew;
};

void WatchReaderReset(WatchReader* reader);
// Feeds bytes; the rows they carry go into screen, marked changed.
void WatchRead(WatchReader* reader, KitScreen* screen, const uint8_t* bytes, size_t length);

// A node's state file: who the caller is and where, for the console across door visits and for
// the list of nodes.
struct WatchNodeState {
  int node;
  long pid;  // Gatewell's process, then its parent's: the loop that runs the door
  unsigned long long pidStart;
  long parent;
  unsigned long long parentStart;
  char name[36];
  int level;
  int minutes;  // minutes left when written
  bool local;
  bool inDoor;
  char door[81];
  long long since;    // when the caller got to the menu or the door, calendar seconds
  long long written;  // when this was written
  char doorDir[256];  // the node's door directory; empty in a file of an older version
};

// Text of the state file: one "key value" per line; names cut and made printable.
size_t WatchStateFormat(const WatchNodeState& state, char* out, size_t size);
bool WatchStateParse(const char* text, WatchNodeState* state);
// Minutes left now: in a door the clock went on since the file was written.
int WatchMinutesLeft(const WatchNodeState& state, time_t now);
// "menu" or "door NAME since HH:MM", the time of day of state.since given.
void WatchWhere(const WatchNodeState& state, int hour, int minute, char* out, size_t size);

// Why the console directory cannot be used, or null. Like tmux's socket directory: a directory
// of the expected user (the node's own, or for a console the BBS's) with no access for anyone
// else.
const char* WatchDirectoryProblem(bool isDirectory, uid_t owner, mode_t mode, uid_t expected);
// Only the same user and root may watch a node.
bool WatchPeerAllowed(uid_t peer, uid_t self);

// The socket and state file names in dir; false when too long for a socket address.
bool WatchSocketPath(const char* dir, int node, char* out, size_t size);
bool WatchStatePath(const char* dir, int node, char* out, size_t size);

#endif
