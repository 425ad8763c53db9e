/*
 * Feeds terminal input to KeyDecoder as byte strings with pauses between them and compares the
 * keys that come out. The table covers the escape sequences of several terminals, input that must
 * vanish without leaving stray characters, and UTF-8 turned into code page bytes. Time is passed
 * in through elapsed(), so no test really waits. The last two tests look at the state between
 * bytes: the pause still left and what reset() discards.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/readable.h"

namespace zebri {
namespace {

// Bytes arriving together, then a pause of pauseMs without input.
struct Chunk {
  // May be empty, which adds to the running pause without restarting it: P - 1 and then 1 more
  // make a full pause.
  std::string bytes;
  // 0 means that the next chunk follows at once and elapsed() is not called.
  int pauseMs = 0;
};

// One row of the table. The keys are those ready after the last chunk and its pause, so an empty
// list says that the decoder is still waiting or has dropped everything.
struct DecodeCase {
  const char* name;
  std::vector<Chunk> input;
  std::vector<Key> keys;
};

constexpr Key C(std::uint8_t c) { return Key::Char(c); }
constexpr Key S(std::uint8_t s) { return Key::Special(s); }
// The boundary for a lone Esc: after P ms it counts as a key, after P - 1 it is still held back as
// a possible start of a sequence.
constexpr int P = kLoneEscPauseMs;
constexpr Key kEsc = C(27);

// clang-format off
const DecodeCase kCases[] = {
    // xterm
    {"xterm arrows", {{"\x1b[A\x1b[B\x1b[C\x1b[D"}}, {S(72), S(80), S(77), S(75)}},
    {"xterm application arrows", {{"\x1bOA\x1bOB\x1bOC\x1bOD"}}, {S(72), S(80), S(77), S(75)}},
    {"xterm home end", {{"\x1b[H\x1b[F\x1bOH\x1bOF"}}, {S(71), S(79), S(71), S(79)}},
    {"xterm F1-F4", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {S(59), S(60), S(61), S(62)}},
    {"xterm F5-F10",
     {{"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}},
     {S(63), S(64), S(65), S(66), S(67), S(68)}},
    {"editing keys", {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}}, {S(82), S(83), S(73), S(81)}},
    {"keypad Enter", {{"\x1bOM"}}, {C(13)}},
    // VT220, Linux console
    {"vt220 find select", {{"\x1b[1~\x1b[4~"}}, {S(71), S(79)}},
    {"linux F1-F5", {{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}}, {S(59), S(60), S(61), S(62), S(63)}},
    // rxvt and old xterms
    {"rxvt F1-F4", {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}}, {S(59), S(60), S(61), S(62)}},
    {"rxvt home end", {{"\x1b[7~\x1b[8~"}}, {S(71), S(79)}},
    {"rxvt shifted and ctrl", {{"\x1b[2$\x1b[3^\x1b[3@\x1b[a\x1bOb"}}, {S(82), S(83), S(83), S(72), S(80)}},
    // modifier variants
    {"ctrl up", {{"\x1b[1;5A"}}, {S(72)}},
    {"shift del", {{"\x1b[3;2~"}}, {S(83)}},
    {"ctrl shift end", {{"\x1b[1;6F"}}, {S(79)}},
    {"shift F1 F3", {{"\x1b[1;2P\x1bO1;2R"}}, {S(59), S(61)}},
    {"ctrl F5", {{"\x1b[15;5~"}}, {S(63)}},
    {"ss3 modifier", {{"\x1bO5A"}}, {S(72)}},
    // Esc and the pause
    {"lone Esc after the pause", {{"\x1b", P}}, {kEsc}},
    {"Esc still waiting", {{"\x1b", P - 1}}, {}},
    {"Esc waits across short pauses", {{"\x1b", P - 1}, {"", 1}}, {kEsc}},
    {"slow sequence within the pause", {{"\x1b", P - 5}, {"[", P - 5}, {"B"}}, {S(80)}},
    {"Esc Esc then a sequence", {{"\x1b\x1b[A"}}, {kEsc, S(72)}},
    {"Esc Esc after the pause", {{"\x1b\x1b", P}}, {kEsc, kEsc}},
    {"Esc then a key after the pause", {{"\x1b", P}, {"a"}}, {kEsc, C('a')}},
    {"sequence cut by the pause", {{"\x1b[", P}, {"A"}}, {C('A')}},
    // dropped
    {"focus reports", {{"\x1b[I\x1b[Ox"}}, {C('x')}},
    {"sgr mouse report", {{"\x1b[<0;12;5M\x1b[<0;12;5mx"}}, {C('x')}},
    {"old mouse report", {{"\x1b[M !!x"}}, {C('x')}},
    {"bracketed paste marks", {{"\x1b[200~ab\x1b[201~"}}, {C('a'), C('b')}},
    {"modified letter", {{"\x1b[27;5;13~x"}}, {C('x')}},
    {"Alt combination", {{"\x1bxy"}}, {C('y')}},
    {"sequence broken by Enter", {{"\x1b[1\r"}}, {C(13)}},
    {"overlong sequence", {{"\x1b[" + std::string(40, '1') + "Az"}}, {C('z')}},
    // control bytes
    {"backspace", {{"\x7f\x08"}}, {C(8), C(8)}},
    {"enter", {{"\r\n"}}, {C(13), C(13)}},
    {"control codes pass", {{"\x01\x07\x09\x1a\x1c"}}, {C(1), C(7), C(9), C(26), C(28)}},
    {"byte 0 dropped", {{std::string("a\0b", 3)}}, {C('a'), C('b')}},
    {"plain text", {{"Az 9~"}}, {C('A'), C('z'), C(' '), C('9'), C('~')}},
    // UTF-8
    {"umlauts",
     {{"äöüßÄÖÜ"}},
     {C(132), C(148), C(129), C(225), C(142), C(153), C(154)}},
    {"other code page letters", {{"é½░"}}, {C(130), C(171), C(176)}},
    {"UTF-8 split over reads", {{"\xc3", 5}, {"\xa4"}}, {C(132)}},
    {"missing from the code page", {{"a€b"}}, {C('a'), C('b')}},
    {"glyphs of control codes", {{"←☺♪x"}}, {C('x')}},
    {"broken UTF-8", {{"\xc3" "a\x80\xc0\xa4\xe0\x80\x80\xf5\x80\x80\x80" "b"}}, {C('a'), C('b')}},
    {"UTF-8 cut by the pause", {{"\xc3", P}, {"\xa4x"}}, {C('x')}},
};
// clang-format on

TEST(KeyDecoderTest, DecodesByteStrings) {
  for (const auto& tc : kCases) {
    std::string all;
    // A new decoder for each row, so that an unfinished sequence can't spill into the next one.
    KeyDecoder d;
    for (const auto& chunk : tc.input) {
      d.feed(chunk.bytes);
      // The pause comes after the chunk's bytes, so it runs from the last byte fed.
      if (chunk.pauseMs) d.elapsed(chunk.pauseMs);
      all += chunk.bytes;
    }
    // Keys are read only after the whole input is in, so the decoder has to queue them in order;
    // next() returns nullopt once the queue is empty.
    std::vector<Key> got;
    while (auto k = d.next()) got.push_back(*k);
    EXPECT_EQ(got, tc.keys) << tc.name << ": " << test::Readable(all);
  }
}

TEST(KeyDecoderTest, PauseLeftGuidesThePoll) {
  KeyDecoder d;
  // With nothing half read there is no deadline, and -1 is also the timeout with which poll()
  // waits without limit.
  EXPECT_EQ(d.pauseLeftMs(), -1);
  d.feed(27);
  EXPECT_EQ(d.pauseLeftMs(), P);
  d.elapsed(10);
  // Time already spent is taken off, so the next wait lasts only for the remainder.
  EXPECT_EQ(d.pauseLeftMs(), P - 10);
  d.feed('[');
  EXPECT_EQ(d.pauseLeftMs(), P);  // every byte restarts the pause
  d.feed('A');
  // The A completes the sequence, so no pause is pending even before the key is fetched.
  EXPECT_EQ(d.pauseLeftMs(), -1);
  EXPECT_EQ(d.next(), S(72));
  EXPECT_EQ(d.next(), std::nullopt);
}

TEST(KeyDecoderTest, ResetDropsPartialInput) {
  KeyDecoder d;
  // Leaves one finished key, a, and one open sequence; reset() has to discard both.
  d.feed("a\x1b[");
  d.reset();
  d.feed("A");
  // Had the open sequence survived, this A would have completed it as the up arrow, S(72). Had the
  // finished key survived, a would come first.
  EXPECT_EQ(d.next(), C('A'));
  EXPECT_EQ(d.next(), std::nullopt);
}

}  // namespace
}  // namespace zebri
