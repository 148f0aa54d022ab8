// Colour attributes: the codes that make an attribute current on an ANSI or AVATAR terminal.
// Pure functions from the attribute last sent to the one wanted, writing into a small buffer.
#ifndef GATEWELL_KIT_ATTRIB_H
#define GATEWELL_KIT_ATTRIB_H

#include <cstddef>
#include <cstdint>

constexpr int KitAttribUnknown = -1;  // after a screen clear, or before anything was sent

// PC colour number (0 to 7) to ANSI colour number; the mapping is its own inverse.
inline constexpr uint8_t KitAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// ESC [ ... m for an ANSI terminal: nothing when equal, a full sequence starting with 0 when
// the last is unknown or bright or flashing must go off, else only the changed parts.
size_t KitAnsiAttrib(int last, uint8_t wanted, char* out, size_t size);
// 0x16 0x01 and the attribute for an AVATAR terminal, nothing when equal.
size_t KitAvatarAttrib(int last, uint8_t wanted, char* out, size_t size);

#endif
