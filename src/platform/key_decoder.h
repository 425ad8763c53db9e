// Turns the bytes a terminal sends into PC key codes. Fed bytes and told the time; it owns no
// file descriptor and no clock, so the terminal backend alone reads input and measures time.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key.h"

namespace zebri {

// How long an Esc byte waits for the rest of a sequence before it counts as the Esc key.
inline constexpr int kLoneEscPauseMs = 30;

class KeyDecoder {
 public:
  void feed(std::uint8_t byte);
  void feed(std::string_view bytes);
  // Time passed, in milliseconds, without a further byte.
  void elapsed(int ms);
  // The next decoded key, if any.
  std::optional<Key> next();
  // Milliseconds until an unfinished sequence is settled by the pause, or -1 when none waits.
  int pauseLeftMs() const;
  // Forgets an unfinished sequence and the keys not yet taken.
  void reset();

 private:
  enum class State { Ground, Esc, Csi, CsiBracket, Ss3, MouseBytes, Utf8 };

  // One step per state.
  void ground(std::uint8_t byte);
  void esc(std::uint8_t byte);
  void csi(std::uint8_t byte);
  void csiBracket(std::uint8_t byte);
  void ss3(std::uint8_t byte);
  void utf8(std::uint8_t byte);

  void append(std::uint8_t byte);
  // A byte that cannot continue the sequence ends it unfinished; the byte then counts on its own.
  void abandon(std::uint8_t byte);
  void finishSequence();
  void push(Key k) { keys_.push_back(k); }

  State state_ = State::Ground;
  std::string seq_;        // bytes of the escape sequence under way
  bool overlong_ = false;  // the sequence outgrew seq_ and is dropped when it ends
  int mouseLeft_ = 0;      // raw bytes of a mouse report still to skip
  char32_t utf8_ = 0;      // code point under way
  int utf8Left_ = 0;       // continuation bytes still expected
  int utf8Length_ = 0;     // total length of the character under way
  int waitedMs_ = 0;       // time since the last byte
  std::deque<Key> keys_;
};

// The key an escape sequence stands for (modifier variants folded), if it is one we know.
std::optional<Key> KeyOfSequence(std::string_view sequence);

}  // namespace zebri
