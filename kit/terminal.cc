// The terminal kinds: one row each. A new kind is a value of KitTerminalKind, a row here and
// its reader's mapping from what its drop file says.
#include "kit/terminal.h"

#include <cstdio>
#include <iterator>

#include "kit/attrib.h"

namespace {

// The sequence counts from 1, so row 0, column 0 gives ESC[1;1H. When it does not fit, the result
// is 0, so that a sequence cut short is not taken for a whole one.
size_t AnsiCursor(int row, int column, char* out, size_t size) {
  int n = snprintf(out, size, "\x1b[%d;%dH", row + 1, column + 1);
  return n > 0 && static_cast<size_t>(n) < size ? static_cast<size_t>(n) : 0;
}

// Row and column go out as raw bytes counted from 1: row 9, column 39 ends in the bytes 10 and 40.
size_t AvatarCursor(int row, int column, char* out, size_t size) {
  if (size < 4) return 0;
  out[0] = 0x16;
  out[1] = 0x08;
  out[2] = static_cast<char>(row + 1);
  out[3] = static_cast<char>(column + 1);
  return 4;
}

size_t AvatarRepeat(char character, uint8_t count, char* out, size_t size) {
  if (size < 3) return 0;
  out[0] = 0x19;
  out[1] = character;
  out[2] = static_cast<char>(count);
  return 3;
}

// Terminals of the xterm family take a form feed as a line feed.
#define ANSI_CLEAR "\f\x1b[2J\x1b[H"
// RIPscrip's windows reset and its text window set to the whole screen, before the clear.
#define RIP_RESET "!|*|w0000270O12\r\n"

constexpr unsigned A = KitGraphicsAnsi, V = KitGraphicsAvatar, R = KitGraphicsRip;

// clang-format off
constexpr TerminalRow kTerminals[] = {
    {KitTerminalKind::Ascii, "ASCII", true, 0, "ASCII",
     nullptr, nullptr, nullptr, "\f", {".ASC"}, false},
    {KitTerminalKind::Ansi, "ANSI", true, A, "ANSI",
     KitAnsiAttrib, AnsiCursor, nullptr, ANSI_CLEAR, {".ANS", ".ASC"}, false},
    {KitTerminalKind::Avatar, "AVATAR", true, A | V, "ANSI AVT",
     KitAvatarAttrib, AvatarCursor, AvatarRepeat, "\f", {".AVT", ".ANS", ".ASC"}, true},
    {KitTerminalKind::Rip, "RIP", true, A | R, "ANSI RIP",
     KitAnsiAttrib, AnsiCursor, nullptr, RIP_RESET ANSI_CLEAR, {".RIP", ".ANS", ".ASC"}, true},
    {KitTerminalKind::AvatarOnly, "AVATAR", false, V, "AVT",
     KitAvatarAttrib, AvatarCursor, AvatarRepeat, "\f", {".AVT", ".ASC"}, true},
    {KitTerminalKind::RipAscii, "RIP", false, R, "RIP",
     nullptr, nullptr, nullptr, RIP_RESET "\f", {".RIP", ".ASC"}, true},
    {KitTerminalKind::RipAvatar, "RIP", false, A | V | R, "ANSI AVT RIP",
     KitAvatarAttrib, AvatarCursor, AvatarRepeat, RIP_RESET "\f",
     {".RIP", ".AVT", ".ANS", ".ASC"}, true},
    {KitTerminalKind::RipAvatarOnly, "RIP", false, V | R, "AVT RIP",
     KitAvatarAttrib, AvatarCursor, AvatarRepeat, RIP_RESET "\f", {".RIP", ".AVT", ".ASC"}, true},
};
// clang-format on

#undef ANSI_CLEAR
#undef RIP_RESET

// TerminalRowOf uses the kind's value as the index, so a row out of place would give one kind the
// codes of another. The static_assert below turns that into a compile error.
constexpr bool InKindOrder() {
  for (size_t i = 0; i < std::size(kTerminals); ++i) {
    if (static_cast<size_t>(kTerminals[i].kind) != i) return false;
  }
  return true;
}
static_assert(std::size(kTerminals) == KitTerminalKinds && InKindOrder(),
              "one row for each kind, in the order of KitTerminalKind");

}  // namespace

const TerminalRow& TerminalRowOf(KitTerminalKind kind) {
  auto i = static_cast<size_t>(kind);
  return i < std::size(kTerminals) ? kTerminals[i] : kTerminals[0];
}

const TerminalRow& TerminalOfCaller() {
  return TerminalRowOf(KitControl.Terminal);
}

// The match is exact, so bits other than these three are masked off first. The table has a row for
// each of the eight combinations of the three, no bits included.
KitTerminalKind KitTerminalOf(unsigned graphics) {
  graphics &= KitGraphicsAnsi | KitGraphicsAvatar | KitGraphicsRip;
  for (const TerminalRow& row : kTerminals) {
    if (row.graphics == graphics) return row.kind;
  }
  return KitTerminalKind::Ascii;
}

// With several bits in graphic, one that the kind has is enough.
bool KitTerminalTakes(KitTerminalKind kind, unsigned graphic) {
  return (TerminalRowOf(kind).graphics & graphic) != 0;
}

// Goes from the kind to its graphics bits and back through KitTerminalOf: Rip with Avatar on gives
// RipAvatar, and Avatar with ANSI off gives AvatarOnly. Switching on a bit that is already set
// gives the same kind back.
KitTerminalKind KitTerminalWith(KitTerminalKind kind, unsigned graphic, bool on) {
  unsigned graphics = TerminalRowOf(kind).graphics;
  return KitTerminalOf(on ? graphics | graphic : graphics & ~graphic);
}

// Several kinds share a name ("RIP" stands for four), so a name alone does not identify the kind.
const char* KitTerminalName(KitTerminalKind kind) {
  return TerminalRowOf(kind).name;
}

// Of the kinds that share a name only one is true here, so a name picked from these kinds is
// unique.
bool KitTerminalNamed(KitTerminalKind kind) {
  return TerminalRowOf(kind).named;
}
