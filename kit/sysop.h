// The sysop's side of a local call: the status line on the bottom rows, the sysop keys from the
// local keyboard, chat and the shell.
#ifndef GATEWELL_KIT_SYSOP_H
#define GATEWELL_KIT_SYSOP_H

#include <cstdint>

// Takes the sysop keys out of keys typed at the local keyboard and acts on them; returns how
// many caller's keys are left at the front of keys.
int SysopFilterKeys(uint8_t* keys, int count);
// Called on every pass of the kernel in a local call: a lone Escape that is complete, a
// terminal resize, the status line's values.
void SysopService();
// Puts the status line into the local screen's bottom rows before the screen is drawn.
void SysopDrawStatus();

#endif
