// The telnet filter on its own: what the caller's data becomes and what is answered, with the
// input cut at every byte.
#include <gtest/gtest.h>

#include <string>

#include "kit/telnet.h"

namespace {

// Collect gets no context argument, so the replies gather here. Receive clears the string at its
// start, so after a call it holds the replies of that one run.
std::string answers;

// The length must be kept, as a reply can hold a NUL: refusing option 0 ends in one.
void Collect(const uint8_t* data, size_t length) {
  answers.append(reinterpret_cast<const char*>(data), length);
}

// The data of input fed in pieces cut at the given places (in order), answers collected.
std::string Receive(const std::string& input, const std::vector<size_t>& cuts) {
  // One state serves every piece, so a command split by a cut has to be remembered in it between
  // calls.
  KitTelnet telnet;
  TelnetReset(&telnet);
  answers.clear();
  std::string data;
  size_t from = 0;
  // The input's size closes the list: four bytes cut at 1 give pieces of 1 and 3 bytes, and no
  // cuts give one whole piece. Cuts must ascend, since end - from is unsigned.
  std::vector<size_t> ends = cuts;
  ends.push_back(input.size());
  for (size_t end : ends) {
    std::string piece = input.substr(from, end - from);
    // The buffer is only as large as the piece, so the filter must not write more bytes than it is
    // fed.
    std::string out(piece.size(), '\0');
    size_t n = TelnetReceive(&telnet, reinterpret_cast<const uint8_t*>(piece.data()), piece.size(),
                             reinterpret_cast<uint8_t*>(out.data()), Collect);
    data += out.substr(0, n);
    from = end;
  }
  return data;
}

const std::string kIac = "\xff";

struct TelnetCase {
  const char* what;
  std::string input;
  std::string data;
  std::string answers;
};

// Inputs holding a NUL are built with an explicit length or count, or they would end at it.
// Literals are split after a hex escape because "\x18" directly followed by 1 would be read as one
// longer escape.
const TelnetCase kCases[] = {
    {"plain keys", std::string("1\r\0a", 4), std::string("1\r\0a", 4), ""},
    {"IAC IAC is one 0xFF key", "a" + kIac + kIac + "b",
     "a\xff"
     "b",
     ""},
    {"DO is refused with WONT",
     kIac + "\xfd\x18"
            "1",
     "1", kIac + "\xfc\x18"},
    {"WILL is refused with DONT",
     kIac + "\xfb\x1f"
            "1",
     "1", kIac + "\xfe\x1f"},
    {"WONT and DONT need no answer",
     kIac + "\xfc\x01" + kIac +
         "\xfe\x03"
         "x",
     "x", ""},
    {"the server's ECHO and SGA, which the BBS put in force, confirmed; BINARY refused",
     kIac + "\xfd\x01" + kIac + "\xfd\x03" + kIac + "\xfb" + std::string(1, '\0') + "k", "k",
     kIac + "\xfb\x01" + kIac + "\xfb\x03" + kIac + "\xfe" + std::string(1, '\0')},
    {"the client's own ECHO and SGA refused: the server's side is the one in force",
     kIac + "\xfb\x01" + kIac + "\xfb\x03" + "k", "k", kIac + "\xfe\x01" + kIac + "\xfe\x03"},
    {"each option answered once, repeats dropped",
     kIac + "\xfd\x01" + kIac + "\xfd\x18" + kIac + "\xfd\x01" + kIac + "\xfd\x18" + kIac +
         "\xfb\x18" + "k",
     "k", kIac + "\xfb\x01" + kIac + "\xfc\x18" + kIac + "\xfe\x18"},
    {"subnegotiation removed",
     "a" + kIac + std::string("\xfa\x18\0xterm", 8) + kIac +
         "\xf0"
         "b",
     "ab", ""},
    {"IAC IAC inside a subnegotiation",
     kIac + "\xfa\x1f" + kIac + kIac + "\x50" + kIac +
         "\xf0"
         "z",
     "z", ""},
    {"a command ends an unterminated subnegotiation",
     kIac +
         "\xfa\x18"
         "ab" +
         kIac +
         "\xfd\x05"
         "c",
     "c", kIac + "\xfc\x05"},
    {"other commands dropped",
     kIac + "\xf1" + kIac + "\xf9" + kIac +
         "\xf6"
         "q",
     "q", ""},
    {"CR NUL passes for the kernel to pair", std::string("\r\0", 2), std::string("\r\0", 2), ""},
};

TEST(TelnetFilter, WholeAndCutAtEveryByte) {
  for (const TelnetCase& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Receive(c.input, {}), c.data);
    EXPECT_EQ(answers, c.answers);
    for (size_t cut = 1; cut < c.input.size(); ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_EQ(Receive(c.input, {cut}), c.data);
      EXPECT_EQ(answers, c.answers);
    }
    // Every cut at once feeds one byte per call, so a three-byte command has to survive two call
    // boundaries.
    std::vector<size_t> every;
    for (size_t cut = 1; cut < c.input.size(); ++cut) every.push_back(cut);
    EXPECT_EQ(Receive(c.input, every), c.data);
    EXPECT_EQ(answers, c.answers);
  }
}

TEST(TelnetFilter, EndlessSubnegotiationGivesTheKeysBack) {
  // No IAC SE ever comes, so the filter must give up by itself. Of the 601 bytes after the option,
  // at most 99 may come out, so at least 502 are swallowed.
  std::string input = kIac + "\xfa\x18" + std::string(600, 'x') + "1";
  std::string data = Receive(input, {});
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data.back(), '1');
  EXPECT_LT(data.size(), 100u);
}

TEST(TelnetFilter, EscapeDoublesEvery0xFF) {
  const std::string in =
      "a\xff\xff"
      "b\xff";
  // Twice the input is the worst case, all 0xFF. Here five bytes with three 0xFF become eight.
  std::string out(in.size() * 2, '\0');
  size_t n = TelnetEscape(reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                          reinterpret_cast<uint8_t*>(out.data()));
  EXPECT_EQ(out.substr(0, n),
            "a\xff\xff\xff\xff"
            "b\xff\xff");
}

}  // namespace
