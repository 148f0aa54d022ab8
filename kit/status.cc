// The four status-line styles, each a table of fields placed at fixed columns, and the help
// display. A field is cut to its width, so no style ever spills from one field into the next.
#include "kit/status.h"

#include <cstdio>
#include <cstring>

#include "kit/sysop_keys.h"
#include "kit/terminal.h"

namespace {

// Tells Value what to put between a field's prefix and suffix. FieldFlags is the one kind that can
// drop its field; the others print prefix and suffix even around an empty value.
enum FieldKind : uint8_t {
  FieldText,  // the prefix alone
  FieldName,
  FieldLocation,
  FieldSecurity,
  FieldMinutes,
  FieldNode,
  FieldRate,     // "Local" or the number
  FieldRateBps,  // "Local" or the number and " bps"
  FieldModes,
  FieldFlags,  // left out, prefix and all, when no flag is on
  FieldPaging,
};

// Row and column count from 0 within the status rows. The width covers prefix, value and suffix
// together, so an overlong value loses its suffix first.
struct Field {
  uint8_t row;
  uint8_t column;
  uint8_t width;
  FieldKind kind;
  const char* prefix;
  const char* suffix;
};

// One attribute colours the whole style, help display included. The count travels with the pointer
// because a bare pointer no longer knows its table's length.
struct Style {
  uint8_t attribute;
  const Field* fields;
  size_t count;
};

// Gaps between fields are left to the blanks already in the row: the name fills columns 1 to 35
// and the location starts at 37, so 36 stays empty.
constexpr Field kStandard[] = {
    {0, 1, 35, FieldName, "", ""},
    {0, 37, 25, FieldLocation, "", ""},
    {0, 64, 15, FieldSecurity, "Security ", ""},
    {1, 1, 10, FieldNode, "Node ", ""},
    {1, 12, 14, FieldRateBps, "", ""},
    {1, 27, 12, FieldModes, "", ""},
    {1, 40, 12, FieldFlags, "", ""},
    {1, 53, 20, FieldMinutes, "Time left ", " min"},
    {1, 73, 7, FieldText, "F9 Help", ""},
};

constexpr Field kRemoteAccess[] = {
    {0, 0, 35, FieldName, "", ""},
    {0, 36, 28, FieldLocation, "of ", ""},
    {0, 65, 15, FieldRateBps, "at ", ""},
    {1, 0, 15, FieldSecurity, "Security: ", ""},
    {1, 16, 17, FieldMinutes, "Time: ", " mins"},
    {1, 34, 10, FieldNode, "Node ", ""},
    {1, 45, 12, FieldModes, "", ""},
    {1, 58, 12, FieldFlags, "", ""},
    {1, 70, 10, FieldPaging, "", ""},
};

constexpr Field kWildcat[] = {
    {0, 0, 10, FieldNode, "Node ", ""},      {0, 11, 41, FieldName, "User: ", ""},
    {0, 53, 10, FieldSecurity, "Sec: ", ""}, {0, 64, 16, FieldMinutes, "Time: ", " min"},
    {1, 0, 31, FieldLocation, "From: ", ""}, {1, 32, 14, FieldRateBps, "", ""},
    {1, 47, 12, FieldModes, "", ""},         {1, 60, 12, FieldFlags, "", ""},
    {1, 73, 7, FieldText, "F9=Help", ""},
};

// The node field touches the name at column 8, so the gap comes from its spare cells: "(12)" fills
// four of eight, "(65535)" seven.
constexpr Field kPcBoard[] = {
    {0, 0, 8, FieldNode, "(", ")"},          {0, 8, 35, FieldName, "", ""},
    {0, 44, 27, FieldLocation, "- ", ""},    {1, 0, 10, FieldSecurity, "Sec(", ")"},
    {1, 11, 12, FieldMinutes, "Time(", ")"}, {1, 24, 17, FieldRate, "Baud(", ")"},
    {1, 42, 17, FieldModes, "Emu(", ")"},    {1, 60, 12, FieldFlags, "", ""},
    {1, 73, 7, FieldText, "F9=Help", ""},
};

// Takes N from the array itself, so adding or removing a field needs no count changed by hand.
template <size_t N>
constexpr Style MakeStyle(uint8_t attribute, const Field (&fields)[N]) {
  return Style{attribute, fields, N};
}

// Indexed by KitStatusStyle.
constexpr Style kStyles[] = {
    MakeStyle(0x70, kStandard),
    MakeStyle(0x1F, kRemoteAccess),
    MakeStyle(0x3F, kWildcat),
    MakeStyle(0x4F, kPcBoard),
};

// Evaluated at compile time, so a field moved off the rows stops the build. It tests bounds only:
// neighbours must be kept apart in the tables.
constexpr bool FieldsFit() {
  for (const Style& style : kStyles) {
    for (size_t i = 0; i < style.count; ++i) {
      const Field& f = style.fields[i];
      // The end is exclusive: column 70 with width 10 gives 80, and the last cell used is 79.
      if (f.row >= KitStatusRows || f.column + f.width > KitScreenColumns) return false;
    }
  }
  return true;
}
static_assert(FieldsFit());

// Control bytes, Escape among them, become dots.
char Printable(char c) {
  // Where char is signed, a byte such as 0xE9 is negative and would count as below 0x20; the cast
  // keeps high characters from becoming dots.
  auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F ? '.' : c;
}

// Writes text into a row at column, at most width characters.
void Place(char* row, int column, int width, const char* text) {
  // No terminator is written after the text, so the cells behind a short value keep their blanks
  // and the row stays one full-width string.
  for (int i = 0; i < width && text[i] && column + i < KitScreenColumns; ++i) {
    row[column + i] = Printable(text[i]);
  }
}

// Has to run before any Place, which writes only the cells its text covers.
void BlankRows(StatusLine* line) {
  for (auto& row : line->text) {
    memset(row, ' ', KitScreenColumns);
    row[KitScreenColumns] = '\0';
  }
}

// With both flags on the result is "Chat Kbd off", 12 characters, exactly the width every style
// gives this field.
void Flags(const StatusView& view, char* out, size_t size) {
  snprintf(out, size, "%s%s%s", view.chat ? "Chat" : "", view.chat && view.keyboardOff ? " " : "",
           view.keyboardOff ? "Kbd off" : "");
}

// The field's value as text; false when the field is left out.
bool Value(const Field& f, const KitControlBlock& c, const StatusView& view, char* out,
           size_t size) {
  // FieldText writes nothing more, so its empty value must be set here.
  out[0] = '\0';
  switch (f.kind) {
    case FieldText:
      break;
    case FieldName:
      snprintf(out, size, "%s", c.UserName);
      break;
    case FieldLocation:
      snprintf(out, size, "%s", c.Location);
      break;
    case FieldSecurity:
      snprintf(out, size, "%u", static_cast<unsigned>(c.Security));
      break;
    case FieldMinutes:
      // Signed, because the sysop's keys can take the minutes below zero.
      snprintf(out, size, "%d", static_cast<int>(c.MinutesLeft));
      break;
    case FieldNode:
      snprintf(out, size, "%u", static_cast<unsigned>(c.Node));
      break;
    case FieldRate:
    case FieldRateBps:
      // A rate of 0 stands for a local call; 57600 gives "57600 bps" or, for FieldRate, "57600".
      if (c.ConnectRate == 0) {
        snprintf(out, size, "Local");
      } else {
        snprintf(out, size, "%lu%s", static_cast<unsigned long>(c.ConnectRate),
                 f.kind == FieldRateBps ? " bps" : "");
      }
      break;
    case FieldModes:
      KitCopy(out, size, TerminalRowOf(c.Terminal).modes);
      break;
    case FieldFlags:
      Flags(view, out, size);
      return out[0] != '\0';
    case FieldPaging:
      snprintf(out, size, "%s",
               StatusPagingOn(c.PagingStart, c.PagingEnd, view.minuteOfDay) ? "(PAGE ON) "
                                                                            : "(PAGE OFF)");
      break;
  }
  return true;
}

}  // namespace

bool StatusPagingOn(int start, int end, int minuteOfDay) {
  if (start < end) return minuteOfDay >= start && minuteOfDay < end;
  // From 1320 to 480, minute 1380 passes the first test, 400 the second and 600 neither. With
  // equal ends one of the two tests holds for any minute.
  return minuteOfDay >= start || minuteOfDay < end;
}

void StatusCompose(const KitControlBlock& control, const StatusView& view, StatusLine* line) {
  BlankRows(line);
  unsigned styleIndex = control.StatusStyle;
  // An index past the table falls back to the standard style instead of reading beyond it.
  if (styleIndex >= sizeof kStyles / sizeof kStyles[0]) styleIndex = KitStyleStandard;
  const Style& style = kStyles[styleIndex];
  line->attribute = style.attribute;
  // Help replaces the fields entirely: keys in the first row, the configured help text in the
  // last.
  if (view.help) {
    char keys[KitScreenColumns + 1];
    SysopKeysHelp(view.console, keys, sizeof keys);
    Place(line->text[0], 0, KitScreenColumns, keys);
    Place(line->text[KitStatusRows - 1], 0, KitScreenColumns, control.StatusHelpText);
    return;
  }
  for (size_t i = 0; i < style.count; ++i) {
    const Field& f = style.fields[i];
    // Room for 63 characters, more than the widest field (41), so this buffer never shortens what
    // the field could show.
    char value[64];
    if (!Value(f, control, view, value, sizeof value)) continue;
    char text[96];
    snprintf(text, sizeof text, "%s%s%s", f.prefix, value, f.suffix);
    Place(line->text[f.row], f.column, f.width, text);
  }
}
