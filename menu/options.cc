/*
 * Turns command-line arguments into option values and forms the file names built from them. The
 * two Form functions read the global Options, so it must be filled first.
 */
#include "menu/options.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"

SessionOptions Options;
char TempBatchFile[4 + OptionNodeMax + 4 + 1];
char VisitStateFile[5 + OptionNodeMax + 4 + 1];
// Room for the longest base name, six characters such as -32768, and the terminator.
char LevelScreenName[OptionNameMax + 7];

namespace {

struct OptionRule {
  char letter;
  char* value;  // null for a flag
  int size;
  bool* set;
};

}  // namespace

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
  // Only the second character picks the rule, so /N:3 and -n:3 both store "3"; when an option is
  // repeated, the last one wins.
  for (const OptionRule& rule : rules) {
    for (int i = 1; i < argc; ++i) {
      const char* argument = argv[i];
      // An empty argument has no second character to read, so it is passed over first.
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
      options->D = strlen(argument) >= 3 ? argument + 3 : "";
    }
  }
}

// Gives 0 for empty text, a non-digit or a value above 65535. Testing after each digit keeps value
// at or below 655359, so it cannot overflow.
uint16_t OptionNodeNumber(const char* text) {
  if (!text[0]) return 0;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + (*p - '0');
    if (value > 65535) return 0;
  }
  return static_cast<uint16_t>(value);
}

void FormTempBatchFile() {
  snprintf(TempBatchFile, sizeof TempBatchFile, "temp%s.bat", Options.N);
  snprintf(VisitStateFile, sizeof VisitStateFile, "visit%s.tmp", Options.N);
}

// Levels above 32767 come out negative: base MENU with 40000 gives MENU-25536.
void FormLevelScreenName(uint16_t security) {
  snprintf(LevelScreenName, sizeof LevelScreenName, "%s%d", Options.S,
           static_cast<int>(static_cast<int16_t>(security)));
}
