// The "Top doors" bulletin: a screen file of the usage log's door table, for the BBS's bulletins
// or Gatewell's own screen files, in the family its extension names.
#ifndef GATEWELL_SCREENS_BULLETIN_H
#define GATEWELL_SCREENS_BULLETIN_H

#include <cstddef>

enum class BulletinFamily { Ascii, Ansi, Avatar, Rip };

// .ASC plain text, .ANS ANSI, .AVT AVATAR, .RIP RIPscrip (in any case); false for another.
bool BulletinFamilyOf(const char* fileName, BulletinFamily* family);

// Draws the screen from the usage statistics, read and finished by door, into out; updated is
// the time it says it was made. Returns the length (out is not terminated). 22 rows of 79
// columns at most, so it fits an 80 by 24 screen without a scroll or a wrap.
size_t DrawBulletin(BulletinFamily family, const char* updated, char* out, size_t size);

// The doors the bulletin lists, at most.
constexpr int BulletinDoors = 15;

#endif
