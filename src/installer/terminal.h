// The installer's own minimal terminal: clear, write lines, place and hide the cursor, and a
// key poll that does not wait. Raw mode lasts as long as the object and is undone on every
// way out, signals included.
#pragma once

#include <optional>
#include <string_view>

namespace zebri::installer {

inline constexpr int kEscKey = 27;
inline constexpr int kSpecialKey = 0;  // a function or cursor key
// A lone Esc is told from the start of a function key's sequence by this pause.
inline constexpr int kLoneEscMs = 30;

class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void clear();
  void writeLine(std::string_view utf8);
  void homeCursorHidden();
  // Nothing while no key is waiting; else the key's character, Esc (27) only for a lone Esc; a
  // function key's sequence is read whole and reported as kSpecialKey. The end of input
  // counts as Esc.
  std::optional<int> pollKey();
  // Sleeps until input may be there, at most timeoutMs.
  void awaitInput(int timeoutMs);
  // Cooked mode and the cursor back, as while another program runs; resume() undoes it.
  void suspend();
  void resume();
};

}  // namespace zebri::installer
