// The check's command line and its course: the options of a real run, then each of the site's
// files in the order a run reads them.
#include "check/check.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/kit.h"
#include "options/options.h"
#include "sitefiles/shared.h"
#include "sitefiles/tribbs.h"
#include "sitefiles/usagelog.h"

namespace {

struct CheckOptions {
  bool as;
  uint16_t level;
  KitTerminalKind terminal;
};

// The terminal an option names: "--" and the name of a kind a sysop names, in lower case.
bool TerminalOption(const char* option, KitTerminalKind* terminal) {
  if (strncmp(option, "--", 2) != 0) return false;
  for (unsigned i = 0; i < KitTerminalKinds; ++i) {
    auto kind = static_cast<KitTerminalKind>(i);
    if (!KitTerminalNamed(kind)) continue;
    const char* name = KitTerminalName(kind);
    const char* p = option + 2;
    while (*name && *p == tolower(static_cast<unsigned char>(*name))) ++name, ++p;
    if (!*name && !*p) {
      *terminal = kind;
      return true;
    }
  }
  return false;
}

// "--ascii, --ansi, ..."
void TerminalOptions(char* out, size_t size) {
  size_t used = 0;
  out[0] = '\0';
  for (unsigned i = 0; i < KitTerminalKinds && used < size; ++i) {
    auto kind = static_cast<KitTerminalKind>(i);
    if (!KitTerminalNamed(kind)) continue;
    char option[16];
    snprintf(option, sizeof option, "--%s", KitTerminalName(kind));
    for (char* p = option; *p; ++p) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    int n = snprintf(out + used, size - used, "%s%s", used ? ", " : "", option);
    if (n > 0) used += static_cast<size_t>(n);
  }
}

bool AllDigits(const char* text) {
  if (!*text) return false;
  for (; *text; ++text) {
    if (!isdigit(static_cast<unsigned char>(*text))) return false;
  }
  return true;
}

// The check's own options; the rest are the run's, read by the run's own scanner.
bool ScanCheckOptions(int argc, const char* const* argv, CheckOptions* options) {
  *options = CheckOptions{};
  options->terminal = KitTerminalKind::Ansi;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (strcmp(a, "--check") == 0) continue;
    const char* level = nullptr;
    if (strcmp(a, "--as") == 0) {
      level = i + 1 < argc ? argv[++i] : "";
    } else if (strncmp(a, "--as=", 5) == 0) {
      level = a + 5;
    } else if (TerminalOption(a, &options->terminal)) {
      continue;
    } else if (a[0] == '-' && a[1] == '-') {
      char terminals[80];
      TerminalOptions(terminals, sizeof terminals);
      CheckFinding(CheckSeverity::Error, "command line", 0,
                   "unknown option \"%s\": the check takes --as LEVEL and one of %s", a, terminals);
      ok = false;
    }
    if (level) {
      long value = AllDigits(level) && strlen(level) <= 5 ? strtol(level, nullptr, 10) : -1;
      if (value < 0 || value > 65535) {
        CheckFinding(CheckSeverity::Error, "command line", 0,
                     "--as needs a security level from 0 to 65535, not \"%s\"", level);
        ok = false;
      } else {
        options->as = true;
        options->level = static_cast<uint16_t>(value);
      }
    }
  }
  return ok;
}

void OptionFinding(const char* text) {
  CheckFinding(CheckSeverity::Warning, "command line", 0, "%s", text);
}

// The run's options as a run would get them: without the check's own.
void CheckRunOptions(int argc, const char* const* argv) {
  static const char* run[64];
  int n = 0;
  run[n++] = argv[0];
  for (int i = 1; i < argc && n < 64; ++i) {
    if (strcmp(argv[i], "--as") == 0) {
      ++i;
    } else if (argv[i][0] && argv[i][1] != '-') {
      run[n++] = argv[i];
    }
  }
  OptionProblems(n, run, OptionFinding);
}

// The run keeps option values up to a length and cuts the rest without a word.
void CheckOptionLengths(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!a[0] || a[1] == '-' || strlen(a) < 3) continue;
    char letter = static_cast<char>(toupper(static_cast<unsigned char>(a[1])));
    size_t limit = letter == 'N' ? OptionNodeMax : strchr("CSL", letter) ? OptionNameMax : 0;
    if (letter && limit && strlen(a + 3) > limit) {
      CheckFinding(CheckSeverity::Warning, "command line", 0,
                   "the value of %.2s is cut to %zu characters, to \"%.*s\": use a shorter one", a,
                   limit, static_cast<int>(limit), a + 3);
    }
  }
}

void CheckDoorDir() {
  if (!KitControl.DoorDir[0]) return;
  if (KitChangeDir(KitControl.DoorDir)) {
    CheckInfo("door directory: %s", KitControl.DoorDir);
  } else {
    CheckFinding(CheckSeverity::Warning, "configuration", 0,
                 "DoorDir %s cannot be entered, so Gatewell works in the directory it starts in: "
                 "mend the path",
                 KitControl.DoorDir);
  }
}

// Where a run's critical errors and warnings would go; lost when neither place takes them.
void CheckSystemLog() {
  char where[2400];
  if (KitSysopLogWouldReach(where, sizeof where)) {
    CheckInfo("sysop's messages: %s", where);
  } else {
    CheckFinding(CheckSeverity::Warning, "system log", 0,
                 "%s, so a run's messages would have nowhere to go: start the system log, or let "
                 "Gatewell write gatewell.err in the directory it starts in",
                 where);
  }
}

void CheckUsageLog() {
  char name[96];
  if (!UsageLogName(name, sizeof name)) {
    CheckInfo("usage log: off (UsageLog Off)");
  } else if (KitCanAppend(name)) {
    CheckInfo("usage log: %s", name);
  } else {
    CheckFinding(CheckSeverity::Warning, "configuration", 0,
                 "the usage log %s cannot be written, so no door visit is logged: mend its "
                 "permissions, name another with UsageLog, or turn it off with UsageLog Off",
                 name);
  }
}

// The files every run writes in the door directory: the log, and the temporary batch file of
// each hand-off, which needs a new file beside it.
void CheckRunWrites() {
  // A run's session defaults, which the check does not start, name it when nothing else does.
  const char* log = KitControl.LogFileName[0] ? KitControl.LogFileName : "DOOR.LOG";
  if (!KitCanAppend(log)) {
    CheckFinding(CheckSeverity::Warning, log, 0,
                 "the log cannot be written (%s), so no hand-off or return is logged and the "
                 "caller sees \"Can't open log file...\": make its directory, let the door's "
                 "user write it, or name another with LogFileName",
                 KitFileError());
  }
  FormTempBatchFile();
  char beside[sizeof TempBatchFile + 8];
  snprintf(beside, sizeof beside, ".%s.tmp", TempBatchFile);
  if (!KitCanAppend(beside)) {
    CheckFinding(CheckSeverity::Error, TempBatchFile, 0,
                 "the temporary batch file cannot be written in the door directory (%s), so "
                 "every door a caller picks ends the call with a critical error: let the door's "
                 "user write the directory",
                 KitFileError());
  }
}

void CheckTribbs() {
  if (!Options.R) return;
  char path[sizeof KitControl.BBSDir + 12];
  snprintf(path, sizeof path, "%s\\tribbs.sys", KitControl.BBSDir);
  KitFileStatus status = KitFileOk;
  FILE* file = KitOpenFile(path, "r", &status);
  if (!file) {
    if (status == KitFileAccessDenied || FileExists(path)) {
      CheckFinding(CheckSeverity::Warning, path, 0,
                   "tribbs.sys cannot be read (%s): with /R a call gets RIP only as the drop "
                   "file says; let the door's user read it (chmod a+r)",
                   status == KitFileAccessDenied ? "access denied" : KitFileError());
    } else {
      CheckInfo("tribbs.sys: none in reach now; with /R a call reads %s", path);
    }
    return;
  }
  fclose(file);
  KitTerminalKind terminal = KitControl.Terminal;
  KitControl.Terminal = KitTerminalWith(terminal, KitGraphicsRip, false);
  ReadTribbsSys();
  CheckInfo("tribbs.sys: %s: RIP %s", path,
            KitTerminalTakes(KitControl.Terminal, KitGraphicsRip) ? "on" : "off (no 20th line Y)");
  KitControl.Terminal = terminal;
}

}  // namespace

int CheckMain(int argc, const char* const* argv) {
  CheckReset();
  ScanOptions(argc, argv, &Options);
  KitControl.CommandLineNode = OptionNodeNumber(Options.N);  // as a run takes it
  static CheckOptions options;
  bool ok = ScanCheckOptions(argc, argv, &options);
  CheckOptionLengths(argc, argv);
  CheckRunOptions(argc, argv);

  CheckConfiguration(Options.CSet ? Options.C : "door.cfg", Options.CSet);
  KitControl.DropFileName = Options.D;  // as a run hands it to the kit
  CheckDropFile();                      // a run reads it before it enters DoorDir
  CheckSystemLog();                     // gatewell.err is in the start directory
  CheckDoorDir();
  CheckUsageLog();
  CheckRunWrites();
  CheckTribbs();
  bool listRead = CheckDoorList(Options.L, Options.LSet);
  bool builtInText = false, builtInRip = false;
  CheckScreens(&builtInText, &builtInRip);
  if (listRead) CheckDoors(Options.L, builtInText, builtInRip);
  if (ok && options.as) CheckPreview(options.level, options.terminal);
  CheckSummary();
  return CheckStatus();
}
