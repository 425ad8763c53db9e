/*
 * Builds footer texts, blanks screen areas and copies rectangles of cells out and back; clearing
 * prints and so moves the cursor, while the copies work on the cells directly.
 */
#include "ui/screen.h"

#include "platform/cp437.h"

namespace zebri {

FooterTexts MakeFooterTexts() {
  FooterTexts f;
  // Padded after the conversion, so ü counts as one cell: 20 + 57 = 77 cells, columns 3 to 79.
  f.footerEscMenu = Cp437(" ESC  ==>  Hauptmenü") + std::string(57, ' ');
  f.footerContinueCorrect = std::string(17, ' ') + "<w> = weiter" + std::string(7, ' ') + "oder" +
                            std::string(6, ' ') + "<k> = Korrektur" + std::string(16, ' ');
  f.footerBlank = std::string(76, ' ');
  return f;
}

void ClearScreenPlain(Console& con) {
  con.setColours(7, 0);
  con.clear();
}

void ClearFrameInterior(Console& con) {
  const std::string blanks(78, ' ');
  // Columns 1 and 80 and rows 4 and 20 keep their content.
  for (int row : {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, kFooterRow})
    con.print(row, 2, blanks);
}

void ClearLeftPanel(Console& con) {
  const std::string blanks(37, ' ');
  for (int row = 5; row <= 19; ++row) con.print(row, 2, blanks);
}

void SaveRegion(const Console& con, int top, int left, int rows, int cols, std::string& chars,
                std::string& attrs) {
  const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  chars.assign(n, '\0');
  attrs.assign(n, '\0');
  const ScreenCells& cells = con.cells();
  const int base = CellIndex(top, left);
  std::size_t p = 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j, ++p) {
      // With i = 2 and j = 3 this is 163 cells after the corner; the rectangle must fit the
      // screen, as nothing is clamped.
      const Cell& c = cells[base + kScreenCols * i + j];
      chars[p] = static_cast<char>(c.ch);
      attrs[p] = static_cast<char>(c.attr);
    }
}

void RestoreRegion(Console& con, int top, int left, int rows, int cols, const std::string& chars,
                   const std::string& attrs) {
  std::size_t p = 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j, ++p) {
      // cell() also marks the console dirty, so the next flush shows the restored cells. Both
      // strings must hold rows * cols entries.
      Cell& c = con.cell(top + i, left + j);
      c.ch = static_cast<std::uint8_t>(chars[p]);
      c.attr = static_cast<std::uint8_t>(attrs[p]);
    }
}

}  // namespace zebri
