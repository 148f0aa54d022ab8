// Watching a real call from another terminal: the caller on a pseudo-terminal, the sysop's
// console in a private tmux server (or on a pseudo-terminal of the test's own), the screen read
// back with capture-pane.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gatewell_version.h"
#include "kit/console.h"
#include "kit/screen.h"
#include "tests/e2e_helpers.h"
#include "tests/test_helpers.h"

namespace {

// Runs the built program as real processes: callers on pseudo-terminals through DoorRun, and
// consoles either in a tmux server of their own or on a pseudo-terminal. A typical test starts a
// caller, waits for its menu prompt, attaches a console, then sends keys on one side and waits for
// their effect on the other. The fixture writes the door list, drop file and configuration into a
// temporary directory that both sides share. Waiting for the prompt first matters, because the
// console needs a node that is already up. Some tests need root, to play a second user, and are
// skipped without it.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Returns what the command wrote to standard output, or an empty string if it could not be
// started. The exit status is dropped, and errors are seen only when the command itself adds 2>&1.
std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// A terminal of the sysop's: one tmux server of its own, one window running command.
class Tmux {
 public:
  // The counter gives every server its own socket name, so that two consoles in one test do not
  // share a server. After the command the window prints its exit status as "EXIT=0" and sleeps,
  // because a window whose command ended would close and take the last screen with it.
  Tmux(const TempDir& dir, const std::string& command, int rows = 25, int columns = 80)
      : socket_(dir / ("tmux" + std::to_string(++count_))) {
    Run("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
        Quote(command + "; echo EXIT=$?; sleep 600"));
  }
  ~Tmux() { Run("kill-server"); }
  // The UTF-8 locale and -u make tmux hand box-drawing characters back as UTF-8, which is what the
  // expected rows hold.
  std::string Run(const std::string& arguments) const {
    return Shell("LC_ALL=C.UTF-8 tmux -u -S " + Quote(socket_) + " " + arguments + " 2>&1");
  }
  // Splits the captured pane at its newlines. With escapes set, tmux adds the colour codes to the
  // text.
  std::vector<std::string> Rows(bool escapes = false) const {
    std::string text = Run(std::string("capture-pane -p") + (escapes ? " -e" : ""));
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      rows.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    // Pads a shorter capture with empty rows, so that a test may index up to row 24 even after the
    // window was made smaller.
    rows.resize(25);
    return rows;
  }
  std::string Screen() const { return Run("capture-pane -p"); }
  // Polls the screen until it shows text.
  bool WaitFor(const std::string& text, int timeoutMs = 8000) const {
    int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
      if (Screen().find(text) != std::string::npos) return true;
      // The clock is read after the screen, so the screen is looked at least once, however short
      // the timeout.
      if (NowMs() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }
  // The names go through unquoted, so one call can press several keys: "F9 Up Up" is three of
  // them.
  void Keys(const std::string& keys) const { Run("send-keys " + keys); }
  // The -l makes tmux type the text as it stands; without it, a word that is also a key name would
  // press that key.
  void Text(const std::string& text) const { Run("send-keys -l " + Quote(text)); }
  // Counts from 0, like the indexes of Rows().
  int CursorRow() const { return std::stoi(Run("display -p '#{cursor_y}'")); }

 private:
  std::string socket_;
  static inline int count_ = 0;
};

// Datagrams of the system log, caught on a socket any user may write to.
class SyslogCatcher {
 public:
  // mkdtemp makes the directory for its owner alone. Both modes are widened because some tests run
  // the program as user 65534, who must be able to pass the directory and write to the socket.
  SyslogCatcher() {
    char pattern[] = "/tmp/gatewell-log-XXXXXX";
    dir_ = mkdtemp(pattern);
    chmod(dir_.c_str(), 0755);
    path_ = dir_ + "/log";
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    chmod(path_.c_str(), 0666);
  }
  // The socket file goes first, since rmdir removes only an empty directory.
  ~SyslogCatcher() {
    close(fd_);
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  std::string Variable() const { return "GATEWELL_SYSLOG_SOCKET=" + path_; }
  // Every line that came within the wait.
  std::string Lines(int waitMs = 2000) {
    int64_t deadline = NowMs() + waitMs;
    while (NowMs() < deadline) {
      char buffer[1024];
      // Does not block, so that the loop can keep to its deadline. Each datagram becomes one line.
      ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        lines_.append(buffer, static_cast<size_t>(n));
        lines_ += "\n";
        continue;
      }
      // Once something has been caught and the socket is drained there is no more waiting; the
      // full time passes only when nothing comes. The text is kept between calls, so a later call
      // returns the earlier lines too.
      if (!lines_.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines_;
  }

 private:
  std::string dir_, path_, lines_;
  int fd_ = -1;
};

// std::string's own fill constructor repeats a single byte, while the line-drawing glyphs used
// here take three bytes each.
std::string Utf8Repeat(const char* glyph, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += glyph;
  return s;
}

// Builds an expected row by padding with blanks up to each field's column. The fields must come in
// rising order and not overlap, because resize would also cut the row short. For {1, "John Doe"},
// {37, "Springfield"} the first field ends at column 9 and 28 blanks follow. No blanks are added
// after the last field, just as captured rows have none.
std::string Columns(const std::vector<std::pair<size_t, std::string>>& fields) {
  std::string row;
  for (const auto& [column, text] : fields) {
    row.resize(column, ' ');
    row += text;
  }
  return row;
}

// The frame is 78 columns wide: 76 bars and two corners.
const std::string kMenuTop = "\u2554" + Utf8Repeat("\u2550", 76) + "\u2557";
const std::string kStandardTop =
    Columns({{1, "John Doe"}, {37, "Springfield"}, {64, "Security 20"}});
// The lower status row of the default style; only the minutes vary between tests.
std::string StandardBottom(int minutes) {
  return Columns({{1, "Node 1"},
                  {12, "2400 bps"},
                  {27, "ANSI"},
                  {53, "Time left " + std::to_string(minutes) + " min"},
                  {73, "F9 Help"}});
}
const char kConsoleHelp[] =
    " Alt: C Chat  H Hang up  L Lock out  D To BBS  K Keyboard  Up/Dn Time  ^] Detach";

// DOOR.SYS of a remote caller, whose security (line 15) and minutes (line 19) are written back.
std::string RemoteDoorSys() {
  return DoorSysFor("COM1:", "2400", 45, "Springfield");
}

// Returns the line with the given number, counting from 1 and without its CR LF. The text must
// have that many lines, as the loop steps over one line end for each line before it.
std::string Line(const std::string& text, int number) {
  size_t at = 0;
  for (int i = 1; i < number; ++i) at = text.find("\r\n", at) + 2;
  return text.substr(at, text.find("\r\n", at) - at);
}

// The last colour code sent before text.
std::string ColourBefore(const std::string& output, const std::string& text) {
  size_t at = output.find(text);
  if (at == std::string::npos) return "(no " + text + ")";
  // Takes the nearest escape sequence before the text and returns its parameters: for "\x1b[37mhi
  // sysop" the code is at 0, the m at 4 and the result is "37". If the next m lies beyond the
  // start of the text, the sequence was no colour code and the result is empty.
  size_t code = output.rfind("\x1b[", at);
  size_t end = output.find('m', code);
  return code == std::string::npos || end > at ? "" : output.substr(code + 2, end - code - 2);
}

// The door's rows as the caller's terminal shows them: the caller's bytes read by the kit's
// own screen model, code page 437 as Unicode, trailing blanks off.
std::vector<std::string> CallerRows(const std::string& bytes) {
  static KitScreen screen;
  // The model is static and would otherwise still hold the screen of the previous call.
  ScreenReset(&screen);
  ScreenFeed(&screen, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::vector<std::string> rows;
  for (int row = 0; row < KitDoorRows; ++row) {
    std::string text;
    for (const KitCell& cell : screen.cells[row]) text += Cp437ToUtf8(cell.character);
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes an
    // empty string.
    rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return rows;
}

// Compares the door's rows only; the status rows below them exist on the console alone. Both lists
// need at least KitDoorRows entries, which Rows() ensures by its padding.
void ExpectSameDoorRows(const std::vector<std::string>& caller,
                        const std::vector<std::string>& console) {
  for (int row = 0; row < KitDoorRows; ++row) EXPECT_EQ(console[row], caller[row]) << row;
}

class Watched : public ::testing::Test {
 protected:
  // The drop file's 20 and 45 come back in the tests as "Security 20" and "45 Minutes Left!". The
  // door waits for a line of input, so a test can look around while it is running.
  void SetUp() override {
    if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    WriteFile(dir / "DOORS.LST", "1E,4F,F1;Pick a door\r\nHello;HELLO.BAT;10\r\n");
    WriteFile(dir / "HELLO.BAT", "echo hello from the door\nread line\necho door done\n");
    WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", 1, 20, 45));
    Config("");
  }
  // Rewrites the whole file, so settings from an earlier call are gone. ConsoleDir is always the
  // first line.
  void Config(const std::string& more) {
    WriteFile(dir / "door.cfg", "ConsoleDir " + Con() + "\r\n" + more);
  }
  // The fixture does not create this directory; the first caller's run does.
  std::string Con() const { return dir / "con"; }
  // Extra arguments are added after the door list and the node number. The environment entries are
  // how a test points the program's log at its own SyslogCatcher.
  DoorRun::Setup Caller(std::vector<std::string> env = {}, std::vector<std::string> args = {}) {
    DoorRun::Setup s;
    s.dir = dir.path();
    s.args = {"/L:DOORS.LST", "/N:1"};
    for (const std::string& a : args) s.args.push_back(a);
    s.env = std::move(env);
    s.terminal = true;
    return s;
  }
  // Runs the menu through the loop script, so that a chosen door is really started and the menu
  // comes back after it.
  DoorRun::Setup Loop() {
    DoorRun::Setup s = LoopScriptRun(dir.path(), {"1", "-"});
    s.terminal = true;
    return s;
  }
  std::string ConsoleCommand() const {
    return std::string(GATEWELL_BINARY) + " --console 1 " + Quote(Con());
  }
  // Starts the console without a shell or tmux around it, so that Signal() hits the console
  // process itself and Finish() returns its own status. The size is the same 25 by 80 that Tmux
  // uses.
  DoorRun::Setup ConsoleOnPty() const {
    DoorRun::Setup s;
    s.dir = dir.path();
    s.args = {"--console", "1", Con()};
    s.terminal = true;
    s.rows = 25;
    s.columns = 80;
    return s;
  }
  std::string Nodes() const { return Shell(std::string(GATEWELL_BINARY) + " --nodes " + Con()); }
  // Outlives the callers and consoles, which are locals of the test bodies, so their files stay in
  // place until they have ended.
  TempDir dir;
};

TEST_F(Watched, TheConsoleShowsTheCallersScreenWithTheStatusLineHelpAndTime) {
  DoorRun caller(Caller());
  // The prompt shows that the call is up; a console started sooner might find no node to attach
  // to.
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  Tmux console(dir, ConsoleCommand());
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:")) << console.Screen();
  std::vector<std::string> rows = console.Rows();
  EXPECT_EQ(rows[0], kMenuTop);
  EXPECT_NE(rows[2].find("01..Hello"), std::string::npos);
  EXPECT_EQ(rows[5], "\u255A" + Utf8Repeat("\u2550", 76) + "\u255D");
  EXPECT_EQ(rows[7], "45 Minutes Left!");
  EXPECT_EQ(rows[8], "Pick a door [1-1]:");
  EXPECT_EQ(rows[23], kStandardTop);
  EXPECT_EQ(rows[24], StandardBottom(45));
  // The cursor stands on the row of the prompt, which was row 8 above.
  EXPECT_EQ(console.CursorRow(), 8);
  ExpectSameDoorRows(CallerRows(caller.output()), rows);
  EXPECT_EQ(caller.output().find("Time left"), std::string::npos);  // the status line is not sent

  console.Keys("F9");
  ASSERT_TRUE(console.WaitFor(kConsoleHelp));
  EXPECT_EQ(console.Rows()[24], std::string(32, ' ') + "Gatewell v" GATEWELL_VERSION);
  // The second F9 closes the help again. Three times Up and once Down add two minutes: 45 + 3 - 1
  // = 47.
  console.Keys("F9 Up Up Down Up");
  ASSERT_TRUE(console.WaitFor("Time left 47 min"));
  caller.Type("7\r");  // no such door: the menu again, with the sysop's minutes
  ASSERT_TRUE(caller.WaitFor("47 Minutes Left!"));
  ASSERT_TRUE(console.WaitFor("47 Minutes Left!"));

  // A smaller terminal keeps the prompt and the status line in view.
  console.Run("resize-window -x 60 -y 10");
  // Only the start of the row can be waited for: at 60 columns the time field, which begins at
  // column 53, is cut off.
  ASSERT_TRUE(console.WaitFor(" Node 1     2400 bps"));
  rows = console.Rows();
  // In ten rows the status line takes rows 8 and 9 and leaves eight for the door, so the prompt
  // moves from row 8 to row 7. "Security 20" would begin at column 64 and is outside the 60
  // columns.
  EXPECT_EQ(rows[8], Columns({{1, "John Doe"}, {37, "Springfield"}}));
  EXPECT_EQ(rows[7].substr(0, 18), "Pick a door [1-1]:");
  console.Run("resize-window -x 80 -y 25");
  ASSERT_TRUE(console.WaitFor(kMenuTop));

  caller.Type("\r");
  EXPECT_EQ(caller.Finish(), 100);
  EXPECT_TRUE(console.WaitFor("The call on node 1 has ended (status 100).")) << console.Screen();
  EXPECT_TRUE(console.WaitFor("EXIT=0"));
  // A finished call must remove both its socket and its state file, or --nodes and the next
  // console would still meet them.
  EXPECT_FALSE(FileThere(Con() + "/node1.sock"));
  EXPECT_FALSE(FileThere(Con() + "/node1.state"));
  EXPECT_EQ(Nodes(), "No node has a caller.\n");
}

// The same caller data under another Personality: the fields move to other columns and rows, and
// the help hint changes from "F9 Help" to "F9=Help".
TEST_F(Watched, TheStatusLineTakesTheConfiguredStyle) {
  Config("Personality WILDCAT\r\n");
  DoorRun caller(Caller());
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  Tmux console(dir, ConsoleCommand());
  ASSERT_TRUE(console.WaitFor("F9=Help"));
  std::vector<std::string> rows = console.Rows();
  EXPECT_EQ(
      rows[23],
      Columns({{0, "Node 1"}, {11, "User: John Doe"}, {53, "Sec: 20"}, {64, "Time: 45 min"}}));
  EXPECT_EQ(rows[24],
            Columns({{0, "From: Springfield"}, {32, "2400 bps"}, {47, "ANSI"}, {73, "F9=Help"}}));
  caller.Type("\r");
  EXPECT_EQ(caller.Finish(), 100);
}

TEST_F(Watched, ChatBothWaysThenTheCallersScreenComesBack) {
  DoorRun caller(Caller());
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  Tmux console(dir, ConsoleCommand());
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:"));
  std::vector<std::string> menu = console.Rows();
  // M-c is tmux's name for Alt-C.
  console.Keys("M-c");
  ASSERT_TRUE(caller.WaitFor("Chat with the sysop."));
  ASSERT_TRUE(console.WaitFor("Chat with the sysop."));
  EXPECT_EQ(console.Screen().find("Pick a door"), std::string::npos);  // cleared by the hook
  EXPECT_NE(console.Rows()[24].find("Chat"), std::string::npos);
  console.Text("hello caller");
  console.Keys("Enter");
  ASSERT_TRUE(caller.WaitFor("hello caller\r\n"));
  caller.Type("hi sysop\r");
  ASSERT_TRUE(caller.WaitFor("hi sysop"));
  ASSERT_TRUE(console.WaitFor("hi sysop"));
  // The sysop's keys in ChatSysopColour (light red), the caller's in ChatUserColour (white).
  EXPECT_NE(ColourBefore(caller.output(), "hello caller").find("31"), std::string::npos);
  // An exact match, while the sysop's colour is only searched for 31, since its code holds more
  // than the colour number.
  EXPECT_EQ(ColourBefore(caller.output(), "hi sysop"), "37");
  for (const std::string& row : console.Rows(true)) {
    bool sysop = row.find("hello caller") != std::string::npos;
    bool user = row.find("hi sysop") != std::string::npos;
    if (sysop || user) {
      // Within the chat rows, red must appear in the sysop's line and must not appear in the
      // caller's.
      EXPECT_EQ(row.find("31m") != std::string::npos, sysop) << row;
    }
  }
  console.Keys("Escape");
  ASSERT_TRUE(caller.WaitFor("Chat ended."));
  ASSERT_TRUE(caller.WaitFor("Pick a door [1-1]:"));  // the caller's screen drawn anew
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:"));
  std::vector<std::string> after = console.Rows();
  // Stops at row 22, because rows 23 and 24 are the status line, whose minutes can change during
  // the chat.
  for (int row = 0; row < 23; ++row) EXPECT_EQ(after[row], menu[row]) << row;
  caller.WaitFor("\x01 never sent", 200);  // the rest of the caller's redraw
  ExpectSameDoorRows(CallerRows(caller.output()), after);
  EXPECT_EQ(console.CursorRow(), 8);
  caller.Type("\r");
  EXPECT_EQ(caller.Finish(), 100);
}

// One call per key, each checked in three places: the caller's exit status, the security written
// back to the drop file and the status the console reports. The two spellings of Alt-H show that
// the case of the letter does not matter, and only the lockout sets the security to 0.
TEST_F(Watched, SysopKeysEndTheCallWithTheirErrorlevels) {
  struct Case {
    const char* key;
    int level;
    const char* security;  // written back to DOOR.SYS
  };
  const Case cases[] = {{"M-h", 2, "20"}, {"M-H", 2, "20"}, {"M-l", 2, "0"}, {"M-d", 5, "20"}};
  // Removes the fixture's drop file, which leaves DOOR.SYS as the one for the run to read and
  // write back.
  remove((dir / "DORINFO1.DEF").c_str());
  for (const Case& c : cases) {
    // Written anew for each case, because the lockout leaves a security of 0 in it.
    WriteFile(dir / "DOOR.SYS", RemoteDoorSys());
    DoorRun caller(Caller());
    ASSERT_TRUE(caller.WaitFor("[1-1]: "));
    Tmux console(dir, ConsoleCommand());
    ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:")) << c.key;
    console.Keys(c.key);
    EXPECT_EQ(caller.Finish(), c.level) << c.key;
    EXPECT_EQ(Line(ReadFile(dir / "DOOR.SYS"), 15), c.security) << c.key;
    EXPECT_TRUE(console.WaitFor("has ended (status " + std::to_string(c.level) + ")")) << c.key;
  }
}

TEST_F(Watched, KeyboardOffHoldsTheCallersKeysAndTheShellIsNotOffered) {
  WriteFile(dir / "shell.sh", "#!/bin/sh\ntouch shell-ran\n");
  chmod((dir / "shell.sh").c_str(), 0755);
  DoorRun caller(Caller({"COMSPEC=" + dir / "shell.sh"}));
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  Tmux console(dir, ConsoleCommand());
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:"));
  console.Keys("M-j M-k");
  ASSERT_TRUE(console.WaitFor("Kbd off"));
  caller.Type("1\r");
  // Gives the node time to receive the 1 while the keyboard is still off. If it were switched on
  // sooner, the 1 could arrive as a normal key.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  console.Keys("M-k");
  ASSERT_TRUE(console.WaitFor("F9 Help")) << console.Screen();
  EXPECT_EQ(console.Screen().find("Kbd off"), std::string::npos);
  // Nothing the caller sends is a sysop key.
  caller.Type("\033c\033h\033d");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(console.Screen().find("Chat"), std::string::npos);
  caller.Type("\r");
  EXPECT_EQ(caller.Finish(), 100);  // not 200: the 1 never reached the menu
  EXPECT_FALSE(FileThere(dir / "shell-ran"));
}

// The first console lives in an inner block, so its tmux server is gone before the call is used
// again and a second console attaches.
TEST_F(Watched, DetachingLeavesTheCallAsItIsAndAConsoleAttachesAgain) {
  DoorRun caller(Caller());
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  {
    Tmux console(dir, ConsoleCommand());
    ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:"));
    console.Keys("M-c");
    ASSERT_TRUE(caller.WaitFor("Chat with the sysop."));
    console.Keys("Escape");
    ASSERT_TRUE(caller.WaitFor("Chat ended."));
    console.Keys("C-]");
    ASSERT_TRUE(console.WaitFor("Detached from node 1; the call goes on."));
    ASSERT_TRUE(console.WaitFor("EXIT=0"));
  }
  // Seven is not on the list, so the menu is drawn again, which proves that the call still answers
  // without a console.
  caller.Type("7\r");
  ASSERT_TRUE(caller.WaitFor("45 Minutes Left!"));
  Tmux again(dir, ConsoleCommand());
  ASSERT_TRUE(again.WaitFor("Pick a door [1-1]:"));
  EXPECT_EQ(again.Rows()[23], kStandardTop);
  caller.Type("\r");
  EXPECT_EQ(caller.Finish(), 100);
}

TEST_F(Watched, ASecondConsoleIsToldTheNodeIsWatched) {
  DoorRun caller(Caller());
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  Tmux console(dir, ConsoleCommand());
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:"));
  // Runs on a pseudo-terminal rather than in tmux, so that its exit status of 1 can be read
  // directly.
  DoorRun second(ConsoleOnPty());
  EXPECT_EQ(second.Finish(8000), 1);
  EXPECT_NE(second.output().find("Node 1 is already watched by another console."),
            std::string::npos)
      << second.output();
  caller.Type("7\r");
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:"));  // the first one goes on
  caller.Type("\r");
  EXPECT_EQ(caller.Finish(), 100);
}

// During the door visit the console has no menu to show. It puts up a line saying where the caller
// is, then draws the menu again once the caller is back, with no key pressed on its side.
TEST_F(Watched, TheConsoleFollowsTheCallerThroughADoorVisit) {
  DoorRun caller(Loop());
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  Tmux console(dir, ConsoleCommand());
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:"));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  caller.Type("1\r");
  ASSERT_TRUE(caller.WaitFor("hello from the door"));
  ASSERT_TRUE(console.WaitFor("Node 1: John Doe is in the door Hello since ")) << console.Screen();
  std::string nodes = Nodes();
  EXPECT_NE(nodes.find("   1  John Doe"), std::string::npos) << nodes;
  // Security 20 and 45 minutes come from the drop file, and the place is now the door instead of
  // the menu.
  EXPECT_NE(nodes.find("   20    45  door Hello since "), std::string::npos) << nodes;
  caller.Type("\r");  // the door's own prompt
  ASSERT_TRUE(caller.WaitFor("door done"));
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:")) << console.Screen();
  EXPECT_EQ(console.Screen().find("in the door"), std::string::npos);
  EXPECT_NE(Nodes().find("   20    45  menu"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  caller.Type("\r");
  EXPECT_EQ(caller.Finish(), 100);  // the loop ends with Gatewell's status
  EXPECT_TRUE(console.WaitFor("The call on node 1 has ended (status 100)."));
}

TEST_F(Watched, AStoppedConsoleNeverHoldsTheCallerUp) {
  // A screen file far larger than any buffer on the way: rows placed by cursor codes.
  std::string burst;
  // 400 screens of 22 rows, each row some 70 bytes, make about 640 KB that the caller's side has
  // to get through.
  for (int screen = 0; screen < 400; ++screen) {
    for (int row = 1; row <= 22; ++row) {
      burst += "\x1b[" + std::to_string(row) + ";1H" + "screen " + std::to_string(screen) +
               " row " + std::to_string(row) + std::string(50, '.');
    }
  }
  burst += "\x1b[23;1HEND OF BURST ";
  WriteFile(dir / "BIG.ASC", burst);
  DoorRun caller(Caller({}, {"/S:BIG"}));
  ASSERT_TRUE(caller.WaitFor("END OF BURST", 20000));
  DoorRun console(ConsoleOnPty());
  ASSERT_TRUE(console.WaitFor("END OF BURST"));
  // A stopped process keeps its connection open but reads nothing, so whatever lies between node
  // and console fills up.
  console.Signal(SIGSTOP);
  for (int pass = 0; pass < 4; ++pass) {
    caller.Answer("[1-1]: ", "7\r");  // the menu again, the whole file with it
    // The caller must see the end of the file in every pass although the console is still stopped.
    // If the node waited for the console, this would time out.
    ASSERT_TRUE(caller.WaitFor("END OF BURST", 20000)) << pass;
  }
  console.Signal(SIGCONT);
  // Drawn whole once it reads again: the file's last screen and the prompt.
  ASSERT_TRUE(console.WaitFor("screen 399 row 22", 10000));
  ASSERT_TRUE(console.WaitFor("[1-1]:", 10000));
  caller.Answer("[1-1]: ", "\r");
  EXPECT_EQ(caller.Finish(), 100);
  // The console must also have kept the end of the call, not only the latest screen.
  EXPECT_TRUE(console.WaitFor("has ended (status 100)"));
  EXPECT_EQ(console.Finish(), 0);
}

TEST_F(Watched, AConsoleThatVanishesInChatEndsTheChatAndTheCallGoesOn) {
  DoorRun caller(Caller());
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  DoorRun console(ConsoleOnPty());
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:"));
  console.Type("\033c");
  ASSERT_TRUE(caller.WaitFor("Chat with the sysop."));
  // SIGKILL leaves the console no chance to say goodbye; the node can only notice that the
  // connection has closed, and must end the chat by itself.
  console.Signal(SIGKILL);
  ASSERT_TRUE(caller.WaitFor("Chat ended."));
  ASSERT_TRUE(caller.WaitFor("Pick a door [1-1]:"));
  caller.Type("\r");
  EXPECT_EQ(caller.Finish(), 100);
}

TEST_F(Watched, AnEscapeLeftOpenByAVanishedConsoleCostsNothing) {
  DoorRun caller(Caller());
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  // The Escape must reach the node and the console go before the Escape times out: a few
  // tries, each with another delay between them.
  for (int delay : {0, 5, 10, 20, 30}) {
    DoorRun console(ConsoleOnPty());
    ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:"));
    console.Type("\033");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    console.Signal(SIGKILL);
    // A process killed by a signal is reported as 128 plus the signal number, here 137.
    EXPECT_EQ(console.Finish(), 128 + SIGKILL);
  }
  // Lets the last Escape time out before the measurement starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  long before = caller.CpuTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // At the usual 100 ticks a second, a loop spinning through the 1.5 seconds would use about 150
  // ticks.
  EXPECT_LT(caller.CpuTicks() - before, 20);  // waiting, not spinning
  caller.Type("\r");
  EXPECT_EQ(caller.Finish(), 100);
}

TEST_F(Watched, AnotherUserIsRefusedAndReported) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a console as another user";
  SyslogCatcher log;
  DoorRun caller(Caller({log.Variable()}));
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  ASSERT_TRUE(FileThere(Con() + "/node1.sock"));

  // Where the directory keeps the user out, the console says so and the log has it.
  DoorRun::Setup other = ConsoleOnPty();
  // setpriv starts the console as user and group 65534 without extra groups, so nothing of root's
  // rights is left to it.
  other.program = "/usr/bin/setpriv";
  other.args = {
      "--reuid=65534", "--regid=65534", "--clear-groups", GATEWELL_BINARY, "--console", "1", Con()};
  other.env = {log.Variable()};
  DoorRun refused(other);
  EXPECT_EQ(refused.Finish(8000), 1);
  EXPECT_NE(refused.error().find("Not allowed to watch node 1"), std::string::npos)
      << refused.output() << refused.error();
  EXPECT_NE(log.Lines().find("console for node 1 refused to user 65534"), std::string::npos);

  // Past the directory (a user with the right to read any file), the node itself checks.
  std::string socketPath = Con() + "/node1.sock";
  int pipeFd[2];
  ASSERT_EQ(pipe(pipeFd), 0);
  // The child skips the console program and connects to the socket itself, so the answer it gets
  // is the node's own check and not the client's.
  pid_t child = fork();
  if (child == 0) {
    close(pipeFd[0]);
    // Without this the change of user would clear the permitted capabilities, and capset below
    // could not bring one back. The group is changed before the user, because the new user would
    // no longer be allowed to change it.
    prctl(PR_SET_KEEPCAPS, 1);
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(2);
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    // Only the right to pass file permissions is kept. The connection gets through the directory,
    // yet its peer credentials still say 65534. Version 3 of the call takes two structures, and
    // this capability lies in the first.
    caps[0].effective = caps[0].permitted = 1u << CAP_DAC_OVERRIDE;
    if (syscall(SYS_capset, &header, caps) != 0) _exit(3);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(4);
    char buffer[512];
    ssize_t n;
    // Passes on everything the node sends until the node closes the connection. The child then
    // leaves through _exit, so that it does not run the test's destructors or remove its
    // directory.
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
      if (write(pipeFd[1], buffer, static_cast<size_t>(n)) != n) break;
    }
    _exit(0);
  }
  // The parent must close its copy of the writing end, or the read loop below would never see the
  // end of the data.
  close(pipeFd[1]);
  std::string reply;
  char buffer[512];
  ssize_t n;
  while ((n = read(pipeFd[0], buffer, sizeof buffer)) > 0)
    reply.append(buffer, static_cast<size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // The child's exit codes tell the failures apart: 2 for the change of user, 3 for the
  // capability, 4 for the connect.
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(reply.substr(0, 1), "T");  // a notice, and no screen
  EXPECT_NE(reply.find("Not allowed"), std::string::npos);
  EXPECT_NE(log.Lines().find("console refused to user 65534"), std::string::npos);
  caller.Type("7\r");
  ASSERT_TRUE(caller.WaitFor("45 Minutes Left!"));
  caller.Type("\r");
  EXPECT_EQ(caller.Finish(), 100);
}

// Without ConsoleDir, each door directory has its console directory in it: two door
// directories of one user (two BBSes) run node 1 at once, each watched and listed on its own.
TEST_F(Watched, WithoutConsoleDirEachDoorDirectoryHasItsOwn) {
  // Takes the setting away, so that both runs fall back to a directory beside their own door list.
  remove((dir / "door.cfg").c_str());
  std::string other = dir / "other";
  mkdir(other.c_str(), 0755);
  WriteFile(other + "/DOORS.LST", ReadFile(dir / "DOORS.LST"));
  // A different name and 33 minutes instead of 45 show which of the two calls a listing or a
  // console has reached.
  WriteFile(other + "/DORINFO1.DEF", DorinfoFile("Ann", "Other", 1, 20, 33));
  SyslogCatcher log;
  DoorRun first(Caller({log.Variable()}));
  ASSERT_TRUE(first.WaitFor("[1-1]: "));
  DoorRun::Setup s = Caller({log.Variable()});
  s.dir = other;
  DoorRun second(s);
  ASSERT_TRUE(second.WaitFor("[1-1]: "));
  for (const std::string& site : {dir.path(), other}) {
    struct stat st;
    ASSERT_EQ(stat((site + "/gatewell-console").c_str(), &st), 0) << site;
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(FileThere(site + "/gatewell-console/node1.sock")) << site;
  }
  // No such line is expected, so the full wait is spent when nothing arrives; hence the short 300
  // ms.
  EXPECT_EQ(log.Lines(300).find("node in use"), std::string::npos);
  std::string nodes = Shell("cd " + Quote(other) + " && " + GATEWELL_BINARY + " --nodes");
  EXPECT_NE(nodes.find("Door directory " + other + "\n"), std::string::npos) << nodes;
  EXPECT_NE(nodes.find("   1  Ann Other"), std::string::npos) << nodes;
  Tmux console(dir, "cd " + Quote(other) + " && " + GATEWELL_BINARY + " --console 1");
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:")) << console.Screen();
  EXPECT_NE(console.Screen().find("33 Minutes Left!"), std::string::npos);
  first.Type("\r");
  EXPECT_EQ(first.Finish(), 100);
  second.Type("\r");
  EXPECT_EQ(second.Finish(), 100);
}

// "ConsoleDir" with parents that are not there yet: made, each for this user only.
TEST_F(Watched, ConsoleDirIsMadeWithItsMissingParents) {
  Config("");
  // A relative path, which the checks below expect under the door directory the call runs in.
  WriteFile(dir / "door.cfg", "ConsoleDir run/bbs/con\r\n");
  DoorRun caller(Caller());
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  for (const char* made : {"run", "run/bbs", "run/bbs/con"}) {
    struct stat st;
    ASSERT_EQ(stat((dir / made).c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  EXPECT_TRUE(FileThere(dir / "run/bbs/con/node1.sock"));
  // No directory is given to --nodes: started in the door directory, it has to find the configured
  // one by itself.
  EXPECT_NE(Shell("cd " + Quote(dir.path()) + " && " + GATEWELL_BINARY + " --nodes")
                .find("   1  John Doe"),
            std::string::npos);
  caller.Type("\r");
  EXPECT_EQ(caller.Finish(), 100);
}

TEST_F(Watched, ASecondRunOnTheSameNodeLeavesTheFirstOnesConsoleAlone) {
  SyslogCatcher log;
  DoorRun first(Caller());
  ASSERT_TRUE(first.WaitFor("[1-1]: "));
  // The first call has read its drop file by now, so the change affects the second call only: 33
  // minutes there, 45 in the first.
  WriteFile(dir / "DORINFO1.DEF", DorinfoFile("Jane", "Roe", 1, 20, 33));
  DoorRun second(Caller({log.Variable()}));
  ASSERT_TRUE(second.WaitFor("33 Minutes Left!"));
  EXPECT_NE(log.Lines().find("node in use by process " + std::to_string(first.pid())),
            std::string::npos);
  Tmux console(dir, ConsoleCommand());
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:"));
  // The 45 minutes show that the console reached the first call, although the second one started
  // later on the same node.
  EXPECT_NE(console.Screen().find("45 Minutes Left!"), std::string::npos);
  second.Answer("[1-1]: ", "\r");
  EXPECT_EQ(second.Finish(), 100);
  EXPECT_TRUE(FileThere(Con() + "/node1.sock"));  // still the first one's
  first.Type("\r");
  EXPECT_EQ(first.Finish(), 100);
  EXPECT_FALSE(FileThere(Con() + "/node1.state"));
}

// As on a BBS whose doors run as a service user: the sysop watches as root.
TEST_F(Watched, RootWatchesTheNodeOfTheBbsUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the call as another user";
  // Lets user 65534 pass through to the directory below without being able to list this one.
  chmod(dir.path().c_str(), 0711);
  std::string site = dir / "site";
  mkdir(site.c_str(), 0700);
  for (const char* name : {"DOORS.LST", "HELLO.BAT", "DORINFO1.DEF"}) {
    WriteFile(site + "/" + name, ReadFile(dir / name));
    // The files are handed over too, since the call runs as 65534 and has to read them and its
    // drop file.
    ASSERT_EQ(chown((site + "/" + name).c_str(), 65534, 65534), 0);
  }
  std::string con = site + "/con";
  WriteFile(site + "/door.cfg", "ConsoleDir " + con + "\r\n");
  ASSERT_EQ(chown(site.c_str(), 65534, 65534), 0);
  DoorRun::Setup setup = Caller();
  setup.dir = site;
  setup.program = "/usr/bin/setpriv";
  setup.args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                GATEWELL_BINARY, "/L:DOORS.LST",  "/N:1"};
  DoorRun caller(setup);
  ASSERT_TRUE(caller.WaitFor("[1-1]: "));
  struct stat st;
  ASSERT_EQ(stat(con.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Root trusts the directory of the BBS's user: the door directory's owner, or one named.
  std::string nodes = Shell(std::string(GATEWELL_BINARY) + " --nodes " + Quote(con) + " 2>&1");
  EXPECT_NE(nodes.find("belongs to another user (user 65534, not user 0): run this in the door "
                       "directory, or name the BBS's user with --user"),
            std::string::npos)
      << nodes;
  // The same directory is accepted once its owner is named; user 65534 is expected to be called
  // nobody on this system.
  nodes = Shell(std::string(GATEWELL_BINARY) + " --nodes " + Quote(con) + " --user nobody");
  EXPECT_NE(nodes.find("   1  John Doe"), std::string::npos) << nodes;
  // Here no user is named. Starting in the door directory is enough, because that directory has
  // the same owner as the console directory.
  Tmux console(dir, "cd " + Quote(site) + " && " + GATEWELL_BINARY + " --console 1");
  ASSERT_TRUE(console.WaitFor("Pick a door [1-1]:")) << console.Screen();
  EXPECT_EQ(console.Rows()[23], kStandardTop);
  console.Keys("M-d");
  EXPECT_EQ(caller.Finish(), 5);
  EXPECT_TRUE(console.WaitFor("has ended (status 5)"));
}

// Another user makes the console directory first, or holds the node's socket, to show root a
// fake screen and take what root types: refused, with the reason, before anything is shown.
TEST_F(Watched, RootRefusesAFakeNodeOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play the other user";
  std::string fake = dir / "fake";
  mkdir(fake.c_str(), 0700);
  // Carries the pid of this test, a live process, so the entry would not be passed over as stale.
  // If the name is missing from the listing, it is because of the directory's owner.
  WriteFile(fake + "/node1.state", "node 1\npid " + std::to_string(getpid()) +
                                       "\npidstart 0\nparent 1\nparentstart 0\nname Fake\n"
                                       "level 255\nminutes 9\nlocal 0\nwhere menu\ndoor \n"
                                       "since 0\nwritten 9999999999\n");
  ASSERT_EQ(chown(fake.c_str(), 65534, 65534), 0);
  DoorRun::Setup s = ConsoleOnPty();
  s.args = {"--console", "1", fake};
  DoorRun byDirectory(s);
  EXPECT_EQ(byDirectory.Finish(8000), 1);
  EXPECT_NE(byDirectory.error().find("Not allowed to watch node 1: " + std::string() +
                                     "belongs to another user (user 65534, not user 0)"),
            std::string::npos)
      << byDirectory.error();
  std::string nodes = Shell(std::string(GATEWELL_BINARY) + " --nodes " + Quote(fake) + " 2>&1");
  EXPECT_EQ(nodes.find("Fake"), std::string::npos) << nodes;
  EXPECT_NE(nodes.find("belongs to another user"), std::string::npos) << nodes;

  // The directory is root's own, but the socket in it is held by another user's process.
  std::string con = dir / "rootcon";
  mkdir(con.c_str(), 0700);
  std::string socketPath = con + "/node1.sock";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // Bound while still root, since the directory is open to root only; the rights are dropped
    // afterwards.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(2);
    chmod(socketPath.c_str(), 0777);
    // The peer's credentials are the listener's at listen().
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(3);
    if (listen(fd, 1) != 0) _exit(4);
    if (write(ready[1], "x", 1) != 1) _exit(5);
    // Plays a node that greets the console and then swallows its keys until the connection closes.
    int console = accept(fd, nullptr, nullptr);
    const char hello[] = {'H', 5, 0, 'G', 'W', '1', 1, 0};
    if (console >= 0) (void)!write(console, hello, sizeof hello);
    char keys[64];
    while (console >= 0 && read(console, keys, sizeof keys) > 0) {
    }
    _exit(0);
  }
  char x;
  // Waits for the child's byte, which is written after listen(), so the console cannot come too
  // early and be turned away for another reason.
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  s.args = {"--console", "1", con};
  DoorRun byPeer(s);
  EXPECT_EQ(byPeer.Finish(8000), 1);
  // The child may still be waiting in accept or read, so it is killed before waitpid.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_NE(byPeer.output().find("Not allowed to watch node 1: its socket is held by user 65534"),
            std::string::npos)
      << byPeer.output();
}

// The console directory is refused in each case, and the log must name both the path and the
// reason. The caller notices nothing: the menu works, the call ends with its normal 100, and no
// socket is made.
TEST_F(Watched, AnUnsafeConsoleDirectoryIsRefusedAndTheCallGoesOn) {
  struct Case {
    const char* name;
    bool file;
    mode_t mode;
    const char* reason;
  };
  const Case cases[] = {
      {"open", false, 0755, "is open to other users"},
      {"group", false, 0770, "is open to other users"},
      {"plain", true, 0600, "is not a directory"},
      {"theirs", false, 0700, "belongs to another user"},
  };
  for (const Case& c : cases) {
    SyslogCatcher log;
    std::string path = dir / c.name;
    if (c.file) {
      WriteFile(path, "");
    } else {
      mkdir(path.c_str(), c.mode);
    }
    // mkdir and the file's creation are subject to the umask, so the mode is set again to be
    // exactly that of the case.
    chmod(path.c_str(), c.mode);
    // Giving a directory away needs root; without it this case is left out.
    if (std::string(c.name) == "theirs" && chown(path.c_str(), geteuid() + 1, 0) != 0) continue;
    WriteFile(dir / "door.cfg", "ConsoleDir " + path + "\r\n");
    DoorRun caller(Caller({log.Variable()}));
    caller.Answer("[1-1]: ", "\r");
    EXPECT_EQ(caller.Finish(), 100) << c.name;
    std::string lines = log.Lines();
    EXPECT_NE(lines.find(path), std::string::npos) << lines;
    EXPECT_NE(lines.find(c.reason), std::string::npos) << lines;
    EXPECT_FALSE(FileThere(path + "/node1.sock")) << c.name;
  }
}

TEST_F(Watched, ARunThatEndsWithACriticalErrorAtTheStartLeavesNoConsoleBehind) {
  // Names a drop file that does not exist, so the run fails before there is a call to watch.
  DoorRun caller(Caller({}, {"/D:" + (dir / "NOTHERE.SYS")}));
  EXPECT_TRUE(caller.WaitFor("Unable to read door information (drop) file."));
  EXPECT_EQ(caller.Finish(8000), 0);  // after the last word's hold
  EXPECT_FALSE(FileThere(Con() + "/node1.sock"));
  EXPECT_FALSE(FileThere(Con() + "/node1.state"));
}

TEST(ConsoleNodes, ListsLiveCallersAndIgnoresStaleStateFiles) {
  TempDir con;
  // Writes a state file as a node would. The level is ten times the node number, so each line of
  // the listing can be told by its numbers: 30 for node 3 and 120 for node 12.
  auto state = [&](int node, long pid, const char* where, const char* door) {
    WriteFile(con / ("node" + std::to_string(node) + ".state"),
              "node " + std::to_string(node) + "\npid " + std::to_string(pid) +
                  "\npidstart 0\nparent " + std::to_string(pid) + "\nparentstart 0\nname Caller " +
                  std::to_string(node) + "\nlevel " + std::to_string(node * 10) +
                  "\nminutes 30\nlocal 0\nwhere " + where + "\ndoor " + door +
                  "\nsince 0\nwritten 9999999999\n");
  };
  state(3, getpid(), "menu", "");
  state(1, 999999999, "menu", "");  // a process that is gone
  state(12, getpid(), "door", "Chess");
  // A name with something after ".state" is not a node's state and must not be listed or upset the
  // listing.
  WriteFile(con / "node7.state.new", "half written");
  std::string out = Shell(std::string(GATEWELL_BINARY) + " --nodes " + Quote(con.path()));
  // The blank after the 1 matters: without it, "Caller 12" would match as well.
  EXPECT_EQ(out.find("Caller 1 "), std::string::npos) << out;
  size_t three = out.find("   3  Caller 3");
  size_t twelve = out.find("  12  Caller 12");
  ASSERT_NE(three, std::string::npos) << out;
  ASSERT_NE(twelve, std::string::npos) << out;
  // The order is by number; sorted as text, node12 would come before node3.
  EXPECT_LT(three, twelve);
  EXPECT_NE(out.find("   30    30  menu\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  120    30  door Chess since "), std::string::npos) << out;

  // The same directory, listed a moment ago, is refused once others may read it.
  chmod(con.path().c_str(), 0755);
  out = Shell(std::string(GATEWELL_BINARY) + " --nodes " + Quote(con.path()) + " 2>&1");
  EXPECT_NE(out.find("is open to other users"), std::string::npos) << out;
}

}  // namespace
