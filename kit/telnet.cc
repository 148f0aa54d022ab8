// The telnet filter: a state carried from byte to byte over the commands of RFC 854.
#include "kit/telnet.h"

namespace {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

// A subnegotiation that never ends must not swallow the caller's keys for good.
constexpr uint16_t kSubnegotiationMax = 512;

enum State : uint8_t { kData, kCommand, kOption, kSub, kSubIac };

constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;

// The options the BBS puts in force on the server's side before a door starts: the server echoes
// and sends no go-ahead. A client that confirms them late, or asks again, is told they are in
// force; refusing them would make it echo locally.
bool InForce(uint8_t command, uint8_t option) {
  return command == kDo && (option == kEcho || option == kSuppressGoAhead);
}

// Every other option asked for is refused. A peer asks only for a mode not in force (RFC 854),
// so a refusal never turns off what the BBS negotiated before the door started.
void AnswerOption(KitTelnet* telnet, uint8_t command, uint8_t option, KitTelnetAnswer answer) {
  if (command != kDo && command != kWill) return;  // WONT and DONT: already off
  uint8_t& answered = telnet->answered[command == kDo ? 0 : 1][option / 8];
  uint8_t bit = static_cast<uint8_t>(1u << (option % 8));
  if (answered & bit) return;
  answered |= bit;
  uint8_t reply = InForce(command, option) ? kWill : command == kDo ? kWont : kDont;
  const uint8_t answerBytes[3] = {kIac, reply, option};
  answer(answerBytes, sizeof answerBytes);
}

// The byte after an IAC outside a subnegotiation.
void Command(KitTelnet* telnet, uint8_t c, uint8_t* out, size_t* used) {
  telnet->state = kData;
  if (c == kIac) {
    out[(*used)++] = c;
  } else if (c >= kWill && c <= kDont) {
    telnet->command = c;
    telnet->state = kOption;
  } else if (c == kSb) {
    telnet->subnegotiated = 0;
    telnet->state = kSub;
  }
  // every other command (NOP, GA, AYT, ...) is dropped
}

}  // namespace

void TelnetReset(KitTelnet* telnet) {
  *telnet = {};
}

size_t TelnetReceive(KitTelnet* telnet, const uint8_t* in, size_t length, uint8_t* out,
                     KitTelnetAnswer answer) {
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = in[i];
    switch (telnet->state) {
      case kData:
        if (c == kIac) {
          telnet->state = kCommand;
        } else {
          out[used++] = c;
        }
        break;
      case kCommand:
        Command(telnet, c, out, &used);
        break;
      case kOption:
        telnet->state = kData;
        AnswerOption(telnet, telnet->command, c, answer);
        break;
      case kSub:
        if (c == kIac) {
          telnet->state = kSubIac;
        } else if (++telnet->subnegotiated > kSubnegotiationMax) {
          telnet->state = kData;
          out[used++] = c;
        }
        break;
      case kSubIac:
        // IAC SE ends it and IAC IAC is a byte of it; any other command ends it as well.
        if (c == kSe) {
          telnet->state = kData;
        } else if (c == kIac) {
          telnet->state = kSub;
        } else {
          Command(telnet, c, out, &used);
        }
        break;
    }
  }
  return used;
}

size_t TelnetEscape(const uint8_t* in, size_t length, uint8_t* out) {
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    if (in[i] == kIac) out[used++] = kIac;
    out[used++] = in[i];
  }
  return used;
}
