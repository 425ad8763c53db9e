// The wage case fields of a batch row: names, the values the input form accepts, and the
// building of a WageCase from the values of one row.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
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

// A value of a row: its text lies in the record the row was read from, or in the row itself.
struct RowValue {
  ValueKind kind = ValueKind::Missing;
  std::string_view text;  // Bool: "true" or "false"
};

// The numeric wage case fields in form order and grossFromNet, then the optional row id.
inline constexpr int kRowFieldCount = static_cast<int>(kCaseFields.size()) + 1;
inline constexpr int kIdSlot = kRowFieldCount;
inline constexpr int kSlotCount = kRowFieldCount + 1;

inline constexpr int kGrossFromNetSlot = kRowFieldCount - 1;

// Name of a slot: the WageCase field name, or "id".
std::string_view SlotName(int slot);

// The labels of the wage case form a column of a slot may also carry ("Steuerklasse"); empty
// for grossFromNet and id.
std::vector<std::string_view> GermanLabels(int slot);

// What a column or key name names.
struct FieldName {
  int slot = -1;         // -1: no field
  bool german = false;   // a label of the form
  bool netWage = false;  // the wage field under its net-to-gross label: rows search the gross
};

// The field of a column or key name: an English field name or a label of the form, in any case,
// with blanks anywhere and the label's trailing dots or not, umlauts or ae/oe/ue/ss.
FieldName FieldOfName(std::string_view name);

// The slot of a column or key name, or -1 for a name that is no field.
inline int SlotOf(std::string_view name) { return FieldOfName(name).slot; }

struct FieldError {
  std::string field;  // empty for an error of the whole row
  std::string message;
};

// One input row before validation; reused from row to row. Its values may point into the
// record it was read from, which must outlive the row's use.
struct RawRow {
  RawRow() = default;
  RawRow(const RawRow&) = delete;
  RawRow& operator=(const RawRow&) = delete;

  std::array<RowValue, kSlotCount> values;
  std::vector<std::string> copied;  // the texts of the copied columns, in input order
  // JSON Lines: the keys that are no field and their values as JSON text, in input order.
  std::vector<std::pair<std::string, std::string>> kept;
  std::vector<FieldError> errors;  // found while reading (unknown or repeated keys)
  long line = 0;                   // where the row starts
  bool anyText = false;            // a cell holds more than blanks
  bool netWage = false;            // the wage came under its net-to-gross label

  void clear();
  // A value whose text does not outlive the reading: copied into the row.
  void setOwned(std::size_t slot, ValueKind kind, std::string_view text) {
    owned_[slot].assign(text.data(), text.size());
    values[slot] = {kind, owned_[slot]};
  }

 private:
  std::array<std::string, kSlotCount> owned_;
};

// The names messages give the fields and copied columns of a row: as the header has them.
struct FieldNames {
  std::array<std::string, kSlotCount> fields;
  std::vector<std::string> copied;
};

// The fields' own names, for input without a header.
const FieldNames& DefaultFieldNames();

// How numbers are written: the decimal mark, and why it is that one (for the hint on a number
// written with the other).
struct NumberStyle {
  enum class Reason { Default, Option, Semicolon };
  char mark = '.';
  Reason reason = Reason::Default;
};

struct RowId {
  bool given = false;
  bool number = false;  // a JSON number, written back as a number
  std::string text;
};

// Fills the case from the row: taxClass and grossWage must be given; other missing and empty
// values take the start values of the program, an empty taxable wage the gross wage and an
// empty insurable wage the taxable wage, a day or week count of 0 becomes 1. Text values are
// numbers in the style given, with regular thousands separators or none; yes/no fields also take
// true/false, ja/nein, j/n and wahr/falsch. Appends an error per refused value (named by
// names) and returns whether there were none.
bool BuildCase(const RawRow& row, const NumberStyle& style, const FieldNames& names, WageCase& wageCase,
               RowId& id, std::vector<FieldError>& errors);

// The number of a value as BuildCase reads it into a field of the rule, or why it is refused.
// plain false: without the one-pass reading of plain numbers (which must give the same answer).
bool ReadFieldNumber(const CaseFieldRule& rule, const RowValue& value, const NumberStyle& style, double& out,
                     std::string& error, bool plain = true);

// Text as a message shows it: every byte that is not part of printable UTF-8 (a control
// character, a broken sequence) as \xNN; cut before `limit` bytes of the text with "...".
// keepControls: only the bytes that are not UTF-8 are escaped.
std::string Escaped(std::string_view text, std::size_t limit = std::string_view::npos,
                    bool keepControls = false);

// Whether the text is well-formed UTF-8 (control characters included).
bool IsUtf8(std::string_view text);

// Without blanks and tabs at either end.
std::string_view TrimmedBlanks(std::string_view text);

// A value in a message: Escaped, at most 40 bytes of it.
std::string Shown(std::string_view text);

// The reason a text that is no UTF-8 is refused, with the option that reads a Windows file.
std::string NotUtf8(std::string_view text);

}  // namespace zebri::batch
