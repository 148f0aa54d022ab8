// The sysop's side of a local call: the status line on the bottom rows, the sysop keys from the
// local keyboard, chat and the shell.
#ifndef GATEWELL_KIT_SYSOP_H
#define GATEWELL_KIT_SYSOP_H

#include <cstdint>

// Takes the sysop keys out of keys typed at the local keyboard (or at a remote console) and
// acts on them; the caller's keys go into out (size bytes, count + 1 always enough), in order,
// and their number is returned. A key that belongs before this read (an Escape that nothing
// followed) comes first.
// Where the door has a chat hook, the read stops once the chat begins or ends, with the hook due
// (SysopTakeHook): the kernel runs it, then SysopHookDone, then SysopResumeKeys for the rest.
int SysopFilterKeys(const uint8_t* keys, int count, uint8_t* out, int size);
// The rest of a read that stopped for a chat hook, as SysopFilterKeys; 0 when none stopped.
int SysopResumeKeys(uint8_t* out, int size);
enum class SysopHook : uint8_t { None, BeforeChat, AfterChat };
// The chat hook of the door that is due, once; None when none is.
SysopHook SysopTakeHook();
// After the kernel ran the hook: what follows it (the chat's banner after the one before).
void SysopHookDone(SysopHook hook);
// Called on every pass of the kernel, after SysopFilterKeys: a terminal resize.
void SysopService();
// While chat is on, the kernel's passes hold the caller's minutes where they are (the key ring
// holds the inactivity time, told by the kernel).
void SysopHoldClock();
// Puts the status line into the local screen's bottom rows before the screen is drawn.
void SysopDrawStatus();
// How long the kernel may wait for keys: no longer than an open escape sequence may take.
int SysopWaitLimit(int budgetMs);
// A remote console of a call on the caller's line (kit/watch_server.cc): its keys go
// through SysopFilterKeys as a local keyboard's would, less the shell.
bool SysopChatting();
// Alt-K: the caller's keys are not taken.
bool SysopKeyboardOff();
void SysopEndChat();
// Keys from the caller's line while chat is on: echoed in ChatUserColour.
void SysopChatCallerKeys(const uint8_t* keys, int count);
// Puts the console's status line into the local screen's bottom rows.
void SysopConsoleStatus();
// Forgets the state of an earlier session.
void SysopReset();

#endif
