// The rows of a wage tax table computed ahead: each row's 28 cells through the engine, with the
// texts they are printed as. Worker threads compute blocks of rows in table order while the
// print run prints; the run takes them one by one, in order, as if it computed each itself.
#pragma once

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/engine.h"

namespace zebri {

// The cells of a row in the order they are computed: classes I, III, V and VI without child
// allowances, then classes I to IV with 0.5 to 3.
struct TableCell {
  double taxClass;
  double childAllowances;
};
inline constexpr std::size_t kCellsPerRow = 28;
extern const std::array<TableCell, kCellsPerRow> kTableCells;

// The four printed lines of a row: after the amount (line 1) or 12 blanks, the lead, the tax of
// the class without child allowances, the class label, then the six taxes of the class with 0.5
// to 3, one blank apart (all cells of kTableCells).
struct RowLine {
  std::string_view lead;
  std::size_t noChildCell;
  std::string_view classLabel;
  std::size_t firstChildCell;
};
inline constexpr std::size_t kLinesPerRow = 4;
inline constexpr std::size_t kChildCellsPerLine = 6;
inline constexpr std::string_view kRowLineIndent = "            ";
inline constexpr std::array<RowLine, kLinesPerRow> kRowLines = {{
    {" I,IV ", 0, "    I ", 4},
    {"III ", 1, "   II ", 10},
    {"  V ", 2, "  III ", 16},
    {" VI ", 3, "   IV ", 22},
}};
// The items of a row line as the print run prints them one by one: the amount or the indent,
// the lead, a tax, the label, and the six taxes with the five blanks between them.
inline constexpr int kItemsPerRowLine = 4 + 2 * kChildCellsPerLine - 1;

// One row: its amount, the wage tax of each cell, and the texts as printed (the amount and each
// tax in kAmountMask), made up into the row's four lines.
struct TableRowCells {
  double amount = 0;
  std::array<double, kCellsPerRow> taxes{};

  std::string_view amountText() const { return item(0); }
  std::string_view taxText(std::size_t cell) const { return item(cell + 1); }
  std::string_view line(std::size_t i) const {
    return std::string_view(text).substr(lineEnds[i], lineEnds[i + 1] - lineEnds[i]);
  }

  std::string text;  // the four lines, one after the other
  std::array<std::size_t, kLinesPerRow + 1> lineEnds{};
  // Where the amount (0) and the tax of each cell (cell + 1) stand in the text.
  std::array<std::size_t, kCellsPerRow + 1> itemBegins{};
  std::array<std::size_t, kCellsPerRow + 1> itemEnds{};

 private:
  std::string_view item(std::size_t i) const {
    return std::string_view(text).substr(itemBegins[i], itemEnds[i] - itemBegins[i]);
  }
};

// The cells of a table's rows as they are computed row after row: each cell's case and its own
// result, prepared once (prepareWageTaxOfCells). The case gives period, periodCount, tableKind
// and periodAllowance; result is the wage result the cells start from.
struct TableRowWork {
  TableRowWork(const WageCase& wageCase, const WageResult& result);
  // The last cell's: what a single result carried through the rows holds.
  const WageResult& result() const { return results.back(); }

  std::array<WageCase, kCellsPerRow> cases;
  std::array<WageResult, kCellsPerRow> results;
};

// Computes the row of `amount` into `row`.
void ComputeTableRow(double amount, TableRowWork& work, TableRowCells& row);

// One cell of the row of `amount` into result, as ComputeTableRow computes it.
void ComputeTableCell(WageCase wageCase, double amount, std::size_t cell, WageResult& result);

// Rows from `first`, `width` apart (each amount the previous plus the width), up to and
// including the first that reaches `to`.
class TableRowsAhead {
 public:
  // With no workers the rows are computed when they are asked for.
  TableRowsAhead(const WageCase& wageCase, const WageResult& result, double first, double width, double to,
                 int workers);
  ~TableRowsAhead();
  TableRowsAhead(const TableRowsAhead&) = delete;
  TableRowsAhead& operator=(const TableRowsAhead&) = delete;

  // The next row, once it is ready; nullptr after the last.
  const TableRowCells* next();

  // Workers for a machine's cores: one core is the print run's own.
  static int workersForThisMachine();

 private:
  // A block is a few hundred microseconds of work: handing one over (a lock, now and then a
  // thread woken) costs little beside it.
  static constexpr std::size_t kRowsPerBlock = 256;

  struct Block {
    std::size_t index = 0;  // which block of the table it holds
    std::size_t rows = 0;
    bool ready = false;
    std::array<double, kRowsPerBlock> amounts{};
    std::array<TableRowCells, kRowsPerBlock> cells;
  };

  // Under the lock: the next block's amounts; false after the last row.
  bool claim(Block& block);
  void compute(Block& block, TableRowWork& work);
  void work();
  // Free blocks that wake the waiting workers.
  std::size_t freeToWake() const { return std::max<std::size_t>(1, ring_.size() / 2); }

  WageCase wageCase_;
  WageResult result_;                   // the cells start from
  std::unique_ptr<TableRowWork> work_;  // of the rows computed without workers
  double width_;
  double to_;

  std::mutex mutex_;
  // Waking a thread is a system call, and a costly one in a virtual machine: each side wakes the
  // other only when it waits, and the workers only once half the ring is free again.
  std::condition_variable rowsReady_;  // the run waits for its next block
  std::condition_variable roomFree_;   // the workers wait for a free block
  bool runWaiting_ = false;
  int workersWaiting_ = 0;
  double nextAmount_;
  bool allClaimed_ = false;
  bool stopping_ = false;
  std::size_t claimed_ = 0;   // blocks handed out
  std::size_t consumed_ = 0;  // blocks taken by next() and done with
  std::vector<std::unique_ptr<Block>> ring_;
  std::size_t rowInBlock_ = 0;
  Block* current_ = nullptr;
  std::vector<std::thread> workers_;
};

}  // namespace zebri
