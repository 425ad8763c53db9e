#include "platform/key_decoder.h"

#include "platform/cp437.h"

namespace zebri {

namespace {

struct SequenceKey {
  std::string_view bytes;
  Key key;
};

constexpr Key S(std::uint8_t scanCode) { return Key::Special(scanCode); }

// Escape sequences after folding (see Fold), by the terminal family that sends them.
// clang-format off
constexpr SequenceKey kSequences[] = {
    // xterm and its descendants, cursor keys in normal and in application mode
    {"\x1b[A",   S(scan::Up)},     {"\x1bOA",   S(scan::Up)},
    {"\x1b[B",   S(scan::Down)},   {"\x1bOB",   S(scan::Down)},
    {"\x1b[C",   S(scan::Right)},  {"\x1bOC",   S(scan::Right)},
    {"\x1b[D",   S(scan::Left)},   {"\x1bOD",   S(scan::Left)},
    {"\x1b[H",   S(scan::Home)},   {"\x1bOH",   S(scan::Home)},
    {"\x1b[F",   S(scan::End)},    {"\x1bOF",   S(scan::End)},
    {"\x1bOP",   S(scan::F1)},     {"\x1bOQ",   S(scan::F2)},
    {"\x1bOR",   S(scan::F3)},     {"\x1bOS",   S(scan::F4)},
    {"\x1bOM",   Key::Char(keych::Enter)},  // keypad Enter in application mode
    // VT220 editing keypad and function keys (xterm sends the same)
    {"\x1b[1~",  S(scan::Home)},   {"\x1b[4~",  S(scan::End)},
    {"\x1b[2~",  S(scan::Ins)},    {"\x1b[3~",  S(scan::Del)},
    {"\x1b[5~",  S(scan::PgUp)},   {"\x1b[6~",  S(scan::PgDn)},
    {"\x1b[15~", S(scan::F5)},     {"\x1b[17~", S(scan::F6)},
    {"\x1b[18~", S(scan::F7)},     {"\x1b[19~", S(scan::F8)},
    {"\x1b[20~", S(scan::F9)},     {"\x1b[21~", S(scan::F10)},
    // rxvt and old xterms
    {"\x1b[7~",  S(scan::Home)},   {"\x1b[8~",  S(scan::End)},
    {"\x1b[11~", S(scan::F1)},     {"\x1b[12~", S(scan::F2)},
    {"\x1b[13~", S(scan::F3)},     {"\x1b[14~", S(scan::F4)},
    // Linux console
    {"\x1b[[A",  S(scan::F1)},     {"\x1b[[B",  S(scan::F2)},
    {"\x1b[[C",  S(scan::F3)},     {"\x1b[[D",  S(scan::F4)},
    {"\x1b[[E",  S(scan::F5)},
};
// clang-format on

bool IsDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Folds the modifier variants of a key to its plain sequence before the lookup:
//   ESC [ 1 ; 5 A -> ESC [ A      ESC [ 3 ; 2 ~ -> ESC [ 3 ~     ESC [ 1 ; 2 P -> ESC O P
//   ESC O 5 A     -> ESC O A      rxvt: ESC [ 3 $ / ^ / @ -> ESC [ 3 ~, ESC [ a / ESC O a -> A
std::string Fold(std::string_view seq) {
  std::string out(seq);
  if (seq.size() < 3) return out;
  const bool csi = seq[1] == '[';
  std::string_view params = seq.substr(2, seq.size() - 3);
  char final = seq.back();
  if (!params.empty() && params.find_first_not_of("0123456789;") != std::string_view::npos)
    return out;  // private or unknown parameters: left as they are
  if (final >= 'a' && final <= 'd') final = static_cast<char>(final - 'a' + 'A');
  if (!csi) return std::string("\x1bO") + final;  // SS3 carries at most a modifier
  std::string_view number = params.substr(0, params.find(';'));
  if ((final == '$' || final == '^' || final == '@') && !number.empty()) final = '~';
  if (final != '~' && number == "1" && params.size() > 1) number = {};
  if (number.empty() && !params.empty() && final >= 'P' && final <= 'S') return std::string("\x1bO") + final;
  return std::string("\x1b[") + std::string(number) + final;
}

}  // namespace

std::optional<Key> KeyOfSequence(std::string_view sequence) {
  const std::string folded = Fold(sequence);
  for (const auto& entry : kSequences)
    if (entry.bytes == folded) return entry.key;
  return std::nullopt;
}

void KeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) feed(static_cast<std::uint8_t>(c));
}

void KeyDecoder::feed(std::uint8_t b) {
  waitedMs_ = 0;
  switch (state_) {
    case State::Ground: ground(b); return;
    case State::Esc: esc(b); return;
    case State::Csi: csi(b); return;
    case State::CsiBracket: csiBracket(b); return;
    case State::Ss3: ss3(b); return;
    case State::MouseBytes:
      if (--mouseLeft_ == 0) state_ = State::Ground;
      return;
    case State::Utf8: utf8(b); return;
  }
}

void KeyDecoder::append(std::uint8_t b) {
  constexpr std::size_t kMaxSequence = 32;
  if (seq_.size() < kMaxSequence) seq_ += static_cast<char>(b);
  else overlong_ = true;
}

void KeyDecoder::abandon(std::uint8_t b) {
  state_ = State::Ground;
  ground(b);
}

void KeyDecoder::esc(std::uint8_t b) {
  if (b == 27) {
    push(Key::Char(keych::Esc));  // the first Esc was alone; the second starts anew
  } else if (b == '[') {
    seq_ += '[';
    state_ = State::Csi;
  } else if (b == 'O') {
    seq_ += 'O';
    state_ = State::Ss3;
  } else {
    state_ = State::Ground;  // Alt plus a key: not a PC key
  }
}

void KeyDecoder::csi(std::uint8_t b) {
  if (b == '[' && seq_ == "\x1b[") {
    seq_ += '[';
    state_ = State::CsiBracket;
  } else if (b == '$' && seq_.size() > 2 && IsDigits(seq_.substr(2))) {
    append(b);  // rxvt ends shifted keys with '$', which the grammar counts as intermediate
    finishSequence();
  } else if (b >= 0x20 && b <= 0x3F) {
    append(b);
  } else if (b >= 0x40 && b <= 0x7E) {
    if (b == 'M' && seq_ == "\x1b[") {  // old mouse report: three raw bytes follow
      mouseLeft_ = 3;
      state_ = State::MouseBytes;
      seq_.clear();
      return;
    }
    append(b);
    finishSequence();
  } else {
    abandon(b);
  }
}

void KeyDecoder::csiBracket(std::uint8_t b) {
  if (b >= 0x40 && b <= 0x7E) {
    append(b);
    finishSequence();
  } else {
    abandon(b);
  }
}

void KeyDecoder::ss3(std::uint8_t b) {
  if (b >= 0x30 && b <= 0x3F) {
    append(b);
  } else if (b >= 0x40 && b <= 0x7E) {
    append(b);
    finishSequence();
  } else {
    abandon(b);
  }
}

void KeyDecoder::utf8(std::uint8_t b) {
  if ((b & 0xC0) != 0x80) {
    abandon(b);  // malformed: the partial character is dropped
    return;
  }
  utf8_ = (utf8_ << 6) | (b & 0x3F);
  if (--utf8Left_ > 0) return;
  state_ = State::Ground;
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid =
      utf8_ >= kMinimum[utf8Length_] && utf8_ <= 0x10FFFF && !(utf8_ >= 0xD800 && utf8_ <= 0xDFFF);
  const int byte = valid ? Cp437FromUnicode(utf8_) : -1;
  // Glyphs of the control codes would act as Enter, Esc and the like; they are dropped.
  if (byte >= 32) push(Key::Char(static_cast<std::uint8_t>(byte)));
}

void KeyDecoder::ground(std::uint8_t b) {
  if (b == 0) return;
  if (b == 27) {
    seq_.assign(1, '\x1b');
    overlong_ = false;
    state_ = State::Esc;
  } else if (b == 127 || b == 8) {
    push(Key::Char(keych::Backspace));
  } else if (b == 10 || b == 13) {
    push(Key::Char(keych::Enter));
  } else if (b < 0x80) {
    push(Key::Char(b));
  } else if (b >= 0xC2 && b <= 0xF4) {
    utf8Length_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    utf8Left_ = utf8Length_ - 1;
    utf8_ = b & (0x7F >> utf8Length_);
    state_ = State::Utf8;
  }
  // Other bytes of 0x80 and above cannot start a UTF-8 character: dropped.
}

void KeyDecoder::finishSequence() {
  state_ = State::Ground;
  if (!overlong_)
    if (auto key = KeyOfSequence(seq_)) push(*key);
  // Sequences we do not know (mouse, focus, modified letters) are dropped whole.
  seq_.clear();
  overlong_ = false;
}

void KeyDecoder::elapsed(int ms) {
  if (state_ == State::Ground) return;
  waitedMs_ += ms;
  if (waitedMs_ < kLoneEscPauseMs) return;
  if (state_ == State::Esc) push(Key::Char(keych::Esc));
  // An unfinished sequence or character that the pause cuts off is dropped.
  state_ = State::Ground;
  seq_.clear();
  overlong_ = false;
  waitedMs_ = 0;
}

int KeyDecoder::pauseLeftMs() const {
  if (state_ == State::Ground) return -1;
  return waitedMs_ >= kLoneEscPauseMs ? 0 : kLoneEscPauseMs - waitedMs_;
}

std::optional<Key> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  Key k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::reset() {
  state_ = State::Ground;
  seq_.clear();
  overlong_ = false;
  waitedMs_ = 0;
  keys_.clear();
}

}  // namespace zebri
