/*
 * Reads text files by pieces as code page 437, whatever their encoding. SiteTextBegin must come
 * first: it scans the file, sets the utf8 flag and rewinds. SiteTextGets then either leaves the
 * work to fgets or converts character by character.
 */
#include "sitefiles/sitetext.h"

#include <cstdint>

#include "kit/kit.h"

namespace {

// The next character's bytes; the count, 0 at the end of the file. A UTF-8 file's characters
// are whole: SiteTextBegin saw each of them.
size_t NextCharacter(SiteText* text, uint8_t bytes[4]) {
  int c = getc(text->file);
  if (c == EOF) return 0;
  bytes[0] = static_cast<uint8_t>(c);
  size_t length = text->utf8 ? KitUtf8Length(bytes[0]) : 1;
  // A byte that cannot start a character counts as one, so reading still moves on.
  if (length == 0) length = 1;
  for (size_t i = 1; i < length; ++i) {
    c = getc(text->file);
    if (c == EOF) return i;
    bytes[i] = static_cast<uint8_t>(c);
  }
  return length;
}

}  // namespace

void SiteTextBegin(FILE* file, SiteText* text) {
  *text = SiteText{file, false, ""};
  bool beyondAscii = false;
  bool wellFormed = true;
  for (int c; wellFormed && (c = getc(file)) != EOF;) {
    if (c < 0x80) continue;
    uint8_t bytes[4] = {static_cast<uint8_t>(c)};
    size_t length = KitUtf8Length(bytes[0]);
    for (size_t i = 1; i < length && (c = getc(file)) != EOF; ++i)
      bytes[i] = static_cast<uint8_t>(c);
    uint8_t cp437;
    // One malformed or cut-off sequence settles it: the whole file is then taken as code page 437.
    wellFormed = length > 0 && c != EOF && KitUtf8ToCp437Char(bytes, length, &cp437);
    beyondAscii = true;
  }
  text->utf8 = wellFormed && beyondAscii;
  clearerr(file);
  fseek(file, 0, SEEK_SET);
}

char* SiteTextGets(char* line, int size, SiteText* text) {
  text->lacking[0] = '\0';
  if (!text->utf8) return fgets(line, size, text->file);
  int used = 0;
  // The size counts converted characters, not UTF-8 bytes, so a two-byte letter uses one place and
  // lines split where they would in code page 437.
  while (used + 1 < size) {
    uint8_t bytes[4];
    size_t length = NextCharacter(text, bytes);
    if (length == 0) break;
    uint8_t cp437 = bytes[0];
    if (length > 1 && (!KitUtf8ToCp437Char(bytes, length, &cp437) || cp437 == 0)) {
      if (!text->lacking[0]) {
        for (size_t i = 0; i < length; ++i) text->lacking[i] = static_cast<char>(bytes[i]);
        text->lacking[length] = '\0';
      }
      cp437 = '?';
    }
    line[used++] = static_cast<char>(cp437);
    if (cp437 == '\n') break;
  }
  line[used] = '\0';
  return used ? line : nullptr;
}

bool SiteTextMoreFollows(SiteText* text) {
  int c = getc(text->file);
  if (c == EOF) return false;
  ungetc(c, text->file);
  return true;
}
