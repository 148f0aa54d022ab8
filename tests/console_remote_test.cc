// The console protocol without sockets: what the node queues, what a console makes of it, the
// bound on the queue, the state file and the checks on directory and peers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "kit/watch.h"

namespace {

void Feed(KitScreen* screen, const std::string& text) {
  ScreenFeed(screen, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Both ends of the protocol held in memory. The constructor leaves a hello frame queued, so the
// first Deliver starts with it and any size check made before that must count it.
struct Link {
  KitScreen node;
  KitScreen console;
  WatchMirror mirror;
  WatchQueue queue;
  WatchReader reader;
  Link() {
    ScreenReset(&node);
    ScreenReset(&console);
    // Two freshly reset screens would already match. Zeroing the console's cells means Same() can
    // succeed only through rows that were really delivered.
    memset(console.cells, 0, sizeof console.cells);
    WatchMirrorReset(&mirror);
    WatchQueueClear(&queue);
    WatchReaderReset(&reader);
    // After the three tag bytes comes the node number, low byte first: 7 + 1 * 256 = 263, which
    // needs both bytes to be read.
    const uint8_t hello[5] = {'G', 'W', '1', 7, 1};
    WatchQueuePush(&queue, WatchHello, hello, sizeof hello);
  }
  // Everything queued reaches the console in pieces of the given size.
  void Deliver(size_t piece) {
    // The reader works directly on the queue's storage, so the bytes are consumed only after
    // WatchRead returns. A piece of 0 would never drain the queue.
    while (WatchQueueUsed(&queue) > 0) {
      size_t n = WatchQueueUsed(&queue) < piece ? WatchQueueUsed(&queue) : piece;
      WatchRead(&reader, &console, queue.data + queue.start, n);
      WatchQueueConsume(&queue, n);
    }
  }
  // Compares cells only; cursor positions need their own checks.
  bool Same() const { return memcmp(node.cells, console.cells, sizeof node.cells) == 0; }
};

TEST(ConsoleProtocol, TheConsoleGetsTheScreenInAnyPiecesAndThenOnlyWhatChanged) {
  // Size 1 splits every header and payload, and 7 cuts the 8-byte hello frame just before its last
  // byte, so the reader must keep partial frames between calls.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}}) {
    Link link;
    Feed(&link.node, "\x1b[1;33mHello\r\n\xc9\xcd\xbb caller");
    ASSERT_TRUE(WatchUpdate(&link.node, &link.mirror, &link.queue));
    // Each frame has a 3-byte header, a type and a two-byte length. The sum is the hello (3 + 5),
    // 25 full rows and the cursor frame (3 + 2).
    EXPECT_EQ(WatchQueueUsed(&link.queue), 8 + 25 * (3 + WatchRowPayload) + 5);
    link.Deliver(piece);
    EXPECT_TRUE(link.reader.helloSeen) << piece;
    EXPECT_EQ(link.reader.node, 263);
    EXPECT_FALSE(link.reader.broken);
    EXPECT_TRUE(link.Same()) << piece;
    EXPECT_EQ(link.console.cursorRow, 1);
    // Three high bytes plus the seven characters of " caller" give column 10, counted from 0.
    EXPECT_EQ(link.console.cursorColumn, 10);

    // Nothing changed: nothing goes.
    ASSERT_TRUE(WatchUpdate(&link.node, &link.mirror, &link.queue));
    EXPECT_EQ(WatchQueueUsed(&link.queue), 0u);
    // One row changed: that row and the cursor.
    Feed(&link.node, "\x1b[5;1Hfive");
    ASSERT_TRUE(WatchUpdate(&link.node, &link.mirror, &link.queue));
    EXPECT_EQ(WatchQueueUsed(&link.queue), 3 + WatchRowPayload + 5);
    // The first delivery also marked rows. Clearing the flags leaves only the marks made by the
    // next one.
    for (bool& changed : link.console.rowChanged) changed = false;
    link.Deliver(piece);
    EXPECT_TRUE(link.Same());
    // The escape sequence counts rows from 1, the arrays from 0, so row 5 is index 4.
    EXPECT_TRUE(link.console.rowChanged[4]);
    EXPECT_FALSE(link.console.rowChanged[0]);
    EXPECT_EQ(link.console.cursorRow, 4);
  }
}

TEST(ConsoleProtocol, AConsoleThatFallsBehindIsRedrawnWholeAndTheQueueStaysBounded) {
  Link link;
  int refused = 0;
  for (int i = 0; i < 400; ++i) {
    // Nothing is delivered inside this loop, and the letter differs from one pass to the next, so
    // every update has something new to queue.
    Feed(&link.node, "\x0c" + std::string(1500, static_cast<char>('A' + i % 26)));
    if (!WatchUpdate(&link.node, &link.mirror, &link.queue)) ++refused;
    ASSERT_LE(WatchQueueUsed(&link.queue), WatchQueueSize);
  }
  EXPECT_GT(refused, 350);
  // A refused update leaves this set, so the next one that fits sends every row instead of a
  // difference against a screen the console never got.
  EXPECT_TRUE(link.mirror.whole);
  link.Deliver(4096);  // it reads again
  ASSERT_TRUE(WatchUpdate(&link.node, &link.mirror, &link.queue));
  EXPECT_EQ(WatchQueueUsed(&link.queue), 25 * (3 + WatchRowPayload) + 5);  // whole
  link.Deliver(100);
  EXPECT_TRUE(link.Same());
  EXPECT_FALSE(link.reader.broken);
}

TEST(ConsoleProtocol, NoticesEndsAndUnknownFrames) {
  KitScreen screen;
  ScreenReset(&screen);
  WatchReader reader;

  // A refusal comes before any hello.
  WatchReaderReset(&reader);
  WatchQueue q;
  WatchQueueClear(&q);
  // The length 9 is eight characters plus the terminating zero.
  WatchQueuePush(&q, WatchText, "Busy\x1b[2J", 9);
  WatchRead(&reader, &screen, q.data, WatchQueueUsed(&q));
  EXPECT_TRUE(reader.textNew);
  EXPECT_STREQ(reader.text, "Busy^[[2J");  // nothing that could move the sysop's cursor
  EXPECT_FALSE(reader.helloSeen);

  // Another protocol version is not followed.
  WatchReaderReset(&reader);
  WatchQueueClear(&q);
  // The length is given explicitly because the payload itself ends in a zero byte.
  WatchQueuePush(&q, WatchHello, "GW9\x01\x00", 5);
  WatchRead(&reader, &screen, q.data, WatchQueueUsed(&q));
  EXPECT_TRUE(reader.broken);

  // A frame of a newer server is skipped; rows out of range are ignored; the end is seen.
  WatchReaderReset(&reader);
  WatchQueueClear(&q);
  WatchQueuePush(&q, WatchHello, "GW1\x01\x00", 5);
  WatchQueuePush(&q, 'Z', "whatever", 8);
  // The first payload byte is the row number; 200 lies far outside the 25 rows.
  uint8_t row[WatchRowPayload] = {200};
  WatchQueuePush(&q, WatchRow, row, sizeof row);
  // A value above 127 also shows that the status byte is read as unsigned.
  const uint8_t status = 200;
  WatchQueuePush(&q, WatchEnd, &status, 1);
  WatchRead(&reader, &screen, q.data, WatchQueueUsed(&q));
  EXPECT_FALSE(reader.broken);
  EXPECT_EQ(reader.endStatus, 200);
  // A length past any frame breaks the stream off instead of overrunning.
  const uint8_t huge[3] = {WatchRow, 0xFF, 0xFF};
  WatchRead(&reader, &screen, huge, sizeof huge);
  EXPECT_TRUE(reader.broken);
}

TEST(ConsoleNodeState, WrittenAndReadBack) {
  WatchNodeState state = {};
  state.node = 3;
  state.pid = 1234;
  state.pidStart = 99;
  state.parent = 1200;
  state.parentStart = 98;
  // Control characters come back as a caret and the code plus 64: newline 10 becomes ^J, escape 27
  // becomes ^[.
  strcpy(state.name, "Jo\nwhere door\x1b[2J");
  state.level = 20;
  state.minutes = 30;
  state.inDoor = true;
  strcpy(state.door, "Fortune\rCookie");
  strcpy(state.doorDir, "/bbs/doors/\x1b[2Jgatewell");
  state.since = 1000;
  state.written = 1000;
  char text[1024];
  ASSERT_GT(WatchStateFormat(state, text, sizeof text), 0u);
  WatchNodeState back;
  ASSERT_TRUE(WatchStateParse(text, &back));
  EXPECT_EQ(back.node, 3);
  EXPECT_EQ(back.pid, 1234);
  EXPECT_EQ(back.pidStart, 99u);
  EXPECT_EQ(back.parent, 1200);
  EXPECT_EQ(back.parentStart, 98u);
  EXPECT_STREQ(back.name, "Jo^Jwhere door^[[2J");  // a name cannot add a line of its own
  EXPECT_STREQ(back.door, "Fortune^MCookie");
  EXPECT_STREQ(back.doorDir, "/bbs/doors/^[[2Jgatewell");
  EXPECT_TRUE(back.inDoor);
  EXPECT_EQ(back.level, 20);
  // 330 seconds have passed, and only the five full minutes are charged: 30 - 5 = 25.
  EXPECT_EQ(WatchMinutesLeft(back, 1000 + 5 * 60 + 30), 25);  // the clock runs in the door
  EXPECT_EQ(WatchMinutesLeft(back, 1000 + 90 * 60), 0);
  char where[100];
  WatchWhere(back, 9, 5, where, sizeof where);
  EXPECT_STREQ(where, "door Fortune^MCookie since 09:05");
  back.inDoor = false;
  // Outside a door the stored minutes are returned unchanged, although 4000 seconds have gone by.
  EXPECT_EQ(WatchMinutesLeft(back, 5000), 30);
  WatchWhere(back, 9, 5, where, sizeof where);
  EXPECT_STREQ(where, "menu");

  EXPECT_FALSE(WatchStateParse("", &back));
  EXPECT_FALSE(WatchStateParse("node 1\nname x\n", &back));
}

TEST(ConsoleAccess, DirectoryAndPeers) {
  const uid_t me = 1000;
  struct Case {
    bool directory;
    uid_t owner;
    mode_t mode;
    bool good;
  };
  // Any group or other permission bit disqualifies, even execute alone, while the sticky bit does
  // not. The owner must be the given user; root is not accepted in its place.
  const Case cases[] = {
      {true, me, 0700, true},   {true, me, 0750, false}, {true, me, 0701, false},
      {true, me, 0711, false},  {true, 0, 0700, false},  {true, 1001, 0700, false},
      {false, me, 0700, false}, {true, me, 01700, true},
  };
  for (const Case& c : cases) {
    // A null result means no problem. S_IFDIR is set in every case, so only the flag marks the
    // non-directory.
    EXPECT_EQ(WatchDirectoryProblem(c.directory, c.owner, S_IFDIR | c.mode, me) == nullptr, c.good)
        << c.owner << " " << std::oct << c.mode;
  }
  EXPECT_TRUE(WatchPeerAllowed(me, me));
  EXPECT_TRUE(WatchPeerAllowed(0, me));
  EXPECT_FALSE(WatchPeerAllowed(1001, me));
  // Root may connect to anyone's node, but a node run by root admits no other user.
  EXPECT_FALSE(WatchPeerAllowed(65534, 0));

  char path[128];
  EXPECT_TRUE(WatchSocketPath("/run/user/1000/gatewell", 12, path, sizeof path));
  EXPECT_STREQ(path, "/run/user/1000/gatewell/node12.sock");
  // The path would need 112 bytes with its terminator and so fits the buffer; what it exceeds is
  // the 108 bytes Linux allows for a socket address path.
  EXPECT_FALSE(WatchSocketPath(std::string(100, 'd').c_str(), 1, path, sizeof path));
}

}  // namespace
