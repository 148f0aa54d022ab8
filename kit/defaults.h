// The values the kit gives a session wherever neither the drop file nor the configuration file
// gives one. Kit-internal; tests start from them too.
#ifndef GATEWELL_KIT_DEFAULTS_H
#define GATEWELL_KIT_DEFAULTS_H

#include "kit/kit.h"

// Before the configuration file is read: screen, paging, port and buffer settings.
void KitSetStartDefaults(KitControlBlock* control);
// Once the drop file is read: colours, log file and sysop name left unset, and the kit's own
// inactivity time-out and paging hours, which the configuration's held-back values replace.
void KitSetSessionDefaults(KitControlBlock* control);

#endif
