// The reading of plain values (CSV records without quotes, flat JSON lines without escapes,
// numbers of digits) gives exactly what the general reading gives, refusals included.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reading_fixture.h"

namespace zebri::batch::test {
namespace {

// Texts of a few bytes drawn from an alphabet, with a fixed seed.
std::vector<std::string> RandomTexts(std::string_view alphabet, std::size_t count, std::size_t maxSize,
                                     unsigned seed) {
  // The standard fixes the output of mt19937 for a given seed, and plain remainders replace the
  // library distributions, whose results differ between implementations. The same arguments
  // therefore give the same texts everywhere, and a failure can be repeated.
  std::mt19937 random(seed);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    // The length is drawn before the characters and runs from 0 to maxSize inclusive, so empty
    // texts occur too. With maxSize 17 there are 18 possible lengths. The spaces are placeholders
    // that the next loop overwrites.
    std::string s(random() % (maxSize + 1), ' ');
    // The alphabet must not be empty, since the remainder would then divide by zero. A character
    // listed twice would be drawn twice as often.
    for (char& c : s) c = alphabet[random() % alphabet.size()];
    texts.push_back(s);
  }
  return texts;
}

// NumberReadingsDiffer gives an empty string when the readings agree; other text fails the check
// and is printed with it.
TEST(BatchPlainReading, NumbersAsTheGeneralReading) {
  const char* const cases[] = {
      "0",
      "1",
      "7",
      "-0",
      "-1",
      "00",
      "01",
      "0.5",
      "1.50",
      "12.5",
      "12.0",
      "0.25",
      "2.25",
      "-0.5",
      ".5",
      "5.",
      ".",
      "-",
      "",
      " 3 ",
      "\t3",
      "1e3",
      "3000",
      "3000.00",
      "03000.000",
      "9999999",
      "99999999",
      "9999999.99",
      "-999999",
      "-9999999",
      "20000000",
      "20000000.01",
      "19999999.99",
      "123456789012345",
      "1234567890123456",
      "0.000000000000001",
      "000000000000000001",
      "1,5",
      "3.000,00",
      "3,000.00",
      "1.000.000",
      "0x10",
      "+1",
      "1 2",
      "-.5",
      "99",
      "100",
      "98.0",
      "99.5",
      "4.9999999999999",
      "0.1",
      "0.3",
      "1234567.891",
  };
  // The listed cases use EXPECT, so one run reports each that differs. The random ones use ASSERT
  // and stop at the first, which keeps a broken reading from printing thousands of failures.
  for (const char* text : cases) EXPECT_EQ(NumberReadingsDiffer(text), "") << text;
  for (const std::string& text : RandomTexts("0123456789.,- ", 40000, 17, 1993))
    ASSERT_EQ(NumberReadingsDiffer(text), "") << text;
  // Long runs of digits around the 15 the one-pass reading takes.
  for (const std::string& text : RandomTexts("0123456789.", 10000, 20, 27))
    ASSERT_EQ(NumberReadingsDiffer(text), "");
}

// Builds the layout through the real header reading, so the records below are matched to columns
// as that function assigns them.
CsvLayout LayoutOf(const std::string& header, char delimiter) {
  CsvLayout layout;
  std::vector<std::string> errors;
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function returning
  // void. After a refused header the test is marked failed but goes on with the layout as it was
  // left.
  EXPECT_TRUE(ReadCsvHeader(Record{header, 1, false}, delimiter, false, layout, errors));
  return layout;
}

TEST(BatchPlainReading, CsvRecordsAsTheGeneralParser) {
  for (const char delimiter : {',', ';', '\t'}) {
    const std::string d(1, delimiter);
    // The header ends in a delimiter, which leaves a sixth column without a name.
    // "A,x,1,3000,0.5," thus has as many fields as the header, while the same record without its
    // last comma has one fewer.
    ReadingPair reading(
        LayoutOf("id" + d + "Name" + d + "taxClass" + d + "NETTOLOHN" + d + "childAllowances" + d, delimiter),
        true);
    const std::string records[] = {
        "A,x,1,3000,0.5,",
        "A,x,1,3000,0.5",
        "A,x,1,3000",
        "A,x,1,3000,0.5,,",
        ",,,,,",
        "   ,\t,,,,",
        "",
        " A , x ,1 , 3000 ,0.5,",
        "\"A\",x,1,3000,0.5,",
        "A,\"x,y\",1,3000,0.5,",
        "A,x\"y,1,3000,0.5,",
        "A,x,1,3000\r,0.5,",
        "A,x,1,3000,0.5,\r",
        "\"A\"\"B\",x,1,3000,0.5,",
        "\"A\" ,x,1,3000,0.5,",
        "A,x,1,3000,0.5,,,,",
        "M\xC3\xBCller,\xFF,1,3000,0.5,",
        "A\x01,x,1,3000,0.5,",
    };
    // Taken by value because the delimiter is rewritten in place. Every comma changes, also one
    // inside quotes, so for ';' the quoted "x,y" becomes "x;y" and still holds a delimiter that
    // must not split the field.
    for (std::string record : records) {
      for (char& c : record)
        if (c == ',') c = delimiter;
      EXPECT_EQ(reading.csvDiffer(record), "") << record;
    }
    // These texts are used as drawn. The alphabet holds all three delimiters, so in each round the
    // other two act as ordinary characters. The seed is the same each time, so every delimiter
    // meets the same 20000 texts.
    for (const std::string& record : RandomTexts("01.,; \t\"\r\nxA-", 20000, 24, 5))
      ASSERT_EQ(reading.csvDiffer(record), "") << record;
  }
}

TEST(BatchPlainReading, JsonLinesAsTheGeneralReader) {
  const std::string lines[] = {
      R"({"id":"A","taxClass":1,"grossWage":3000.00,"grossFromNet":false})",
      R"(  { "id" : "A" , "taxClass" : 1 , "grossWage" : "3000" }  )",
      R"({"taxClass":1,"grossWage":3000,"taxClass":2})",
      R"({"taxClass":1,"NETTOLOHN":2000,"extra":"x","extra":1})",
      R"({"taxClass":1,"grossWage":3000,"line":4,"note":[1],"other":{"a":1}})",
      R"({"taxClass":true,"grossWage":null,"churchTaxLiable":false,"id":7})",
      R"({"taxClass":1,"grossWage":1e3})",
      R"({"taxClass":01,"grossWage":3000})",
      R"({"taxClass":-0,"grossWage":-0.0})",
      R"({"taxClass":1,"grossWage":3000.})",
      R"({"taxClass":1,"grossWage":.5})",
      R"({"taxClass":1,"grossWage":3000,})",
      R"({"taxClass":1 "grossWage":3000})",
      R"({"taxClass":1,"grossWage":3000}x)",
      R"({"taxClass":1,"grossWage":3000)",
      R"({"taxClass":1,"grossWage":3000}})",
      R"({"id":"a\"b","taxClass":1,"grossWage":3000})",
      R"({"id":"a\u00e4","taxClass":1,"grossWage":3000})",
      "{\"id\":\"M\xC3\xBCller\",\"taxClass\":1,\"grossWage\":3000}",
      "{\"id\":\"\xFF\",\"taxClass\":1,\"grossWage\":3000}",
      "{\"id\":\"a\tb\",\"taxClass\":1,\"grossWage\":3000}",
      "{\"taxClass\":1,\t\"grossWage\":3000}",
      R"({"taxClass":truex,"grossWage":3000})",
      R"({"taxClass":nul,"grossWage":3000})",
      R"({})",
      R"([1,2])",
      R"("text")",
      R"({"Steuerklasse":1,"BRUTTOLOHN":3000})",
      R"({"taxClass":1,"grossWage":3000} {"a":1})",
      "",
      "   ",
  };
  // Both pairs live through the whole test, so they also meet each line after many others, broken
  // ones included. No CSV is read here, hence the empty layouts.
  ReadingPair keeping(CsvLayout{}, true), strict(CsvLayout{}, false);
  for (const std::string& line : lines) {
    EXPECT_EQ(keeping.jsonDiffer(line), "") << line;
    EXPECT_EQ(strict.jsonDiffer(line), "") << line;
  }
  // Lines put together from pieces of lines, sound and broken.
  const std::string_view pieces[] = {"{",
                                     "}",
                                     "\"taxClass\"",
                                     "\"grossWage\"",
                                     "\"id\"",
                                     "\"x\"",
                                     ":",
                                     ",",
                                     " ",
                                     "1",
                                     "3000.5",
                                     "-0",
                                     "01",
                                     "1e2",
                                     "true",
                                     "null",
                                     "\"3000\"",
                                     "\"a\\\"\"",
                                     "[",
                                     "]",
                                     "\"\xC3\xA4\"",
                                     "\t",
                                     ".",
                                     "-"};
  std::mt19937 random(23);
  for (int i = 0; i < 30000; ++i) {
    std::string line = "{";
    // The number of pieces, 0 to 11, is drawn once, in the loop's initialiser. Drawing "taxClass",
    // ':' and '1' in that order gives a sound object once the brace below is added; most orders
    // give a broken one.
    for (std::size_t n = random() % 12; n > 0; --n) line += pieces[random() % std::size(pieces)];
    // About one line in four gets no closing brace here, which exercises input that ends too
    // early.
    if (random() % 4 != 0) line += "}";
    // Even rounds go to one pair and odd rounds to the other, 15000 lines each.
    ASSERT_EQ((i % 2 == 0 ? keeping : strict).jsonDiffer(line), "") << line;
  }
}

}  // namespace
}  // namespace zebri::batch::test
