// The options of a door run (/C:name, /H, ...) and the names formed from them.
#ifndef GATEWELL_OPTIONS_OPTIONS_H
#define GATEWELL_OPTIONS_OPTIONS_H

#include <cstdint>

// Option values are kept up to these lengths; a longer value is cut.
constexpr int OptionNameMax = 79;  // C, S, L: a file name, with a directory on Linux
constexpr int OptionNodeMax = 8;   // N

struct SessionOptions {
  char C[OptionNameMax + 1];
  char S[OptionNameMax + 1];
  char N[OptionNodeMax + 1];
  char L[OptionNameMax + 1];
  char T[12];  // the caller's socket handle
  bool CSet, SSet, LSet, TSet;
  bool H, R;
  const char* D;  // the drop file of this call, as given (never cut); null: none
};

extern SessionOptions Options;
extern char TempBatchFile[4 + OptionNodeMax + 4 + 1];
// visit<N>.tmp: a door visit waiting for the usage log while the caller is in the door.
extern char VisitStateFile[5 + OptionNodeMax + 4 + 1];
extern char LevelScreenName[OptionNameMax + 7];

void ScanOptions(int argc, const char* const* argv, SessionOptions* options);
// What the command line of a door run holds that does not do what it seems to ("/LDOORS.LST",
// "/L DOORS.LST", unknown letters, words, -h): report gets each problem in words, with the fix.
void OptionProblems(int argc, const char* const* argv, void (*report)(const char* text));
// The node a /N: text names: its digits as a number from 1 to 65535; 0 for any other text.
uint16_t OptionNodeNumber(const char* text);
// temp<N>.bat and visit<N>.tmp, from Options.
void FormTempBatchFile();
// The screen file of one level: /S's name and the level as a signed number.
void FormLevelScreenName(uint16_t security);

#endif
