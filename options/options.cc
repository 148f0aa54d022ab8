/*
 * Turns a command line into a SessionOptions, puts doubtful arguments into words and builds file
 * names from the stored values. ScanOptions passes over what it can't match and OptionProblems
 * only reports, so neither needs the other to run first. The Form functions read the global
 * Options, so a scan has to fill that one before they write the shared name buffers.
 */
#include "options/options.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"

SessionOptions Options;
char TempBatchFile[4 + OptionNodeMax + 4 + 1];
char VisitStateFile[5 + OptionNodeMax + 4 + 1];
char LevelScreenName[OptionNameMax + 7];

namespace {

struct OptionRule {
  char letter;
  char* value;  // null for a flag
  int size;
  bool* set;
};

}  // namespace

// Picks options by the second character, in either case, and takes the value from the fourth:
// "/c:DOORS.LST" sets C to "DOORS.LST". Each rule walks the whole line, so the last of several
// equal letters wins, and "/C" leaves an empty value with CSet true.
void ScanOptions(int argc, const char* const* argv, SessionOptions* options) {
  memset(options, 0, sizeof *options);
  const OptionRule rules[] = {
      {'C', options->C, sizeof options->C, &options->CSet},
      {'S', options->S, sizeof options->S, &options->SSet},
      {'H', nullptr, 0, &options->H},
      {'N', options->N, sizeof options->N, nullptr},
      {'R', nullptr, 0, &options->R},
      {'L', options->L, sizeof options->L, &options->LSet},
      {'T', options->T, sizeof options->T, &options->TSet},
  };
  for (const OptionRule& rule : rules) {
    for (int i = 1; i < argc; ++i) {
      const char* argument = argv[i];
      if (!argument[0] || toupper(static_cast<unsigned char>(argument[1])) != rule.letter) {
        continue;
      }
      if (rule.set) *rule.set = true;
      if (rule.value)
        KitCopy(rule.value, static_cast<size_t>(rule.size),
                strlen(argument) >= 3 ? argument + 3 : "");
    }
  }
  // A path is kept whole: a cut one would name another file.
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] && toupper(static_cast<unsigned char>(argument[1])) == 'D') {
      // Points into argv, which must outlive the options; "/D:" gives an empty string, not null.
      options->D = strlen(argument) >= 3 ? argument + 3 : "";
    }
  }
}

namespace {

constexpr char kLetters[] = "CSHNRLDT";
constexpr char kValueLetters[] = "CSNLDT";

char Letter(const char* argument) {
  return static_cast<char>(toupper(static_cast<unsigned char>(argument[1])));
}

bool IsWord(const char* argument) {
  return argument[0] != '/' && argument[0] != '-';
}

}  // namespace

void OptionProblems(int argc, const char* const* argv, void (*report)(const char* text)) {
  char text[300];
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // A lone "/" gives '\0' too, which strchr would find as the terminator of kLetters, hence the
    // separate tests of letter below.
    char letter = a[0] ? Letter(a) : '\0';
    const char* next = i + 1 < argc ? argv[i + 1] : "";
    if (!a[0] || a[1] == '-') continue;  // a command, not an option of a door run
    // Tested before the letters, since "-h" would otherwise pass as the option H.
    if (strcmp(a, "-h") == 0 || strcmp(a, "-?") == 0 || strcmp(a, "/?") == 0 ||
        strcmp(a, "-V") == 0) {
      snprintf(text, sizeof text,
               "%s starts no door run: it is %s; to show locked doors as stars write /H", a,
               a[1] == 'V' ? "--version" : "--help");
    } else if (IsWord(a)) {
      snprintf(text, sizeof text, "\"%s\" is no option (an option starts with / or -): %s", a,
               letter && strchr(kLetters, letter) ? "write it with / first" : "remove it");
    } else if (!letter || !strchr(kLetters, letter)) {
      snprintf(text, sizeof text,
               "unknown option \"%s\" is ignored: the options are /C: /S: /H /N: /R /L: /D: /T: "
               "(see gatewell --help)",
               a);
    } else if (strchr(kValueLetters, letter) && !a[2] && next[0] && IsWord(next)) {
      snprintf(text, sizeof text,
               "%s has no value and \"%s\" is no option: write %s:%s, without a blank", a, next, a,
               next);
      // The next word is already named in this message; without the skip it would be reported
      // again.
      ++i;
    } else if (strchr(kValueLetters, letter) && a[2] && a[2] != ':') {
      snprintf(text, sizeof text,
               "the value of %.2s starts at its fourth character, so it is \"%s\": write %.2s:%s",
               a, a[3] ? a + 3 : "", a, a + 2);
    } else {
      continue;
    }
    report(text);
  }
}

uint16_t OptionNodeNumber(const char* text) {
  if (!text[0]) return 0;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + (*p - '0');
    // Checked after each digit, so a long text can't overflow value; "65536" gives 0, as "" and
    // "12a" do.
    if (value > 65535) return 0;
  }
  return static_cast<uint16_t>(value);
}

void FormTempBatchFile() {
  snprintf(TempBatchFile, sizeof TempBatchFile, "temp%s.bat", Options.N);
  snprintf(VisitStateFile, sizeof VisitStateFile, "visit%s.tmp", Options.N);
}

void FormLevelScreenName(uint16_t security) {
  // With /S "MENU", level 65535 gives "MENU-1". The 7 bytes beyond OptionNameMax hold "-32768" and
  // the terminator.
  snprintf(LevelScreenName, sizeof LevelScreenName, "%s%d", Options.S,
           static_cast<int>(static_cast<int16_t>(security)));
}
