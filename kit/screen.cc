// The local screen image, as ScreenSave writes it (4004 bytes):
//
//   offset  size  content
//        0     1  cursor column, 0-based
//        1     1  cursor row, 0-based, counted from the top of the screen
//        2     1  current attribute
//        3     1  window left column (always 0: only a full-width window is saved)
//        4  4000  25 rows of 80 cells, top row first, each cell the character then its
//                 attribute
//
// The reader below follows a PC with ANSI.SYS: the cursor wraps as soon as the last column of
// the window is written, LF keeps the column, and control bytes without a meaning of their own
// are shown as their code page 437 glyphs.
#include "kit/screen.h"

#include <cstring>

#include "kit/attrib.h"

namespace {

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kDefaultAttribute = 0x07;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kAvatarCommand = 0x16;
constexpr uint8_t kAvatarRepeat = 0x19;

constexpr int kMaxParams =
    static_cast<int>(sizeof(KitScreenParser::params) / sizeof(KitScreenParser::params[0]));
constexpr uint16_t kParamLimit = 9999;  // far past any screen size, far below overflow

// Reader states. Bit 7 of KitScreenParser::state is not a state: it records reverse video
// (SGR 7), which must outlive the sequence that set it.
enum ReaderState : uint8_t {
  StateGround,
  StateEscape,
  StateCsi,
  StateCsiIgnore,
  StateAvatarCommand,
  StateAvatarArgs,
  StateCount,
};
constexpr uint8_t kStateMask = 0x7F;
constexpr uint8_t kReverseVideo = 0x80;

ReaderState State(const KitScreen* s) {
  return static_cast<ReaderState>(s->parser.state & kStateMask);
}

void SetState(KitScreen* s, ReaderState state) {
  s->parser.state = static_cast<uint8_t>((s->parser.state & kReverseVideo) | state);
}

// The fields are open to the rest of the kit, so every entry point first makes sure that the
// window lies on the screen and the cursor inside the window.
void Normalize(KitScreen* s) {
  s->windowLeft = KitClamp(s->windowLeft, 0, KitScreenColumns - 1);
  s->windowRight = KitClamp(s->windowRight, s->windowLeft, KitScreenColumns - 1);
  s->windowTop = KitClamp(s->windowTop, 0, KitScreenRows - 1);
  s->windowBottom = KitClamp(s->windowBottom, s->windowTop, KitScreenRows - 1);
  s->cursorRow = KitClamp(s->cursorRow, s->windowTop, s->windowBottom);
  s->cursorColumn = KitClamp(s->cursorColumn, s->windowLeft, s->windowRight);
}

void MoveTo(KitScreen* s, int row, int column) {
  s->cursorRow = KitClamp(row, s->windowTop, s->windowBottom);
  s->cursorColumn = KitClamp(column, s->windowLeft, s->windowRight);
}

// Blanks columns first..last of a row in the current attribute.
void EraseCells(KitScreen* s, int row, int first, int last) {
  for (int c = first; c <= last; ++c) s->cells[row][c] = KitCell{kBlank, s->attribute};
  s->rowChanged[row] = true;
}

void EraseRows(KitScreen* s, int top, int bottom) {
  for (int r = top; r <= bottom; ++r) EraseCells(s, r, s->windowLeft, s->windowRight);
}

void ScrollUp(KitScreen* s) {
  const size_t width = static_cast<size_t>(s->windowRight - s->windowLeft + 1) * sizeof(KitCell);
  for (int r = s->windowTop; r < s->windowBottom; ++r) {
    memcpy(&s->cells[r][s->windowLeft], &s->cells[r + 1][s->windowLeft], width);
    s->rowChanged[r] = true;
  }
  EraseCells(s, s->windowBottom, s->windowLeft, s->windowRight);
}

void LineFeed(KitScreen* s) {
  if (s->cursorRow < s->windowBottom) {
    ++s->cursorRow;
  } else {
    ScrollUp(s);
  }
}

void PutGlyph(KitScreen* s, uint8_t character) {
  s->cells[s->cursorRow][s->cursorColumn] = KitCell{character, s->attribute};
  s->rowChanged[s->cursorRow] = true;
  if (s->cursorColumn < s->windowRight) {
    ++s->cursorColumn;
  } else {
    s->cursorColumn = s->windowLeft;
    LineFeed(s);
  }
}

void ClearWindow(KitScreen* s) {
  EraseRows(s, s->windowTop, s->windowBottom);
  s->cursorRow = s->windowTop;
  s->cursorColumn = s->windowLeft;
}

// A byte outside any sequence: a control with a meaning, or a glyph.
void PlainByte(KitScreen* s, uint8_t byte) {
  switch (byte) {
    case 0x00:
    case 0x07:
      break;
    case 0x08:
      if (s->cursorColumn > s->windowLeft) --s->cursorColumn;
      break;
    case 0x09:
      s->cursorColumn = KitClamp((s->cursorColumn / 8 + 1) * 8, s->windowLeft, s->windowRight);
      break;
    case 0x0A:
      LineFeed(s);
      break;
    case 0x0C:
      ClearWindow(s);
      break;
    case 0x0D:
      s->cursorColumn = s->windowLeft;
      break;
    default:
      PutGlyph(s, byte);
      break;
  }
}

// ANSI control sequences.

int ParamCount(const KitScreenParser& p) {
  return p.paramCount < kMaxParams ? p.paramCount : kMaxParams;
}

// A missing parameter and 0 both mean the default.
int Param(const KitScreenParser& p, int index, int fallback) {
  return index < ParamCount(p) && p.params[index] != 0 ? p.params[index] : fallback;
}

void SetForeground(KitScreen* s, uint8_t pc) {
  if (s->parser.state & kReverseVideo) {
    s->attribute = static_cast<uint8_t>((s->attribute & 0x8F) | (pc << 4));
  } else {
    s->attribute = static_cast<uint8_t>((s->attribute & 0xF8) | pc);
  }
}

void SetBackground(KitScreen* s, uint8_t pc) {
  if (s->parser.state & kReverseVideo) {
    s->attribute = static_cast<uint8_t>((s->attribute & 0xF8) | pc);
  } else {
    s->attribute = static_cast<uint8_t>((s->attribute & 0x8F) | (pc << 4));
  }
}

void SwapColours(KitScreen* s) {
  uint8_t a = s->attribute;
  s->attribute = static_cast<uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
  s->parser.state ^= kReverseVideo;
}

void SelectGraphics(KitScreen* s) {
  int count = ParamCount(s->parser);
  for (int i = 0; i < count; ++i) {
    int code = s->parser.params[i];
    if (code == 0) {
      s->attribute = kDefaultAttribute;
      s->parser.state &= kStateMask;
    } else if (code == 1) {
      s->attribute |= 0x08;
    } else if (code == 2 || code == 22) {
      s->attribute &= static_cast<uint8_t>(~0x08);
    } else if (code == 5) {
      s->attribute |= 0x80;
    } else if (code == 25) {
      s->attribute &= 0x7F;
    } else if (code == 7) {
      if (!(s->parser.state & kReverseVideo)) SwapColours(s);
    } else if (code == 27) {
      if (s->parser.state & kReverseVideo) SwapColours(s);
    } else if (code >= 30 && code <= 37) {
      SetForeground(s, KitAnsiColour[code - 30]);
    } else if (code == 39) {
      SetForeground(s, 7);
    } else if (code >= 40 && code <= 47) {
      SetBackground(s, KitAnsiColour[code - 40]);
    } else if (code == 49) {
      SetBackground(s, 0);
    }
  }
}

void CursorPosition(KitScreen* s) {
  MoveTo(s, Param(s->parser, 0, 1) - 1, Param(s->parser, 1, 1) - 1);
}

void CursorUp(KitScreen* s) {
  MoveTo(s, s->cursorRow - Param(s->parser, 0, 1), s->cursorColumn);
}
void CursorDown(KitScreen* s) {
  MoveTo(s, s->cursorRow + Param(s->parser, 0, 1), s->cursorColumn);
}
void CursorRight(KitScreen* s) {
  MoveTo(s, s->cursorRow, s->cursorColumn + Param(s->parser, 0, 1));
}
void CursorLeft(KitScreen* s) {
  MoveTo(s, s->cursorRow, s->cursorColumn - Param(s->parser, 0, 1));
}

void EraseDisplay(KitScreen* s) {
  switch (Param(s->parser, 0, 0)) {
    case 0:
      EraseCells(s, s->cursorRow, s->cursorColumn, s->windowRight);
      if (s->cursorRow < s->windowBottom) EraseRows(s, s->cursorRow + 1, s->windowBottom);
      break;
    case 1:
      if (s->cursorRow > s->windowTop) EraseRows(s, s->windowTop, s->cursorRow - 1);
      EraseCells(s, s->cursorRow, s->windowLeft, s->cursorColumn);
      break;
    case 2:
      ClearWindow(s);
      break;
    default:
      break;
  }
}

void EraseLine(KitScreen* s) {
  switch (Param(s->parser, 0, 0)) {
    case 0:
      EraseCells(s, s->cursorRow, s->cursorColumn, s->windowRight);
      break;
    case 1:
      EraseCells(s, s->cursorRow, s->windowLeft, s->cursorColumn);
      break;
    case 2:
      EraseCells(s, s->cursorRow, s->windowLeft, s->windowRight);
      break;
    default:
      break;
  }
}

void SaveCursor(KitScreen* s) {
  s->savedRow = s->cursorRow;
  s->savedColumn = s->cursorColumn;
}

void RestoreCursor(KitScreen* s) {
  MoveTo(s, s->savedRow, s->savedColumn);
}

struct CsiCommand {
  uint8_t final;
  void (*run)(KitScreen* s);
};

// Any other final byte ends its sequence without effect (device status reports among them).
constexpr CsiCommand kCsiCommands[] = {
    {'m', SelectGraphics}, {'H', CursorPosition}, {'f', CursorPosition}, {'A', CursorUp},
    {'B', CursorDown},     {'C', CursorRight},    {'D', CursorLeft},     {'J', EraseDisplay},
    {'K', EraseLine},      {'s', SaveCursor},     {'u', RestoreCursor},
};

// AVATAR codes. Arguments are raw bytes: any value, no control meaning.

void AvatarSetAttribute(KitScreen* s, const uint8_t* args) {
  s->attribute = args[0];
}
void AvatarFlashing(KitScreen* s, const uint8_t*) {
  s->attribute |= 0x80;
}
void AvatarUp(KitScreen* s, const uint8_t*) {
  MoveTo(s, s->cursorRow - 1, s->cursorColumn);
}
void AvatarDown(KitScreen* s, const uint8_t*) {
  MoveTo(s, s->cursorRow + 1, s->cursorColumn);
}
void AvatarLeft(KitScreen* s, const uint8_t*) {
  MoveTo(s, s->cursorRow, s->cursorColumn - 1);
}
void AvatarRight(KitScreen* s, const uint8_t*) {
  MoveTo(s, s->cursorRow, s->cursorColumn + 1);
}
void AvatarClearToEnd(KitScreen* s, const uint8_t*) {
  EraseCells(s, s->cursorRow, s->cursorColumn, s->windowRight);
}
void AvatarGoto(KitScreen* s, const uint8_t* args) {
  MoveTo(s, (args[0] ? args[0] : 1) - 1, (args[1] ? args[1] : 1) - 1);
}
void AvatarRepeat(KitScreen* s, const uint8_t* args) {
  for (int i = 0; i < args[1]; ++i) PlainByte(s, args[0]);
}

struct AvatarCode {
  uint8_t introducer;  // 0x16 for a command byte that follows, 0x19 for the repeat code
  uint8_t command;
  uint8_t argCount;
  void (*run)(KitScreen* s, const uint8_t* args);
};

constexpr AvatarCode kAvatarCodes[] = {
    {kAvatarCommand, 0x01, 1, AvatarSetAttribute}, {kAvatarCommand, 0x02, 0, AvatarFlashing},
    {kAvatarCommand, 0x03, 0, AvatarUp},           {kAvatarCommand, 0x04, 0, AvatarDown},
    {kAvatarCommand, 0x05, 0, AvatarLeft},         {kAvatarCommand, 0x06, 0, AvatarRight},
    {kAvatarCommand, 0x07, 0, AvatarClearToEnd},   {kAvatarCommand, 0x08, 2, AvatarGoto},
    {kAvatarRepeat, 0x00, 2, AvatarRepeat},
};

// avatarBytes[0] holds the index of the code being read, the arguments follow it.
constexpr size_t kAvatarArgSpace = sizeof(KitScreenParser::avatarBytes) - 1;
constexpr size_t kAvatarCodeCount = sizeof(kAvatarCodes) / sizeof(kAvatarCodes[0]);
static_assert(kAvatarCodeCount < 256);

constexpr bool ArgumentsFit() {
  for (const AvatarCode& code : kAvatarCodes) {
    if (code.argCount > kAvatarArgSpace) return false;
  }
  return true;
}
static_assert(ArgumentsFit());

void StartAvatar(KitScreen* s, uint8_t introducer, uint8_t command) {
  for (size_t i = 0; i < kAvatarCodeCount; ++i) {
    const AvatarCode& code = kAvatarCodes[i];
    if (code.introducer != introducer || (introducer == kAvatarCommand && code.command != command))
      continue;
    if (code.argCount == 0) {
      SetState(s, StateGround);
      code.run(s, s->parser.avatarBytes + 1);
    } else {
      s->parser.avatarBytes[0] = static_cast<uint8_t>(i);
      s->parser.avatarCount = 0;
      SetState(s, StateAvatarArgs);
    }
    return;
  }
  SetState(s, StateGround);  // unknown command: dropped with its introducer
}

void AvatarArgument(KitScreen* s, uint8_t byte) {
  KitScreenParser& p = s->parser;
  if (p.avatarBytes[0] >= kAvatarCodeCount || p.avatarCount >= kAvatarArgSpace) {
    SetState(s, StateGround);
    return;
  }
  const AvatarCode& code = kAvatarCodes[p.avatarBytes[0]];
  p.avatarBytes[1 + p.avatarCount++] = byte;
  if (p.avatarCount >= code.argCount) {
    SetState(s, StateGround);
    code.run(s, p.avatarBytes + 1);
  }
}

// The reader's transitions: for each state, byte ranges in order, the first match wins.

enum Action : uint8_t {
  ActNone,
  ActPlain,  // show or execute the byte
  ActRedo,   // the byte broke a sequence off: read it again from the ground state
  ActCsiStart,
  ActDigit,
  ActSeparator,
  ActCsiDispatch,
  ActAvatarStart,  // 0x19: the repeat code
  ActAvatarCommand,
  ActAvatarArgument,
};

struct Transition {
  uint8_t first, last;
  Action action;
  ReaderState next;
};

constexpr Transition kGround[] = {
    {kEsc, kEsc, ActNone, StateEscape},
    {kAvatarCommand, kAvatarCommand, ActNone, StateAvatarCommand},
    {kAvatarRepeat, kAvatarRepeat, ActAvatarStart, StateAvatarArgs},
    {0x00, 0xFF, ActPlain, StateGround},
};
constexpr Transition kEscape[] = {
    {'[', '[', ActCsiStart, StateCsi},
    {kEsc, kEsc, ActNone, StateEscape},
    {0x00, 0xFF, ActNone, StateGround},  // not a sequence we know: dropped with its byte
};
constexpr Transition kCsi[] = {
    {'0', '9', ActDigit, StateCsi},
    {';', ';', ActSeparator, StateCsi},
    {0x20, 0x3F, ActNone, StateCsiIgnore},  // intermediates, private markers
    {0x40, 0x7E, ActCsiDispatch, StateGround},
    {0x00, 0xFF, ActRedo, StateGround},
};
constexpr Transition kCsiIgnore[] = {
    {0x20, 0x3F, ActNone, StateCsiIgnore},
    {0x40, 0x7E, ActNone, StateGround},
    {0x00, 0xFF, ActRedo, StateGround},
};
constexpr Transition kAvatarCommandState[] = {
    {0x00, 0xFF, ActAvatarCommand, StateGround},
};
constexpr Transition kAvatarArgsState[] = {
    {0x00, 0xFF, ActAvatarArgument, StateAvatarArgs},
};

struct StateTable {
  const Transition* transitions;
  size_t count;
};

template <size_t N>
constexpr StateTable Table(const Transition (&t)[N]) {
  return StateTable{t, N};
}

// Indexed by ReaderState.
constexpr StateTable kStates[] = {
    Table(kGround),
    Table(kEscape),
    Table(kCsi),
    Table(kCsiIgnore),
    Table(kAvatarCommandState),
    Table(kAvatarArgsState),
};
static_assert(sizeof(kStates) / sizeof(kStates[0]) == StateCount);

void FeedByte(KitScreen* s, uint8_t byte);

void Perform(KitScreen* s, Action action, uint8_t byte) {
  KitScreenParser& p = s->parser;
  switch (action) {
    case ActNone:
      break;
    case ActPlain:
      PlainByte(s, byte);
      break;
    case ActRedo:
      FeedByte(s, byte);  // the state is ground now, so this goes no deeper
      break;
    case ActCsiStart:
      memset(p.params, 0, sizeof p.params);
      p.paramCount = 1;
      break;
    case ActDigit:
      // Past the last slot parameters are dropped; paramCount then stays one above it.
      if (p.paramCount >= 1 && p.paramCount <= kMaxParams) {
        uint16_t& value = p.params[p.paramCount - 1];
        int next = value * 10 + (byte - '0');
        value = static_cast<uint16_t>(next > kParamLimit ? kParamLimit : next);
      }
      break;
    case ActSeparator:
      if (p.paramCount <= kMaxParams) ++p.paramCount;
      break;
    case ActCsiDispatch:
      for (const CsiCommand& command : kCsiCommands) {
        if (command.final == byte) {
          command.run(s);
          break;
        }
      }
      break;
    case ActAvatarStart:
      StartAvatar(s, kAvatarRepeat, 0);
      break;
    case ActAvatarCommand:
      StartAvatar(s, kAvatarCommand, byte);
      break;
    case ActAvatarArgument:
      AvatarArgument(s, byte);
      break;
  }
}

void FeedByte(KitScreen* s, uint8_t byte) {
  ReaderState state = State(s);
  if (state >= StateCount) {
    SetState(s, StateGround);
    state = StateGround;
  }
  const StateTable& table = kStates[state];
  for (size_t i = 0; i < table.count; ++i) {
    const Transition& t = table.transitions[i];
    if (byte < t.first || byte > t.last) continue;
    // The state changes first, so that an action may set another one of its own.
    SetState(s, t.next);
    Perform(s, t.action, byte);
    return;
  }
}

}  // namespace

void ScreenReset(KitScreen* screen) {
  memset(screen, 0, sizeof *screen);
  screen->attribute = kDefaultAttribute;
  for (auto& row : screen->cells) {
    for (KitCell& cell : row) cell = KitCell{kBlank, kDefaultAttribute};
  }
  screen->windowLeft = 0;
  screen->windowTop = 0;
  screen->windowRight = KitScreenColumns - 1;
  screen->windowBottom = KitDoorRows - 1;
  screen->cursorRow = screen->windowTop;
  screen->cursorColumn = screen->windowLeft;
  screen->savedRow = screen->cursorRow;
  screen->savedColumn = screen->cursorColumn;
  screen->parser.state = StateGround;
  for (bool& changed : screen->rowChanged) changed = true;
}

void ScreenFeed(KitScreen* screen, const uint8_t* bytes, size_t length) {
  if (!bytes) return;
  Normalize(screen);
  for (size_t i = 0; i < length; ++i) FeedByte(screen, bytes[i]);
}

bool ScreenSave(const KitScreen* screen, uint8_t* image) {
  if (screen->windowLeft != 0 || screen->windowRight != KitScreenColumns - 1) return false;
  image[0] = static_cast<uint8_t>(KitClamp(screen->cursorColumn, 0, KitScreenColumns - 1));
  image[1] = static_cast<uint8_t>(KitClamp(screen->cursorRow, 0, KitScreenRows - 1));
  image[2] = screen->attribute;
  image[3] = static_cast<uint8_t>(screen->windowLeft);
  uint8_t* out = image + 4;
  for (const auto& row : screen->cells) {
    for (const KitCell& cell : row) {
      *out++ = cell.character;
      *out++ = cell.attribute;
    }
  }
  return true;
}

void ScreenRestore(KitScreen* screen, const uint8_t* image) {
  const uint8_t* in = image + 4;
  for (auto& row : screen->cells) {
    for (KitCell& cell : row) {
      cell.character = *in++;
      cell.attribute = *in++;
    }
  }
  screen->attribute = image[2];
  screen->cursorColumn = image[0];
  screen->cursorRow = image[1];
  Normalize(screen);
  for (bool& changed : screen->rowChanged) changed = true;
}

// The status line is put anew before every draw: a row counts as changed only when a cell did.
void ScreenPutText(KitScreen* screen, int row, int column, const char* text, uint8_t attribute) {
  if (!text || row < 0 || row >= KitScreenRows) return;
  for (; *text && column < KitScreenColumns; ++text, ++column) {
    if (column < 0) continue;
    KitCell cell{static_cast<uint8_t>(*text), attribute};
    KitCell& old = screen->cells[row][column];
    if (old.character == cell.character && old.attribute == cell.attribute) continue;
    old = cell;
    screen->rowChanged[row] = true;
  }
}
