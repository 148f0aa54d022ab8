/*
 * Draws the most visited doors from the usage statistics into a caller's buffer, as a framed table
 * with bars or as a RIPscrip picture. DrawBulletin wraps the buffer in an Out and hands it to one
 * of two screen functions, which read the rows and totals directly from the statistics, so those
 * must be ready beforehand. Every byte passes through Put, which keeps within the buffer. For the
 * text families the Out also remembers the colour last sent, so the order of the drawing calls
 * matters.
 */
#include "screens/bulletin.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "sitefiles/usagestats.h"

namespace {

constexpr int kInner = 77;  // between the frame's sides, columns 2 to 78
// The widths of a door row must add up to kInner: rank 5, name 28, then 1+7, 1+7 and 1+8 for the
// numbers and 2 blanks make 60; the bar's 16 and a last blank make 77. A change to one needs a
// change to another, and to the heading's format.
constexpr int kNameWidth = 28;
constexpr int kBarWidth = 16;
// The tenth row starts at y 48 + 9 * 26 = 282 and its bar ends at 298, above the summary at 314;
// an eleventh would run into it.
constexpr int kRipDoors = 10;

// The colours of the built-in text menu: a blue box, the frame bright white, names yellow.
constexpr uint8_t kFrameColour = 0x1F;
constexpr uint8_t kHeadColour = 0x1B;
constexpr uint8_t kNameColour = 0x1E;
constexpr uint8_t kNumberColour = 0x1F;
constexpr uint8_t kBarColour = 0x1A;

// The box in code page 437 (double lines), and in plain text.
struct Frame {
  char topLeft, topRight, bottomLeft, bottomRight, across, side, ruleLeft, ruleRight, rule, bar;
};
constexpr Frame kBoxFrame = {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD',
                             '\xBA', '\xC7', '\xB6', '\xC4', '\xDB'};
constexpr Frame kPlainFrame = {'+', '+', '+', '+', '=', '|', '+', '+', '-', '#'};

struct Out {
  char* text;
  size_t size, used;
  BulletinFamily family;
  int attribute;  // last sent; -1 unknown
};

// Drops what no longer fits, without a sign to the caller. used never passes size, so the
// subtraction can't wrap around.
void Put(Out* o, const char* bytes, size_t length) {
  if (o->used + length > o->size) length = o->size - o->used;
  memcpy(o->text + o->used, bytes, length);
  o->used += length;
}

void Puts(Out* o, const char* text) {
  Put(o, text, strlen(text));
}

// Gives KitAttribCodes the old attribute along with the new one, then records the new one. Code
// that changes the terminal's colour by other means, as the screen clear does, must set attribute
// itself or the next change starts from a wrong state.
void Colour(Out* o, uint8_t attribute) {
  if (o->family == BulletinFamily::Ascii) return;
  char codes[32];
  size_t n = KitAttribCodes(o->attribute, attribute, o->family == BulletinFamily::Avatar, codes,
                            sizeof codes);
  Put(o, codes, n);
  o->attribute = attribute;
}

// count times c: one repeat code in AVATAR.
void Repeat(Out* o, char c, int count) {
  if (count <= 0) return;
  // The code takes three bytes, so one or two characters are shorter written out. The count has to
  // fit one byte; the widest run here is kInner.
  if (o->family == BulletinFamily::Avatar && count > 2) {
    char codes[3] = {'\x19', c, static_cast<char>(count)};
    Put(o, codes, sizeof codes);
    return;
  }
  for (int i = 0; i < count; ++i) Put(o, &c, 1);
}

// Text padded or cut to width columns (code page 437: a byte a column).
void Field(Out* o, const char* text, int width, bool right) {
  int length = static_cast<int>(strnlen(text, static_cast<size_t>(width)));
  if (right) Repeat(o, ' ', width - length);
  Put(o, text, static_cast<size_t>(length));
  if (!right) Repeat(o, ' ', width - length);
}

const Frame& FrameOf(const Out& o) {
  return o.family == BulletinFamily::Ascii ? kPlainFrame : kBoxFrame;
}

void EndRow(Out* o) {
  Puts(o, "\r\n");
}

// A row of the box: the side, text of kInner columns, the side.
void TextRow(Out* o, const char* text, uint8_t colour) {
  const Frame& f = FrameOf(*o);
  Colour(o, kFrameColour);
  Put(o, &f.side, 1);
  Colour(o, colour);
  Field(o, text, kInner, false);
  Colour(o, kFrameColour);
  Put(o, &f.side, 1);
  EndRow(o);
}

// Centres the title in the run of across characters: " Top doors " has 11, so 33 stand on either
// side. When the rest is odd, the extra one goes to the right, as the second run is worked out
// from what is left. A title may not be longer than kInner.
void Border(Out* o, char left, char across, char right, const char* title) {
  Colour(o, kFrameColour);
  Put(o, &left, 1);
  int titleLength = title ? static_cast<int>(strlen(title)) : 0;
  int before = (kInner - titleLength) / 2;
  Repeat(o, across, before);
  if (title) {
    Colour(o, kHeadColour);
    Puts(o, title);
    Colour(o, kFrameColour);
  }
  Repeat(o, across, kInner - before - titleLength);
  Put(o, &right, 1);
  EndRow(o);
}

// Caps the value at the largest number of width digits: with width 7, 12345678 becomes 9999999.
void Number(uint64_t value, int width, char* out, size_t size) {
  uint64_t most = 1;
  for (int i = 0; i < width; ++i) most *= 10;
  if (value >= most) value = most - 1;  // a frame keeps its shape
  snprintf(out, size, "%llu", static_cast<unsigned long long>(value));
}

void Summary(const UsageTotals& totals, char* out, size_t size) {
  snprintf(out, size, "  %llu visits by %u callers, %s to %s.",
           static_cast<unsigned long long>(totals.visits), totals.callers, totals.first,
           totals.last);
}

// Clears the screen, then draws the frame from top to bottom. Door rows are put together piece by
// piece because their colours change within the row; rows of one colour go through TextRow, which
// pads or cuts them to the frame.
void DrawTextScreen(Out* o, const char* updated) {
  const Frame& f = FrameOf(*o);
  if (o->family == BulletinFamily::Ansi) {
    Puts(o, "\x1b[0m\x1b[2J\x1b[H");
    // The reset just sent leaves light grey on black, so Colour can start from a known state
    // instead of -1.
    o->attribute = 0x07;
  } else {
    Puts(o, "\x0c");  // AVATAR's clear also sets the attribute to 3
    o->attribute = o->family == BulletinFamily::Avatar ? 0x03 : 0x07;
  }
  Border(o, f.topLeft, f.across, f.topRight, " Top doors ");
  const UsageTotals& totals = UsageStatsTotals();
  int doors = UsageStatsRowCount() < BulletinDoors ? UsageStatsRowCount() : BulletinDoors;
  if (doors == 0) {
    TextRow(o, "", kNameColour);
    TextRow(o, "  No door has been visited yet.", kNameColour);
    TextRow(o, "", kNameColour);
    char line[96];
    snprintf(line, sizeof line, "  Updated %s.", updated);
    TextRow(o, line, kHeadColour);
    Border(o, f.bottomLeft, f.across, f.bottomRight, nullptr);
    return;
  }
  char head[96];
  snprintf(head, sizeof head, "  #  %-*s %7s %7s %8s  ", kNameWidth, "Door", "Visits", "Callers",
           "Minutes");
  TextRow(o, head, kHeadColour);
  Border(o, f.ruleLeft, f.rule, f.ruleRight, nullptr);
  // The first row sets the scale for the bars, which relies on no later row having more visits; a
  // larger one would push the bar past kBarWidth and break the frame.
  uint32_t most = UsageStatsRowAt(0).visits;
  for (int i = 0; i < doors; ++i) {
    const UsageRow& row = UsageStatsRowAt(i);
    char utf8[256], name[256];
    // The key comes with a length, so it is copied and terminated for the conversion, at most 255
    // bytes of it. Converting before Field matters: only then is one byte one column.
    size_t keyLength = row.keyLength < sizeof utf8 ? row.keyLength : sizeof utf8 - 1;
    memcpy(utf8, row.key, keyLength);
    utf8[keyLength] = '\0';
    KitCp437FromUtf8Text(utf8, name, sizeof name);
    char rank[16], visits[16], callers[16], minutes[16];
    snprintf(rank, sizeof rank, " %2d. ", i + 1);
    Number(row.visits, 7, visits, sizeof visits);
    Number(row.distinct, 7, callers, sizeof callers);
    Number(row.minutes, 8, minutes, sizeof minutes);
    // Rounded up, so a door with a single visit still shows a bar: with most 100, 1 visit gives
    // (16 + 99) / 100 = 1 and 100 visits give 16. The 64-bit product keeps large counts from
    // overflowing.
    int bar =
        most ? static_cast<int>((static_cast<uint64_t>(row.visits) * kBarWidth + most - 1) / most)
             : 0;
    Colour(o, kFrameColour);
    Put(o, &f.side, 1);
    Colour(o, kNumberColour);
    Puts(o, rank);
    Colour(o, kNameColour);
    Field(o, name, kNameWidth, false);
    Colour(o, kNumberColour);
    Puts(o, " ");
    Field(o, visits, 7, true);
    Puts(o, " ");
    Field(o, callers, 7, true);
    Puts(o, " ");
    Field(o, minutes, 8, true);
    Puts(o, "  ");
    Colour(o, kBarColour);
    Repeat(o, f.bar, bar);
    Repeat(o, ' ', kBarWidth - bar + 1);
    Colour(o, kFrameColour);
    Put(o, &f.side, 1);
    EndRow(o);
  }
  Border(o, f.ruleLeft, f.rule, f.ruleRight, nullptr);
  char line[160];
  Summary(totals, line, sizeof line);
  TextRow(o, line, kHeadColour);
  snprintf(line, sizeof line, "  Updated %s.", updated);
  TextRow(o, line, kHeadColour);
  Border(o, f.bottomLeft, f.across, f.bottomRight, nullptr);
  // Returns to light grey on black, so that text after the table doesn't take on the box's
  // colours.
  if (o->family != BulletinFamily::Ascii) Colour(o, 0x07);
}

// RIPscrip numbers: base 36, digits 0-9 and A-Z, width digits.
void Mega(Out* o, int value, int width) {
  // Filled from the last digit backwards: 639 is 17 * 36 + 27, so width 2 gives "HR". Width may be
  // at most 4, and a value too big for it loses its high digits; two digits reach 1295.
  char digits[4];
  for (int i = width - 1; i >= 0; --i) {
    int d = value % 36;
    digits[i] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    value /= 36;
  }
  Put(o, digits, static_cast<size_t>(width));
}

// Writes the numbers as two digits each with nothing between them, so colour 15 for "c" becomes
// "|c0F".
void RipCommand(Out* o, const char* name, const int* numbers, int count) {
  Puts(o, "|");
  Puts(o, name);
  for (int i = 0; i < count; ++i) Mega(o, numbers[i], 2);
}

// Text of a RIPscrip command: its own special characters escaped, control bytes left out.
void RipText(Out* o, int x, int y, const char* text) {
  int at[2] = {x, y};
  RipCommand(o, "@", at, 2);
  for (const char* p = text; *p; ++p) {
    // A line break inside a name would end the command line early.
    if (static_cast<uint8_t>(*p) < 0x20) continue;
    if (*p == '\\' || *p == '|' || *p == '!') Puts(o, "\\");
    Put(o, p, 1);
  }
}

void RipEnd(Out* o) {
  Puts(o, "\r\n");
}

// Each output line opens with "!" and closes with RipEnd, and the commands between them share it.
// Colour, fill and font stay in force until changed, so they are set before the text or bar they
// apply to, and the small font set once serves all the rows.
void DrawRipScreen(Out* o, const char* updated) {
  // Reset, the default font, a blue field with a bright white title.
  Puts(o, "!|*");
  int fill[2] = {1, 1};  // solid, blue
  RipCommand(o, "S", fill, 2);
  int field[4] = {0, 0, 639, 349};
  RipCommand(o, "B", field, 4);
  int font[4] = {0, 0, 2, 0};
  RipCommand(o, "Y", font, 4);
  int white[1] = {15};
  RipCommand(o, "c", white, 1);
  RipText(o, 248, 8, "Top doors");
  RipEnd(o);
  int small[4] = {0, 0, 1, 0};
  Puts(o, "!");
  RipCommand(o, "Y", small, 4);
  const UsageTotals& totals = UsageStatsTotals();
  int doors = UsageStatsRowCount() < kRipDoors ? UsageStatsRowCount() : kRipDoors;
  if (doors == 0) {
    int yellow[1] = {14};
    RipCommand(o, "c", yellow, 1);
    RipText(o, 200, 150, "No door has been visited yet.");
    RipEnd(o);
  } else {
    RipEnd(o);
    uint32_t most = UsageStatsRowAt(0).visits;
    constexpr int kBarLeft = 260, kBarRight = 560, kTop = 48, kStep = 26;
    for (int i = 0; i < doors; ++i) {
      const UsageRow& row = UsageStatsRowAt(i);
      char utf8[256], name[256], label[48], count[16];
      size_t keyLength = row.keyLength < sizeof utf8 ? row.keyLength : sizeof utf8 - 1;
      memcpy(utf8, row.key, keyLength);
      utf8[keyLength] = '\0';
      KitCp437FromUtf8Text(utf8, name, sizeof name);
      snprintf(label, sizeof label, "%2d. %.28s", i + 1, name);
      snprintf(count, sizeof count, "%u", row.visits);
      int y = kTop + i * kStep;
      // Scaled to the 300 pixels between kBarLeft and kBarRight: 50 visits against a most of 200
      // give 75, a bar from 260 to 335 with its count at 343.
      int width =
          most ? static_cast<int>(static_cast<uint64_t>(row.visits) * (kBarRight - kBarLeft) / most)
               : 0;
      // The division rounds down, so a rarely visited door could otherwise end up with no visible
      // bar.
      if (width < 2) width = 2;
      int yellow[1] = {14};
      int barFill[2] = {1, 10};  // solid, light green
      int bar[4] = {kBarLeft, y, kBarLeft + width, y + 16};
      Puts(o, "!");
      RipCommand(o, "c", yellow, 1);
      RipText(o, 16, y + 4, label);
      RipCommand(o, "S", barFill, 2);
      RipCommand(o, "B", bar, 4);
      RipCommand(o, "c", white, 1);
      RipText(o, kBarLeft + width + 8, y + 4, count);
      RipEnd(o);
    }
  }
  char line[160];
  int grey[1] = {7};
  Puts(o, "!");
  RipCommand(o, "c", grey, 1);
  if (doors) {
    Summary(totals, line, sizeof line);
    RipText(o, 16, 314, line);
  }
  snprintf(line, sizeof line, "  Updated %s.", updated);
  RipText(o, 16, 328, line);
  Puts(o, "|#|#|#");
  RipEnd(o);
}

}  // namespace

bool BulletinFamilyOf(const char* fileName, BulletinFamily* family) {
  const char* dot = strrchr(fileName, '.');
  // A separator after the last dot means the dot belongs to a directory, as in "out.d/top", and
  // the file has no extension.
  if (!dot || strchr(dot, '/') || strchr(dot, '\\')) return false;
  struct Extension {
    const char* text;
    BulletinFamily family;
  };
  constexpr Extension kExtensions[] = {{".ASC", BulletinFamily::Ascii},
                                       {".ANS", BulletinFamily::Ansi},
                                       {".AVT", BulletinFamily::Avatar},
                                       {".RIP", BulletinFamily::Rip}};
  for (const Extension& e : kExtensions) {
    if (strcasecmp(dot, e.text) == 0) {
      *family = e.family;
      return true;
    }
  }
  return false;
}

// Starts with the attribute unknown, as nothing has been sent yet. A result equal to size can mean
// that the end of the screen was dropped, so the buffer should have room to spare.
size_t DrawBulletin(BulletinFamily family, const char* updated, char* out, size_t size) {
  Out o{out, size, 0, family, -1};
  if (family == BulletinFamily::Rip) {
    DrawRipScreen(&o, updated);
  } else {
    DrawTextScreen(&o, updated);
  }
  return o.used;
}
