// The keys of a local keyboard or of a node's console, decoded without I/O or a clock: bytes in,
// caller's keys and sysop keys out. The caller hands in when the bytes came, so a sequence split
// across reads, and an Escape that nothing follows in time, need nothing special.
//
// Alt and a letter arrive as Escape and the letter (the letters are kSysopKeys'); the arrows and
// F9 are the sequences of the decoder's own table. An Escape that nothing follows within the
// escape time-out is a caller's key. Unknown Alt keys and sequences are dropped, an over-long one
// whole; a control byte inside a sequence breaks it off and is read as a key of its own.
#ifndef GATEWELL_KIT_KEY_DECODER_H
#define GATEWELL_KIT_KEY_DECODER_H

#include <cstdint>

#include "kit/sysop_keys.h"

// Where the decoder is between two bytes. All zero: nothing open.
struct KitKeyDecoder {
  uint8_t state;
  bool carried;      // the open sequence began in an earlier read
  int64_t openedMs;  // when its Escape came
  uint16_t param;    // the first parameter of ESC [
  bool pastFirst;    // a ';' came
  uint8_t length;    // bytes after ESC [
};

// One read's bytes, as the decoder goes through them.
struct KitKeyRead {
  const uint8_t* bytes;
  int count;
  int64_t nowMs;  // when they came
  int used;
  bool begun;  // the sequence left open by the read before has been looked at
};

struct KitKeyEvent {
  bool sysop;  // a sysop key (action), else a caller's key (key)
  uint8_t key;
  // An Escape that began in an earlier read: it belongs before every key of this one.
  bool early;
  SysopAction action;
};

void KeyDecoderReset(KitKeyDecoder* decoder);
// A read of count bytes (none when count <= 0) that came at nowMs, in monotonic milliseconds.
KitKeyRead KeyDecoderRead(const uint8_t* bytes, int count, int64_t nowMs);
// The next event of the read; false once every byte is decoded. Also a read of no bytes may
// give one: the lone Escape of a sequence that timed out.
bool KeyDecoderNext(KitKeyDecoder* decoder, KitKeyRead* read, KitKeyEvent* event);
// How long to wait for the next read at nowMs: budgetMs (-1: no limit), but no longer than an
// open sequence has left before it times out.
int KeyDecoderWaitLimit(const KitKeyDecoder& decoder, int64_t nowMs, int budgetMs);

#endif
