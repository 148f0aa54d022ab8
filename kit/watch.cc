/*
 * Mirrors a node's screen to a sysop's console as frames, and writes and reads the text that
 * describes a node's state. On the sending side WatchUpdate compares the screen with a mirror of
 * what was queued before and puts the differences into a queue. On the console's side WatchRead
 * joins the bytes into frames again and applies them to a screen of its own. Mirror, queue and
 * reader must be reset before their first use. The code does no I/O: its callers move the bytes,
 * read the files and supply the owners and modes that are tested here.
 */
#include "kit/watch.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/kit.h"

namespace {

// Names in the state file and on the list: control bytes could move the sysop's cursor. out
// may be text itself.
void CopyPrintable(char* out, size_t size, const char* text) {
  // KitVisible can write more bytes than it has read (^A for one byte), so it works from a copy;
  // otherwise it would overwrite text still to come when out is text. The copy holds at most 511
  // bytes.
  char raw[512];
  KitCopy(raw, sizeof raw, text);
  KitVisible(out, size, raw);
}

// Handles one complete frame. Text is taken even before the hello; any other frame must wait for a
// hello with the right version bytes, or the reader is marked broken and WatchRead takes nothing
// more.
void Apply(WatchReader* reader, KitScreen* screen) {
  uint8_t type = reader->frame[0];
  size_t length = reader->frame[1] | static_cast<size_t>(reader->frame[2]) << 8;
  const uint8_t* payload = reader->frame + WatchFrameHeader;
  if (type == WatchText) {
    memcpy(reader->text, payload, length);
    reader->text[length] = '\0';
    CopyPrintable(reader->text, sizeof reader->text, reader->text);
    reader->textNew = true;
    return;
  }
  if (!reader->helloSeen) {
    if (type != WatchHello || length != 5 || memcmp(payload, WatchVersion, 3) != 0) {
      reader->broken = true;
      return;
    }
    reader->helloSeen = true;
    // Low byte first: the bytes 44 and 1 make node 300.
    reader->node = payload[3] | payload[4] << 8;
    return;
  }
  switch (type) {
    case WatchRow: {
      // A wrong length or a row off the screen drops the frame, as the loop below relies on both.
      // After the row number come character and attribute for each column, so column 3 is in bytes
      // 7 and 8.
      if (length != WatchRowPayload || payload[0] >= KitScreenRows) break;
      int row = payload[0];
      for (int column = 0; column < KitScreenColumns; ++column) {
        screen->cells[row][column] = {payload[1 + 2 * column], payload[2 + 2 * column]};
      }
      screen->rowChanged[row] = true;
      break;
    }
    case WatchCursor:
      if (length != 2) break;
      screen->cursorRow = payload[0] < KitScreenRows ? payload[0] : KitScreenRows - 1;
      screen->cursorColumn = payload[1] < KitScreenColumns ? payload[1] : KitScreenColumns - 1;
      break;
    case WatchEnd:
      if (length == 1) reader->endStatus = payload[0];
      break;
    default:
      break;  // a newer server's frame: skipped whole
  }
}

// Finds the first line that starts with key and a space; the space keeps "pid" from matching
// "pidstart 5". The returned pointer runs on into the lines after it, so the caller must stop at
// the newline.
const char* Field(const char* text, const char* key) {
  size_t length = strlen(key);
  for (const char* line = text; line && *line;) {
    if (strncmp(line, key, length) == 0 && line[length] == ' ') return line + length + 1;
    line = strchr(line, '\n');
    if (line) ++line;
  }
  return nullptr;
}

// A missing key leaves out empty, and a value too long is cut; size must be at least 1.
void TextField(const char* text, const char* key, char* out, size_t size) {
  out[0] = '\0';
  const char* value = Field(text, key);
  if (!value) return;
  size_t length = strcspn(value, "\n");
  if (length >= size) length = size - 1;
  memcpy(out, value, length);
  out[length] = '\0';
}

// found is only ever cleared here, so one flag set to true beforehand can gather the result of
// many calls.
long long NumberField(const char* text, const char* key, bool* found) {
  const char* value = Field(text, key);
  if (!value) {
    *found = false;
    return 0;
  }
  return strtoll(value, nullptr, 10);
}

}  // namespace

void WatchQueueClear(WatchQueue* queue) {
  queue->start = queue->end = 0;
}

size_t WatchQueueUsed(const WatchQueue* queue) {
  return queue->end - queue->start;
}

bool WatchQueuePush(WatchQueue* queue, uint8_t type, const void* payload, size_t length) {
  if (length > WatchPayloadMax) return false;
  size_t need = WatchFrameHeader + length;
  // The waiting bytes stay in one piece between start and end. When the room after them is short,
  // they move to the front to win back what was already consumed.
  if (queue->end + need > WatchQueueSize && queue->start > 0) {
    size_t used = WatchQueueUsed(queue);
    memmove(queue->data, queue->data + queue->start, used);
    queue->start = 0;
    queue->end = used;
  }
  if (queue->end + need > WatchQueueSize) return false;
  uint8_t* frame = queue->data + queue->end;
  frame[0] = type;
  // The length goes low byte first, as WatchRead expects: 300 is sent as 44 and 1.
  frame[1] = static_cast<uint8_t>(length & 0xFF);
  frame[2] = static_cast<uint8_t>(length >> 8);
  if (length > 0) memcpy(frame + WatchFrameHeader, payload, length);
  queue->end += need;
  return true;
}

void WatchQueueConsume(WatchQueue* queue, size_t count) {
  if (count > WatchQueueUsed(queue)) count = WatchQueueUsed(queue);
  queue->start += count;
  // An emptied queue starts at the front again, so the next push has the whole buffer without
  // moving anything.
  if (queue->start == queue->end) queue->start = queue->end = 0;
}

void WatchMirrorReset(WatchMirror* mirror) {
  memset(mirror, 0, sizeof *mirror);
  // No position on the screen equals -1, so together with whole the first update sends all rows
  // and the cursor.
  mirror->cursorRow = mirror->cursorColumn = -1;
  mirror->whole = true;
}

// Adds up the size of all frames first, then queues either the whole update or nothing. False
// means it did not fit, and the next call tries again with every row.
bool WatchUpdate(const KitScreen* screen, WatchMirror* mirror, WatchQueue* queue) {
  bool rows[KitScreenRows];
  size_t need = 0;
  for (int row = 0; row < KitScreenRows; ++row) {
    rows[row] = mirror->whole ||
                memcmp(screen->cells[row], mirror->cells[row], sizeof mirror->cells[row]) != 0;
    if (rows[row]) need += WatchFrameHeader + WatchRowPayload;
  }
  // The position is brought onto the screen before it is compared and sent, so a cursor moving
  // about outside the edge causes no frames.
  int cursorRow = screen->cursorRow < 0                ? 0
                  : screen->cursorRow >= KitScreenRows ? KitScreenRows - 1
                                                       : screen->cursorRow;
  int cursorColumn = screen->cursorColumn < 0                   ? 0
                     : screen->cursorColumn >= KitScreenColumns ? KitScreenColumns - 1
                                                                : screen->cursorColumn;
  // Changed rows bring the cursor along even if it stayed put, so a batch of rows ends with its
  // position.
  bool cursor = need > 0 || cursorRow != mirror->cursorRow || cursorColumn != mirror->cursorColumn;
  if (cursor) need += WatchFrameHeader + 2;
  if (need == 0) return true;
  // Counting the waiting bytes is enough, even when they do not start at the front, because
  // WatchQueuePush closes that gap when it needs the room.
  if (WatchQueueUsed(queue) + need > WatchQueueSize) {
    // Past the bound: the caller's output goes on; the console gets it all anew later.
    mirror->whole = true;
    return false;
  }
  for (int row = 0; row < KitScreenRows; ++row) {
    if (!rows[row]) continue;
    uint8_t payload[WatchRowPayload];
    payload[0] = static_cast<uint8_t>(row);
    for (int column = 0; column < KitScreenColumns; ++column) {
      payload[1 + 2 * column] = screen->cells[row][column].character;
      payload[2 + 2 * column] = screen->cells[row][column].attribute;
    }
    WatchQueuePush(queue, WatchRow, payload, sizeof payload);
    // The mirror follows what was queued, not what has arrived; queued bytes that are thrown away
    // need a WatchMirrorReset to be sent again.
    memcpy(mirror->cells[row], screen->cells[row], sizeof mirror->cells[row]);
  }
  if (cursor) {
    const uint8_t at[2] = {static_cast<uint8_t>(cursorRow), static_cast<uint8_t>(cursorColumn)};
    WatchQueuePush(queue, WatchCursor, at, sizeof at);
    mirror->cursorRow = cursorRow;
    mirror->cursorColumn = cursorColumn;
  }
  mirror->whole = false;
  return true;
}

void WatchReaderReset(WatchReader* reader) {
  memset(reader, 0, sizeof *reader);
  // An end frame carries a status of 0 to 255, so -1 means that none has come.
  reader->endStatus = -1;
}

// Bytes may come in any split, and one call may complete several frames. Each frame is gathered in
// two steps: the header, then as many bytes as its length names. For a payload of 5, want is first
// the header's size and then 5 more.
void WatchRead(WatchReader* reader, KitScreen* screen, const uint8_t* bytes, size_t length) {
  while (length > 0 && !reader->broken) {
    size_t want = WatchFrameHeader;
    if (reader->used >= WatchFrameHeader) {
      want += reader->frame[1] | static_cast<size_t>(reader->frame[2]) << 8;
    }
    size_t take = want - reader->used;
    if (take > length) take = length;
    memcpy(reader->frame + reader->used, bytes, take);
    reader->used += take;
    bytes += take;
    length -= take;
    if (reader->used < want) continue;
    if (want == WatchFrameHeader) {
      size_t payload = reader->frame[1] | static_cast<size_t>(reader->frame[2]) << 8;
      // Tested as soon as the header is complete, before any payload is copied, so the length sent
      // cannot carry the copy past the largest frame.
      if (payload > WatchPayloadMax) {
        reader->broken = true;
        return;
      }
      if (payload > 0) continue;  // the header alone: now the payload
    }
    Apply(reader, screen);
    reader->used = 0;
  }
}

// The names are cleaned first because the format is one field a line: a newline in a name becomes
// ^J and cannot start a field of its own. Text that does not fit returns 0 instead of a cut state.
size_t WatchStateFormat(const WatchNodeState& state, char* out, size_t size) {
  char name[sizeof state.name];
  char door[sizeof state.door];
  char doorDir[sizeof state.doorDir];
  CopyPrintable(name, sizeof name, state.name);
  CopyPrintable(door, sizeof door, state.door);
  CopyPrintable(doorDir, sizeof doorDir, state.doorDir);
  int n = snprintf(out, size,
                   "node %d\npid %ld\npidstart %llu\nparent %ld\nparentstart %llu\nname %s\n"
                   "level %d\nminutes %d\nlocal %d\nwhere %s\ndoor %s\nsince %lld\nwritten %lld\n"
                   "doordir %s\n",
                   state.node, state.pid, state.pidStart, state.parent, state.parentStart, name,
                   state.level, state.minutes, state.local ? 1 : 0, state.inDoor ? "door" : "menu",
                   door, state.since, state.written, doorDir);
  if (n < 0 || static_cast<size_t>(n) >= size) return 0;
  return static_cast<size_t>(n);
}

// Every number must be present, pid must be above 0 and where must not be empty; a missing name,
// door or doordir just stays empty. The names are cleaned again in case the text was not written
// by WatchStateFormat; what it cleaned already passes unchanged.
bool WatchStateParse(const char* text, WatchNodeState* state) {
  memset(state, 0, sizeof *state);
  bool found = true;
  state->node = static_cast<int>(NumberField(text, "node", &found));
  state->pid = static_cast<long>(NumberField(text, "pid", &found));
  state->pidStart = static_cast<unsigned long long>(NumberField(text, "pidstart", &found));
  state->parent = static_cast<long>(NumberField(text, "parent", &found));
  state->parentStart = static_cast<unsigned long long>(NumberField(text, "parentstart", &found));
  state->level = static_cast<int>(NumberField(text, "level", &found));
  state->minutes = static_cast<int>(NumberField(text, "minutes", &found));
  state->local = NumberField(text, "local", &found) != 0;
  state->since = NumberField(text, "since", &found);
  state->written = NumberField(text, "written", &found);
  char where[8];
  TextField(text, "where", where, sizeof where);
  // Any other word counts as the menu.
  state->inDoor = strcmp(where, "door") == 0;
  TextField(text, "name", state->name, sizeof state->name);
  TextField(text, "door", state->door, sizeof state->door);
  TextField(text, "doordir", state->doorDir, sizeof state->doorDir);
  CopyPrintable(state->name, sizeof state->name, state->name);
  CopyPrintable(state->door, sizeof state->door, state->door);
  CopyPrintable(state->doorDir, sizeof state->doorDir, state->doorDir);
  return found && state->pid > 0 && (where[0] != '\0');
}

// minutes holds as of written. In a door the whole minutes since then come off: 30 minutes, read
// 150 seconds later, leave 28. At the menu, or when now is not past written, the figure stays as
// stored.
int WatchMinutesLeft(const WatchNodeState& state, time_t now) {
  if (!state.inDoor || now <= state.written) return state.minutes;
  long long gone = (static_cast<long long>(now) - state.written) / 60;
  long long left = state.minutes - gone;
  return left < 0 ? 0 : static_cast<int>(left);
}

void WatchWhere(const WatchNodeState& state, int hour, int minute, char* out, size_t size) {
  if (!state.inDoor) {
    snprintf(out, size, "menu");
  } else {
    snprintf(out, size, "door %s since %02d:%02d", state.door[0] ? state.door : "?", hour, minute);
  }
}

// Returns the first problem found as words to follow the directory's name, or null when there is
// none. A single group or other bit is enough to fail: 0750 does, 0700 does not.
const char* WatchDirectoryProblem(bool isDirectory, uid_t owner, mode_t mode, uid_t expected) {
  if (!isDirectory) return "is not a directory";
  if (owner != expected) return "belongs to another user";
  if ((mode & (S_IRWXG | S_IRWXO)) != 0) return "is open to other users (it must be 0700)";
  return nullptr;
}

// User 0 is root, which is accepted beside the process's own user.
bool WatchPeerAllowed(uid_t peer, uid_t self) {
  return peer == self || peer == 0;
}

bool WatchSocketPath(const char* dir, int node, char* out, size_t size) {
  // sun_path holds 108 bytes with its terminating zero.
  int n = snprintf(out, size, "%s/node%d.sock", dir, node);
  // n leaves out the terminating zero, so 107 characters are the most that fit. A path cut by
  // snprintf is refused too, as it would name another file.
  return n > 0 && static_cast<size_t>(n) < size && n < 108;
}

// An ordinary file has no sun_path limit, so only the size of out counts here.
bool WatchStatePath(const char* dir, int node, char* out, size_t size) {
  int n = snprintf(out, size, "%s/node%d.state", dir, node);
  return n > 0 && static_cast<size_t>(n) < size;
}
