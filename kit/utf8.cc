// The UTF-8 filter: a decoder that checks each byte against the ranges of well-formed UTF-8, so
// overlong forms, surrogates and values past U+10FFFF never make a key.
#include "kit/utf8.h"

#include <cstring>

#include "kit/console.h"
#include "kit/kit.h"

namespace {

// The byte after a lead byte has a narrower range for some leads; later ones are 0x80..0xBF.
void SecondByteRange(uint8_t lead, uint8_t* low, uint8_t* high) {
  *low = 0x80;
  *high = 0xBF;
  if (lead == 0xE0) *low = 0xA0;   // below: overlong
  if (lead == 0xED) *high = 0x9F;  // above: surrogates
  if (lead == 0xF0) *low = 0x90;   // below: overlong
  if (lead == 0xF4) *high = 0x8F;  // above: past U+10FFFF
}

uint8_t LengthOf(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;  // a continuation byte, or a lead that only starts invalid forms
}

// The code page 437 byte that shows the character, 0 when none does. Only the upper half counts:
// the glyphs of control bytes must not become control keys.
uint8_t Cp437Byte(const KitUtf8* utf8) {
  for (int c = 0x80; c <= 0xFF; ++c) {
    const char* form = Cp437ToUtf8(static_cast<uint8_t>(c));
    if (strlen(form) == utf8->have && memcmp(form, utf8->bytes, utf8->have) == 0) {
      return static_cast<uint8_t>(c);
    }
  }
  return 0;
}

}  // namespace

void Utf8Reset(KitUtf8* utf8) {
  *utf8 = {};
}

size_t Utf8FromCp437(const uint8_t* in, size_t length, uint8_t* out) {
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    if (in[i] < 0x80) {
      out[used++] = in[i];
      continue;
    }
    // Bytes, not a string: no terminator goes out.
    for (const char* p = Cp437ToUtf8(in[i]); *p; ++p) out[used++] = static_cast<uint8_t>(*p);
  }
  return used;
}

size_t Utf8ToCp437(KitUtf8* utf8, const uint8_t* in, size_t length, uint8_t* out) {
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = in[i];
    if (utf8->need) {
      uint8_t low = 0x80;
      uint8_t high = 0xBF;
      if (utf8->have == 1) SecondByteRange(utf8->bytes[0], &low, &high);
      if (c >= low && c <= high) {
        utf8->bytes[utf8->have++] = c;
        if (utf8->have < utf8->need) continue;
        uint8_t key = Cp437Byte(utf8);
        if (key) out[used++] = key;
        utf8->need = 0;
        continue;
      }
      utf8->need = 0;  // broken: dropped, and this byte starts afresh
    }
    if (c < 0x80) {
      out[used++] = c;
    } else if ((utf8->need = LengthOf(c)) != 0) {
      utf8->bytes[0] = c;
      utf8->have = 1;
    }
  }
  return used;
}

size_t KitUtf8Length(uint8_t lead) {
  return lead < 0x80 ? 1 : LengthOf(lead);
}

bool KitUtf8ToCp437Char(const uint8_t* bytes, size_t length, uint8_t* cp437) {
  if (length == 0 || length > 4 || KitUtf8Length(bytes[0]) != length) return false;
  if (length == 1) {
    *cp437 = bytes[0];
    return true;
  }
  KitUtf8 character{};
  character.bytes[0] = bytes[0];
  for (size_t i = 1; i < length; ++i) {
    uint8_t low = 0x80, high = 0xBF;
    if (i == 1) SecondByteRange(bytes[0], &low, &high);
    if (bytes[i] < low || bytes[i] > high) return false;
    character.bytes[i] = bytes[i];
  }
  character.have = character.need = static_cast<uint8_t>(length);
  *cp437 = Cp437Byte(&character);
  return true;
}

void KitCp437FromUtf8Text(const char* in, char* out, size_t size) {
  if (size == 0) return;
  KitUtf8 utf8{};
  size_t used = 0;
  for (const char* p = in; *p && used + 1 < size; ++p) {
    uint8_t byte;
    if (Utf8ToCp437(&utf8, reinterpret_cast<const uint8_t*>(p), 1, &byte) == 1) {
      out[used++] = static_cast<char>(byte);
    }
  }
  out[used] = '\0';
}
