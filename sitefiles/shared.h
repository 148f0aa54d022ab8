// Site files another node may hold open at this moment: the door list, TRIBBS.SYS, the temporary
// batch file.
#ifndef GATEWELL_SITEFILES_SHARED_H
#define GATEWELL_SITEFILES_SHARED_H

#include <cstdio>

// Retried for up to 25 seconds while access is denied, with the kit serviced meanwhile.
FILE* OpenSharedFile(const char* name, const char* mode);
bool FileExists(const char* name);

#endif
