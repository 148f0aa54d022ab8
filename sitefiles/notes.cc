// The readers' notes in words a sysop acts on: the check's findings and the run's system-log
// lines.
#include "sitefiles/notes.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "sitefiles/config.h"
#include "sitefiles/customdrop.h"

namespace {

// Only A to Z are folded, so bytes above ASCII must match exactly and no locale plays a part.
char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edit distance without regard to case, over texts of at most kMax characters.
int Distance(const char* a, const char* b) {
  constexpr int kMax = 40;
  // A longer text is measured by its first 40 characters, which keeps each index inside row.
  int la = static_cast<int>(strnlen(a, kMax));
  int lb = static_cast<int>(strnlen(b, kMax));
  int row[kMax + 1];
  // One row of the distance table is enough. It starts as the cost of building the first j
  // characters of b from an empty text, which is j additions.
  for (int j = 0; j <= lb; ++j) row[j] = j;
  for (int i = 1; i <= la; ++i) {
    // diagonal keeps the previous row's value one column to the left, since the loop overwrites it
    // in place. row[0] becomes i, the cost of dropping the first i characters of a.
    int diagonal = row[0];
    row[0] = i;
    for (int j = 1; j <= lb; ++j) {
      int above = row[j];
      int cost = LowerAscii(a[i - 1]) == LowerAscii(b[j - 1]) ? 0 : 1;
      // Takes the cheapest of keeping or changing the character (diagonal), dropping one from a
      // (above) and adding one from b (left). For "cat" and "cart" the last row ends as 3 2 1 1 1,
      // so the distance is 1.
      int best = diagonal + cost;
      if (above + 1 < best) best = above + 1;
      if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
      row[j] = best;
      diagonal = above;
    }
  }
  return row[lb];
}

// Returns the list's own spelling, not the sysop's, so the advice quotes the keyword as the reader
// lists it. Null means that no entry matches, whatever the case.
const char* KnownKeyword(const char* word) {
  for (size_t i = 0; const char* name = ConfigKeywordName(i); ++i) {
    if (strcasecmp(name, word) == 0) return name;
  }
  return nullptr;
}

// What the inert keywords stand for under Linux.
const char* InertReason(const char* keyword) {
  if (strcasecmp(keyword, "DisableLogging") == 0) return "Gatewell's log is always written";
  // Only the first eight characters are compared, so every keyword that begins with "Swapping"
  // gets this reason.
  if (strncasecmp(keyword, "Swapping", 8) == 0) return "there is no swapping under Linux";
  return "nothing acts on it";
}

// An "=" in the word is taken as the mistake and explained first, with the corrected line spelled
// out when a keyword can be found. Without one, the whole word is looked up as a misspelling.
void DescribeUnknown(const SiteNote& n, char* text, size_t size) {
  const char* equals = strchr(n.text, '=');
  if (equals) {
    char left[40];
    // The searches need a terminated word, so the part before the first "=" is copied, cut to 39
    // bytes.
    snprintf(left, sizeof left, "%.*s", static_cast<int>(equals - n.text), n.text);
    const char* keyword = KnownKeyword(left);
    // An exact keyword wins; the nearest one is tried only after that, so "=" and a misspelling in
    // the same word are both put right in one note.
    if (!keyword) keyword = SiteNearestKeyword(left);
    char value[2 * (3 * 256 + 1)];  // both parts, as UTF-8
    // The value can lie in both parts of the note: text "BBSDir=C:\MY" with detail "DIR" gives
    // "C:\MY DIR". When nothing follows the "=", the detail is used without a blank before it.
    snprintf(value, sizeof value, "%s%s%s", equals + 1, equals[1] && n.detail[0] ? " " : "",
             n.detail);
    if (keyword) {
      snprintf(text, size,
               "\"%s\" is not read: a keyword and its value are parted by blanks, not \"=\"; "
               "write \"%s %s\"",
               n.text, keyword, value);
    } else {
      snprintf(text, size,
               "\"%s\" is not read: a keyword and its value are parted by blanks, not \"=\", "
               "and \"%s\" is no keyword",
               n.text, left);
    }
    return;
  }
  if (const char* nearest = SiteNearestKeyword(n.text)) {
    snprintf(text, size, "unknown keyword \"%s\" is skipped: did you mean \"%s\"?", n.text,
             nearest);
  } else {
    snprintf(text, size,
             "unknown keyword \"%s\" is skipped: remove the line, or see the README for the "
             "keywords",
             n.text);
  }
}

}  // namespace

const char* SiteNearestKeyword(const char* word) {
  return SiteNearestName(word, ConfigKeywordName);
}

// Measures word against each name up to the list's null. Only a smaller distance replaces the
// best, so the earlier of two equally near names wins, and an empty list gives null.
const char* SiteNearestName(const char* word, const char* (*names)(size_t index)) {
  const char* best = nullptr;
  int bestDistance = 0;
  for (size_t i = 0; const char* name = names(i); ++i) {
    int d = Distance(word, name);
    if (!best || d < bestDistance) {
      best = name;
      bestDistance = d;
    }
  }
  // Near enough to be a slip of the keyboard, not another word.
  int length = static_cast<int>(strlen(word));
  // The allowance grows with the word: 1 up to 4 characters, 2 up to 8, 3 beyond. Two swapped
  // letters cost 2, so "BBSDri" is 2 away from "BBSDir" and, with 6 characters, still within
  // reach.
  int allowed = length <= 4 ? 1 : length <= 8 ? 2 : 3;
  return best && bestDistance <= allowed ? best : nullptr;
}

namespace {

// Words three kinds of note. The last branch has no test of its own and stands for
// SiteConfigNumberLow, so a new kind sent here needs its own branch or it will be described as a
// short time.
void DescribeNumber(const SiteNote& n, char* text, size_t size) {
  ConfigNumberRule rule{};
  ConfigNumberRuleOf(n.text, &rule);
  char read[48];
  // Shows the number as the reader took it. A rule may have no unit; the null is then replaced by
  // empty strings here and in the advice below.
  snprintf(read, sizeof read, "%ld%s%s", n.number, rule.unit ? " " : "",
           rule.unit ? rule.unit : "");
  if (n.kind == SiteConfigNumberText) {
    snprintf(text, size,
             "%s \"%s\" is read as %s: only the digits count, the rest is ignored; write the "
             "number alone%s%s",
             n.text, n.detail, read, rule.unit ? " in " : "", rule.unit ? rule.unit : "");
  } else if (n.kind == SiteConfigNumberUnused) {
    snprintf(text, size,
             "%s %s is outside %u to %u, so it is not used and the setting keeps its "
             "default: write a number in that range",
             n.text, read, rule.low, rule.high);
  } else {
    snprintf(text, size,
             "%s %s is very short: a caller who reads the menu for that long is cut off; write "
             "%u or more, e.g. \"%s 300\"",
             n.text, read, rule.warnBelow, n.text);
  }
}

void DescribeName(const SiteNote& n, char* text, size_t size) {
  ConfigNameList names = ConfigValueNames(n.text);
  // The list is recognised by its function's address, because a bad line type loses a line of the
  // custom drop file while other bad names fall back to a default.
  bool line = names == CustomDropLineTypeName;
  const char* result = line ? "is no line type, so the custom drop file's line is skipped"
                            : "is none of the values it takes, so the default is used";
  // names can be null, when the keyword has no value list; this test and the one in the loop below
  // keep it from being called.
  if (const char* nearest = names ? SiteNearestName(n.detail, names) : nullptr) {
    snprintf(text, size, "%s \"%s\" %s: did you mean \"%s\"?", n.text, n.detail, result, nearest);
    return;
  }
  char all[300] = "";
  size_t used = 0;
  // snprintf returns the length it wanted, so used can pass the buffer's size: 290 plus a wanted
  // 17 is 307. The loop must then stop, or the size left would wrap round to a huge value.
  for (size_t i = 0; names && names(i) && used < sizeof all; ++i) {
    int w = snprintf(all + used, sizeof all - used, "%s%s", i ? ", " : "", names(i));
    if (w > 0) used += static_cast<size_t>(w);
  }
  snprintf(text, size, "%s \"%s\" %s: write one of %s", n.text, n.detail, result, all);
}

// The configuration file's notes; false for a note of another file.
bool DescribeConfigNote(const SiteNote& n, char* text, size_t size) {
  switch (n.kind) {
    case SiteConfigOpened:
      snprintf(text, size, "configuration file read");
      break;
    case SiteConfigUnknownKeyword:
      DescribeUnknown(n, text, size);
      break;
    case SiteConfigTextCut:
      snprintf(text, size, "%s is cut to %ld characters, to \"%.*s\": use a shorter value%s",
               n.text, n.number, static_cast<int>(n.number), n.detail,
               strcasecmp(n.text, "BBSDir") == 0 || strcasecmp(n.text, "DoorDir") == 0
                   ? " (a symbolic link to the directory works)"
                   : "");
      break;
    case SiteConfigColourUnknown:
      // The number packs both colours: the low four bits are the text colour, the next three the
      // background. 0x1F gives 15 and 1, "white on blue".
      snprintf(text, size,
               "%s: colour \"%s\" is not understood, so it gives %s on %s: write a colour and "
               "a background from black, blue, green, cyan, red, magenta, yellow (brown), white "
               "(grey), with bright or flashing before them, e.g. \"bright white blue\"",
               n.text, n.detail, SiteColourName(static_cast<int>(n.number & 0x0F)),
               SiteColourName(static_cast<int>((n.number >> 4) & 7)));
      break;
    case SiteConfigSerialKeyword:
      snprintf(text, size,
               "%s does nothing under Linux: the caller's line is standard input and output, "
               "not a serial port; remove the line",
               n.text);
      break;
    case SiteConfigInertKeyword:
      snprintf(text, size, "%s is read, but %s: remove the line", n.text, InertReason(n.text));
      break;
    case SiteConfigNoDigits:
      snprintf(text, size,
               "%s \"%s\" has no digits, so the setting stays as it was: write a number", n.text,
               n.detail);
      break;
    case SiteConfigNumberText:
    case SiteConfigNumberUnused:
    case SiteConfigNumberLow:
      DescribeNumber(n, text, size);
      break;
    case SiteConfigUnknownName:
      DescribeName(n, text, size);
      break;
    case SiteConfigFlagValue:
      snprintf(text, size,
               "%s switches its setting on whatever follows it (\"%s\" is not read): write %s "
               "alone, or remove the line to leave it off",
               n.text, n.detail, n.text);
      break;
    case SiteConfigLongLine:
      snprintf(text, size,
               "line is longer than %ld characters: the rest is read as a line of its own; "
               "shorten it",
               n.number);
      break;
    default:
      // Not an error: SiteDescribeNote goes on to the door list's notes when it gets false.
      return false;
  }
  return true;
}

// The door list's notes; false for a note of another file.
bool DescribeDoorNote(const SiteNote& n, char* text, size_t size) {
  switch (n.kind) {
    case SiteDoorLineSplit:
      // The note carries the read size, which counts the line feed, so one less is shown: 79
      // becomes 78.
      snprintf(text, size,
               "line is longer than %ld characters, so Gatewell makes two doors of it: shorten it "
               "to %ld (name;batch file;level)",
               n.number - 1, n.number - 1);
      break;
    case SiteDoorEmptyLine:
      snprintf(text, size, "empty line is a door of its own (a nameless entry): remove the line");
      break;
    case SiteDoorsDropped:
      if (n.number == 1) {
        snprintf(text, size,
                 "the door list holds 98 doors: this line is dropped; move doors to another menu");
      } else {
        snprintf(text, size,
                 "the door list holds 98 doors: lines %d to %ld are dropped; move doors to another "
                 "menu",
                 n.line, n.line + n.number - 1);
      }
      break;
    case SiteDoorFieldCut:
      if (n.line == 1) {
        snprintf(text, size, "the prompt is cut to %ld characters, to \"%s\": shorten it", n.number,
                 n.text);
      } else {
        snprintf(text, size,
                 "the batch file's name is cut to %ld characters, to \"%s\": use a shorter name",
                 n.number, n.text);
      }
      break;
    case SiteTextNotInCodePage:
      snprintf(text, size,
               "\"%s\" is not in code page 437, which callers' terminals show, so they see \"?\" "
               "in its place: write the text without it",
               n.text);
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace

// Asks the configuration file's wording first, then the door list's. A kind that neither knows is
// shown by its number, so text is filled in each case.
void SiteDescribeNote(const SiteNote& note, char* text, size_t size, bool* error) {
  *error = false;
  // The files' text is code page 437 once read; the sysop's terminal and log take UTF-8. The
  // character code page 437 lacks is UTF-8 already.
  SiteNote n = note;
  // Three UTF-8 bytes for each of 256 characters, and the NUL. The copied note points into these
  // buffers, so it must not outlive this call.
  char shownText[3 * 256 + 1], shownDetail[3 * 256 + 1];
  if (n.kind != SiteTextNotInCodePage) {
    KitUtf8FromCp437Text(note.text, shownText, sizeof shownText);
    KitUtf8FromCp437Text(note.detail, shownDetail, sizeof shownDetail);
    n.text = shownText;
    n.detail = shownDetail;
  }
  if (!DescribeConfigNote(n, text, size) && !DescribeDoorNote(n, text, size)) {
    snprintf(text, size, "note %d", static_cast<int>(n.kind));
  }
}

const char* SiteColourName(int value) {
  // Indexed by colour number. The first eight also name the backgrounds, so their order matters to
  // both uses in DescribeConfigNote.
  static constexpr const char* kNames[16] = {
      "black",     "blue",          "green",     "cyan",       "red",         "magenta",
      "brown",     "grey",          "dark grey", "light blue", "light green", "light cyan",
      "light red", "light magenta", "yellow",    "white"};
  return value >= 0 && value < 16 ? kNames[value] : "no colour";
}
