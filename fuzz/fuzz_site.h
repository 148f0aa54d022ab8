// What every fuzz target shares: a private site directory, and the kit's operating system
// replaced by a line that takes the keys given and can break at any byte.
#ifndef GATEWELL_FUZZ_FUZZ_SITE_H
#define GATEWELL_FUZZ_FUZZ_SITE_H

#include <cstddef>
#include <cstdint>

// Thrown by the replaced Terminate: the kit's exit.
struct FuzzExited {
  int errorLevel;
};

// Once per process: a fresh directory made current, the kit's seam pointed at the fake line.
void FuzzSiteEnter();
// A file of the site, replaced by these bytes.
void FuzzWriteFile(const char* name, const uint8_t* data, size_t size);
void FuzzWriteText(const char* name, const char* text);
// The caller's keys for the next run, and the number of bytes the line takes before it breaks
// (SIZE_MAX: never). Keys run out: the line is gone.
void FuzzLine(const uint8_t* keys, size_t size, size_t breakAfter);
// A fresh kit for the next run.
void FuzzFreshKit();

// Runs body; the kit's exit inside it ends it.
template <typename Body>
void FuzzRun(Body body) {
  try {
    body();
  } catch (const FuzzExited&) {
  }
}

#endif
