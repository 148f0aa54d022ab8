// The console client (gatewell --console) on the fake of its terminal and socket: what the
// sysop sees and sends, detaching, and how it ends when the node refuses, ends, or has no call.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>

#include "kit/console.h"
#include "kit/kit.h"
#include "kit/screen.h"
#include "kit/watch.h"
#include "tests/fake_console.h"
#include "tests/syslog_catcher.h"

namespace {

// Runs the console client to its end against a scripted fake and checks its exit status, its last
// message, the bytes it sent and the state it leaves the terminal in. A test queues connection
// results, state files and script steps in the global FakeClient, calls Attach, which captures
// both output streams, and then reads FakeClient for what was drawn and sent. The fake and the
// console's own state are global, so everything must be queued after SetUp or Reset and before
// Attach.
constexpr char kDetach[] = "\x1d";
// Where State() puts node 1's state among the fake's files. It has to be the path the client asks
// for, or the client would find no state at all.
constexpr char kState[] = "/fake/gatewell-console/node1.state";

class ConsoleClient : public testing::Test {
 protected:
  // The table of client operations that the fake replaces is kept here, so that TearDown can put
  // it back.
  void SetUp() override {
    saved_ = InstallFakeClient();
    ConsoleResetState();
  }
  void TearDown() override {
    WatchClientOs = saved_;
    ConsoleResetState();
    KitControl = {};
  }

  // Gives each case of a table a fresh fake, since SetUp and TearDown run once per test. The
  // returned operations are dropped on purpose: by now they are the fake's own, and storing them
  // in saved_ would lose the real ones.
  static void Reset() {
    InstallFakeClient();
    ConsoleResetState();
  }

  // Queues one successful connect, whose peer is uid with process 77. The default of 1000 is the
  // user the client itself runs as here, so any other uid is a stranger's socket.
  static void Connects(uid_t uid = 1000) { FakeClient.connections.push_back({0, {true, uid, 77}}); }
  static void Fails(int error) { FakeClient.connections.push_back({error, {}}); }

  static std::string Screen(const std::string& text) {
    KitScreen screen;
    ScreenReset(&screen);
    ScreenPutText(&screen, 0, 0, text.c_str(), 0x07);
    return NodeScreen(screen);
  }

  // Writes the state file of node 1 in the format the client parses, and marks one process as
  // alive: the parent 4241 during a door visit, otherwise the node's own 4242.
  static void State(bool inDoor, bool local = false) {
    WatchNodeState state = {};
    state.node = 1;
    state.pid = 4242;
    state.parent = 4241;
    KitCopy(state.name, sizeof state.name, "John Doe");
    state.local = local;
    state.inDoor = inDoor;
    KitCopy(state.door, sizeof state.door, "Fortune Cookie");
    // 9 * 3600 + 5 * 60 is 32700 seconds, which the door test expects to read as 09:05.
    state.since = 9 * 3600 + 5 * 60;
    char text[1024];
    WatchStateFormat(state, text, sizeof text);
    FakeClient.files[kState] = text;
    FakeClient.alive.push_back(inDoor ? 4241 : 4242);
  }

  struct Run {
    int status;
    std::string out, err;
  };
  // Runs the client once. An exception is only noted inside the try, because both captures must be
  // ended before a failure can be reported; status then stays -1, which no case expects.
  static Run Attach() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = -1;
    std::string failure;
    try {
      status = KitConsoleAttach(1, nullptr, nullptr);
    } catch (const std::exception& e) {
      failure = e.what();  // told once the output is the test's again
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    if (!failure.empty()) ADD_FAILURE() << failure;
    return {status, out, err};
  }

  WatchClientOps saved_;
  SyslogCatcher log_;
};

// Each case runs on a fresh fake. The log is the exception: it gathers over the whole table and is
// checked once at the end.
TEST_F(ConsoleClient, EachWayAConsoleEnds) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int status;
    const char* said;  // its last line, on standard output or error
    std::string sent;  // what reached the node
  } cases[] = {
      {"the sysop detaches",
       [] {
         Connects();
         FakeClient.Node(NodeHello(1) + Screen("Pick a door"));
         // The keys before the detach key reach the node, the one after it does not: "ab", detach,
         // "c" sends just "ab".
         FakeClient.Keys(std::string("ab") + kDetach + "c");
       },
       0, "Detached from node 1; the call goes on.\n", "ab"},
      {"the call ends",
       [] {
         Connects();
         FakeClient.Node(NodeHello(1) + Screen("Bye") + NodeEnd(1));
         FakeClient.Then(FakeClientOs::Step::NodeEnds);
       },
       0, "The call on node 1 has ended (status 1).\n", ""},
      {"the node refuses",
       [] {
         Connects();
         FakeClient.Node(NodeText("Node 1 is already watched by another console."));
         FakeClient.Then(FakeClientOs::Step::NodeEnds);
       },
       1, "Node 1 is already watched by another console.\n", ""},
      {"another user holds the socket", [] { Connects(1001); }, 1,
       "Not allowed to watch node 1: its socket is held by user 1001 (process 77), not by user "
       "1000.\n",
       ""},
      {"no caller", [] { Fails(ENOENT); }, 1, "Node 1 has no caller.\n", ""},
      {"a local call",
       [] {
         // A refused connection alone does not tell a local call; the state file with local set
         // does.
         Fails(ECONNREFUSED);
         State(false, true);
       },
       1, "Node 1 is a local call: its console is the terminal it runs on.\n", ""},
      {"the console is told to stop",
       [] {
         Connects();
         FakeClient.Node(NodeHello(1));
         FakeClient.Then(FakeClientOs::Step::Stop);
       },
       0, "Detached from node 1; the call goes on.\n", ""},
      {"the sysop's terminal hangs up",
       [] {
         Connects();
         FakeClient.Node(NodeHello(1));
         FakeClient.Then(FakeClientOs::Step::TerminalGone);
       },
       0, "Detached from node 1; the call goes on.\n", ""},
      {"the node's process goes",
       [] {
         Connects();
         // The second connect fails, so the client finds the node gone. No end message came, which
         // is why the text carries no status.
         Fails(ENOENT);
         FakeClient.Node(NodeHello(1));
         FakeClient.Then(FakeClientOs::Step::NodeEnds);
       },
       0, "The call on node 1 has ended.\n", ""},
      {"a detach while the caller is in a door",
       [] {
         // Nothing is connected here, so the detach key must also work while the client waits for
         // the caller to come back from the door.
         Fails(ENOENT);
         State(true);
         FakeClient.Keys(kDetach);
       },
       0, "Detached from node 1; the call goes on.\n", ""},
      {"no terminal", [] { FakeClient.terminal = false; }, 1,
       "gatewell: --console needs a terminal\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    c.arrange();
    Run run = Attach();
    EXPECT_EQ(run.status, c.status);
    // Joining the two streams makes the message the only output allowed on either of them.
    EXPECT_EQ(run.out + run.err, std::string(c.said));
    EXPECT_EQ(FakeClient.sent, c.sent);
    EXPECT_FALSE(FakeClient.raw);  // the terminal as it was found
    // A step left over would mean that the client stopped before the script was played out.
    EXPECT_TRUE(FakeClient.script.empty());
  }
  std::vector<std::string> lines = log_.Take();
  // Of all the cases, only the one with user 1001 on the socket may reach the system log.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("console for node 1 refused to user 1000: its socket is held by user "
                          "1001"),
            std::string::npos)
      << lines[0];
}

TEST_F(ConsoleClient, TheNodesScreenIsDrawnAndDrawnWholeAgainAfterAResize) {
  Connects();
  FakeClient.Node(NodeHello(1) + Screen("Pick a door"));
  FakeClient.Resize(30, 100);
  FakeClient.Keys(kDetach);
  Run run = Attach();
  EXPECT_EQ(run.status, 0);
  // Drawn once at the hello, and whole again after the resize.
  size_t first = FakeClient.shown.find("Pick a door");
  ASSERT_NE(first, std::string::npos) << FakeClient.shown;
  // Searching from first + 1 skips the first drawing, so a match proves a second one.
  EXPECT_NE(FakeClient.shown.find("Pick a door", first + 1), std::string::npos);
  EXPECT_EQ(FakeClient.rows, 30);
  EXPECT_GE(FakeClient.sizesAsked, 3);  // at the start, at the hello and after the resize
}

// Connection results are used in the order queued: the first attempt fails because the caller is
// in the door, the second succeeds after the quiet step. The two connects counted at the end
// confirm it.
TEST_F(ConsoleClient, ThroughADoorVisitItShowsWhereTheCallerIsAndAttachesAgain) {
  Fails(ENOENT);
  Connects();
  State(true);
  FakeClient.Then(FakeClientOs::Step::Quiet);  // the door is still running
  FakeClient.Node(NodeHello(1) + Screen("Back in the menu") + NodeEnd(5));
  FakeClient.Then(FakeClientOs::Step::NodeEnds);
  Run run = Attach();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "The call on node 1 has ended (status 5).\n");
  EXPECT_NE(FakeClient.shown.find("Node 1: John Doe is in the door Fortune Cookie since 09:05."),
            std::string::npos)
      << FakeClient.shown;
  EXPECT_NE(FakeClient.shown.find("Back in the menu"), std::string::npos);
  EXPECT_EQ(FakeClient.connects, 2);
}

}  // namespace
