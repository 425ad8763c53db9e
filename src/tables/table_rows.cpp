#include "tables/table_rows.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <system_error>

#include "engine/arithmetic.h"
#include "platform/cores.h"
#include "text/number_text.h"

namespace zebri {

namespace {

// Blocks in the ring: each worker can fill one while the run prints from others.
std::size_t RingSize(int workers) { return static_cast<std::size_t>(2 * std::max(workers, 1) + 2); }

}  // namespace

// clang-format off
const std::array<TableCell, kCellsPerRow> kTableCells = {{
    {1, 0},   {3, 0},   {5, 0},   {6, 0},
    {1, 0.5}, {1, 1.0}, {1, 1.5}, {1, 2.0}, {1, 2.5}, {1, 3.0},
    {2, 0.5}, {2, 1.0}, {2, 1.5}, {2, 2.0}, {2, 2.5}, {2, 3.0},
    {3, 0.5}, {3, 1.0}, {3, 1.5}, {3, 2.0}, {3, 2.5}, {3, 3.0},
    {4, 0.5}, {4, 1.0}, {4, 1.5}, {4, 2.0}, {4, 2.5}, {4, 3.0},
}};
// clang-format on

TableRowWork::TableRowWork(const WageCase& wageCase, const WageResult& result) {
  cases.fill(wageCase);
  results.fill(result);
  for (std::size_t i = 0; i < kCellsPerRow; ++i) {
    cases[i].taxClass = kTableCells[i].taxClass;
    cases[i].childAllowances = kTableCells[i].childAllowances;
  }
  prepareWageTaxOfCells(cases, results);
}

// The cells side by side, four at a time, each in a result of its own. Every cell writes all it
// reads but the tariff's previous rounded income, which no class of a table reads.
void ComputeTableRow(double amount, TableRowWork& work, TableRowCells& row) {
  WageCase wageCase = work.cases.back();
  wageCase.taxableWage = amount;
  computeWageTaxOfPreparedCells(work.cases, computeTableRowShare(wageCase, work.result().annualTaxWage),
                                work.results);
  row.amount = amount;
  for (std::size_t i = 0; i < kCellsPerRow; ++i) row.taxes[i] = work.results[i].wageTax;
  row.text.clear();
  row.lineEnds[0] = 0;
  const auto masked = [&](std::size_t item, double x) {
    row.itemBegins[item] = row.text.size();
    AppendMasked(row.text, kAmountMask, x);
    row.itemEnds[item] = row.text.size();
  };
  for (std::size_t line = 0; line < kLinesPerRow; ++line) {
    const RowLine& l = kRowLines[line];
    if (line == 0) masked(0, amount);
    else row.text.append(kRowLineIndent);
    row.text.append(l.lead);
    masked(l.noChildCell + 1, row.taxes[l.noChildCell]);
    row.text.append(l.classLabel);
    for (std::size_t j = 0; j < kChildCellsPerLine; ++j) {
      if (j > 0) row.text.push_back(' ');
      masked(l.firstChildCell + j + 1, row.taxes[l.firstChildCell + j]);
    }
    row.lineEnds[line + 1] = row.text.size();
  }
}

void ComputeTableCell(WageCase wageCase, double amount, std::size_t cell, WageResult& result) {
  wageCase.taxableWage = amount;
  const TableRowShare share = computeTableRowShare(wageCase, result.annualTaxWage);
  wageCase.taxClass = kTableCells[cell].taxClass;
  wageCase.childAllowances = kTableCells[cell].childAllowances;
  computeWageTaxOfCell(wageCase, share, result);
}

TableRowsAhead::TableRowsAhead(const WageCase& wageCase, const WageResult& result, double first, double width,
                               double to, int workers)
    : wageCase_(wageCase), result_(result), width_(width), to_(to), nextAmount_(first) {
  ring_.resize(RingSize(workers));
  for (auto& block : ring_) block = std::make_unique<Block>();
  if (workers <= 0) return;
  // The workers take no signal that another thread can send: those stay with the program's
  // own thread. A fault of their own still reaches its handler.
  sigset_t all, old;
  sigfillset(&all);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&all, fault);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there are do the work (with none, next() does).
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TableRowsAhead::~TableRowsAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  roomFree_.notify_all();
  for (std::thread& t : workers_) t.join();
}

int TableRowsAhead::workersForThisMachine() {
  const int cores = AvailableCores();
  return std::clamp(cores - 1, 0, 3);
}

// Each amount is the previous one plus the width, as the run would add them one by one.
bool TableRowsAhead::claim(Block& block) {
  if (allClaimed_) return false;
  block.index = claimed_++;
  block.rows = 0;
  block.ready = false;
  while (block.rows < kRowsPerBlock) {
    block.amounts[block.rows++] = nextAmount_;
    if (to_ <= nextAmount_) {
      allClaimed_ = true;
      break;
    }
    nextAmount_ = Store(Ext(nextAmount_) + width_);
  }
  return true;
}

void TableRowsAhead::compute(Block& block, TableRowWork& work) {
  for (std::size_t i = 0; i < block.rows; ++i) ComputeTableRow(block.amounts[i], work, block.cells[i]);
}

void TableRowsAhead::work() {
  TableRowWork work(wageCase_, result_);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!(stopping_ || allClaimed_ || claimed_ < consumed_ + ring_.size())) {
      ++workersWaiting_;
      roomFree_.wait(lock, [&] {
        return stopping_ || allClaimed_ || claimed_ + freeToWake() <= consumed_ + ring_.size();
      });
      --workersWaiting_;
    }
    if (stopping_ || allClaimed_) return;
    Block& block = *ring_[claimed_ % ring_.size()];
    claim(block);
    lock.unlock();
    compute(block, work);
    lock.lock();
    block.ready = true;
    if (runWaiting_ && block.index == consumed_) rowsReady_.notify_one();
  }
}

const TableRowCells* TableRowsAhead::next() {
  if (current_ && rowInBlock_ < current_->rows) return &current_->cells[rowInBlock_++];
  std::unique_lock lock(mutex_);
  if (current_) {
    current_->ready = false;
    current_ = nullptr;
    ++consumed_;
    if (workersWaiting_ > 0 && claimed_ + freeToWake() <= consumed_ + ring_.size()) roomFree_.notify_all();
  }
  Block& block = *ring_[consumed_ % ring_.size()];
  if (workers_.empty()) {
    if (!claim(block)) return nullptr;
    if (!work_) work_ = std::make_unique<TableRowWork>(wageCase_, result_);
    compute(block, *work_);
  } else {
    const auto ready = [&] {
      return (block.ready && block.index == consumed_) || (allClaimed_ && claimed_ == consumed_);
    };
    if (!ready()) {
      runWaiting_ = true;
      rowsReady_.wait(lock, ready);
      runWaiting_ = false;
    }
    if (!block.ready) return nullptr;
  }
  current_ = &block;
  rowInBlock_ = 0;
  return &current_->cells[rowInBlock_++];
}

}  // namespace zebri
