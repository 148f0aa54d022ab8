// Telnet on the caller's socket, as a filter without I/O: commands taken out of what the caller
// sends (echo and suppress-go-ahead confirmed as in force, every other option refused), 0xFF
// doubled in what goes out. The BBS negotiated the session
// before the door started; the filter starts nothing of its own.
#ifndef GATEWELL_KIT_TELNET_H
#define GATEWELL_KIT_TELNET_H

#include <cstddef>
#include <cstdint>

// Where the reader is between two bytes, so a command split across reads needs nothing special.
struct KitTelnet {
  uint8_t state;
  uint8_t command;         // WILL, WONT, DO or DONT waiting for its option byte
  uint16_t subnegotiated;  // bytes of the open subnegotiation so far
  // The options answered so far, for DO and for WILL: each is answered once, so a peer that
  // asks again and again cannot make the door write more than one answer an option.
  uint8_t answered[2][32];
};

// Sends an answer (IAC WILL x, IAC WONT x, IAC DONT x) to the caller.
using KitTelnetAnswer = void (*)(const uint8_t* data, size_t length);

void TelnetReset(KitTelnet* telnet);
// Takes the commands out of length bytes from the caller and writes the caller's data to out,
// which may be in itself (it has room for length bytes). Returns the data's length.
size_t TelnetReceive(KitTelnet* telnet, const uint8_t* in, size_t length, uint8_t* out,
                     KitTelnetAnswer answer);
// Doubles every 0xFF of in into out, which has room for 2 * length bytes; returns the length.
size_t TelnetEscape(const uint8_t* in, size_t length, uint8_t* out);

#endif
