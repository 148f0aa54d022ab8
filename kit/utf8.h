// The caller's character set as a filter without I/O: code page 437 text out as UTF-8, UTF-8 keys
// in as their code page 437 byte. It asks nothing of the locale: a door's locale is the BBS's.
#ifndef GATEWELL_KIT_UTF8_H
#define GATEWELL_KIT_UTF8_H

#include <cstddef>
#include <cstdint>

// A character being read, kept from byte to byte so that one split across reads is whole again.
struct KitUtf8 {
  uint8_t bytes[4];  // the character's bytes so far
  uint8_t have;
  uint8_t need;  // its full length; 0 between characters
};

void Utf8Reset(KitUtf8* utf8);
// Writes length bytes of code page 437 as UTF-8 to out (room for 3 * length bytes). Bytes below
// 0x80 stay as they are, so control codes and escape sequences pass unchanged.
size_t Utf8FromCp437(const uint8_t* in, size_t length, uint8_t* out);
// Turns keys typed in UTF-8 into code page 437 bytes in out, which may be in itself (room for
// length bytes). A character the code page lacks is dropped whole; so is an invalid sequence,
// whose breaking byte is read again as it may start a character. Returns the keys' length.
size_t Utf8ToCp437(KitUtf8* utf8, const uint8_t* in, size_t length, uint8_t* out);

#endif
