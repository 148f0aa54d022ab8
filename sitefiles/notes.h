// The readers' notes in words a sysop acts on: `gatewell --check` shows them as findings, and a
// normal run gives some of them to the system log (sitefiles/runlog).
#ifndef GATEWELL_SITEFILES_NOTES_H
#define GATEWELL_SITEFILES_NOTES_H

#include <cstddef>

#include "sitefiles/diagnostic.h"

// The note in words, with the fix; error tells whether it breaks a door for a caller.
void SiteDescribeNote(const SiteNote& note, char* text, size_t size, bool* error);
// The keyword the reader knows that is nearest to word (case aside), or null when none is near.
const char* SiteNearestKeyword(const char* word);
// The name of the list nearest to word in the same way; names(index) is null past the last.
const char* SiteNearestName(const char* word, const char* (*names)(size_t index));
// "light blue" for 9; "no colour" outside 0 to 15.
const char* SiteColourName(int value);

#endif
