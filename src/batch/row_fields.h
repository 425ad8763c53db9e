// The wage case fields of a batch row: names, the values the input form accepts, and the
// building of a WageCase from the values of one row.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/case_fields.h"
#include "engine/wage_case.h"

namespace zebri::batch {

// How a value arrived: a CSV cell or JSON string is Text, a JSON number keeps its text as Number.
enum class ValueKind { Missing, Text, Number, Bool, Null, Nested };

struct FieldValue {
  ValueKind kind = ValueKind::Missing;
  std::string text;  // Bool: "true" or "false"
};

// The numeric wage case fields in form order and grossFromNet, then the optional row id.
inline constexpr int kRowFieldCount = static_cast<int>(kCaseFields.size()) + 1;
inline constexpr int kIdSlot = kRowFieldCount;
inline constexpr int kSlotCount = kRowFieldCount + 1;

// Name of a slot: the WageCase field name, or "id".
std::string_view SlotName(int slot);

// The slot of a column or key name, or -1 for a name that is no field.
int SlotOf(std::string_view name);

struct FieldError {
  std::string field;  // empty for an error of the whole row
  std::string message;
};

// One input row before validation; reused from row to row.
struct RawRow {
  std::array<FieldValue, kSlotCount> values;
  std::vector<FieldError> errors;  // found while reading (unknown or repeated keys)
  long line = 0;                   // where the row starts

  void clear();
};

struct RowId {
  bool given = false;
  bool number = false;  // a JSON number, written back as a number
  std::string text;
};

// Fills the case from the row: taxClass and grossWage must be given; other missing and empty
// values take the start values of the program, an empty taxable wage the gross wage and an
// empty insurable wage the taxable wage, a day or week count of 0 becomes 1. Text values take
// a decimal comma instead of the point when decimalComma is set. Appends an error per refused
// value and returns whether there were none.
bool BuildCase(const RawRow& row, bool decimalComma, WageCase& wageCase, RowId& id,
               std::vector<FieldError>& errors);

// Text as a message shows it: every byte that is not part of printable UTF-8 (a control
// character, a broken sequence) as \xNN; cut before `limit` bytes of the text with "...".
std::string Escaped(std::string_view text, std::size_t limit = std::string_view::npos);

// A value in a message: Escaped, at most 40 bytes of it.
std::string Shown(std::string_view text);

}  // namespace zebri::batch
