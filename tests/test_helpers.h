// Helpers shared by the tests: a temporary directory per test, small file and text utilities,
// and the text of a local screen row.
#ifndef GATEWELL_TESTS_TEST_HELPERS_H
#define GATEWELL_TESTS_TEST_HELPERS_H

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

struct KitScreen;

// A fresh directory under /tmp, removed with its content when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);  // empty when missing
bool FileThere(const std::string& path);

// Monotonic milliseconds.
int64_t NowMs();
// Waits until the child process has ended, without reaping it or reading its output; false
// when it is still running after timeoutMs.
bool WaitUntilEnded(pid_t pid, int timeoutMs);
// Waits until output holds text after *seen, calling readMore(milliseconds left) for more of
// it; readMore returns false when no more will come. True when found: *seen then moves past
// the text, so that the next wait looks for what follows.
bool WaitForText(const std::string& output, size_t* seen, const std::string& text, int timeoutMs,
                 const std::function<bool(int)>& readMore);

// The text, count times over.
std::string Repeat(const std::string& text, int count);

// A DOOR.SYS of 31 lines for John Doe, level 20, ANSI: port on line 1 ("COM0:" a local call),
// rate on line 2, location on line 11, the minutes on lines 18 (as seconds) and 19, "0"
// elsewhere; CR LF ends.
std::string DoorSysFor(const std::string& port, const std::string& rate, int minutes,
                       const std::string& location = "0");

// A row of a local screen as text, trailing blanks cut.
std::string ScreenRow(const KitScreen& screen, int row);
// Sets the screen's output window (0-based, inclusive), as a door of a split screen would; the
// next byte fed keeps the cursor inside it.
void SetScreenWindow(KitScreen* screen, int left, int top, int right, int bottom);

// Whether the caller's terminal (KitControl.Terminal) takes a graphic (KitGraphicsAnsi, ...);
// the terminal made to take it or not, the rest as it was.
bool CallerTakes(unsigned graphic);
void SetCallerTakes(unsigned graphic, bool on);

// Runs body with the current directory changed to dir, and changes back.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir);
  ~ScopedChdir();

 private:
  std::string old_;
};

// Keeps a table of the kit's seams (KitStreams, KitClock, KitFileOs, KitProcess, ...) as it was
// and puts it back when the scope ends, whatever the test changed in it.
template <typename Table>
class ScopedTable {
 public:
  explicit ScopedTable(Table& table) : table_(table), saved_(table) {}
  ~ScopedTable() { table_ = saved_; }
  ScopedTable(const ScopedTable&) = delete;
  ScopedTable& operator=(const ScopedTable&) = delete;

 private:
  Table& table_;
  Table saved_;
};

#endif
