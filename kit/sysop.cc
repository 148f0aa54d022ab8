// The sysop keys of a local call, read from the terminal's keys, and what they do.
//
// The terminal sends Alt and a letter as Escape and the letter, the arrows as ESC [ A / ESC O A
// and ESC [ B / ESC O B, F9 as ESC [ 2 0 ~. An Escape that nothing follows within
// kEscapeWaitMs is a key of its own; while a sequence is open the kernel waits no longer than
// that (SysopWaitLimit), so a lone Escape is seen in time. Unknown Alt keys and sequences are
// dropped. In a remote call only the keys of a console watching the node come here (see
// kit/watch_server_posix.cc); every byte from the caller's line is a caller's key.
//
// Caller and sysop share the one keyboard of a local call: every key typed in chat is the
// sysop's and shows in ChatSysopColour (ChatUserColour would be for keys from a caller's line,
// which a local call does not have), and any key typed, a sysop key too, keeps the inactivity
// time-out away. The caller's minutes and the time-out stand still while chat or the shell has
// the sysop's attention.
#include "kit/sysop.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kit/console.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/line.h"
#include "kit/platform.h"
#include "kit/status.h"
#include "kit/sysop_keys.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kEscapeWaitMs = 50;
constexpr uint8_t kSequenceLimit = 16;  // bytes after ESC [; a longer one is noise
constexpr uint16_t kParamLimit = 9999;
constexpr int kHangUpLevel = 2;
constexpr int kBackToBbsLevel = 5;
constexpr char kChatBegins[] = "\r\nChat with the sysop.\r\n\r\n";
constexpr char kChatEnds[] = "\r\n\r\nChat ended.\r\n";

enum Reader : uint8_t {
  ReadGround,
  ReadEscape,      // ESC seen
  ReadCsi,         // ESC [
  ReadSs3,         // ESC O
  ReadCsiBracket,  // ESC [ [: the Linux console's F1 to F5
};

struct SysopState {
  Reader reader;
  bool carried;      // the open sequence began in an earlier read
  int64_t openedMs;  // when it began
  uint16_t param;    // the first parameter of ESC [
  bool pastFirst;    // a ';' came
  uint8_t length;    // bytes after ESC [
  bool help;
  bool keyboardOff;
  bool chat;
  uint8_t attributeBeforeChat;
  int64_t minuteOffset;  // how far into its minute the caller's clock was when it stopped
  bool terminalReady;
  // The caller's keys of the current read, for the kernel to ring.
  uint8_t* sink;
  int sinkUsed, sinkSize;
};

SysopState sysop;

void WriteText(const char* text) {
  LineWriteTerminal(reinterpret_cast<const uint8_t*>(text), strlen(text));
}

// The caller's clock: stopped while the sysop has the terminal, then going on where it was.
void StopClock() {
  sysop.minuteOffset = KitOs.MonotonicMs() - KitMinuteStartMs();
}

void HoldClock() {
  KitSetMinuteStartMs(KitOs.MonotonicMs());
  KitActivity();
}

void StartClock() {
  HoldClock();
  KitSetMinuteStartMs(KitMinuteStartMs() - sysop.minuteOffset);
}

// Echoes a key typed in chat.
void ChatEcho(uint8_t key, uint8_t colour) {
  if (key != '\r' && key != 0x08 && key != 0x7F && key < 0x20) return;
  KitSendAttribute(colour);
  if (key == '\r') {
    KitOutputText("\r\n");
  } else if (key == 0x08 || key == 0x7F) {
    KitOutputText("\b \b");
  } else {
    KitOutputSend(&key, 1);
  }
}

void ChatBegin() {
  // Keys typed before Alt-C in this read stay in the sink: the kernel rings them before the
  // chat's passes, so they go ahead of anything typed after the chat.
  sysop.chat = true;
  sysop.attributeBeforeChat = KitLocalScreen()->attribute;
  StopClock();
  if (KitControl.BeforeChatHook) KitControl.BeforeChatHook();
  KitSendAttribute(KitControl.ChatSysopColour);
  KitOutputText(kChatBegins);
}

void ChatEnd() {
  KitSendAttribute(KitControl.ChatSysopColour);
  KitOutputText(kChatEnds);
  KitSendAttribute(sysop.attributeBeforeChat);
  sysop.chat = false;
  StartClock();
  if (KitControl.AfterChatHook) KitControl.AfterChatHook();
}

// A caller's key; early when it belongs before everything of the current read.
void CallerKey(uint8_t key, bool early) {
  if (sysop.chat) {
    ChatEcho(key, KitControl.ChatSysopColour);
    return;
  }
  if (sysop.keyboardOff || !sysop.sink || sysop.sinkUsed == sysop.sinkSize) return;
  if (early) {
    // Before every key of this read: it belongs to the one before.
    memmove(sysop.sink + 1, sysop.sink, static_cast<size_t>(sysop.sinkUsed));
    sysop.sink[0] = key;
  } else {
    sysop.sink[sysop.sinkUsed] = key;
  }
  ++sysop.sinkUsed;
}

void LoneEscape() {
  bool early = sysop.carried;
  sysop.carried = false;
  if (sysop.chat) {
    ChatEnd();
  } else {
    CallerKey(kEsc, early);
  }
}

// The sysop's terminal size, told to the console, and everything drawn anew.
void CheckTerminalSize() {
  int rows = 0;
  int columns = 0;
  if (!KitTerminal.Size(&rows, &columns)) rows = columns = 0;
  ConsoleSetSize(rows, columns);
  ConsoleRedraw(KitLocalScreen());
}

const char* ShellProgram() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = KitProcess.Environment(name);
    if (value && value[0]) return value;
  }
  return "/bin/sh";
}

// The sysop's shell on the terminal in its own mode; the door's screen drawn anew after it.
void RunShell() {
  const char* program = ShellProgram();
  bool held = sysop.chat;  // chat holds the clock already
  if (!held) StopClock();
  ConsoleReset(LineWriteTerminal);
  char notice[96];
  snprintf(notice, sizeof notice, "Type exit to return to %.40s.\r\n",
           KitControl.ProgramName[0] ? KitControl.ProgramName : "the door");
  WriteText(notice);
  KitLineRestore();
  KitTerminal.RunShell(program);
  KitLineOpen();
  if (held) {
    HoldClock();
  } else {
    StartClock();
  }
  CheckTerminalSize();
  if (!KitLineIsDead()) SysopDrawStatus();
  KitOutputFlush();
}

void Act(SysopAction action) {
  switch (action) {
    case SysopAction::Chat:
      if (sysop.chat) {
        ChatEnd();
      } else {
        ChatBegin();
      }
      break;
    case SysopAction::Shell:
      if (KitControl.LocalCall) RunShell();  // a remote console's sysop has a shell already
      break;
    case SysopAction::HangUp:
      KitRequestExit(kHangUpLevel, true);
      break;
    case SysopAction::LockOut:
      KitControl.Security = 0;
      KitRequestExit(kHangUpLevel, true);
      break;
    case SysopAction::BackToBbs:
      KitRequestExit(kBackToBbsLevel, false);
      break;
    case SysopAction::Keyboard:
      sysop.keyboardOff = !sysop.keyboardOff;
      break;
    case SysopAction::MoreTime:
      if (KitControl.MinutesLeft < INT16_MAX) ++KitControl.MinutesLeft;
      break;
    case SysopAction::LessTime:
      if (KitControl.MinutesLeft > INT16_MIN) --KitControl.MinutesLeft;
      break;
    case SysopAction::Help:
      sysop.help = !sysop.help;
      break;
    case SysopAction::Detach:
      break;  // the console client's, never the door's
  }
}

// The status line in the local screen's bottom rows; on a console, with its own help.
void ComposeStatus(bool console) {
  int hour, minute;
  KitTimeOfDay(&hour, &minute);
  StatusView view = {sysop.help, sysop.chat, sysop.keyboardOff, hour * 60 + minute, console};
  StatusLine line;
  StatusCompose(KitControl, view, &line);
  for (int row = 0; row < KitStatusRows; ++row) {
    ScreenPutText(KitLocalScreen(), KitDoorRows + row, 0, line.text[row], line.attribute);
  }
}

void Open(Reader reader) {
  sysop.reader = reader;
  sysop.carried = false;
  sysop.openedMs = KitOs.MonotonicMs();
}

void Close() {
  sysop.reader = ReadGround;
  sysop.carried = false;
}

bool IsControl(uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

void Feed(uint8_t byte);

void FeedEscape(uint8_t byte) {
  if (byte == '[') {
    sysop.reader = ReadCsi;
    sysop.param = 0;
    sysop.pastFirst = false;
    sysop.length = 0;
  } else if (byte == 'O') {
    sysop.reader = ReadSs3;
  } else if (byte == kEsc) {
    LoneEscape();
    Open(ReadEscape);
  } else if (IsControl(byte)) {
    LoneEscape();
    Close();
    Feed(byte);
  } else {
    Close();
    SysopAction action;
    if (SysopAltAction(byte, &action)) Act(action);
  }
}

void FeedCsi(uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x3F) {
    if (sysop.length <= kSequenceLimit) ++sysop.length;
    if (byte == ';') {
      sysop.pastFirst = true;
    } else if (isdigit(byte) && !sysop.pastFirst) {
      int next = sysop.param * 10 + (byte - '0');
      sysop.param = static_cast<uint16_t>(next > kParamLimit ? kParamLimit : next);
    }
    return;
  }
  bool first = sysop.length == 0;
  bool noise = sysop.length > kSequenceLimit;  // dropped whole, final byte and all
  Close();
  if (byte < 0x40 || byte > 0x7E) {
    Feed(byte);  // not a final byte: it broke the sequence off
    return;
  }
  if (noise) return;
  if (byte == '[' && first) {
    sysop.reader = ReadCsiBracket;
  } else if (byte == 'A') {
    Act(SysopAction::MoreTime);
  } else if (byte == 'B') {
    Act(SysopAction::LessTime);
  } else if (byte == '~' && sysop.param == 20) {
    Act(SysopAction::Help);
  }
}

void Feed(uint8_t byte) {
  switch (sysop.reader) {
    case ReadGround:
      if (byte == kEsc) {
        Open(ReadEscape);
      } else {
        CallerKey(byte, false);
      }
      break;
    case ReadEscape:
      FeedEscape(byte);
      break;
    case ReadCsi:
      FeedCsi(byte);
      break;
    case ReadSs3:
      Close();
      if (byte == 'A') {
        Act(SysopAction::MoreTime);
      } else if (byte == 'B') {
        Act(SysopAction::LessTime);
      } else if (IsControl(byte)) {
        Feed(byte);
      }
      break;
    case ReadCsiBracket:
      Close();
      if (IsControl(byte)) Feed(byte);
      break;
  }
}

// An open sequence that timed out: a lone Escape, or a broken sequence that is dropped.
void Expire() {
  if (sysop.reader == ReadGround || KitOs.MonotonicMs() - sysop.openedMs < kEscapeWaitMs) return;
  Reader was = sysop.reader;
  sysop.reader = ReadGround;
  if (was == ReadEscape) {
    LoneEscape();
  } else {
    sysop.carried = false;
  }
}

}  // namespace

int SysopFilterKeys(const uint8_t* keys, int count, uint8_t* out, int size) {
  // A door's chat hook may run the kernel: keep the outer read's place.
  uint8_t* outerSink = sysop.sink;
  int outerUsed = sysop.sinkUsed, outerSize = sysop.sinkSize;
  sysop.carried = sysop.reader != ReadGround;
  sysop.sink = out;
  sysop.sinkUsed = 0;
  sysop.sinkSize = size;
  Expire();
  if (count > 0) KitActivity();
  // An exit asked for or a line that ended stops the read: the kernel ends the run next.
  for (int i = 0; i < count && !KitExitRequested(nullptr) && !KitLineIsDead(); ++i) Feed(keys[i]);
  int left = sysop.sinkUsed;
  sysop.sink = outerSink;
  sysop.sinkUsed = outerUsed;
  sysop.sinkSize = outerSize;
  return left;
}

void SysopService() {
  if (KitTerminal.Resized()) CheckTerminalSize();
}

void SysopHoldClock() {
  HoldClock();
}

void SysopDrawStatus() {
  if (!sysop.terminalReady) {
    sysop.terminalReady = true;
    KitTerminal.Resized();  // starts watching; the size is read just below
    CheckTerminalSize();
  }
  ComposeStatus(false);
}

bool SysopChatting() {
  return sysop.chat;
}

bool SysopKeyboardOff() {
  return sysop.keyboardOff;
}

void SysopEndChat() {
  if (sysop.chat) ChatEnd();
}

void SysopChatCallerKeys(const uint8_t* keys, int count) {
  if (!sysop.chat) return;
  for (int i = 0; i < count; ++i) ChatEcho(keys[i], KitControl.ChatUserColour);
}

void SysopConsoleStatus() {
  ComposeStatus(true);
}

int SysopWaitLimit(int budgetMs) {
  if (sysop.reader == ReadGround) return budgetMs;
  int64_t left = sysop.openedMs + kEscapeWaitMs - KitOs.MonotonicMs();
  if (left < 0) left = 0;
  return budgetMs >= 0 && budgetMs < left ? budgetMs : static_cast<int>(left);
}

void SysopReset() {
  sysop = SysopState{};
}
