#include "loop/loop.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "gatewell_version.h"
#include "kit/kit.h"
#include "options/options.h"

namespace {

constexpr char kUsage[] =
    "Usage: gatewell-loop NODE DROPFILE [Gatewell options...]\n"
    "Runs Gatewell for one caller as the BBS's door command:\n"
    "  gatewell /L:DOORS.LST /N:NODE /D:DROPFILE [options...]\n"
    "After status 200 it runs the door Gatewell handed over (sh ./temp<NODE>.bat) and starts\n"
    "Gatewell again. Any other status ends the call with that status (1: the caller hung up).\n"
    "  NODE      the node number (digits); TASK is set to it unless the BBS set TASK\n"
    "  DROPFILE  the drop file of the call, or the directory it is in; - for none\n"
    "Environment: GATEWELL, the program (default: the gatewell beside gatewell-loop, else\n"
    "the PATH's); DOORDIR, door.cfg's DoorDir when it has one (default: .).\n"
    "On a socket line (/T: or DOOR32.SYS) each door gets the caller's socket as its standard\n"
    "input and output, and its number in GATEWELL_SOCKET. A hang-up signal (SIGHUP or\n"
    "SIGTERM) is passed on to the program that runs, and the call ends within a second.\n";

constexpr int kMaxOptions = 32;
constexpr size_t kPathMax = PATH_MAX;

// The argument list Gatewell is started with, in fixed room.
struct GatewellCommand {
  char program[kPathMax];
  char node[4 + OptionNodeMax];
  char dropFile[4 + kPathMax];
  const char* argv[4 + kMaxOptions + 1];
};

// The reason, then where to read more; status 2, as Gatewell's own usage errors.
int UsageError(const char* reason, const char* what) {
  fprintf(stderr, "gatewell-loop: %s%s\nTry 'gatewell-loop --help' for more information.\n", reason,
          what);
  return 2;
}

bool IsNode(const char* text) {
  size_t length = strlen(text);
  if (length == 0 || length > static_cast<size_t>(OptionNodeMax)) return false;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

// GATEWELL, else the gatewell installed beside this program, else the one on the PATH.
void ChooseProgram(char* program, size_t size) {
  const char* named = KitEnvironment("GATEWELL");
  if (named && named[0]) {
    KitCopy(program, size, named);
    return;
  }
  char dir[kPathMax - 16];
  if (KitOwnDirectory(dir, sizeof dir) && size >= sizeof dir + 16) {
    snprintf(program, size, "%s/gatewell", dir);
    if (KitIsExecutable(program)) return;
  }
  KitCopy(program, size, "gatewell");
}

}  // namespace

int LoopMain(int argc, char** argv) {
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && (strcmp(argv[1], "--version") == 0 || strcmp(argv[1], "-V") == 0)) {
    printf("gatewell-loop (Gatewell) %s\n", GATEWELL_VERSION);
    return 0;
  }
  const char* node = argc > 1 ? argv[1] : KitEnvironment("NODE");
  if (!node || !node[0]) node = "1";
  const char* dropFile = argc > 2 ? argv[2] : "-";
  if (!IsNode(node)) return UsageError("the node must be a number of 1 to 8 digits, not ", node);
  if (argc - 3 > kMaxOptions) return UsageError("more than 32 Gatewell options, from ", argv[35]);

  static GatewellCommand command;
  ChooseProgram(command.program, sizeof command.program);
  snprintf(command.node, sizeof command.node, "/N:%s", node);
  int n = 0;
  command.argv[n++] = command.program;
  command.argv[n++] = "/L:DOORS.LST";
  command.argv[n++] = command.node;
  if (strcmp(dropFile, "-") != 0) {
    if (strlen(dropFile) + 4 > sizeof command.dropFile) {
      return UsageError("the drop file's name is too long: ", dropFile);
    }
    snprintf(command.dropFile, sizeof command.dropFile, "/D:%s", dropFile);
    command.argv[n++] = command.dropFile;
  }
  for (int i = 3; i < argc; ++i) command.argv[n++] = argv[i];
  command.argv[n] = nullptr;

  // The door kit takes its node from TASK: without it, node 2 would read node 1's DORINFO1.DEF.
  const char* task = KitEnvironment("TASK");
  if (!task || !task[0]) KitSetEnvironment("TASK", node);
  KitControl.Node = static_cast<uint16_t>(KitDecimalValue(node));
  const char* doorDir = KitEnvironment("DOORDIR");
  if (!doorDir || !doorDir[0]) doorDir = ".";
  char doorBatch[kPathMax];
  snprintf(doorBatch, sizeof doorBatch, "./temp%s.bat", node);
  // A call that ended inside a door left its temporary batch file: this call has not been in one.
  char stale[kPathMax];
  snprintf(stale, sizeof stale, "%s/temp%s.bat", doorDir, node);
  KitRemoveFile(stale);

  // The call's socket, found as Gatewell finds it, is every door's standard input and output.
  static SessionOptions options;
  ScanOptions(n, command.argv, &options);
  static KitControlBlock call;
  call.DropFileName = options.D;
  KitChooseNode(&call);
  int socket = KitCallSocket(&call, options.TSet ? options.T : nullptr);

  const char* const doorArgv[] = {"sh", doorBatch, nullptr};
  const KitProgram gatewell = {command.argv, nullptr, true, false, -1};
  const KitProgram door = {doorArgv, doorDir, false, true, socket};
  for (;;) {
    if (KitSuperviseHungUp()) return 1;
    int status = KitSuperviseRun(gatewell);
    // After a hang-up a door handed over (200) is not run, and a program ended by the signal
    // passed on (128 and up) ended by the hang-up.
    if (KitSuperviseHungUp()) return status >= 128 ? 1 : status;
    if (status != 200) return status;
    KitSuperviseRun(door);
  }
}
