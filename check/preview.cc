// What a caller of one level and terminal type sees first: the screen file, the built-in text
// menu drawn as the caller's terminal draws it, or the RIP menu's buttons.
#include <cstdio>
#include <cstring>

#include "check/check.h"
#include "kit/kit.h"
#include "options/options.h"
#include "screens/screens.h"
#include "sitefiles/doorlist.h"
#include "sitefiles/notes.h"

namespace {

constexpr int kFirstLines = 12;
constexpr int kRipButtons = 36;
constexpr int kRipLabelWidth = 22;

const char* ColourName(char digit) {
  if (digit >= '0' && digit <= '9') return SiteColourName(digit - '0');
  if (digit >= 'A' && digit <= 'F') return SiteColourName(digit - 'A' + 10);
  return "no colour";
}

void ShowFirstLines(const char* name) {
  FILE* file = KitOpenFile(name, "rb");
  if (!file) return;
  KitPreviewStart();
  int lines = 0;
  char line[512];
  while (lines < kFirstLines && fgets(line, sizeof line, file)) {
    size_t length = strlen(line);
    char* end = strchr(line, 0x1A);  // the end of a screen file
    if (end) length = static_cast<size_t>(end - line);
    KitPreviewBytes(line, length);
    if (end) break;
    if (length && line[length - 1] == '\n') ++lines;
  }
  fclose(file);
  KitPreviewBytes("\x1b[0m\n", 5);
}

void ShowRipButtons(uint16_t level) {
  const DoorListTable& list = CheckDoorTable;
  const char* colours = MenuColours(list);
  char button = strlen(colours) > 6 ? colours[6] : '9';  // the RIP menu's stand-in colour
  CheckInfo("  the built-in RIP menu: buttons in %s (%c), labels in white (F)%s",
            ColourName(button), button, button == 'F' ? "; warning: no label can be read" : "");
  int doors = list.DoorCount;
  for (int door = 1; door <= doors && door <= kRipButtons; ++door) {
    const DoorEntry& entry = list.Entries[door];
    bool hidden = DoorHidden(list, door, level, Options.H);
    const char* label = hidden ? "********" : entry.Name;
    char notes[300] = "";
    size_t used = 0;
    auto note = [&](const char* text) {
      int n = snprintf(notes + used, sizeof notes - used, "; warning: %s", text);
      if (n > 0 && used + static_cast<size_t>(n) < sizeof notes) used += static_cast<size_t>(n);
    };
    if (!hidden && static_cast<int>(strlen(label)) > kRipLabelWidth)
      note("label runs out of the button");
    if (!hidden && strchr(label, '|')) note("\"|\" breaks the button");
    if (!hidden && (strchr(label, '`') || strchr(label, '@'))) note("colour code in the label");
    char shown[DoorLineMax * 3 + 1];  // the label as the caller's terminal draws it
    KitUtf8FromCp437Text(label, shown, sizeof shown);
    CheckInfo("  button %02d: \"%s\"%s%s", door, shown,
              hidden ? " (hidden: needs a higher level)" : "", notes);
  }
  if (doors > kRipButtons) {
    CheckInfo("  doors %d to %d: no button", kRipButtons + 1, doors);
  }
  CheckInfo("  button Exit");
}

}  // namespace

void CheckPreview(uint16_t level, KitTerminalKind terminal) {
  KitControl.Security = level;
  CheckInfo("as a caller of level %u with %s:", level, KitTerminalName(terminal));
  char found[300];
  if (CheckScreenFileFor(level, terminal, found, sizeof found)) {
    CheckInfo("  screen file %s; its first lines:", found);
    fflush(stdout);
    ShowFirstLines(found);
    return;
  }
  if (KitTerminalTakes(terminal, KitGraphicsRip)) {
    ShowRipButtons(level);
    return;
  }
  CheckInfo("  the built-in text menu:");
  fflush(stdout);
  // Drawn in ANSI colours, as the sysop's terminal shows them.
  KitControl.Terminal = KitTerminalWith(terminal, KitGraphicsAvatar, false);
  KitPreviewStart();
  DrawTextMenu({&CheckDoorTable, level, Options.H, nullptr, nullptr});
  KitPreviewBytes("\x1b[0m", KitTerminalTakes(KitControl.Terminal, KitGraphicsAnsi) ? 4 : 0);
  fflush(stdout);
}
