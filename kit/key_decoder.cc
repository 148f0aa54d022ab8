#include "kit/key_decoder.h"

#include <cctype>

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kEscapeWaitMs = 50;
constexpr uint8_t kSequenceLimit = 16;  // bytes after ESC [; a longer one is noise
constexpr uint16_t kParamLimit = 9999;
constexpr int kAnyParam = -1;

enum State : uint8_t {
  Ground,
  Escape,      // ESC seen
  Csi,         // ESC [
  Ss3,         // ESC O
  CsiBracket,  // ESC [ [: the Linux console's F1 to F5, dropped
};

// The sysop keys that come as a sequence. An ESC [ row matches the final byte and, where it
// names one, the first parameter: with a modifier held (ESC [ 1 ; 2 A) Up is still Up.
struct KeySequence {
  uint8_t introducer;  // '[' or 'O', after the Escape
  uint8_t final;
  int param;  // kAnyParam: any
  SysopAction action;
};

const KeySequence kKeySequences[] = {
    {'[', 'A', kAnyParam, SysopAction::MoreTime},  // Up
    {'O', 'A', kAnyParam, SysopAction::MoreTime},  // Up, the keypad in application mode
    {'[', 'B', kAnyParam, SysopAction::LessTime},  // Down
    {'O', 'B', kAnyParam, SysopAction::LessTime}, {'[', '~', 20, SysopAction::Help},  // F9
};

bool Sequence(uint8_t introducer, uint8_t final, int param, SysopAction* action) {
  for (const KeySequence& row : kKeySequences) {
    if (row.introducer == introducer && row.final == final &&
        (row.param == kAnyParam || row.param == param)) {
      *action = row.action;
      return true;
    }
  }
  return false;
}

bool IsControl(uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

void Open(KitKeyDecoder* d, int64_t nowMs) {
  d->state = Escape;
  d->carried = false;
  d->openedMs = nowMs;
}

void Close(KitKeyDecoder* d) {
  d->state = Ground;
  d->carried = false;
}

KitKeyEvent CallerKey(uint8_t key, bool early) {
  return KitKeyEvent{false, key, early, SysopAction::Chat};
}

KitKeyEvent SysopKey(SysopAction action) {
  return KitKeyEvent{true, 0, false, action};
}

KitKeyEvent LoneEscape(KitKeyDecoder* d) {
  KitKeyEvent event = CallerKey(kEsc, d->carried);
  Close(d);
  return event;
}

// Reads one byte; *got says whether it made an event. Returns false when the byte broke a
// sequence off: it is read again, from the ground.
bool Feed(KitKeyDecoder* d, uint8_t byte, int64_t nowMs, KitKeyEvent* event, bool* got) {
  SysopAction action;
  switch (d->state) {
    case Ground:
      if (byte == kEsc) {
        Open(d, nowMs);
      } else {
        *event = CallerKey(byte, false);
        *got = true;
      }
      return true;
    case Escape:
      if (byte == '[') {
        d->state = Csi;
        d->param = 0;
        d->pastFirst = false;
        d->length = 0;
      } else if (byte == 'O') {
        d->state = Ss3;
      } else if (IsControl(byte)) {  // another Escape too: the first was a key of its own
        *event = LoneEscape(d);
        *got = true;
        return false;
      } else {
        Close(d);
        *got = SysopAltAction(byte, &action);
        if (*got) *event = SysopKey(action);
      }
      return true;
    case Csi: {
      if (byte >= 0x20 && byte <= 0x3F) {
        if (d->length <= kSequenceLimit) ++d->length;
        if (byte == ';') {
          d->pastFirst = true;
        } else if (isdigit(byte) && !d->pastFirst) {
          int next = d->param * 10 + (byte - '0');
          d->param = static_cast<uint16_t>(next > kParamLimit ? kParamLimit : next);
        }
        return true;
      }
      bool first = d->length == 0;
      bool noise = d->length > kSequenceLimit;  // dropped whole, final byte and all
      Close(d);
      if (byte < 0x40 || byte > 0x7E) return false;  // not a final byte
      if (noise) return true;
      if (byte == '[' && first) {
        d->state = CsiBracket;
      } else {
        *got = Sequence('[', byte, d->param, &action);
        if (*got) *event = SysopKey(action);
      }
      return true;
    }
    case Ss3:
      Close(d);
      if (IsControl(byte)) return false;
      *got = Sequence('O', byte, kAnyParam, &action);
      if (*got) *event = SysopKey(action);
      return true;
    case CsiBracket:
      Close(d);
      return !IsControl(byte);
  }
  Close(d);
  return true;
}

}  // namespace

void KeyDecoderReset(KitKeyDecoder* decoder) {
  *decoder = KitKeyDecoder{};
}

KitKeyRead KeyDecoderRead(const uint8_t* bytes, int count, int64_t nowMs) {
  return KitKeyRead{bytes, count < 0 ? 0 : count, nowMs, 0, false};
}

bool KeyDecoderNext(KitKeyDecoder* decoder, KitKeyRead* read, KitKeyEvent* event) {
  if (!read->begun) {
    read->begun = true;
    if (decoder->state != Ground) {
      decoder->carried = true;
      // Timed out: a lone Escape is a key; a sequence broken off is dropped.
      if (read->nowMs - decoder->openedMs >= kEscapeWaitMs) {
        if (decoder->state == Escape) {
          *event = LoneEscape(decoder);
          return true;
        }
        Close(decoder);
      }
    }
  }
  while (read->used < read->count) {
    bool got = false;
    if (Feed(decoder, read->bytes[read->used], read->nowMs, event, &got)) ++read->used;
    if (got) return true;
  }
  return false;
}

int KeyDecoderWaitLimit(const KitKeyDecoder& decoder, int64_t nowMs, int budgetMs) {
  if (decoder.state == Ground) return budgetMs;
  int64_t left = decoder.openedMs + kEscapeWaitMs - nowMs;
  if (left < 0) left = 0;
  if (left > kEscapeWaitMs) left = kEscapeWaitMs;  // a clock that went back
  return budgetMs >= 0 && budgetMs < left ? budgetMs : static_cast<int>(left);
}
