// The terminal on standard input and output: the one owner of its raw mode and of its size,
// shared by the caller's line of a local call, the sysop's shell and the console client
// (kit/tty_posix.cc).
#ifndef GATEWELL_KIT_TTY_H
#define GATEWELL_KIT_TTY_H

// Puts the terminal in raw mode: bytes as typed, 8 bits, no echo, no signals from keys. The mode
// it had the first time is kept for TtyRestore. False when it is no terminal or refuses.
bool TtyMakeRaw();
bool TtyIsRaw();
// Puts the first mode back, when the terminal is raw.
void TtyRestore();
// The terminal's size in cells, as it reports it (either may be 0); false when it does not.
bool TtySize(int* rows, int* columns);

#endif
