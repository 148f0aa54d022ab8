// The caller's terminal kinds as data: for each kind, the codes the output sends for it and the
// screen files looked for. The output, the display files, the line and the status line ask the
// caller's row; none of them tests the kind itself.
#ifndef GATEWELL_KIT_TERMINAL_H
#define GATEWELL_KIT_TERMINAL_H

#include <cstddef>
#include <cstdint>

#include "kit/kit.h"

struct TerminalRow {
  KitTerminalKind kind;
  const char* name;   // as the sysop names it
  bool named;         // a sysop names it, not only a drop file
  unsigned graphics;  // the KitGraphics a drop file says for it
  const char* modes;  // on the sysop's status line
  // The codes that make wanted current after last (KitAttribUnknown: not known), nothing when
  // it is current; null: the terminal shows no colours.
  size_t (*attribute)(int last, uint8_t wanted, char* out, size_t size);
  // The codes that place the cursor (0-based); null: it cannot be placed.
  size_t (*cursor)(int row, int column, char* out, size_t size);
  // One code for count times character; null: the character is sent count times.
  size_t (*repeat)(char character, uint8_t count, char* out, size_t size);
  const char* clear;  // clears the screen and homes the cursor
  // The screen files looked for, in order, a null after the last; a RIPscrip one goes to the
  // caller only.
  const char* extensions[5];
  // Takes code page 437 whatever CallerUTF8 says: its codes carry raw bytes as arguments.
  bool cp437Only;
};

// The row of a kind; Ascii's for a value that is none.
const TerminalRow& TerminalRowOf(KitTerminalKind kind);
// The row of KitControl.Terminal.
const TerminalRow& TerminalOfCaller();

#endif
