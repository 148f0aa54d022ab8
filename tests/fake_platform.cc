/*
 * Plays the operating system for the kit out of one global record, Fake: a script of keys,
 * silences and a hang-up feeds the reads, what the kit writes collects in Fake.sent, and one
 * millisecond counter drives both clocks. InstallFakeOs renews the record and puts the fake
 * functions into the kit's tables. SetUp calls it before anything else, then sets the clock, the
 * caller's values and the kit state in that order, since the state takes its first minute from the
 * clock.
 */
#include "tests/fake_platform.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "kit/defaults.h"
#include "tests/fake_console.h"

FakeOs Fake;

namespace {

// Far more reads than any test needs: a kit that loops without waiting fails the test instead
// of hanging it.
constexpr int kReadLimit = 200000;

// Returns the number of bytes read, 0 when the wait passed without a key, -1 once the line is
// gone. Keys due in 100 ms meet a 30 ms wait with 0 and have 70 ms left; a following wait of 70 ms
// gets them.
int FakeReadBytes(uint8_t* buffer, int max, int timeoutMs) {
  if (++Fake.reads > kReadLimit) throw std::runtime_error("the kit keeps reading keys");
  if (timeoutMs == 0) ++Fake.zeroWaitReads;
  while (!Fake.script.empty()) {
    FakeOs::Step& step = Fake.script.front();
    switch (step.kind) {
      case FakeOs::Step::HangUpStep:
        // The step stays at the front of the script, so later reads report the hang-up too.
        Fake.hungUp = true;
        return -1;
      case FakeOs::Step::KeysStep: {
        if (step.ms > 0) {
          if (timeoutMs >= 0 && step.ms > timeoutMs) {
            Fake.ms += timeoutMs;
            step.ms -= timeoutMs;
            return 0;
          }
          Fake.ms += step.ms;
          step.ms = 0;
        }
        if (step.keys.empty()) {
          Fake.script.pop_front();
          continue;
        }
        size_t n = std::min(step.keys.size(), static_cast<size_t>(max > 0 ? max : 0));
        memcpy(buffer, step.keys.data(), n);
        // Keys beyond max stay in front with no delay left, so the next read has them at once.
        step.keys.erase(0, n);
        if (step.keys.empty()) Fake.script.pop_front();
        return static_cast<int>(n);
      }
      case FakeOs::Step::QuietStep: {
        // An endless wait passes the whole silence, yet still returns 0.
        int64_t waited = timeoutMs < 0 ? step.ms : std::min<int64_t>(step.ms, timeoutMs);
        Fake.ms += waited;
        step.ms -= waited;
        if (step.ms <= 0) Fake.script.pop_front();
        return 0;
      }
    }
  }
  if (timeoutMs < 0) throw std::runtime_error("the kit waits for a key that never comes");
  Fake.ms += timeoutMs;
  return 0;
}

// With takes at 5, a write of 8 bytes returns 5; the next returns 0 after its full wait.
long FakeWriteBytes(const uint8_t* data, size_t length, int timeoutMs) {
  if (Fake.hungUp) ++Fake.writesAfterHangUp;
  if (Fake.writeFails) {
    ++Fake.writesRefused;
    return -1;
  }
  size_t n = length;
  if (Fake.takes >= 0 && n > static_cast<size_t>(Fake.takes)) n = static_cast<size_t>(Fake.takes);
  if (Fake.takes >= 0) Fake.takes -= static_cast<long>(n);
  if (n == 0) {
    Fake.ms += timeoutMs;  // the whole wait passes: the caller reads nothing
    Fake.writeWaitMs += timeoutMs;
  }
  Fake.sent.append(reinterpret_cast<const char*>(data), n);
  return static_cast<long>(n);
}

time_t FakeNow() {
  return Fake.Calendar();
}

int64_t FakeMonotonicMs() {
  return Fake.ms;
}

void FakeLocalClock(int* weekday, int* hour, int* minute) {
  *weekday = Fake.weekday;
  *hour = Fake.hour;
  *minute = Fake.minute;
}

void FakeSleep(int milliseconds) {
  Fake.ms += milliseconds;
  Fake.slept += milliseconds;
}

// The path is recorded before any refusal, so tests can count the tries that failed.
int FakeOpen(const char* path, int flags, int mode) {
  Fake.opened.emplace_back(path);
  if (Fake.refusals > 0 || (flags & O_ACCMODE) == Fake.refusedAccess) {
    if (Fake.refusals > 0) --Fake.refusals;
    errno = Fake.refusalErrno;
    return -1;
  }
  if (Fake.failErrno) {
    errno = Fake.failErrno;
    return -1;
  }
  return open(path, flags, mode);
}

[[noreturn]] void FakeTerminate(int errorLevel) {
  throw KitExited{errorLevel};
}

}  // namespace

void FakeOs::Type(const std::string& keys, int64_t afterMs) {
  script.push_back({Step::KeysStep, keys, afterMs});
}

void FakeOs::Quiet(int64_t milliseconds) {
  script.push_back({Step::QuietStep, "", milliseconds});
}

void FakeOs::HangUp() {
  script.push_back({Step::HangUpStep, "", 0});
}

void InstallFakeOs() {
  // Wipes the script and counters and sets the clock to 0, so SetUp must set kStartMs afterwards.
  Fake = FakeOs{};
  KitStreams = {FakeReadBytes, FakeWriteBytes};
  KitClock = {FakeNow, FakeMonotonicMs, FakeLocalClock, FakeSleep};
  KitFileOs.Open = FakeOpen;
  KitProcess.Terminate = FakeTerminate;
}

void KitTest::SetUp() {
  InstallFakeOs();
  savedConsole_ = InstallFakeConsole();
  Fake.ms = kStartMs;
  SetRemoteCaller();
  FreshState();
}

void SetRemoteCaller() {
  KitControl = {};
  KitSetStartDefaults(&KitControl);
  KitSetSessionDefaults(&KitControl);
  KitControl.ConnectRate = 9600;
  KitControl.LocalCall = false;
  KitControl.MinutesLeft = 60;
}

void KitTest::FreshState() {
  KitResetState();
  KitSetMinuteStartMs(Fake.ms);
  KitActivity();
  // Comes last, so that anything the calls above sent is forgotten too.
  Fake.sent.clear();
}

void KitTest::StartSession() {
  bool custom = KitControl.CustomDropFileRead;
  KitControl.CustomDropFileRead = true;
  KitStartSession();
  KitControl.CustomDropFileRead = custom;
}

void KitTest::TearDown() {
  KitLineRestore();
  KitControl = {};
  KitResetState();
  WatchServerOs = savedConsole_;  // after the reset, which closes the fake's descriptors
}

// The reference is to the live buffer: later writes change it.
const std::string& KitTest::Sent() {
  KitFlush();
  return Fake.sent;
}

std::string KitTest::TakeSent() {
  std::string sent = Sent();
  Fake.sent.clear();
  return sent;
}

std::string ScreenRow(int row) {
  return ScreenRow(*KitLocalScreen(), row);
}
