// What the kit's modules offer each other; each keeps its own state. Not for the door.
#ifndef GATEWELL_KIT_INTERNAL_H
#define GATEWELL_KIT_INTERNAL_H

#include <cstddef>
#include <cstdint>

#include "kit/screen.h"

constexpr size_t KitStartDirSize = 1024;
// The longest single block of a wait for the caller, so that the limits are seen in time.
constexpr int KitMaxWaitMs = 1000;

// The start directory, owned by kit/startdir.cc: where the process started; "" before KitInit.
void KitRememberStartDir();
void KitForgetStartDir();
const char* KitStartDir();

// What the session's lower files read of it and record for it, owned by kit/session_state.cc;
// the kernel (kit/session.cc) acts on what is recorded.
void KitSessionStateReset();
void KitMarkStarted();  // KitStartSession ran
bool KitSessionStarted();
void KitMarkExiting(bool exiting);
bool KitExiting();     // KitExit is under way
bool KitLineIsDead();  // carrier lost or the caller took nothing: nothing more is sent
// The status the line's end gives the run, once: 1 broken, 3 or 4 stalled (time or
// inactivity); 0 when it lives or the kernel took it already.
int KitTakeLineEnd();
// A fresh line for a preview, where an earlier broken line is no concern.
void KitLineAlive();
// The line broke: the run ends with 1.
void KitLineBroke();
// The caller took nothing until a limit was reached: the run ends with 3 (time) or 4
// (inactivity).
void KitLineStalled();
// When the caller's current minute began, in monotonic milliseconds; the sysop's keys stop and
// start the caller's clock through it.
int64_t KitMinuteStartMs();
void KitSetMinuteStartMs(int64_t ms);
// How long a write to the caller may wait now for the caller to take bytes, takenMs being when
// they last did: until the time limit ends or the caller has been inactive (no key and nothing
// taken) for the inactivity time-out; at most a second at a time, 0 when a limit is reached.
int KitWriteWaitMs(int64_t takenMs);
// A sysop's key ends the run: the kernel carries it out once the keys of its pass are read;
// the first request holds.
void KitRequestExit(int errorLevel, bool hangUp);
bool KitExitRequested(int* errorLevel);

// The door's output of kit/display.cc: KitOutputSend and KitOutputText that end the run when
// the line ended under them.
void KitSend(const void* data, size_t length);
void KitSendText(const char* text);

// The local screen and the output not yet written, owned by kit/output.cc.
KitScreen* KitLocalScreen();
// The caller's terminal may show any attribute now: the next one is sent whole.
void KitForgetAttribute();
void KitOutputReset();

// Sends bytes to the caller (in a remote call) and puts them on the local screen.
void KitOutputSend(const void* data, size_t length);
void KitOutputText(const char* text);
// To the caller's line only, not the local screen.
void KitSendToCaller(const uint8_t* bytes, size_t length);
// The codes of the caller's terminal for an attribute (none where it shows none) and for a
// cursor place (0-based).
void KitSendAttribute(uint8_t attribute);
void KitSendCursor(int row, int column);
void KitSendRepeat(char character, uint8_t count);  // the character count times
void KitSendClear();                                // clears the caller's screen
// Writes what waits in the output buffer; draws the local screen in a local call. A write that
// does not get through is recorded (KitLineBroke, KitLineStalled).
void KitOutputFlush();

// The kernel, kit/session.cc.
// The line ended (recorded by a read or a write): ends the run with the line's status, or,
// during the exit, gives the exit that status.
void KitCheckLine();
// KitOutputFlush with the sysop's status line drawn first; ends the run when the line ended.
void KitFlush();
// Services the kit once, waiting up to timeoutMs for keys: line, carrier, time, inactivity.
void KitService(int timeoutMs);
// The keys of a remote call's pass as the node's console has them: the console's typed keys
// first, its sysop keys acted on, then the caller's count keys (none while the console's sysop
// chats or has the keyboard off). The door's keys go into out (size bytes; WatchKeysMax + count
// + 1 always enough), their number returned; consoleTyped: the console's sysop typed a key.
int KitConsoleKeys(const uint8_t* keys, int count, uint8_t* out, int size, bool* consoleTyped);
// Writes what waits and takes the keys already on their way, without waiting.
void KitPollKeys();
// KitService without writing what waits in the output buffer first.
void KitServiceKeys(int timeoutMs);
// The next key typed, waiting for it as long as it takes.
uint8_t KitWaitKey();

// Keys typed ahead, a ring owned by kit/keyring.cc. A key pushed counts as the caller's activity;
// a key that finds the ring full is dropped.
// The keys a pass of the kernel leaves for the door, in order: rung while there is room. The
// pass counts as the caller's activity when it left keys or when active: a sysop key typed, or
// the sysop holding the call (chat, the shell), which keeps the inactivity time-out away.
void KitInputTake(const uint8_t* keys, int count, bool active);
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
