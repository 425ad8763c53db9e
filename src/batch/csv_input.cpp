// CSV input: RFC 4180 through libcsv, one record at a time, so that every row knows its line.
#include <cstring>

#include <fmt/format.h>

#include "batch/input.h"

namespace zebri::batch {

namespace {

constexpr int kEndOfInput = -1;  // what libcsv reports as the end of the last row
constexpr int kOptions = CSV_STRICT | CSV_STRICT_FINI;

// Blanks are part of a field (RFC 4180): numbers are trimmed where they are read, texts keep them.
int NoBlank(unsigned char) { return 0; }

const char* const kFaultyQuoting =
    "faulty quoting (a quote inside an unquoted field, text after a closing quote, or a quote "
    "that is never closed)";

// Fields of one record with a parser of its own; the header is read once.
struct HeaderFields {
  std::vector<std::string> names;
  int rowEnds = 0;
  bool bareReturn = false;
};

void OnHeaderField(void* text, std::size_t size, void* self) {
  static_cast<HeaderFields*>(self)->names.emplace_back(static_cast<const char*>(text), size);
}

void OnHeaderEnd(int c, void* self) {
  auto* h = static_cast<HeaderFields*>(self);
  ++h->rowEnds;
  if (c != kEndOfInput) h->bareReturn = true;
}

void SetUp(csv_parser& parser, char delimiter) {
  csv_init(&parser, kOptions);
  csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
  csv_set_space_func(&parser, NoBlank);
}

}  // namespace

bool ReadCsvHeader(const Record& header, char delimiter, bool strict, CsvLayout& layout,
                   std::vector<std::string>& errors) {
  if (header.tooLong) {
    errors.push_back(fmt::format("the header row is longer than {} bytes", kMaxRecord));
    return false;
  }
  if (!delimiter) {
    delimiter = header.text.find(';') != std::string_view::npos    ? ';'
                : header.text.find('\t') != std::string_view::npos ? '\t'
                                                                   : ',';
  }
  layout = CsvLayout{};
  layout.delimiter = delimiter;
  HeaderFields fields;
  csv_parser parser{};
  SetUp(parser, delimiter);
  const bool parsed = csv_parse(&parser, header.text.data(), header.text.size(), OnHeaderField, OnHeaderEnd,
                                &fields) == header.text.size() &&
                      csv_fini(&parser, OnHeaderField, OnHeaderEnd, &fields) == 0;
  csv_free(&parser);
  if (!parsed) {
    errors.push_back("faulty quoting in the header row");
    return false;
  }
  if (fields.bareReturn) {
    errors.push_back("a carriage return inside the header row (lines end with a line feed)");
    return false;
  }
  return MatchHeader(fields.names, strict, layout.columns, errors);
}

CsvRowParser::~CsvRowParser() { csv_free(&parser_); }

void CsvRowParser::reset() {
  csv_free(&parser_);
  SetUp(parser_, layout_.delimiter);
}

void CsvRowParser::onField(void* text, std::size_t size, void* self) {
  auto* p = static_cast<CsvRowParser*>(self);
  PlaceCell(p->layout_.columns, p->column_, std::string_view(static_cast<const char*>(text), size), *p->row_);
  ++p->column_;
}

void CsvRowParser::onRowEnd(int c, void* self) {
  auto* p = static_cast<CsvRowParser*>(self);
  ++p->rowEnds_;
  if (c == kEndOfInput) return;
  // A carriage return that does not end the line: what follows it would be a row of its own.
  p->bareReturn_ = true;
  p->column_ = 0;
}

// What a byte is to the splitting of a record without quotes.
enum ByteKind : unsigned char { kBlank, kText, kDelimiter, kQuoteOrLineEnd };

CsvRowParser::CsvRowParser(const CsvLayout& layout) : layout_(layout) {
  SetUp(parser_, layout.delimiter);
  kinds_.fill(kText);
  kinds_[' '] = kinds_['\t'] = kBlank;
  kinds_['"'] = kinds_['\r'] = kinds_['\n'] = kQuoteOrLineEnd;
  kinds_[static_cast<unsigned char>(layout.delimiter)] = kDelimiter;
}

// Without a quote or a line end byte the fields are what lies between the delimiters, as the
// parser would split them: one pass over the bytes. False at a quote or line end byte, with the
// row partly filled.
bool CsvRowParser::splitPlain(std::string_view text, RawRow& row, std::size_t& cells) {
  const InputLayout& columns = layout_.columns;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = p + text.size();
  const unsigned char* field = p;
  std::size_t column = 0;
  unsigned any = 0;
  for (; p < end; ++p) {
    const unsigned char k = kinds_[*p];
    if (k <= kText) {
      any |= k;
      continue;
    }
    if (k == kQuoteOrLineEnd) return false;
    SetCell(columns, column++,
            std::string_view(reinterpret_cast<const char*>(field), static_cast<std::size_t>(p - field)), row,
            true);
    field = p + 1;
  }
  SetCell(columns, column++,
          std::string_view(reinterpret_cast<const char*>(field), static_cast<std::size_t>(p - field)), row,
          true);
  row.anyText = any != 0;
  cells = column;
  return true;
}

bool CsvRowParser::parse(std::string_view text, RawRow& row) {
  StartRecord(layout_.columns, row);
  if (!text.empty() && plain_) {
    std::size_t cells = 0;
    if (splitPlain(text, row, cells)) return EndRecord(layout_.columns, cells, row);
    StartRecord(layout_.columns, row);
  }
  row_ = &row;
  column_ = 0;
  rowEnds_ = 0;
  bareReturn_ = false;
  if (csv_parse(&parser_, text.data(), text.size(), onField, onRowEnd, this) != text.size() ||
      csv_fini(&parser_, onField, onRowEnd, this) != 0) {
    reset();
    row.clear();
    row.errors.push_back({"", kFaultyQuoting});
    return true;
  }
  if (rowEnds_ == 0) return false;
  if (bareReturn_) {
    row.clear();
    row.errors.push_back({"", "a carriage return inside the row (lines end with a line feed)"});
    return true;
  }
  return EndRecord(layout_.columns, column_, row);
}

}  // namespace zebri::batch
