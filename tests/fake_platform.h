// A fake of the kit's seams to the operating system for tests of the kit: the caller's keys and
// carrier from a script (KitStreams), the bytes the caller receives captured, a clock that moves
// only when the kit waits or sleeps or a test moves it (KitClock), opens that can be refused
// (KitFileOs.Open), and an exit that throws instead of ending the process (KitProcess.Terminate).
#ifndef GATEWELL_TESTS_FAKE_PLATFORM_H
#define GATEWELL_TESTS_FAKE_PLATFORM_H

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "kit/files_platform.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"
#include "kit/watch_os.h"
#include "tests/test_helpers.h"

// Thrown by the fake Terminate: the kit's exit with its errorlevel.
struct KitExited {
  int errorLevel;
};

struct FakeOs {
  // The caller's line, taken in order by ReadBytes.
  // Keys that arrive afterMs after the step before: a read that waits long enough gets them
  // at that moment; a shorter wait passes with nothing. With 0 they are there at the next read,
  // however short its wait.
  void Type(const std::string& keys, int64_t afterMs = 0);
  void Quiet(int64_t ms);  // no key for this much waiting
  void HangUp();           // the line is gone from here on
  bool ScriptDone() const { return script.empty(); }

  std::string sent;         // every byte written to the caller
  bool writeFails = false;  // WriteBytes reports the line gone
  int writesRefused = 0;    // WriteBytes calls made while writeFails
  // Bytes the caller still takes, then reads nothing more: a write waits its whole time for
  // nothing. -1: the caller takes everything at once.
  long takes = -1;
  int64_t writeWaitMs = 0;  // time spent in writes that waited for nothing
  int writesAfterHangUp = 0;
  bool hungUp = false;  // ReadBytes has reported the line gone
  int reads = 0;        // ReadBytes calls
  int zeroWaitReads = 0;

  // One millisecond counter behind both clocks; the calendar is in whole seconds from
  // calendarStart at ms 0.
  int64_t ms = 0;
  time_t calendarStart = 1700000000;
  int weekday = 2, hour = 21, minute = 7;
  int64_t slept = 0;
  void Advance(int64_t delta) { ms += delta; }
  time_t Calendar() const { return calendarStart + static_cast<time_t>(ms / 1000); }

  // Opening files: the next `refusals` opens fail with refusalErrno, and so does every open for
  // the access mode refusedAccess (O_RDONLY, O_WRONLY or O_RDWR) when it is set; after them,
  // every open fails with failErrno when it is set.
  int refusals = 0;
  int refusedAccess = -1;
  int refusalErrno = EACCES;
  int failErrno = 0;
  std::vector<std::string> opened;  // host paths asked for, in order

  struct Step {
    enum Kind { KeysStep, QuietStep, HangUpStep } kind;
    std::string keys;
    int64_t ms;  // a quiet step's length; how long a keys step waits
  };
  std::deque<Step> script;
};

extern FakeOs Fake;

// Points the seams above at the fake (a fresh one).
void InstallFakeOs();

// A remote caller with the values the kit's start gives by default: what KitTest starts from.
void SetRemoteCaller();

// A row of the kit's local screen as text, trailing blanks cut.
std::string ScreenRow(int row);

// Runs body: the errorlevel of the kit's exit inside it, or -1 when it returned.
template <typename Body>
int ExitLevel(Body body) {
  try {
    body();
  } catch (const KitExited& e) {
    return e.errorLevel;
  }
  return -1;
}

// A remote caller without terminal modes, with the values the kit's start gives by default,
// on a fresh kit state; the seams are the fake until the test ends, and every table of them is
// put back as it was, whatever the test changed.
class KitTest : public ::testing::Test {
 public:
  static constexpr int64_t kStartMs = 5000000;

 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh kit state and nothing sent yet, KitControl kept: for the rows of a table.
  static void FreshState();
  // Starts the session as a call does, on the caller's values in KitControl: no drop file is
  // read.
  static void StartSession();
  // Writes what waits in the kit's output buffer; everything the caller received so far.
  static const std::string& Sent();
  // Sent(), then forgets it.
  static std::string TakeSent();

 private:
  WatchServerOps savedConsole_;
  ScopedTable<KitStreamOps> streams_{KitStreams};
  ScopedTable<KitClockOps> clock_{KitClock};
  ScopedTable<KitFileOps> files_{KitFileOs};
  ScopedTable<KitProcessOps> process_{KitProcess};
  ScopedTable<KitTerminalOps> terminal_{KitTerminal};
};

#endif
