// The sysop keys of a local call, and what they do.
//
// kit/key_decoder.cc turns the terminal's bytes into caller's keys and sysop keys; this file acts
// on them once a read is decoded. While a sequence is open the kernel waits no longer than its
// time-out (SysopWaitLimit), so a lone Escape is seen in time. In a remote call only the keys of
// a console watching the node come here (see kit/watch_server.cc); every byte from the caller's
// line is a caller's key.
//
// Caller and sysop share the one keyboard of a local call: every key typed in chat is the
// sysop's and shows in ChatSysopColour (ChatUserColour would be for keys from a caller's line,
// which a local call does not have), and any key typed, a sysop key too, keeps the inactivity
// time-out away. The caller's minutes and the time-out stand still while chat or the shell has
// the sysop's attention.
#include "kit/sysop.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kit/console.h"
#include "kit/internal.h"
#include "kit/key_decoder.h"
#include "kit/kit.h"
#include "kit/line.h"
#include "kit/platform.h"
#include "kit/status.h"
#include "kit/sysop_keys.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kEventBatch = 64;
constexpr int kReadMax = 1024;  // bytes of one read kept while a chat hook runs
constexpr int kHangUpLevel = 2;
constexpr int kBackToBbsLevel = 5;
constexpr char kChatBegins[] = "\r\nChat with the sysop.\r\n\r\n";
constexpr char kChatEnds[] = "\r\n\r\nChat ended.\r\n";

struct SysopState {
  KitKeyDecoder decoder;
  bool help;
  bool keyboardOff;
  bool chat;
  uint8_t attributeBeforeChat;
  int64_t minuteOffset;  // how far into its minute the caller's clock was when it stopped
  bool terminalReady;
  SysopHook hookDue;
  // A read stopped where a chat hook is due: its events decoded but not yet acted on, and its
  // bytes not yet decoded, in a copy of its own.
  bool paused;
  KitKeyRead read;
  KitKeyEvent events[kEventBatch];
  int eventNext, eventCount;
  bool decodedAll;
  uint8_t bytes[kReadMax];
};

SysopState sysop;

// The caller's keys of one read, for the kernel to ring.
struct Sink {
  uint8_t* keys;
  int used, size;
};

void WriteText(const char* text) {
  LineWriteTerminal(reinterpret_cast<const uint8_t*>(text), strlen(text));
}

// The caller's clock: stopped while the sysop has the terminal, then going on where it was.
void StopClock() {
  sysop.minuteOffset = KitClock.MonotonicMs() - KitMinuteStartMs();
}

void HoldClock() {
  KitSetMinuteStartMs(KitClock.MonotonicMs());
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

void ChatBanner() {
  KitSendAttribute(KitControl.ChatSysopColour);
  KitOutputText(kChatBegins);
}

// The door's hooks are the kernel's to run: where the door has one, the read stops here until
// it ran (SysopTakeHook); the chat's banner follows the hook before it.
void ChatBegin() {
  // Keys typed before Alt-C in this read stay in the sink: the kernel rings them before the
  // chat's passes, so they go ahead of anything typed after the chat.
  sysop.chat = true;
  sysop.attributeBeforeChat = KitLocalScreen()->attribute;
  StopClock();
  if (KitControl.BeforeChatHook) {
    sysop.hookDue = SysopHook::BeforeChat;
  } else {
    ChatBanner();
  }
}

void ChatEnd() {
  KitSendAttribute(KitControl.ChatSysopColour);
  KitOutputText(kChatEnds);
  KitSendAttribute(sysop.attributeBeforeChat);
  sysop.chat = false;
  StartClock();
  if (KitControl.AfterChatHook) sysop.hookDue = SysopHook::AfterChat;
}

// A caller's key; early when it belongs before everything of the current read. In chat an
// Escape ends the chat.
void CallerKey(uint8_t key, bool early, Sink* sink) {
  if (sysop.chat) {
    if (key == kEsc) {
      ChatEnd();
    } else {
      ChatEcho(key, KitControl.ChatSysopColour);
    }
    return;
  }
  if (sysop.keyboardOff || !sink->keys || sink->used == sink->size) return;
  if (early) {
    // Before every key of this read: it belongs to the one before.
    memmove(sink->keys + 1, sink->keys, static_cast<size_t>(sink->used));
    sink->keys[0] = key;
  } else {
    sink->keys[sink->used] = key;
  }
  ++sink->used;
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

// Acts on the read's events, decoded a batch at a time (a read of any length fits), until the
// read is done, the run is to end or a chat hook is due.
void ActOnRead(Sink* sink) {
  for (;;) {
    if (sysop.eventNext == sysop.eventCount) {
      if (sysop.decodedAll) break;
      int n = 0;
      while (n < kEventBatch && KeyDecoderNext(&sysop.decoder, &sysop.read, &sysop.events[n])) ++n;
      sysop.eventNext = 0;
      sysop.eventCount = n;
      sysop.decodedAll = n < kEventBatch;
      if (n == 0) break;
    }
    // An exit asked for or a line that ended stops the read: the kernel ends the run next.
    if (KitExitRequested(nullptr) || KitLineIsDead()) break;
    const KitKeyEvent& event = sysop.events[sysop.eventNext++];
    if (event.sysop) {
      Act(event.action);
    } else {
      CallerKey(event.key, event.early, sink);
    }
    if (sysop.hookDue != SysopHook::None) {
      // The rest of the read waits in a copy: the kernel's buffer is the next read's.
      int left = sysop.read.count - sysop.read.used;
      if (left > kReadMax) left = kReadMax;
      memcpy(sysop.bytes, sysop.read.bytes + sysop.read.used, static_cast<size_t>(left));
      sysop.read.bytes = sysop.bytes;
      sysop.read.count = left;
      sysop.read.used = 0;
      sysop.paused = true;
      return;
    }
  }
  sysop.paused = false;
}

}  // namespace

int SysopFilterKeys(const uint8_t* keys, int count, uint8_t* out, int size) {
  Sink sink = {out, 0, size};
  sysop.read = KeyDecoderRead(keys, count, KitClock.MonotonicMs());
  sysop.eventNext = sysop.eventCount = 0;
  sysop.decodedAll = false;
  ActOnRead(&sink);
  return sink.used;
}

int SysopResumeKeys(uint8_t* out, int size) {
  Sink sink = {out, 0, size};
  if (sysop.paused) ActOnRead(&sink);
  return sink.used;
}

SysopHook SysopTakeHook() {
  SysopHook hook = sysop.hookDue;
  sysop.hookDue = SysopHook::None;
  return hook;
}

void SysopHookDone(SysopHook hook) {
  if (hook == SysopHook::BeforeChat) ChatBanner();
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
  return KeyDecoderWaitLimit(sysop.decoder, KitClock.MonotonicMs(), budgetMs);
}

void SysopReset() {
  sysop = SysopState{};
}
