// The caller's terminal kinds: every set of ANSI, AVATAR and RIP that a drop file, the custom
// drop file or TRIBBS.SYS can give, and what the caller gets for each.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/status.h"
#include "kit/terminal.h"
#include "tests/e2e_helpers.h"
#include "tests/fake_platform.h"
#include "tests/test_helpers.h"

namespace {

// As a drop file's reader maps what the file says.
void Graphics(bool ansi, bool avatar, bool rip) {
  // The flags are combined first, so the kind depends on the whole set and not on an order of
  // settings.
  KitControl.Terminal = KitTerminalOf(
      (ansi ? KitGraphicsAnsi : 0) | (avatar ? KitGraphicsAvatar : 0) | (rip ? KitGraphicsRip : 0));
}

// A screen of one row, "    ab" on the third, put back on the caller's terminal.
const std::string kAnsiRedraw = "\f\x1b[3;1H\x1b[0;37;40m    ab\x1b[3;7H";
// Form feed, cursor to row 3 column 1, attribute 07, six characters, cursor to row 3 column 7: 1 +
// 4 + 3 + 6 + 4 = 18 bytes.
const std::string kAvatarRedraw =
    std::string("\f\x16\x08\x03\x01\x16\x01\x07    ab\x16\x08\x03\x07", 18);
// Without cursor codes a row can be reached only by line ends. Two lead to the third row and the
// loop adds the rest, KitDoorRows - 1 in all, which leaves the cursor on the last row instead of
// behind the text.
std::string PlainRedraw() {
  std::string s = "\f\r\n\r\n    ab";
  for (int row = 3; row < KitDoorRows; ++row) s += "\r\n";
  return s;
}

const char kRipReset[] = "!|*|w0000270O12\r\n";

struct Combination {
  bool ansi, avatar, rip;
  const char* givenBy;
  std::string colours;  // 0x1E, 0x1E again, then 0x1F
  std::string repeat;   // five times x
  std::string clear;
  std::vector<std::string> tried;  // the screen files looked for
  std::string redraw;
  bool utf8;          // with CallerUTF8
  std::string modes;  // on the status line
};

class TerminalKind : public KitTest {
 protected:
  // Graphics is called once, after the first FreshState, so the later checks rely on the terminal
  // kind outlasting the further FreshState calls.
  void Check(const Combination& c) {
    SCOPED_TRACE(c.givenBy);
    FreshState();
    Graphics(c.ansi, c.avatar, c.rip);
    KitSetAttrib(0x1E);
    // Repeating the colour in force must send nothing, which is why the expected strings hold 0x1E
    // just once.
    KitSetAttrib(0x1E);
    KitSetAttrib(0x1F);
    EXPECT_EQ(TakeSent(), c.colours);
    KitRepeat('x', 5);
    EXPECT_EQ(TakeSent(), c.repeat);
    KitClearScreen();
    EXPECT_EQ(TakeSent(), c.clear);

    // The list of opened names is emptied before each lookup, or the second would also hold the
    // names of the first. Neither lookup finds a file, so both run through all the extensions, in
    // order of preference.
    Fake.opened.clear();
    EXPECT_FALSE(KitSendFile("MENU"));
    EXPECT_EQ(Fake.opened, c.tried);
    char found[64];
    Fake.opened.clear();
    EXPECT_FALSE(KitDisplayFileName("MENU", found, sizeof found));
    EXPECT_EQ(Fake.opened, c.tried);

    FreshState();
    // Column 5 leaves four blanks before the text and puts the cursor at column 7 after it, as the
    // redraw strings expect. The sequence has to move the kit's own screen even for kinds whose
    // caller gets no ANSI.
    KitSendText("\x1b[3;5Hab");
    uint8_t image[KitScreenImageSize];
    ASSERT_TRUE(KitSaveScreen(image));
    // The bytes of the drawing itself are thrown away, so that only the redraw is compared.
    TakeSent();
    KitRestoreScreen(image);
    EXPECT_EQ(TakeSent(), c.redraw);

    KitControl.CallerUTF8 = true;
    // 0xC9 is the upper left double corner of code page 437, U+2554 in Unicode. It is translated
    // only for kinds with neither AVATAR nor RIP; the others get the raw byte although CallerUTF8
    // is set.
    FreshState();
    KitSendText("\xC9");
    EXPECT_EQ(TakeSent(), c.utf8 ? "\u2554" : "\xC9");
    KitControl.CallerUTF8 = false;

    StatusLine line;
    StatusCompose(KitControl, {}, &line);
    // The longest value, "ANSI AVT RIP", takes 12 of the 13 columns. Trailing blanks are cut
    // before comparing; an all-blank field becomes empty, as npos + 1 is 0.
    std::string field = std::string(line.text[1]).substr(27, 13);
    EXPECT_EQ(field.substr(0, field.find_last_not_of(' ') + 1), c.modes);
  }
};

// 0x1E is bright yellow on blue: 1, 33 and 44 after a reset. Going to 0x1F changes only the
// foreground, so 37 alone follows.
const std::string kAnsiColours = "\x1b[0;1;33;44m\x1b[37m";
// AVATAR sends the whole attribute byte at each change, with no difference worked out.
const std::string kAvatarColours = "\x16\x01\x1E\x16\x01\x1F";
// The count follows the character as a raw byte, so five x take three bytes.
const std::string kAvatarRepeat = "\x19x\x05";
const std::string kAnsiClear = "\f\x1b[2J\x1b[H";

TEST_F(TerminalKind, EveryCombinationGetsItsBytes) {
  TempDir dir;
  // Declared after dir and so destroyed before it. The directory is empty, so no MENU file can be
  // found.
  ScopedChdir inside(dir.path());
  // All eight sets of the three flags. AVATAR wins over ANSI for colours, repeats, clearing and
  // redraw, while RIP only puts its reset before the clear and its file first.
  const Combination cases[] = {
      {false, false, false, "plain", "", "xxxxx", "\f", {"MENU.ASC"}, PlainRedraw(), true, "ASCII"},
      {true,
       false,
       false,
       "ANSI",
       kAnsiColours,
       "xxxxx",
       kAnsiClear,
       {"MENU.ANS", "MENU.ASC"},
       kAnsiRedraw,
       true,
       "ANSI"},
      {true,
       true,
       false,
       "AVATAR, which shows ANSI too",
       kAvatarColours,
       kAvatarRepeat,
       "\f",
       {"MENU.AVT", "MENU.ANS", "MENU.ASC"},
       kAvatarRedraw,
       false,
       "ANSI AVT"},
      {true,
       false,
       true,
       "RIP",
       kAnsiColours,
       "xxxxx",
       kRipReset + kAnsiClear,
       {"MENU.RIP", "MENU.ANS", "MENU.ASC"},
       kAnsiRedraw,
       false,
       "ANSI RIP"},
      {false,
       true,
       false,
       "AVATAR without ANSI (EXITINFO, custom drop file)",
       kAvatarColours,
       kAvatarRepeat,
       "\f",
       {"MENU.AVT", "MENU.ASC"},
       kAvatarRedraw,
       false,
       "AVT"},
      {false,
       false,
       true,
       "TRIBBS.SYS over a plain drop file",
       "",
       "xxxxx",
       std::string(kRipReset) + "\f",
       {"MENU.RIP", "MENU.ASC"},
       PlainRedraw(),
       false,
       "RIP"},
      {true,
       true,
       true,
       "EXITINFO of RA 2",
       kAvatarColours,
       kAvatarRepeat,
       std::string(kRipReset) + "\f",
       {"MENU.RIP", "MENU.AVT", "MENU.ANS", "MENU.ASC"},
       kAvatarRedraw,
       false,
       "ANSI AVT RIP"},
      {false,
       true,
       true,
       "RIP and AVATAR without ANSI",
       kAvatarColours,
       kAvatarRepeat,
       std::string(kRipReset) + "\f",
       {"MENU.RIP", "MENU.AVT", "MENU.ASC"},
       kAvatarRedraw,
       false,
       "AVT RIP"},
  };
  for (const Combination& c : cases) Check(c);
}

}  // namespace

// Each kind's row: its name, the drop file's graphics it stands for, and its codes.
TEST(TerminalKinds, EachKindsRow) {
  struct Case {
    KitTerminalKind kind;
    const char* name;
    // False for the four kinds that share their name with another row, such as AvatarOnly, which
    // is also called AVATAR.
    bool named;
    unsigned graphics;
    std::string colour, cursor, repeat, clear;  // 0x1F after 0x1E, row 23 column 79, 255 '-'
    std::vector<std::string> extensions;
  };
  const unsigned A = KitGraphicsAnsi, V = KitGraphicsAvatar, R = KitGraphicsRip;
  // Positions are given from 0 and sent from 1: row 23, column 79 becomes 24;80 in ANSI and the
  // bytes 0x18 0x50 in AVATAR.
  const std::string ansi = "\x1b[37m", ansiAt = "\x1b[24;80H";
  const std::string avatar = "\x16\x01\x1F", avatarAt = "\x16\x08\x18\x50", runs = "\x19-\xFF";
  const std::string rip = kRipReset;
  const Case cases[] = {
      {KitTerminalKind::Ascii, "ASCII", true, 0, "", "", "", "\f", {".ASC"}},
      {KitTerminalKind::Ansi, "ANSI", true, A, ansi, ansiAt, "", kAnsiClear, {".ANS", ".ASC"}},
      {KitTerminalKind::Avatar,
       "AVATAR",
       true,
       A | V,
       avatar,
       avatarAt,
       runs,
       "\f",
       {".AVT", ".ANS", ".ASC"}},
      {KitTerminalKind::Rip,
       "RIP",
       true,
       A | R,
       ansi,
       ansiAt,
       "",
       rip + kAnsiClear,
       {".RIP", ".ANS", ".ASC"}},
      {KitTerminalKind::AvatarOnly,
       "AVATAR",
       false,
       V,
       avatar,
       avatarAt,
       runs,
       "\f",
       {".AVT", ".ASC"}},
      {KitTerminalKind::RipAscii, "RIP", false, R, "", "", "", rip + "\f", {".RIP", ".ASC"}},
      {KitTerminalKind::RipAvatar,
       "RIP",
       false,
       A | V | R,
       avatar,
       avatarAt,
       runs,
       rip + "\f",
       {".RIP", ".AVT", ".ANS", ".ASC"}},
      {KitTerminalKind::RipAvatarOnly,
       "RIP",
       false,
       V | R,
       avatar,
       avatarAt,
       runs,
       rip + "\f",
       {".RIP", ".AVT", ".ASC"}},
  };
  // A kind added to the kit fails here until it has a row in this table.
  ASSERT_EQ(std::size(cases), KitTerminalKinds);
  for (const Case& c : cases) {
    const TerminalRow& row = TerminalRowOf(c.kind);
    SCOPED_TRACE(row.modes);
    EXPECT_EQ(row.kind, c.kind);
    EXPECT_STREQ(KitTerminalName(c.kind), c.name);
    EXPECT_EQ(KitTerminalNamed(c.kind), c.named);
    EXPECT_EQ(KitTerminalOf(c.graphics), c.kind);
    // Each graphic is asked for alone: RipAvatarOnly must take AVATAR and RIP but not ANSI.
    for (unsigned g : {A, V, R}) EXPECT_EQ(KitTerminalTakes(c.kind, g), (c.graphics & g) != 0);
    char out[32];
    // A null function means the kind has no such code, and the expected string is then empty. The
    // call fills out and returns the length before the string's constructor reads the buffer.
    EXPECT_EQ(row.attribute ? std::string(out, row.attribute(0x1E, 0x1F, out, sizeof out)) : "",
              c.colour);
    EXPECT_EQ(row.cursor ? std::string(out, row.cursor(23, 79, out, sizeof out)) : "", c.cursor);
    EXPECT_EQ(row.repeat ? std::string(out, row.repeat('-', 255, out, sizeof out)) : "", c.repeat);
    EXPECT_EQ(row.clear, c.clear);
    std::vector<std::string> extensions;
    // The list has no count; a null pointer ends it.
    for (const char* const* e = row.extensions; *e; ++e) extensions.push_back(*e);
    EXPECT_EQ(extensions, c.extensions);
  }
}

// A graphic added or taken away keeps the others, whatever the order the lines come in.
TEST(TerminalKinds, GraphicsOneAtATime) {
  EXPECT_EQ(KitTerminalWith(KitTerminalKind::Ascii, KitGraphicsRip, true),
            KitTerminalKind::RipAscii);
  EXPECT_EQ(KitTerminalWith(KitTerminalKind::Avatar, KitGraphicsRip, true),
            KitTerminalKind::RipAvatar);
  // Taking ANSI from all three leaves AVATAR and RIP, which is a kind of its own and not a fall
  // back to plain RIP.
  EXPECT_EQ(KitTerminalWith(KitTerminalKind::RipAvatar, KitGraphicsAnsi, false),
            KitTerminalKind::RipAvatarOnly);
  EXPECT_EQ(KitTerminalWith(KitTerminalKind::Avatar, KitGraphicsAvatar, false),
            KitTerminalKind::Ansi);
  EXPECT_EQ(KitTerminalWith(KitTerminalKind::Ansi, KitGraphicsAnsi, true), KitTerminalKind::Ansi);
  // Bits no graphic has are none; a value that is no kind is read as plain text.
  EXPECT_EQ(KitTerminalOf(0x10 | KitGraphicsAnsi), KitTerminalKind::Ansi);
  // 200 lies beyond the table, so the lookup must not use it as an index unchecked.
  EXPECT_EQ(TerminalRowOf(static_cast<KitTerminalKind>(200)).kind, KitTerminalKind::Ascii);
}

// The built program on a drop file's word: the reader's kind decides the codes of the whole
// call, from the first colour on.
TEST(TerminalKinds, TheProgramSpeaksWhatTheDropFileSaid) {
  struct Case {
    int graphics;  // DORINFO1.DEF's graphics line
    bool tribbs;   // /R and a TRIBBS.SYS that says RIP
    // This must stand at the very beginning of the output, while present and absent are searched
    // for in all of it.
    std::string start;
    std::vector<std::string> present, absent;
  };
  const std::string white = "\x1b[0;1;37;40m", rip = kRipReset;
  // With its two corners the frame is 78 columns wide. AVATAR sends the 76 bars as one run, whose
  // count is 0x4C.
  const std::string frame = Repeat("\xCD", 76);
  // The frame's colour is the third one in DOORS.LST, E1: blue on yellow with the blink bit, so 5,
  // 34 and 43 in ANSI and the byte itself in AVATAR.
  const Case cases[] = {
      {0, false, "\f\xC9" + frame + "\xBB", {}, {"\x1b", "\x16", "\x19"}},
      {1, false, white + kAnsiClear + "\x1b[0;5;34;43m\xC9" + frame, {}, {"\x16", "\x19"}},
      {3, false, "\x16\x01\x0F\f\x16\x01\xE1\xC9\x19\xCD\x4C", {}, {"\x1b"}},
      {0, true, rip + "\f!|", {"\n\r45 Minutes Left!"}, {"\x1b", "\x16"}},
      {1, true, white + rip + kAnsiClear + "!|", {"\n\r" + white + "45 Minutes Left!"}, {"\x16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.graphics) + (c.tribbs ? " with TRIBBS.SYS" : ""));
    TempDir dir;
    WriteFile(dir / "DORINFO1.DEF", DorinfoFile("John", "Doe", c.graphics, 20, 45));
    WriteFile(dir / "DOORS.LST", "1E,4F,E1;Pick a door\r\nChess;CHESS.BAT;0\r\n");
    DoorRun::Setup s;
    s.dir = dir.path();
    s.args = {"/L:DOORS.LST", "/N:2"};
    if (c.tribbs) {
      WriteFile(dir / "door.cfg", "BBSDir " + dir.path() + "\r\n");
      // The answer for RIP is on the twentieth line, so nineteen filler lines come before the Y.
      WriteFile(dir / "TRIBBS.SYS", Repeat("x\r\n", 19) + "Y\r\n");
      s.args.push_back("/R");
    }
    DoorRun run(s);
    run.Answer("1]: ", "\r");
    EXPECT_EQ(run.Finish(), 100);
    const std::string& out = run.output();
    // An output shorter than start compares as different, so a run that stops early fails here and
    // prints what it sent.
    EXPECT_EQ(out.compare(0, c.start.size(), c.start), 0) << out;
    for (const std::string& code : c.present) EXPECT_NE(out.find(code), std::string::npos) << out;
    for (const std::string& code : c.absent) EXPECT_EQ(out.find(code), std::string::npos) << out;
  }
}
