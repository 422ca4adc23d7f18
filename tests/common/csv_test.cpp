/*
 * Writes CSV with CsvField and CsvLine and reads it back with ReadCsv. Writing has three quoting
 * modes and a choice of line end. Reading gives records with their fields, the physical line each
 * starts on, a running record number and an empty-line flag. Options passed to ReadCsv set the
 * separator and strict quote handling. An error carries a CsvProblem and the line where it
 * occurred.
 */
#include "common/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using Fields = std::vector<std::string>;

// Drops the record positions, leaving only the fields.
std::vector<Fields> FieldsOf(const CsvReading& reading)
{
    std::vector<Fields> out;
    for (const CsvRecord& r : reading.records)
        out.push_back(r.fields);
    return out;
}

TEST(Csv, WrittenRecordsReadBack)
{
    const std::vector<Fields> rows = {
        {"plain", "with, comma", "say \"hi\"", ""},
        {"two\nlines", "cr\r\nlf", " edge blanks ", "\"\""},
        {"", "", "", "last"},
    };
    // Every quoting mode with either line end must round-trip fields holding commas, quotes, line
    // breaks, CR LF, blanks and empty strings.
    for (const auto quoting : {CsvQuoting::WhenNeeded, CsvQuoting::WhenNeededOrBlankEnd, CsvQuoting::Always}) {
        for (const char* lineEnd : {"\n", "\r\n"}) {
            std::string text;
            for (const Fields& row : rows)
                text += CsvLine(row, quoting, lineEnd);
            const CsvReading back = ReadCsv(text);
            ASSERT_TRUE(back.ok()) << text;
            EXPECT_EQ(FieldsOf(back), rows) << text;
        }
    }
}

TEST(Csv, QuotesOnlyWhatNeedsThem)
{
    // By default only a comma or a quote forces quoting, the quote is doubled and a leading blank
    // is left bare.
    EXPECT_EQ(CsvLine(Fields{"a", "b,c", "d\"e", " f"}), "a,\"b,c\",\"d\"\"e\", f\n");
    EXPECT_EQ(CsvField(" f", CsvQuoting::WhenNeededOrBlankEnd), "\" f\"");
    // A bare CR also forces quoting.
    EXPECT_EQ(CsvField("g\r", CsvQuoting::WhenNeeded), "\"g\r\"");
    EXPECT_EQ(CsvField("", CsvQuoting::Always), "\"\"");
}

TEST(Csv, RecordPlacesAndLineEnds)
{
    // A BOM, a quoted line break, an empty line, CR LF and a bare CR.
    const CsvReading r = ReadCsv("\xEF\xBB\xBF" "a,\"x\ny\"\n\nb\r\nc\rd");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.records.size(), 5u);
    const int lines[] = {1, 3, 4, 5, 6};
    const bool empty[] = {false, true, false, false, false};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r.records[i].line, lines[i]) << i;
        EXPECT_EQ(r.records[i].number, static_cast<int>(i) + 1) << i;
        EXPECT_EQ(r.records[i].emptyLine, empty[i]) << i;
    }
    EXPECT_EQ(r.records[0].fields, (Fields{"a", "x\ny"}));
    EXPECT_EQ(r.records[4].fields, (Fields{"d"}));
}

TEST(Csv, LenientAndStrictQuotes)
{
    // Blanks before an opening quote go; stray quotes and text after a closing one stay.
    const CsvReading lenient = ReadCsv("  \"a;b\" ,x\"y,\"z\"w\n", {';', false});
    ASSERT_TRUE(lenient.ok());
    EXPECT_EQ(lenient.records[0].fields, (Fields{"a;b ,x\"y,\"z\"w"}));
    // With the default comma, the blank after the closing quote stays in the first field and the
    // stray quote stays in the second.
    EXPECT_EQ(FieldsOf(ReadCsv("  \"a,b\" ,x\"y")), (std::vector<Fields>{{"a,b ", "x\"y"}}));

    struct Case {
        const char* text;
        CsvProblem problem;
        int line;
    };
    const Case failures[] = {
        {"a\n\"open,\nstill", CsvProblem::UnclosedQuote, 2},
        {"a\nb\"c", CsvProblem::QuoteInsideField, 2},
        {"a\n \"b\"", CsvProblem::QuoteInsideField, 2},
        {"\"x\ny\"z", CsvProblem::TextAfterClosingQuote, 2},
    };
    for (const Case& c : failures) {
        const CsvReading strict = ReadCsv(c.text, {',', true});
        ASSERT_TRUE(strict.error) << c.text;
        EXPECT_EQ(strict.error->problem, c.problem) << c.text;
        EXPECT_EQ(strict.error->line, c.line) << c.text;
    }
    // Even without strict mode, input that ends inside a quote is an error.
    EXPECT_EQ(ReadCsv("a\n\"open").error->problem, CsvProblem::UnclosedQuote);
}

} // namespace
} // namespace corvane
