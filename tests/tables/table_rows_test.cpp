// Rows of a wage tax table computed ahead: in order, each cell the wage tax of a run of that
// cell alone, whatever the number of workers.
#include "tables/table_rows.h"

#include <gtest/gtest.h>

#include "engine/arithmetic.h"
#include "support/no_new_threads.h"
#include "text/number_text.h"

namespace zebri {
namespace {

// The rows of whole tables of every period and kind, from the first step end past the top
// tariff zone: amounts added one by one up to the first that reaches the end, every cell and
// its text as a single-cell run gives them.
TEST(TableRowsAhead, RowsAreThoseOfSingleCellRunsInOrder) {
  struct Table {
    double period, first, width, to;
  };
  const Table tables[] = {{kPeriodMonth, 0.15, 4.5, 13500},
                          {kPeriodDay, 0.14, 0.15, 450},
                          {kPeriodWeek, 0.02, 1.05, 3150},
                          {kPeriodYear, 1.99, 54, 162000}};
  for (int workers : {0, 1, 3}) {
    for (const Table& t : tables) {
      for (double kind : {kTableGeneral, kTableSpecial}) {
        SCOPED_TRACE(::testing::Message() << workers << " workers, period " << t.period << ", kind " << kind);
        WageCase c;
        c.period = t.period;
        c.periodCount = 1;
        c.tableKind = kind;
        TableRowsAhead rows(c, WageResult{}, t.first, t.width, t.to, workers);
        double amount = t.first;
        int count = 0;
        for (;; ++count) {
          const TableRowCells* row = rows.next();
          ASSERT_NE(row, nullptr) << amount;
          ASSERT_EQ(row->amount, amount);
          ASSERT_EQ(row->amountText(), FormatMasked("#######.##", amount));
          for (std::size_t i = 0; i < kCellsPerRow; ++i) {
            WageCase cell = c;
            cell.taxableWage = amount;
            cell.taxClass = kTableCells[i].taxClass;
            cell.childAllowances = kTableCells[i].childAllowances;
            WageResult single;
            RunTaxOnly(cell, single);
            ASSERT_EQ(row->taxes[i], single.wageTax) << amount << " cell " << i;
            ASSERT_EQ(row->taxText(i), FormatMasked("#######.##", single.wageTax)) << amount << " cell " << i;
          }
          if (t.to <= amount) break;
          amount = Store(Ext(amount) + t.width);
        }
        EXPECT_EQ(rows.next(), nullptr);
        EXPECT_EQ(count + 1, 3001);  // each range ends just below the 3001st row
      }
    }
  }
}

// A run that ends early leaves rows uncomputed: the workers stop without them.
TEST(TableRowsAhead, StopsPartWay) {
  WageCase c;
  c.period = kPeriodYear;
  for (int workers : {0, 3}) {
    TableRowsAhead rows(c, WageResult{}, 1.99, 54, 9000000, workers);
    for (int i = 0; i < 1000; ++i) ASSERT_NE(rows.next(), nullptr);
    EXPECT_EQ(rows.next()->amount, static_cast<double>(1.99 + 54.0L * 1000));
  }
}

// Where no worker thread can be started, the rows are computed as they are asked for: the same
// rows, to the end of the range.
TEST(TableRowsAhead, RowsComeAlsoWhenNoWorkerCanBeStarted) {
  WageCase c;
  c.period = kPeriodMonth;
  c.periodCount = 1;
  const auto verdict = testing::WithoutNewThreads([&] {
    TableRowsAhead ahead(c, WageResult{}, 0.15, 4.5, 2000, 3);
    TableRowsAhead here(c, WageResult{}, 0.15, 4.5, 2000, 0);
    for (;;) {
      const TableRowCells* a = ahead.next();
      const TableRowCells* h = here.next();
      if (!a || !h) return !a && !h;
      if (a->amount != h->amount || a->taxes != h->taxes || a->text != h->text) {
        std::fprintf(stderr, "row %.2f differs\n", h->amount);
        return false;
      }
    }
  });
  if (verdict == testing::ChildVerdict::CannotRefuseThreads) GTEST_SKIP() << "threads cannot be refused here";
  EXPECT_EQ(verdict, testing::ChildVerdict::Passed);
}

}  // namespace
}  // namespace zebri
