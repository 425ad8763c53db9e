// The output columns: names in English and German, kinds and sources.
#include "batch/columns.h"

namespace zebri::batch {

namespace {

// Builds the ordered column list that the output is written from. A constant table pairs both
// header names of each computed amount with a pointer to its WageResult member, and OutputColumns
// puts the columns the choice asks for around these amounts. Column() fills what all columns
// share; the member pointer or the copied index is set afterwards on the column just added.
struct ResultColumn {
  std::string_view english;
  std::string_view german;
  // Applied to a WageResult it yields the amount, so a new amount needs only a table row, placed
  // where the column should appear.
  double WageResult::*member;
};

// The computed amounts in output order; German names are the labels of the result screen where
// it shows the amount.
constexpr ResultColumn kResultColumns[] = {
    {"annualTaxWage", "Jahresarbeitslohn", &WageResult::annualTaxWage},
    {"employeeAllowance", "Arbeitnehmerpauschbetrag", &WageResult::employeeAllowance},
    {"specialExpenseAllowance", "Sonderausgabenpauschbetrag", &WageResult::specialExpenseAllowance},
    {"provisionAllowance", "Vorsorgepauschale", &WageResult::provisionAllowance},
    {"householdAllowance", "Haushaltsfreibetrag", &WageResult::householdAllowance},
    {"childAllowanceTotal", "Kinderfreibetrag", &WageResult::childAllowanceTotal},
    {"classSixDeduction", "Abzug Steuerklasse VI", &WageResult::classSixDeduction},
    {"taxableIncome", "zu versteuerndes Einkommen", &WageResult::taxableIncome},
    {"annualTax", "Jahreslohnsteuer", &WageResult::annualTax},
    {"wageTax", "Lohnsteuer", &WageResult::wageTax},
    {"churchChildReduction", "Kinderabzug Kirchensteuer", &WageResult::churchChildReduction},
    {"churchTax", "Kirchensteuer", &WageResult::churchTax},
    {"pensionCeiling", "Beitragsbemessungsgrenze RV", &WageResult::pensionCeiling},
    {"healthCeiling", "Beitragsbemessungsgrenze KV", &WageResult::healthCeiling},
    {"healthBase", "Bemessungsgrundlage KV", &WageResult::healthBase},
    {"pensionBase", "Bemessungsgrundlage RV", &WageResult::pensionBase},
    {"unemploymentBase", "Bemessungsgrundlage AV", &WageResult::unemploymentBase},
    {"healthContribution", "Krankenversicherung", &WageResult::healthContribution},
    {"pensionContribution", "Rentenversicherung", &WageResult::pensionContribution},
    {"unemploymentContribution", "Arbeitslosenversicherung", &WageResult::unemploymentContribution},
    {"chamberBase", "Bemessungsgrundlage Arbeitskammer", &WageResult::chamberBase},
    {"chamberLevy", "Arbeitskammer", &WageResult::chamberLevy},
    {"netWage", "NETTOLOHN", &WageResult::netWage},
};

// Leaves member at null and copied at -1; a Result or Copied column is complete only once the
// caller has set its own one.
OutputColumn Column(std::string_view english, std::string_view german, CellKind kind, ColumnSource source,
                    bool optional = false) {
  OutputColumn c{std::string(english), std::string(german), kind, source};
  c.optional = optional;
  return c;
}

}  // namespace

// With a default choice this gives 31 columns: line, status, id, 23 amounts, payout, the three net
// to gross columns and message. Without rowColumns it is 28.
std::vector<OutputColumn> OutputColumns(const ColumnChoice& choice) {
  std::vector<OutputColumn> columns;
  if (choice.fileColumn) columns.push_back(Column("file", "Datei", CellKind::Text, ColumnSource::File));
  if (choice.rowColumns) {
    columns.push_back(Column("line", "Zeile", CellKind::Whole, ColumnSource::Line));
    columns.push_back(Column("status", "Status", CellKind::Text, ColumnSource::Status));
  }
  // Text columns from the input decide alone whether and where an id appears; idColumn counts only
  // when there are none.
  if (choice.textColumns.empty()) {
    if (choice.idColumn) columns.push_back(Column("id", "id", CellKind::Text, ColumnSource::Id, true));
  } else {
    // Counts copied columns only, as the id is not among the row's copied texts: for Name, id, Ort
    // the indexes are 0 for Name and 1 for Ort.
    int copied = 0;
    for (const TextColumn& t : choice.textColumns) {
      if (t.id) {
        // The id is headed "id" in both languages, whatever name the input gave it.
        columns.push_back(Column("id", "id", CellKind::Text, ColumnSource::Id, true));
      } else {
        columns.push_back(Column(t.name, t.name, CellKind::Text, ColumnSource::Copied));
        columns.back().copied = copied++;
      }
    }
  }
  // Has no name of its own, because its cell stands for several keys that bring their names along.
  if (choice.keptColumn) columns.push_back(Column("", "", CellKind::Text, ColumnSource::Kept, true));
  for (const ResultColumn& r : kResultColumns) {
    columns.push_back(Column(r.english, r.german, CellKind::Amount, ColumnSource::Result));
    columns.back().member = r.member;
  }
  columns.push_back(Column("payout", "AUSZAHLUNG", CellKind::Amount, ColumnSource::Payout));
  // The net to gross columns are in the list for every run, so the layout does not depend on the
  // cases; being optional, they drop out of JSON where empty.
  columns.push_back(
      Column("foundGross", "Bruttoarbeitslohn", CellKind::Amount, ColumnSource::FoundGross, true));
  columns.push_back(Column("trials", "Versuche", CellKind::Whole, ColumnSource::Trials, true));
  columns.push_back(Column("reachable", "erreicht", CellKind::Flag, ColumnSource::Reachable, true));
  if (choice.rowColumns)
    columns.push_back(Column("message", "Meldung", CellKind::Text, ColumnSource::Message, true));
  return columns;
}

}  // namespace zebri::batch
