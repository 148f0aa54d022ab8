// Which screen file each level and terminal type gets, found the way a run finds it: the level's
// own file, then the one for everybody, each in the variants of the caller's terminal.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "check/check.h"
#include "kit/kit.h"
#include "options/options.h"

namespace {

constexpr int kMaxLevels = 64;   // levels with a screen file of their own that are told apart
constexpr int kShownLevels = 8;  // named one by one in the summary

struct LevelScan {
  char dir[OptionNameMax + 1];  // as written in /S, with its closing separator
  const char* base;             // the screen files' base name, without its directory
  size_t baseLength;
  uint16_t levels[kMaxLevels];
  int count;
  bool more;  // past kMaxLevels
};

LevelScan scan;

// Names "<base><level>" or "<base><level>.<extension>", level written as a run writes it.
void TakeName(const char* name, void* context) {
  auto* s = static_cast<LevelScan*>(context);
  if (strncasecmp(name, s->base, s->baseLength) != 0) return;
  const char* p = name + s->baseLength;
  bool negative = *p == '-';
  if (negative) ++p;
  if (*p < '0' || *p > '9') return;
  if (*p == '0' && p[1] >= '0' && p[1] <= '9') {
    char file[OptionNameMax + 260];
    snprintf(file, sizeof file, "%s%s", s->dir, name);
    CheckFinding(CheckSeverity::Warning, file, 0,
                 "this screen file is never sent: a level's screen file is named without "
                 "leading zeros (%s20 for level 20)",
                 s->base);
    return;
  }
  long value = 0;
  for (; *p >= '0' && *p <= '9' && value <= 32768; ++p) value = value * 10 + (*p - '0');
  if (*p && *p != '.') return;
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return;
  auto level = static_cast<uint16_t>(static_cast<int16_t>(value));
  for (int i = 0; i < s->count; ++i) {
    if (s->levels[i] == level) return;
  }
  if (s->count == kMaxLevels) {
    s->more = true;
    return;
  }
  int at = s->count++;
  while (at > 0 && s->levels[at - 1] > level) {
    s->levels[at] = s->levels[at - 1];
    --at;
  }
  s->levels[at] = level;
}

void ScanLevels() {
  scan = LevelScan{};
  const char* name = Options.S;
  const char* bare = name;
  for (const char* p = name; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') bare = p + 1;
  }
  snprintf(scan.dir, sizeof scan.dir, "%.*s", static_cast<int>(bare - name), name);
  scan.base = bare;
  scan.baseLength = strlen(bare);
  if (!scan.baseLength) return;
  KitListDirectory(scan.dir, TakeName, &scan);
}

bool OwnLevel(uint16_t level) {
  for (int i = 0; i < scan.count; ++i) {
    if (scan.levels[i] == level) return true;
  }
  return false;
}

// The levels without a file of their own, as ranges: "0-19, 21-65535".
void OtherLevels(char* out, size_t size) {
  size_t used = 0;
  out[0] = '\0';
  long start = 0;
  auto add = [&](long from, long to) {
    if (from > to || used >= size) return;
    int n = from == to ? snprintf(out + used, size - used, "%s%ld", used ? ", " : "", from)
                       : snprintf(out + used, size - used, "%s%ld-%ld", used ? ", " : "", from, to);
    if (n > 0) used += static_cast<size_t>(n);
  };
  for (int i = 0; i < scan.count; ++i) {
    add(start, scan.levels[i] - 1L);
    start = scan.levels[i] + 1L;
  }
  add(start, 65535);
}

const char* BuiltIn(KitTerminalKind terminal) {
  return KitTerminalTakes(terminal, KitGraphicsRip) ? "the built-in RIP menu"
                                                    : "the built-in text menu";
}

}  // namespace

bool CheckScreenFileFor(uint16_t level, KitTerminalKind terminal, char* found, size_t size) {
  if (!Options.SSet) return false;
  KitControl.Terminal = terminal;
  FormLevelScreenName(level);
  return KitDisplayFileName(LevelScreenName, found, size) ||
         KitDisplayFileName(Options.S, found, size);
}

void CheckScreens(bool* builtInText, bool* builtInRip) {
  *builtInText = *builtInRip = false;
  if (!Options.SSet) {
    CheckInfo(
        "screens: no /S: every caller gets the built-in text menu, RIP callers the "
        "built-in RIP menu");
    *builtInText = *builtInRip = true;
    return;
  }
  ScanLevels();
  bool anyFile = false;
  char others[400];
  OtherLevels(others, sizeof others);
  for (unsigned kind = 0; kind < KitTerminalKinds; ++kind) {
    auto terminal = static_cast<KitTerminalKind>(kind);
    if (!KitTerminalNamed(terminal)) continue;
    bool rip = KitTerminalTakes(terminal, KitGraphicsRip);
    char line[1200];
    size_t used = 0;
    auto add = [&](const char* text) {
      int n = snprintf(line + used, sizeof line - used, "%s", text);
      if (n > 0) used += static_cast<size_t>(n);
      if (used >= sizeof line) used = sizeof line - 1;
    };
    char piece[720];
    snprintf(piece, sizeof piece, "screens: %s callers:", KitTerminalName(terminal));
    add(piece);
    char found[300];
    for (int i = 0; i < scan.count && i < kShownLevels; ++i) {
      bool file = CheckScreenFileFor(scan.levels[i], terminal, found, sizeof found);
      if (!file) (rip ? *builtInRip : *builtInText) = true;
      snprintf(piece, sizeof piece, " level %u: %s;", scan.levels[i],
               file ? found : BuiltIn(terminal));
      add(piece);
    }
    if (scan.count > kShownLevels || scan.more) add(" (more levels have files of their own);");
    // Any level without a file of its own stands for all of them.
    uint16_t other = 0;
    while (OwnLevel(other) && other < 65535) ++other;
    bool file = !OwnLevel(other) && CheckScreenFileFor(other, terminal, found, sizeof found);
    if (file || scan.count) anyFile = true;
    if (!OwnLevel(other)) {
      if (!file) (rip ? *builtInRip : *builtInText) = true;
      snprintf(piece, sizeof piece, " %s %s: %s",
               strchr(others, '-') || strchr(others, ',') ? "levels" : "level", others,
               file ? found : BuiltIn(terminal));
      add(piece);
    }
    CheckInfo("%s", line);
  }
  if (!anyFile) {
    CheckFinding(CheckSeverity::Warning, "command line", 0,
                 "/S:%s names no screen file, so every caller gets the built-in menu: mend the "
                 "name (the extension is added for the caller's terminal)",
                 Options.S);
  }
}
