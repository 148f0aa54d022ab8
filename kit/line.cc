// The caller's line: which transport carries it, and the filters between it and the kit.
#include "kit/line.h"

#include <cstring>

#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/platform.h"
#include "kit/telnet.h"
#include "kit/terminal.h"
#include "kit/utf8.h"

namespace {

constexpr uint8_t kTelnetCommType = 2;
constexpr int32_t kNoSocket = -1;  // ENiGMA writes comm type 2 with it
// Reads that bring only telnet commands or part of a character before the line says "no keys".
constexpr int kReadsPerKey = 64;
constexpr size_t kChunk = 256;

// Each option is answered once (repeats are dropped), so this holds every answer there can be.
constexpr size_t kAnswersMax = 2 * 256 * 3;

int StreamsRead(uint8_t* buffer, int max, int timeoutMs) {
  return KitStreams.ReadBytes(buffer, max, timeoutMs);
}

long StreamsWrite(const uint8_t* data, size_t length, int timeoutMs) {
  return KitStreams.WriteBytes(data, length, timeoutMs);
}

const KitTransport kStreams = {StreamsRead, StreamsWrite, nullptr, KitLineRestore, false};

struct Line {
  KitTransport transport;
  bool telnet;
  bool broken;    // an answer to the caller could not be written
  bool onSocket;  // the transport is the socket of LineOpen
  KitTelnet telnetState;
  KitUtf8 utf8State;
  // Telnet answers wait here for the next write: the read path never waits to write.
  uint8_t answers[kAnswersMax];
  size_t answersUsed;
  int64_t takenMs;  // when the caller last took bytes
  LineResult terminalFailure;
  bool lastCr;  // the last byte read was a CR: a LF or NUL next is its pair
};

Line line = {kStreams, false, false, false, {}, {}, {}, 0, 0, LineResult::Written, false};

// CallerUTF8 is the line's character set, not a terminal kind: some kinds take code page 437
// whatever it says.
bool Utf8Active() {
  return KitControl.CallerUTF8 && !TerminalOfCaller().cp437Only;
}

void Answer(const uint8_t* data, size_t length) {
  if (line.answersUsed + length > sizeof line.answers) return;
  memcpy(line.answers + line.answersUsed, data, length);
  line.answersUsed += length;
}

// Writes all of data, waiting for the caller as long as the session allows.
LineResult WriteAll(long (*write)(const uint8_t*, size_t, int), const uint8_t* data,
                    size_t length) {
  while (length > 0) {
    int wait = KitWriteWaitMs(line.takenMs);
    long n = write(data, length, wait);
    if (n < 0) return LineResult::Gone;
    if (n > 0) {
      line.takenMs = KitClock.MonotonicMs();
      data += n;
      length -= static_cast<size_t>(n);
    } else if (wait == 0) {
      return LineResult::Stalled;
    }
  }
  return LineResult::Written;
}

// The queued answers, as far as the caller takes them without a wait.
void SendAnswersNow() {
  if (line.answersUsed == 0 || line.broken) return;
  long n = line.transport.Write(line.answers, line.answersUsed, 0);
  if (n < 0) {
    line.broken = true;
    return;
  }
  if (n > 0) line.takenMs = KitClock.MonotonicMs();
  line.answersUsed -= static_cast<size_t>(n);
  memmove(line.answers, line.answers + n, line.answersUsed);
}

// Runs bytes from the transport up the filters, in place; returns the keys left.
// Telnet clients send Enter as CR LF or CR NUL: one key, not two. The state is kept from read
// to read, so a pair split between two reads is one key as well.
size_t DropEnterPairs(uint8_t* bytes, size_t length) {
  size_t kept = 0;
  for (size_t i = 0; i < length; ++i) {
    bool pair = line.lastCr && (bytes[i] == '\n' || bytes[i] == '\0');
    line.lastCr = bytes[i] == '\r';
    if (!pair) bytes[kept++] = bytes[i];
  }
  return kept;
}

size_t Filter(uint8_t* bytes, size_t length) {
  if (line.telnet) length = TelnetReceive(&line.telnetState, bytes, length, bytes, Answer);
  if (Utf8Active()) length = Utf8ToCp437(&line.utf8State, bytes, length, bytes);
  return DropEnterPairs(bytes, length);
}

// When the pair of a CR at the end of a read is there already, it is taken with the CR, so that
// it is not left for the next program.
int TakeEnterPair(uint8_t* keys, int used, int max) {
  uint8_t next;
  if (used >= max || keys[used - 1] != '\r' || !line.transport.Peek) return used;
  if (!line.transport.Peek(&next) || (next != '\n' && next != '\0')) return used;
  int n = line.transport.Read(keys + used, 1, 0);
  if (n < 0) return -1;
  return used + static_cast<int>(Filter(keys + used, static_cast<size_t>(n)));
}

}  // namespace

bool LineNamesSocket() {
  return KitControl.CommType == kTelnetCommType && KitControl.CommHandle != kNoSocket;
}

bool LineOpen(char* why, size_t size) {
  if (LineNamesSocket() && !KitControl.LocalCall) {
    KitTransport socket;
    if (!KitSocketTransport(KitControl.CommHandle, &socket, why, size)) return false;
    LineUse(socket, KitControl.SocketTelnet);
    line.onSocket = true;
    return true;
  }
  KitLineOpen();
  return true;
}

void LineClose() {
  line.transport.Close();
}

bool LineOnSocket() {
  return line.onSocket;
}

bool LineIsScreen() {
  return line.onSocket || KitLineIsTerminal();
}

bool LineHasStandardError() {
  return !line.onSocket && KitStandardErrorIsOutput();
}

int LineRead(uint8_t* keys, int max, int timeoutMs) {
  if (max < 1) return 0;
  int want = line.transport.byteWise ? 1 : max;
  for (int reads = 0; reads < kReadsPerKey; ++reads) {
    int n = line.transport.Read(keys, want, reads == 0 ? timeoutMs : 0);
    if (n <= 0) return n;
    int used = static_cast<int>(Filter(keys, static_cast<size_t>(n)));
    SendAnswersNow();
    if (line.broken) return -1;
    if (used > 0) return TakeEnterPair(keys, used, max);
  }
  return 0;
}

LineResult LineWrite(const uint8_t* data, size_t length) {
  if (line.broken) return LineResult::Gone;
  if (line.answersUsed > 0) {
    LineResult sent = WriteAll(line.transport.Write, line.answers, line.answersUsed);
    if (sent != LineResult::Written) return sent;
    line.answersUsed = 0;
  }
  bool utf8 = Utf8Active();
  if (!utf8 && !line.telnet) return WriteAll(line.transport.Write, data, length);
  uint8_t text[kChunk * 3];
  uint8_t wire[kChunk * 6];
  while (length > 0) {
    size_t n = length < kChunk ? length : kChunk;
    const uint8_t* out = data;
    size_t outLength = n;
    if (utf8) {
      outLength = Utf8FromCp437(out, outLength, text);
      out = text;
    }
    if (line.telnet) {
      outLength = TelnetEscape(out, outLength, wire);
      out = wire;
    }
    LineResult sent = WriteAll(line.transport.Write, out, outLength);
    if (sent != LineResult::Written) return sent;
    data += n;
    length -= n;
  }
  return LineResult::Written;
}

bool LineWriteTerminal(const uint8_t* data, size_t length) {
  if (line.terminalFailure != LineResult::Written) return false;
  line.terminalFailure = WriteAll(KitStreams.WriteBytes, data, length);
  return line.terminalFailure == LineResult::Written;
}

LineResult LineTerminalFailure() {
  LineResult failure = line.terminalFailure;
  line.terminalFailure = LineResult::Written;
  return failure;
}

void LineReset() {
  LineUse(kStreams, false);
}

void LineUse(const KitTransport& transport, bool telnet) {
  line.transport = transport;
  line.telnet = telnet;
  line.broken = false;
  line.answersUsed = 0;
  line.takenMs = 0;
  line.terminalFailure = LineResult::Written;
  line.onSocket = false;
  TelnetReset(&line.telnetState);
  Utf8Reset(&line.utf8State);
  line.lastCr = false;
}
