// Runs the built program as a BBS would: in a site directory, the caller's keys on standard
// input (a pipe or a pseudo-terminal), every byte of standard output kept.
#ifndef GATEWELL_TESTS_E2E_HELPERS_H
#define GATEWELL_TESTS_E2E_HELPERS_H

#include <sys/types.h>

#include <string>
#include <vector>

class DoorRun {
 public:
  struct Setup {
    std::string dir;
    std::vector<std::string> args;
    std::vector<std::string> env;  // NAME=value, added to a cleaned environment
    bool terminal = false;         // a pseudo-terminal in cooked mode with echo, as BBSes give
    std::string program;           // what to run instead of the built program
    int rows = 0, columns = 0;     // the pseudo-terminal's size; 0: none set
    bool hangUpIgnored = false;    // started with SIGHUP ignored, as Synchronet starts doors
    bool ownGroup = false;         // on pipes: a process group of its own (a terminal has one)
  };
  explicit DoorRun(const Setup& setup);
  ~DoorRun();
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  // Reads until the output holds text after what earlier waits consumed; false on time-out.
  bool WaitFor(const std::string& text, int timeoutMs = 5000);
  // Waits for text, lets the program reach its read, then types keys.
  void Answer(const std::string& prompt, const std::string& keys);
  void Type(const std::string& keys);
  void HangUp();       // closes the caller's side
  void StopReading();  // closes the program's output pipe: its next write breaks
  void Signal(int signal);
  // Changes the pseudo-terminal's size; the program gets SIGWINCH.
  void Resize(int rows, int columns);
  // Waits for the end; the exit status, or -1 on time-out (the program is killed).
  int Finish(int timeoutMs = 5000);
  // Finish for a caller who reads nothing until the program has ended.
  int FinishUnread(int timeoutMs);

  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }
  // Processor time used so far, user and system, in clock ticks.
  long CpuTicks() const;
  std::string error() const;

 private:
  bool ReadSome(int timeoutMs);
  pid_t pid_ = -1;
  int in_ = -1;   // to the program
  int out_ = -1;  // from the program (the pty master for a terminal)
  int err_ = -1;
  bool terminal_ = false;
  size_t seen_ = 0;
  std::string output_;
  std::string error_;
  int status_ = -2;
};

// The outer loops under test: "gatewell-loop" (the program) and the sample script under each
// shell at hand (a shell's path), for the tests that hold for both.
constexpr char kLoopProgram[] = "gatewell-loop";
std::vector<std::string> LoopsAtHand();
// The loop run in dir with args; its GATEWELL is the built program unless env names another.
DoorRun::Setup LoopRun(const std::string& loop, const std::string& dir,
                       const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {});

// A site: a temporary directory with a door list, doors and a drop file.
// The sample loop script copied into dir and run with shell, args after the script's name; its
// GATEWELL is the built program unless env names another.
DoorRun::Setup LoopScriptRun(const std::string& dir, const std::vector<std::string>& args,
                             const std::vector<std::string>& env = {},
                             const std::string& shell = "/bin/sh");
std::string DorinfoFile(const std::string& first, const std::string& last, int graphics,
                        int security, int minutes, const std::string& rate = "2400 BAUD,N,8,1");
// True when text is prefix, a time of day as HH:MM, then suffix.
bool IsTimedLine(const std::string& text, const std::string& prefix, const std::string& suffix);

#endif
