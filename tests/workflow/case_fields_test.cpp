// The wage case field table as both readers apply it: every value typed into the input form and
// given to lohn93 in a batch row is taken by both or refused by both, and a taken value is the
// same number. Only the table's batch-only rules refuse in lohn93 what the form takes.
#include <gtest/gtest.h>

#include <vector>

#include "batch/row_fields.h"
#include "engine/case_fields.h"
#include "flow_fixture.h"
#include "text/number_text.h"

namespace zebri {
namespace {

using testing::Flow;
using testing::Steps;
using testing::operator+;

// The keys from the first field of the form up to the field: untouched Enter on each field
// before it (a monthly case skips the day count), and a day period for the day count.
Steps StepsTo(CaseField field) {
  if (field == CaseField::Period) return {};
  if (field == CaseField::PeriodCount) return {"2"};
  return Steps(IndexOf(field) - 1, "");
}

struct Verdict {
  bool taken;
  double value;
};

Verdict ThroughForm(const CaseFieldRule& rule, const std::string& text) {
  Flow f;
  f.menu(1).keys(StepsTo(rule.field) + Steps{text});
  EXPECT_FALSE(f.run());
  // A refused value beeps and the field is edited again.
  return {f.dev.beeps == 0, f.p.wageCase.*rule.member};
}

Verdict ThroughBatch(const CaseFieldRule& rule, const std::string& text) {
  batch::RawRow row;
  row.clear();
  // A batch row needs its tax class and gross wage.
  row.values[IndexOf(CaseField::TaxClass)] = {batch::ValueKind::Text, "1"};
  row.values[IndexOf(CaseField::GrossWage)] = {batch::ValueKind::Text, "3000"};
  const std::size_t slot = IndexOf(rule.field);
  row.values[slot] = {batch::ValueKind::Text, text};
  if (rule.field == CaseField::PeriodCount)
    row.values[IndexOf(CaseField::Period)] = {batch::ValueKind::Text, "2"};
  WageCase c;
  batch::RowId id;
  std::vector<batch::FieldError> errors;
  const bool taken = batch::BuildCase(row, batch::NumberStyle{}, batch::DefaultFieldNames(), c, id, errors);
  return {taken, c.*rule.member};
}

// Values around the edges of the accepted range, and some that break the field's places.
std::vector<std::string> Candidates(const CaseFieldRule& rule) {
  std::vector<std::string> texts = {"0", "-1", "1.5", "-0.5", "99", "0.25", "9999999.99", "-999999.99", "10"};
  const AcceptedValues& a = rule.accepted;
  if (a.checked && a.step != 0) {
    for (double v : {a.min - a.step, a.min, a.min + a.step / 2, a.max, a.max + a.step})
      texts.push_back(NumberTextBare(v));
  }
  std::vector<std::string> fitting;
  for (const std::string& t : texts)
    if (static_cast<int>(t.size()) <= rule.width) fitting.push_back(t);
  return fitting;
}

TEST(CaseFields, FormAndBatchTakeTheSameValues) {
  for (const CaseFieldRule& rule : kCaseFields) {
    for (const std::string& text : Candidates(rule)) {
      SCOPED_TRACE(std::string(rule.name) + " = " + text);
      const Verdict form = ThroughForm(rule, text);
      const Verdict lohn93 = ThroughBatch(rule, text);
      const bool batchOnlyRefusal = rule.batchOnly && !rule.batchOnly->takes(form.value);
      EXPECT_EQ(lohn93.taken, form.taken && !batchOnlyRefusal);
      if (form.taken && lohn93.taken) { EXPECT_EQ(lohn93.value, form.value); }
    }
  }
}

// The day count is the one field where the form takes more than lohn93.
TEST(CaseFields, DayCountTakesAnyValueInTheFormAndWholeCountsInBatchRows) {
  const CaseFieldRule& rule = RuleOf(CaseField::PeriodCount);
  for (const char* text : {"-5", "1.5"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(ThroughForm(rule, text).taken);
    EXPECT_FALSE(ThroughBatch(rule, text).taken);
  }
  EXPECT_TRUE(ThroughBatch(rule, "99").taken);
}

}  // namespace
}  // namespace zebri
