// Input in the encodings that offices' files come in, decoded to UTF-8 before records are split.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "batch_fixture.h"

namespace zebri::batch::test {
namespace {

// Hands out its bytes one at a time, so that every unit and mark is cut across reads.
class TrickleSource : public ByteSource {
 public:
  explicit TrickleSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buffer, std::size_t n) override {
    if (at_ == bytes_.size() || n == 0) return 0;
    buffer[0] = bytes_[at_++];
    return 1;
  }
  bool failed() const override { return false; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// UTF-16 of ASCII and BMP text given as UTF-8 (enough for these cases) or as code units.
std::string Utf16(const std::u16string& text, bool bigEndian, bool mark) {
  std::string out;
  auto unit = [&](char16_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  if (mark) unit(0xFEFF);
  for (char16_t u : text) unit(u);
  return out;
}

std::string FirstId(std::string out) {
  if (out.rfind("\xEF\xBB\xBF", 0) == 0) out.erase(0, 3);
  const std::vector<CsvRow> rows = ReadCsvOutput(out);
  return rows.empty() ? "(no row)" : rows[0].at("id");
}

TEST(BatchEncoding, EachEncodingGivesTheSameText) {
  struct Case {
    const char* what;
    std::optional<Encoding> encoding;
    std::string input;
    std::string id;  // UTF-8
  };
  const std::u16string text = u"id,taxClass,grossWage\nM\u00fcller \u20ac \U0001F600,1,3000\n";
  const std::vector<Case> cases = {
      {"utf-8", std::nullopt, "id,taxClass,grossWage\nM\xC3\xBCller,1,3000\n", "M\xC3\xBCller"},
      {"cp1252", Encoding::Cp1252, "id,taxClass,grossWage\nM\xFCller \x80 \x84\x93,1,3000\n",
       "M\xC3\xBCller \xE2\x82\xAC \xE2\x80\x9E\xE2\x80\x9C"},
      {"latin1", Encoding::Latin1, "id,taxClass,grossWage\nM\xFCller \xDF,1,3000\n",
       "M\xC3\xBCller \xC3\x9F"},
      {"cp437", Encoding::Cp437, "id,taxClass,grossWage\nM\x81ller \xE1\x84,1,3000\n",
       "M\xC3\xBCller \xC3\x9F\xC3\xA4"},
      {"utf-16 le, marked", std::nullopt, Utf16(text, false, true),
       "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"utf-16 be, marked", std::nullopt, Utf16(text, true, true),
       "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"utf-16 le", Encoding::Utf16, Utf16(text, false, false),
       "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"utf-16 be", Encoding::Utf16, Utf16(text, true, false), "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // A mark decides, whatever the option says.
      {"utf-8 marked, cp1252 asked", Encoding::Cp1252,
       "\xEF\xBB\xBFid,taxClass,grossWage\nM\xC3\xBCller,1,3000\n", "M\xC3\xBCller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BatchOptions options;
    options.encoding = c.encoding;
    const BatchRun run = RunWith(c.input, options);
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(FirstId(run.out), c.id);
    // Read in single bytes: the same.
    TrickleSource trickle(c.input);
    std::ostringstream out, err;
    EXPECT_EQ(RunBatch(trickle, out, err, options, ExampleRates()), kExitOk) << err.str();
    EXPECT_EQ(out.str(), run.out);
  }
}

TEST(BatchEncoding, OutputKeepsAByteOrderMarkOnlyInCsv) {
  const std::string rows = "taxClass,grossWage\n1,3000\n";
  EXPECT_EQ(RunOn(rows).out.rfind("annualTaxWage,", 0), 0u);
  EXPECT_EQ(RunOn("\xEF\xBB\xBF" + rows)
                .out.rfind("\xEF\xBB\xBF"
                           "annualTaxWage,",
                           0),
            0u);
  const std::u16string wide = u"taxClass,grossWage\n1,3000\n";
  EXPECT_EQ(RunOn(Utf16(wide, false, true))
                .out.rfind("\xEF\xBB\xBF"
                           "annualTaxWage,",
                           0),
            0u);
  EXPECT_EQ(RunOn("\xEF\xBB\xBF" + rows, std::nullopt, Format::Jsonl).out.rfind("{\"annualTaxWage\":", 0),
            0u);
}

// A Windows file read as UTF-8: a column name that would go into the output refuses the input
// at once, with the option that reads it.
TEST(BatchEncoding, HeaderThatIsNoUtf8RefusesTheInput) {
  const std::string windows =
      "id;Stra\xDF"
      "e;taxClass;grossWage\nA;Hauptstra\xDF"
      "e 1;1;3000\n";
  const BatchRun run = RunOn(windows);
  EXPECT_EQ(run.status, kExitUnreadable);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "lohn93: standard input: line 1: column \"Stra\\xdfe\" is not valid UTF-8 (for a Windows file: "
            "--encoding cp1252)\n");
  BatchOptions options;
  options.encoding = Encoding::Cp1252;
  const BatchRun read = RunWith(windows, options);
  EXPECT_EQ(read.status, kExitOk) << read.err;
  EXPECT_NE(read.out.find(";Stra\xC3\x9F"
                          "e;"),
            std::string::npos)
      << read.out;
  EXPECT_NE(read.out.find(";Hauptstra\xC3\x9F"
                          "e 1;"),
            std::string::npos)
      << read.out;
}

// UTF-16 that does not decode is refused where it is used, never turned into other text.
TEST(BatchEncoding, BrokenUtf16IsRefused) {
  std::string lone = Utf16(u"id,taxClass,grossWage\n", false, true);
  lone += Utf16(std::u16string(1, char16_t{0xD800}) + u"x,1,3000\nok,1,3000\n", false, false);
  const BatchRun run = RunOn(lone);
  EXPECT_EQ(run.status, kExitRowsRejected);
  EXPECT_EQ(
      run.err,
      "lohn93: standard input: line 2: id: \"\\xed\\xa0\\x80x\" is not valid UTF-8 (for a Windows file: "
      "--encoding cp1252)\n");
  EXPECT_EQ(FirstId(run.out), "ok");

  const BatchRun odd = RunOn(Utf16(u"taxClass,grossWage\n1,3000\n1,300", false, true) + "0");
  EXPECT_EQ(odd.status, kExitRowsRejected);
  EXPECT_EQ(ReadCsvOutput(odd.out).size(), 1u);
}

}  // namespace
}  // namespace zebri::batch::test
