// What the drop-file readers share: a text file's lines and its fields, and the small file
// operations of the readers and the write-back.
#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/dropfile_internal.h"
#include "kit/files_platform.h"

namespace {

// Reads one line into buffer, keeping at most size - 1 bytes and skipping the rest of a longer
// one so that line numbers stay right. False at the end of the file.
bool ReadLine(FILE* file, char* buffer, size_t size) {
  size_t used = 0;
  int c;
  bool any = false;
  while ((c = getc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (used + 1 < size) buffer[used++] = static_cast<char>(c);
  }
  buffer[used] = '\0';
  return any;
}

int16_t ClampMinutes(long minutes) {
  if (minutes < 0) return 0;
  return minutes > INT16_MAX ? INT16_MAX : static_cast<int16_t>(minutes);
}

// A drop file is a few kilobytes: its start tells enough.
constexpr long kLookedAtBytes = 65536;

}  // namespace

void DropTrim(char* text) {
  size_t length = strlen(text);
  while (length && isspace(static_cast<unsigned char>(text[length - 1]))) text[--length] = '\0';
  size_t start = 0;
  while (isspace(static_cast<unsigned char>(text[start]))) ++start;
  if (start) memmove(text, text + start, length - start + 1);
}

void DropReadLines(FILE* file, TextLines* lines) {
  lines->count = 0;
  while (lines->count < kDropMaxLines &&
         ReadLine(file, lines->text[lines->count], sizeof lines->text[0])) {
    DropTrim(lines->text[lines->count]);
    ++lines->count;
  }
}

// Line n, counted from 1; "" when the file has fewer lines.
const char* DropLine(const TextLines& lines, int n) {
  return n >= 1 && n <= lines.count ? lines.text[n - 1] : "";
}

// A number at the start of text (blanks, a sign, at least one digit); trailing text ignored.
bool DropNumber(const char* text, long* value) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (isspace(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (!isdigit(*p)) return false;
  *value = KitDecimalValue(text);
  return true;
}

bool DropStartsWith(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

void DropSetSecurity(DropValues* v, const char* text) {
  long value;
  if (!DropNumber(text, &value)) return;
  v->hasSecurity = true;
  // Clamped, not wrapped: a "-1" must never read as the highest level.
  v->security = static_cast<uint16_t>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
}

void DropSetMinutes(DropValues* v, const char* text) {
  long value;
  if (!DropNumber(text, &value)) return;
  v->hasMinutes = true;
  v->minutes = ClampMinutes(value);
}

void DropSetSeconds(DropValues* v, const char* text) {
  long value;
  if (!DropNumber(text, &value)) return;
  v->hasMinutes = true;
  v->minutes = ClampMinutes(value / 60);
}

void DropSetRate(DropValues* v, long rate) {
  if (rate < 0) return;
  v->hasRate = true;
  v->rate = rate > static_cast<long>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(rate);
  if (rate == 0) v->local = true;
}

void DropSetGraphics(DropValues* v, bool ansi, bool avatar, bool rip) {
  v->hasGraphics = true;
  v->terminal = KitTerminalOf((ansi ? KitGraphicsAnsi : 0u) | (avatar ? KitGraphicsAvatar : 0u) |
                              (rip ? KitGraphicsRip : 0u));
}

// A file from which a caller can be read: a name, or a sound security level or time.
bool DropHasCaller(const DropValues& v) {
  return v.userName[0] || v.hasSecurity || v.hasMinutes;
}

// Binary is what no writer of drop files makes: a NUL, or no line end at all. Control bytes in a
// field (a caller's name may hold any) are the reader's to make harmless, not a reason to refuse
// the call.
bool DropTextFileLooksBinary(const char* dosName) {
  FILE* file = KitOpenFile(dosName, "rb");
  if (!file) return false;
  long bytes = 0;
  bool nul = false, lineEnd = false;
  int c;
  while (bytes < kLookedAtBytes && (c = getc(file)) != EOF && c != 0x1A) {
    ++bytes;
    if (c == 0) nul = true;
    if (c == '\n' || c == '\r') lineEnd = true;
  }
  fclose(file);
  return nul || (bytes > 0 && !lineEnd);
}

bool DropReadBytes(const char* dosName, unsigned char* buffer, size_t size, size_t* length) {
  FILE* file = KitOpenFile(dosName, "rb");
  if (!file) return false;
  size_t n = fread(buffer, 1, size, file);
  bool whole = n < size || getc(file) == EOF;
  fclose(file);
  *length = n;
  return whole;
}

void DropSysopPath(const char* dosName, char* out, size_t size) {
  char host[kDropPathSize];
  if (KitHostPath(dosName, host, sizeof host)) {
    KitFileOs.ShownPath(host, out, size);
  } else {
    KitCopy(out, size, dosName);
  }
}

bool DropAbsolutePath(const char* dosName, char* out, size_t size) {
  char host[kDropPathSize];
  return KitHostPath(dosName, host, sizeof host) && KitFileOs.AbsolutePath(host, out, size);
}

void DropReplaceFile(const char* path, const unsigned char* data, size_t length) {
  if (!KitFileOs.Replace(path, data, length, KitControl.Node)) {
    KitSysopLog(false, path, "the caller's time and level could not be written back");
  }
}
