// The key decoder on its own: reads of bytes at given times in, caller's keys and sysop keys
// out, with sequences split across reads and time-outs handed in as the reads' times.
#include "kit/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Read {
  std::string bytes;
  int64_t atMs;
};

// Has no default, so that a compiler can warn when an action is added without a name here; the
// last return serves values outside the enumeration.
const char* ActionName(SysopAction action) {
  switch (action) {
    case SysopAction::Chat:
      return "Chat";
    case SysopAction::Shell:
      return "Shell";
    case SysopAction::HangUp:
      return "HangUp";
    case SysopAction::LockOut:
      return "LockOut";
    case SysopAction::BackToBbs:
      return "BackToBbs";
    case SysopAction::Keyboard:
      return "Keyboard";
    case SysopAction::MoreTime:
      return "MoreTime";
    case SysopAction::LessTime:
      return "LessTime";
    case SysopAction::Help:
      return "Help";
    case SysopAction::Detach:
      return "Detach";
  }
  return "?";
}

// An event as a word: a caller's key as itself (^M for a control, Esc, Sp, xE9), a sysop key in
// brackets.
std::string Word(const KitKeyEvent& event) {
  // Sysop events are told apart first, because their key is not shown.
  if (event.sysop) return std::string("[") + ActionName(event.action) + "]";
  std::string word;
  uint8_t key = event.key;
  // Escape and the space need names of their own: Escape would otherwise come out as ^[, and a
  // space would be lost among the blanks between words.
  if (key == 0x1B) {
    word = "Esc";
  } else if (key == ' ') {
    word = "Sp";
  } else if (key < 0x20 || key == 0x7F) {
    // Flipping bit 0x40 gives the usual caret letter: 0x0D becomes 0x4D, M, and 0x7F becomes 0x3F,
    // a question mark.
    word = std::string("^") + static_cast<char>(key ^ 0x40);
  } else if (key >= 0x80) {
    char hex[8];
    snprintf(hex, sizeof hex, "x%02X", key);
    word = hex;
  } else {
    word = std::string(1, static_cast<char>(key));
  }
  return event.early ? word + "(early)" : word;
}

// The events of the reads, in order, as words.
std::string Decode(const std::vector<Read>& reads) {
  // One decoder serves all the reads, so a sequence left open by one read goes on in the next.
  KitKeyDecoder decoder;
  KeyDecoderReset(&decoder);
  std::string words;
  for (const Read& r : reads) {
    KitKeyRead read = KeyDecoderRead(reinterpret_cast<const uint8_t*>(r.bytes.data()),
                                     static_cast<int>(r.bytes.size()), r.atMs);
    KitKeyEvent event;
    // Runs until the decoder has nothing more to give. It is called for an empty read as well,
    // since the time alone can release a waiting Escape.
    while (KeyDecoderNext(&decoder, &read, &event)) {
      if (!words.empty()) words += ' ';
      words += Word(event);
    }
  }
  return words;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct DecodeCase {
  const char* name;
  std::vector<Read> reads;
  const char* events;
};

class KeyDecoderCases : public testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderCases, ReadsBecomeEvents) {
  EXPECT_EQ(Decode(GetParam().reads), GetParam().events);
}

// The most digits a sequence may carry and still be understood. With one more, the whole sequence
// goes, its final A included, and only the z after it is left.
const std::string kDigits16 = std::string(16, '1');

// The timed rows turn on a limit of 50 ms from the Escape: a byte at 49 still joins, one at 50
// does not. Later bytes do not extend it: Escape at 0 and [ at 40 have lapsed at 50, so the A is a
// plain key. A lone Escape that lapses comes out as a key, while a begun sequence vanishes. Escape
// is marked early when the time-out releases it, or when the next read shows that it stood alone;
// followed by a control within its own read, it is not.
INSTANTIATE_TEST_SUITE_P(
    Reads, KeyDecoderCases,
    testing::Values(
        DecodeCase{"PlainKeys", {{"ab \r\x7f\xe9", 0}}, "a b Sp ^M ^? xE9"},
        DecodeCase{"AltKeysInEitherCase",
                   {{"\033c\033J\033h\033L\033d\033K", 0}},
                   "[Chat] [Shell] [HangUp] [LockOut] [BackToBbs] [Keyboard]"},
        DecodeCase{"ArrowsAndF9",
                   {{"\033[A\033OA\033[B\033OB\033[1;2A\033[2;3B\033[20~\033[20;5~", 0}},
                   "[MoreTime] [MoreTime] [LessTime] [LessTime] [MoreTime] [LessTime] [Help] "
                   "[Help]"},
        DecodeCase{"UnknownKeysDropped",
                   {{"\033[1;5C\033[[A\033OP\033x\033]\033[15~\033[200~\033[~\033O\xe9z", 0}},
                   "z"},
        DecodeCase{"LongestSequenceKept", {{"\033[" + kDigits16 + "A", 0}}, "[MoreTime]"},
        DecodeCase{"OverlongSequenceDroppedWhole", {{"\033[" + kDigits16 + "1Az", 0}}, "z"},
        DecodeCase{"ControlBreaksASequenceOff",
                   {{"\033[2\r\033O\tx\033[[\x7f\033[1\xe9", 0}},
                   "^M ^I x ^? xE9"},
        DecodeCase{"EscapeBreaksASequenceOffAndOpensAnother",
                   {{"\033[1\033[A\033O\033OB", 0}},
                   "[MoreTime] [LessTime]"},
        DecodeCase{"EscapeBeforeAControlOrAnEscape",
                   {{"\033\r\033\033[A\033\033\033", 0}, {"", 50}},
                   "Esc ^M Esc [MoreTime] Esc Esc Esc(early)"},
        DecodeCase{"SplitAcrossReads",
                   {{"\033", 0}, {"[", 10}, {"A", 20}, {"\033[2", 30}, {"0~", 49}},
                   "[MoreTime] [Help]"},
        DecodeCase{"AltJustInTime", {{"\033", 0}, {"c", 49}}, "[Chat]"},
        DecodeCase{"LoneEscapeAfterTheTimeOut", {{"\033", 0}, {"c", 50}}, "Esc(early) c"},
        DecodeCase{"LoneEscapeOnAQuietRead", {{"ab\033", 0}, {"", 49}, {"", 50}}, "a b Esc(early)"},
        DecodeCase{"EscapeFromTheLastReadBeforeAControl",
                   {{"x\033", 0}, {"\ry", 10}},
                   "x Esc(early) ^M y"},
        DecodeCase{"EscapeFromTheLastReadBeforeAnAltKey",
                   {{"\033", 0}, {"\033c", 10}},
                   "Esc(early) [Chat]"},
        DecodeCase{"BrokenSequenceDroppedAfterTheTimeOut", {{"\033[2", 0}, {"0~", 60}}, "0 ~"},
        DecodeCase{"TimeOutCountsFromTheEscape", {{"\033", 0}, {"[", 40}, {"A", 50}}, "A"}),
    [](const testing::TestParamInfo<DecodeCase>& c) { return std::string(c.param.name); });

// Every cut of a mixed input, with no time-out between the pieces, gives the events of the whole.
TEST(KeyDecoder, CutAnywhereGivesTheSameEvents) {
  // Holds no lone Escape before a control or another Escape: a cut there would turn Esc into
  // Esc(early), and the pieces would rightly differ from the whole.
  const std::string input = "a\033[Ab\033OB\033c\033[20~\033[1;5C\033[[A\033[1\r\033xz";
  const std::string whole = Decode({{input, 0}});
  ASSERT_EQ(whole, "a [MoreTime] b [LessTime] [Chat] [Help] ^M z");
  std::vector<Read> bytes;
  for (size_t at = 0; at < input.size(); ++at) {
    // The cut at 0 makes the first read empty, which must change nothing.
    EXPECT_EQ(Decode({{input.substr(0, at), 0}, {input.substr(at), 10}}), whole) << "cut at " << at;
    // One byte each millisecond: the longest sequence here has six bytes and is complete 5 ms
    // after its Escape, well within the time-out.
    bytes.push_back({input.substr(at, 1), static_cast<int64_t>(at)});
  }
  EXPECT_EQ(Decode(bytes), whole);
}

TEST(KeyDecoder, WaitsNoLongerThanAnOpenSequenceHasLeft) {
  KitKeyDecoder decoder;
  KeyDecoderReset(&decoder);
  // With no sequence open the caller's own wait comes back unchanged, and so does -1, the endless
  // one.
  EXPECT_EQ(KeyDecoderWaitLimit(decoder, 0, 1000), 1000);
  EXPECT_EQ(KeyDecoderWaitLimit(decoder, 0, -1), -1);
  const uint8_t bytes[] = {0x1B, '[', '2'};
  KitKeyEvent event;
  // Only the Escape is handed in, at 100, so the time-out falls at 150.
  KitKeyRead read = KeyDecoderRead(bytes, 1, 100);
  EXPECT_FALSE(KeyDecoderNext(&decoder, &read, &event));
  EXPECT_EQ(KeyDecoderWaitLimit(decoder, 100, 1000), 50);
  EXPECT_EQ(KeyDecoderWaitLimit(decoder, 100, -1), 50);
  EXPECT_EQ(KeyDecoderWaitLimit(decoder, 100, 10), 10);
  EXPECT_EQ(KeyDecoderWaitLimit(decoder, 90, 1000), 50);  // a clock gone back waits no longer
  // The rest of the sequence does not put the time-out off.
  read = KeyDecoderRead(bytes + 1, 2, 130);
  EXPECT_FALSE(KeyDecoderNext(&decoder, &read, &event));
  // 150 less 130 leaves 20. Past the time-out the limit is 0 and not negative, since a negative
  // wait would mean an endless one.
  EXPECT_EQ(KeyDecoderWaitLimit(decoder, 130, 1000), 20);
  EXPECT_EQ(KeyDecoderWaitLimit(decoder, 160, 1000), 0);
  // A read that failed (no bytes) still ends the sequence.
  read = KeyDecoderRead(bytes, -1, 160);
  // The unfinished sequence is dropped without an event, and the decoder is idle again: the full
  // 1000 comes back below.
  EXPECT_FALSE(KeyDecoderNext(&decoder, &read, &event));
  EXPECT_EQ(KeyDecoderWaitLimit(decoder, 160, 1000), 1000);
}

}  // namespace
