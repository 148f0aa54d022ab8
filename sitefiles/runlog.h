// A normal run's listener to the readers' notes: the sysop finds in the system log what a check
// would have said, for the notes that change what the run does, once a call.
#ifndef GATEWELL_SITEFILES_RUNLOG_H
#define GATEWELL_SITEFILES_RUNLOG_H

#include "sitefiles/diagnostic.h"

// The listener of SiteDiagnostic in a normal run.
void SiteLogNoteForSysop(const SiteNote& note);
// Once a call is enough: the notes are held from SiteLogHold until SiteLogRelease logs them
// (log) or drops them, because an earlier start of the same call logged them. A run that ends in
// between logs them.
void SiteLogHold();
// A problem of the run's command line, held and logged the same way.
void SiteLogCommandLine(const char* text);
void SiteLogRelease(bool log);

#endif
