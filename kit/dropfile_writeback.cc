// The write-back at exit: the caller's time left and a changed security level go into the
// file read, every other byte as the BBS wrote it, the file replaced whole.
#include <cstdio>
#include <cstring>

#include "kit/dropfile.h"
#include "kit/dropfile_internal.h"

namespace {

constexpr long kMaxWrittenSeconds = 32767;  // 16-bit readers

// value written the way the original line wrote its number: right-aligned in the same width
// when it had leading blanks, with ".00" when it had a fraction.
void FormatLike(const unsigned char* original, size_t length, long value, char* out, size_t size) {
  size_t blanks = 0;
  while (blanks < length && original[blanks] == ' ') ++blanks;
  bool fraction = memchr(original, '.', length) != nullptr;
  char number[32];
  snprintf(number, sizeof number, "%ld%s", value, fraction ? ".00" : "");
  int width = blanks ? static_cast<int>(length < size ? length : size - 1) : 0;
  snprintf(out, size, "%*s", width, number);
}

struct LineEdit {
  int line;
  long value;
};

// Copies the text with the given lines' numbers replaced; every other byte, line ends included,
// stays as it was. Returns the new length, 0 when it does not fit.
size_t EditLines(const unsigned char* in, size_t length, const LineEdit* edits, int editCount,
                 unsigned char* out, size_t size) {
  const void* eof = memchr(in, 0x1A, length);
  size_t textEnd = eof ? static_cast<size_t>(static_cast<const unsigned char*>(eof) - in) : length;
  size_t used = 0;
  auto put = [&](const void* data, size_t n) {
    if (used + n > size) return false;
    memcpy(out + used, data, n);
    used += n;
    return true;
  };
  size_t start = 0;
  for (int line = 1; start < textEnd; ++line) {
    const void* lf = memchr(in + start, '\n', textEnd - start);
    size_t end = lf ? static_cast<size_t>(static_cast<const unsigned char*>(lf) - in) : textEnd;
    size_t contentEnd = end > start && in[end - 1] == '\r' ? end - 1 : end;
    const LineEdit* edit = nullptr;
    for (int i = 0; i < editCount; ++i) {
      if (edits[i].line == line) edit = &edits[i];
    }
    if (edit) {
      char text[64];
      FormatLike(in + start, contentEnd - start, edit->value, text, sizeof text);
      if (!put(text, strlen(text)) || !put(in + contentEnd, end - contentEnd)) return 0;
    } else if (!put(in + start, end - start)) {
      return 0;
    }
    if (!lf) break;
    if (!put("\n", 1)) return 0;
    start = end + 1;
  }
  if (!put(in + textEnd, length - textEnd)) return 0;
  return used;
}

long SecondsToWrite(int16_t minutes) {
  long seconds = static_cast<long>(minutes < 0 ? 0 : minutes) * 60;
  return seconds > kMaxWrittenSeconds ? kMaxWrittenSeconds : seconds;
}

void WriteTextFile(const KitControlBlock* control) {
  LineEdit edits[3];
  int count = 0;
  const auto& lines = DropState.format->writtenBack;
  // As the reader saw them: from line 6 on, DOOR.SYS without its line 5 sits one earlier.
  auto at = [](int n) { return n >= 6 ? n - DropState.lineShift : n; };
  long minutes = control->MinutesLeft < 0 ? 0 : control->MinutesLeft;
  if (lines.security && control->Security != DropState.security) {
    edits[count++] = {at(lines.security), control->Security};
  }
  if (control->MinutesLeft != DropState.minutes) {
    if (lines.seconds) edits[count++] = {at(lines.seconds), SecondsToWrite(control->MinutesLeft)};
    if (lines.minutes) edits[count++] = {at(lines.minutes), minutes};
  }
  if (count == 0) return;
  static unsigned char out[kDropKeptSize + 512];
  size_t length = EditLines(DropState.bytes, DropState.length, edits, count, out, sizeof out);
  if (length) DropReplaceFile(DropState.path, out, length);
}

}  // namespace

void DropFileWriteBack(const KitControlBlock* control) {
  if (DropState.exitLayout != kExitNone) {
    DropWriteExitInfo(control);
  } else if (DropState.format) {
    WriteTextFile(control);
  }
  DropState.format = nullptr;
  DropState.exitLayout = kExitNone;
}
