/*
 * Builds the installer's message boxes as lists of finished UTF-8 lines, without printing them.
 * Rows made by BoxRow are padded by characters on screen, while rows written out in full bypass it
 * and must already hold 73 characters between the borders.
 */
#include "installer/boxes.h"

namespace zebri::installer {

namespace {

constexpr std::size_t kTextWidth = 73;

std::string Edge(std::string_view left, std::string_view right) {
  std::string s = "  " + std::string(left);
  // The bar character takes three bytes in UTF-8, so it is appended as a string rather than
  // through a fill count.
  for (std::size_t i = 0; i < kTextWidth; ++i) s += "═";
  return s + std::string(right);
}

std::string Top() { return Edge("╔", "╗"); }
std::string Bottom() { return Edge("╚", "╝"); }
std::string Empty() { return BoxRow(""); }

}  // namespace

std::size_t ScreenLength(std::string_view utf8) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are skipped, so "für" is four bytes but counts
  // as 3.
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

std::string BoxRow(std::string_view text) {
  std::string s = "  ║" + std::string(text);
  const std::size_t n = ScreenLength(text);
  // The test keeps the unsigned subtraction from wrapping; a longer text is not cut and pushes the
  // right border outwards.
  if (n < kTextWidth) s.append(kTextWidth - n, ' ');
  return s + "║";
}

Box WelcomeBox() {
  return {
      Top(),
      BoxRow(" Hinweis: Laufwerk C: steht hier für Ihr Heimatverzeichnis (~)"),
      "  ║                        Installation ZEBRI 93                            ║",
      Empty(),
      "  ║           auf Festplatte C: in das Verzeichnis ZEBRI93                  ║",
      Empty(),
      "  ║        WARNUNG:    vorhandene Daten werden überschrieben  !!            ║",
      Bottom(),
  };
}

Box PromptBox() {
  return {Top(), "  ║          Weiter mit beliebiger Taste - Abbruch mit ESC                  ║", Bottom()};
}

Box CopyingBox() {
  return {Top(), "  ║ Die Diskette wird auf die Festplatte ins Verzeichnis  ZEBRI93  kopiert  ║", Bottom()};
}

// "Menüteil" is hyphenated across two rows, so rewording one affects the other.
Box ClosingBox() {
  return {
      Top(),
      "  ║        Das Programm befindet sich nun auf der Festplatte.               ║",
      Empty(),
      "  ║     Starten Sie das Programm mit ZEBRI93. Lesen Sie bitte  zunächst     ║",
      "  ║     ausführlich die Bedienungsanleitung und führen Sie dann den Me-     ║",
      "  ║     nüteil 'STAMMDATEN' aus, um die Krankenkassen-, Lohnsteuerwerte,    ║",
      "  ║     Druckeranpassung und Farbmonitor einzustellen.                      ║",
      Empty(),
      Empty(),
      Bottom(),
  };
}

}  // namespace zebri::installer
