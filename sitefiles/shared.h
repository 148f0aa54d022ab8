// Site files another node may hold open at this moment: the door list, TRIBBS.SYS, the temporary
// batch file.
#ifndef GATEWELL_SITEFILES_SHARED_H
#define GATEWELL_SITEFILES_SHARED_H

#include <cstdio>

// Retried for up to 25 seconds while the file is busy, with the kit serviced meanwhile; any other
// failure (access denied too) is final at once, KitFileError saying why.
FILE* OpenSharedFile(const char* name, const char* mode);
// True also for a file that is there but cannot be read.
bool FileExists(const char* name);

#endif
