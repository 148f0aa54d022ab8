// What the kit's modules offer each other; each keeps its own state. Not for the door.
#ifndef GATEWELL_KIT_INTERNAL_H
#define GATEWELL_KIT_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "kit/screen.h"

constexpr size_t KitStartDirSize = 1024;

// The start directory, owned by kit/startdir.cc: where the process started; "" before KitInit.
void KitRememberStartDir();
void KitForgetStartDir();
const char* KitStartDir();

// The session, owned by kit/session.cc.
bool KitSessionStarted();
bool KitExiting();     // KitExit is under way: a broken line only sets its status
bool KitLineIsDead();  // carrier lost: nothing more is sent
// A fresh line for a preview, where an earlier broken line is no concern.
void KitLineAlive();
// When the caller's current minute began, in monotonic milliseconds; the sysop's keys stop and
// start the caller's clock through it.
int64_t KitMinuteStartMs();
void KitSetMinuteStartMs(int64_t ms);

// The local screen and the output not yet written, owned by kit/output.cc.
KitScreen* KitLocalScreen();
// The caller's terminal may show any attribute now: the next one is sent whole.
void KitForgetAttribute();
void KitOutputReset();

// Sends bytes to the caller (in a remote call) and puts them on the local screen.
void KitSend(const void* data, size_t length);
void KitSendText(const char* text);
// Writes what waits in the output buffer; draws the local screen in a local call.
void KitFlush();
// The line broke: ends the run with 1, or, during the exit, only sets its status to 1.
void KitLineBroke();
// How long a write to the caller may wait now for the caller to take bytes, takenMs being when
// they last did: until the time limit ends or the caller has been inactive (no key and nothing
// taken) for the inactivity time-out; at most a second at a time, 0 when a limit is reached.
int KitWriteWaitMs(int64_t takenMs);
// The caller took nothing until a limit was reached: ends the run with 3 (time) or 4
// (inactivity), or, during the exit, only sets its status to that.
void KitLineStalled();
// Services the kit once, waiting up to timeoutMs for keys: line, carrier, time, inactivity.
void KitService(int timeoutMs);
// KitService without writing what waits in the output buffer first.
void KitServiceKeys(int timeoutMs);
// The next key typed, waiting for it as long as it takes.
uint8_t KitWaitKey();

// Keys typed ahead, a ring owned by kit/input.cc. A key pushed counts as the caller's activity;
// a key that finds the ring full is dropped.
// The keys a pass of the kernel leaves for the door, in order: rung while there is room.
void KitInputTake(const uint8_t* keys, int count);
void KitPushKey(uint8_t key);
bool KitKeyWaiting();
uint8_t KitPeekKey();  // 0 when none waits
uint8_t KitTakeKey();  // 0 when none waits
int KitKeyRoom();
void KitDropKeys();
// The caller did something: the inactivity time starts again and its warning is forgotten.
void KitActivity();
int64_t KitLastActivityMs();
bool KitInactivityWarned();
void KitMarkInactivityWarned();
// Forgets the keys and the activity of an earlier session.
void KitInputReset();
// Resets the kit for a new session (tests run several in one process).
void KitResetState();

#endif
