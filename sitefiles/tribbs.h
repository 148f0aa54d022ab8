// TRIBBS.SYS in the BBS directory: its 20th line says whether the caller has RIP.
#ifndef GATEWELL_SITEFILES_TRIBBS_H
#define GATEWELL_SITEFILES_TRIBBS_H

// Turns RIP on when the 20th line starts with Y; never turns it off.
void ReadTribbsSys();

#endif
