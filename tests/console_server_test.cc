// The node's console in a call, on the fake of its socket: who may attach, what a console is
// sent, its keys and the sysop's, chat and keyboard off, a console that falls behind or goes.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <string>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/sysop.h"
#include "kit/watch.h"
#include "kit/watch_server.h"
#include "tests/fake_console.h"
#include "tests/fake_platform.h"
#include "tests/syslog_catcher.h"

namespace {

constexpr char kEsc = 0x1B;

class ConsoleServer : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    KitCopy(KitControl.UserName, sizeof KitControl.UserName, "John Doe");
    KitControl.Security = 20;
    StartSession();
  }

  // What the fake's sockets are ready for, as the kernel's wait would find them.
  static short Ready(const pollfd& p) {
    if (p.fd == FakeConsoleOs::kListenFd) return FakeConsole.waiting.empty() ? 0 : POLLIN;
    const FakeConsoleOs::Console& c = FakeConsole.Of(p.fd - FakeConsoleOs::kListenFd - 1);
    short ready = 0;
    if (!c.typed.empty() || c.gone) ready |= POLLIN;
    if ((p.events & POLLOUT) && c.takes > 0) ready |= POLLOUT;
    return ready;
  }

  // One pass of the kernel as the console sees it, with the caller's keys of the line: the
  // door's keys.
  static std::string Pass(const std::string& line = "") {
    pollfd fds[WatchWaitFdMax];
    int count = WatchWaitFds(fds, WatchWaitFdMax);
    for (int i = 0; i < count; ++i) fds[i].revents = Ready(fds[i]);
    WatchWaitDone(fds, count);
    uint8_t out[WatchKeysMax + 256 + 1];
    bool typed;
    int used = KitConsoleKeys(reinterpret_cast<const uint8_t*>(line.data()),
                              static_cast<int>(line.size()), out, sizeof out, &typed);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(used));
  }

  // Passes until an open Escape of the console has timed out.
  static std::string Settle() {
    Fake.Advance(100);
    return Pass();
  }

  static void ExpectTheCallersScreen(const FakeConsoleOs::View& view) {
    ASSERT_TRUE(view.reader.helloSeen);
    ASSERT_FALSE(view.reader.broken);
    for (int row = 0; row < KitScreenRows; ++row) {
      EXPECT_EQ(ScreenRow(view.screen, row), ScreenRow(row)) << "row " << row;
    }
  }

  SyslogCatcher log_;
};

TEST_F(ConsoleServer, WhoMayAttachGoesByThePeersCredentials) {
  struct Case {
    const char* name;
    uid_t uid;
    bool known;
    bool attached;
  } cases[] = {
      {"the node's own user", 1000, true, true},
      {"root", 0, true, true},
      {"another user", 1001, true, false},
      {"credentials that cannot be read", 1000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshState();
    InstallFakeConsole();
    StartSession();
    KitSendText("Pick a door: ");
    KitFlush();
    int console = FakeConsole.Attach(c.uid, c.known);
    Pass();
    FakeConsoleOs::View view = FakeConsole.Read(console);
    EXPECT_EQ(FakeConsole.Of(console).closed, !c.attached);
    if (c.attached) {
      EXPECT_EQ(view.reader.node, KitControl.Node);
      ExpectTheCallersScreen(view);
      EXPECT_NE(ScreenRow(view.screen, 0).find("Pick a door:"), std::string::npos);
      EXPECT_TRUE(log_.Take().empty());
    } else {
      EXPECT_FALSE(view.reader.helloSeen);
      EXPECT_STREQ(view.reader.text,
                   "Not allowed: only the node's own user and root may watch it.");
      std::vector<std::string> lines = log_.Take();
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find("console refused to user " + std::to_string(c.known ? c.uid : 0)),
                std::string::npos)
          << lines[0];
    }
  }
}

TEST_F(ConsoleServer, ASecondConsoleIsToldAndTheFirstKeepsTheNode) {
  int first = FakeConsole.Attach(1000);
  Pass();
  int second = FakeConsole.Attach(0);
  Pass();
  EXPECT_FALSE(FakeConsole.Of(first).closed);
  EXPECT_TRUE(FakeConsole.Of(second).closed);
  EXPECT_EQ(std::string(FakeConsole.Read(second).reader.text),
            "Node " + std::to_string(KitControl.Node) + " is already watched by another console.");
  FakeConsole.Of(first).typed = "x";
  EXPECT_EQ(Pass(), "x");
}

TEST_F(ConsoleServer, TheConsolesKeysGoAheadOfTheCallersAndItsSysopKeysAct) {
  int console = FakeConsole.Attach(1000);
  Pass();
  FakeConsoleOs::Console& c = FakeConsole.Of(console);
  c.typed = "ab";
  EXPECT_EQ(Pass("cd"), "abcd");

  // Up and Down give and take a minute; the node's state file follows at the next pass.
  int minutes = KitControl.MinutesLeft;
  c.typed = std::string(1, kEsc) + "[A" + kEsc + "[A" + kEsc + "OB";
  EXPECT_EQ(Pass(), "");
  EXPECT_EQ(KitControl.MinutesLeft, minutes + 1);
  Pass();
  WatchNodeState state;
  ASSERT_EQ(FakeConsole.files.size(), 1u);
  ASSERT_TRUE(WatchStateParse(FakeConsole.files.begin()->second.c_str(), &state));
  EXPECT_EQ(state.minutes, minutes + 1);
  EXPECT_EQ(state.node, KitControl.Node);
  EXPECT_STREQ(state.name, "John Doe");
  EXPECT_FALSE(state.inDoor);

  // Keyboard off: the caller's keys are not taken until the sysop turns it on again.
  c.typed = std::string(1, kEsc) + "k";
  EXPECT_EQ(Pass(), "");
  EXPECT_TRUE(SysopKeyboardOff());
  EXPECT_EQ(Pass("12"), "");
  c.typed = std::string(1, kEsc) + "K";
  EXPECT_EQ(Pass(), "");
  EXPECT_EQ(Pass("3"), "3");
  EXPECT_FALSE(SysopKeyboardOff());

  // A lone Escape reaches the door once the console has sent nothing after it for a while,
  // ahead of the caller's keys that came meanwhile.
  c.typed = std::string(1, kEsc);
  EXPECT_EQ(Pass(), "");
  Fake.Advance(100);
  EXPECT_EQ(Pass("4"), std::string(1, kEsc) + "4");
}

TEST_F(ConsoleServer, ChatTakesBothSidesKeysAndEndsWhenTheConsoleGoes) {
  int console = FakeConsole.Attach(1000);
  Pass();
  FakeConsoleOs::Console& c = FakeConsole.Of(console);
  c.typed = std::string(1, kEsc) + "c";
  EXPECT_EQ(Pass(), "");
  ASSERT_TRUE(SysopChatting());
  TakeSent();
  c.typed = "Hi";
  EXPECT_EQ(Pass("yo"), "");  // neither side's keys reach the door
  std::string sent = TakeSent();
  EXPECT_NE(sent.find("yo"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Hi"), std::string::npos) << sent;
  // The console's screen shows the chat as the caller sees it.
  ExpectTheCallersScreen(FakeConsole.Read(console));

  c.gone = true;
  Pass();
  EXPECT_FALSE(SysopChatting());
  EXPECT_TRUE(c.closed);
  EXPECT_NE(TakeSent().find("Chat ended."), std::string::npos);
  EXPECT_EQ(Pass("z"), "z");
}

TEST_F(ConsoleServer, AConsoleThatFallsBehindIsRedrawnWholeAndNeverHoldsTheCallerUp) {
  int console = FakeConsole.Attach(1000);
  Pass();
  FakeConsoleOs::Console& c = FakeConsole.Of(console);
  c.takes = 0;  // it stops reading
  int64_t before = Fake.ms;
  for (int i = 0; i < 200; ++i) {
    char text[64];
    snprintf(text, sizeof text, "\x1b[%d;1HLine %d of the caller's screen", 1 + i % 23, i);
    KitSendText(text);
    KitFlush();
    EXPECT_EQ(Pass(), "");
  }
  EXPECT_EQ(Fake.ms, before);  // no pass waited for it
  EXPECT_FALSE(c.closed);
  c.takes = SIZE_MAX;
  Pass();
  Pass();
  ExpectTheCallersScreen(FakeConsole.Read(console));
  EXPECT_NE(ScreenRow(FakeConsole.Read(console).screen, 199 % 23).find("Line 199"),
            std::string::npos);
}

TEST_F(ConsoleServer, DetachLeavesTheCallAndTheNextConsoleGetsTheWholeScreen) {
  KitSendText("Welcome back");
  KitFlush();
  int first = FakeConsole.Attach(1000);
  Pass();
  FakeConsole.Of(first).gone = true;  // detached
  EXPECT_EQ(Pass("a"), "a");
  EXPECT_TRUE(FakeConsole.Of(first).closed);
  int second = FakeConsole.Attach(1000);
  Pass();
  ExpectTheCallersScreen(FakeConsole.Read(second));
  EXPECT_NE(ScreenRow(FakeConsole.Read(second).screen, 0).find("Welcome back"), std::string::npos);
  EXPECT_TRUE(log_.Take().empty());
}

TEST_F(ConsoleServer, TheEndIsToldAndTheStateFileSaysWhere) {
  struct Case {
    int level;
    bool kept;  // the state file stays: the caller is in a door
  } cases[] = {{200, true}, {1, false}, {5, false}};
  for (const Case& e : cases) {
    SCOPED_TRACE(e.level);
    FreshState();
    InstallFakeConsole();
    StartSession();
    int console = FakeConsole.Attach(1000);
    Pass();
    KitNodeInDoor("Fortune Cookie");
    WatchExit(e.level);
    EXPECT_EQ(FakeConsole.Read(console).reader.endStatus, e.level);
    EXPECT_TRUE(FakeConsole.Of(console).closed);
    EXPECT_FALSE(FakeConsole.listening);
    ASSERT_EQ(FakeConsole.files.size(), e.kept ? 1u : 0u);
    if (e.kept) {
      WatchNodeState state;
      ASSERT_TRUE(WatchStateParse(FakeConsole.files.begin()->second.c_str(), &state));
      EXPECT_TRUE(state.inDoor);
      EXPECT_STREQ(state.door, "Fortune Cookie");
    }
  }
}

TEST_F(ConsoleServer, NoConsoleWhereTheDirectoryIsUnsafeOrTheNodeIsAnotherRuns) {
  struct Case {
    const char* name;
    const char* problem;
    bool otherRun;
    const char* logged;
  } cases[] = {
      {"unsafe directory", "is open to other users (it must be 0700)", false,
       "console directory not used (is open to other users (it must be 0700)): no console for "
       "this node"},
      {"another run", nullptr, true, "node in use by process 5151: no console for this run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshState();
    InstallFakeConsole();
    FakeConsole.directoryProblem = c.problem;
    if (c.otherRun) {
      WatchNodeState other = {};
      other.node = 1;
      other.pid = 5151;
      char text[1024];
      WatchStateFormat(other, text, sizeof text);
      FakeConsole.files["/fake/gatewell-console/node1.state"] = text;
      FakeConsole.alive.push_back(5151);
    }
    StartSession();
    int console = FakeConsole.Attach(1000);
    EXPECT_EQ(Pass("ab"), "ab");
    EXPECT_FALSE(FakeConsole.listening);
    EXPECT_TRUE(FakeConsole.Read(console).reader.text[0] == '\0');
    std::vector<std::string> lines = log_.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    WatchExit(1);
    EXPECT_EQ(FakeConsole.files.size(), c.otherRun ? 1u : 0u);  // the other run's stays
  }
}

}  // namespace
