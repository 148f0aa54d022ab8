// The caller's line as a small stack: one transport that carries the bytes (standard input and
// output, or the socket the BBS passed), under filters that only turn bytes into bytes: telnet
// on a socket that carries it, then the caller's character set.
#ifndef GATEWELL_KIT_LINE_H
#define GATEWELL_KIT_LINE_H

#include <cstddef>
#include <cstdint>

struct KitTransport {
  // Bytes read, 0 when none came within timeoutMs, -1 when the line is gone.
  int (*Read)(uint8_t* buffer, int max, int timeoutMs);
  // As KitStreamOps::WriteBytes: the bytes taken within timeoutMs, -1 when the line is gone.
  long (*Write)(const uint8_t* data, size_t length, int timeoutMs);
  // The next byte when one is there already, left in place: true; null when it cannot look.
  bool (*Peek)(uint8_t* byte);
  // Puts back what the transport changed at the end of the run.
  void (*Close)();
  // Reads a byte at a time, so that whatever the kit does not take stays on the line for the
  // program that runs next.
  bool byteWise;
};

// The drop file or the command line names a socket for the caller: comm type 2 with a handle
// other than -1, the invalid socket BBSes write for a caller on the standard streams.
bool LineNamesSocket();
// Opens the caller's line: that socket in a call from outside, else standard input and output.
// False, with the reason in why, when the handle is no open socket.
bool LineOpen(char* why, size_t size);
// Puts the line back as it was found; at the end of the run.
void LineClose();
// True while the line is the socket of a caller from outside.
bool LineOnSocket();
// True when what is written to the line reaches a screen: a socket, or a terminal on standard
// input and output (not a pipe or a file).
bool LineIsScreen();
// True when standard error is the line itself (one pseudo-terminal for both), so a line written
// there is on the caller's screen already.
bool LineHasStandardError();
// Keys from the caller, filtered: as KitTransport::Read, where 0 keys may also mean that only
// telnet commands or part of a character came.
int LineRead(uint8_t* keys, int max, int timeoutMs);
enum class LineResult : uint8_t { Written, Gone, Stalled };
// Text to the caller, filtered, after the telnet answers still queued. Waits for the caller to
// take it as long as the session allows (KitWriteWaitMs): Stalled when the caller took nothing
// for that long.
LineResult LineWrite(const uint8_t* data, size_t length);
// Bytes to standard output as they are, bounded as LineWrite: the sysop's terminal in a local
// call. False when it is gone or stalled; LineTerminalFailure says which.
bool LineWriteTerminal(const uint8_t* data, size_t length);
// The failure of LineWriteTerminal since the last call (Written: none), forgotten.
LineResult LineTerminalFailure();
// Standard input and output again, filters reset (tests run several sessions in one process).
void LineReset();
// Puts a transport under the filters; telnet says whether it carries telnet.
void LineUse(const KitTransport& transport, bool telnet);

// The socket transport (kit/line_socket_posix.cc) on an inherited descriptor. False, with the
// reason in why, when handle is not an open stream socket (INT32_MIN: no number was given).
bool KitSocketTransport(int handle, KitTransport* transport, char* why, size_t size);

#endif
