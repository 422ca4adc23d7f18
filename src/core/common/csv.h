#pragma once
// Comma-separated values: fields holding the separator, a double quote or a
// line break stand in double quotes, a quote doubled inside.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class CsvQuoting {
    WhenNeeded,          // a comma, quote, CR or LF in the field
    WhenNeededOrBlankEnd, // also a space at either end (spreadsheets trim those)
    Always,
};

[[nodiscard]] std::string CsvField(std::string_view text, CsvQuoting quoting = CsvQuoting::WhenNeeded);

// The fields joined by commas, then `lineEnd`.
[[nodiscard]] std::string CsvLine(std::span<const std::string> fields, CsvQuoting quoting = CsvQuoting::WhenNeeded,
                                  std::string_view lineEnd = "\n");

struct CsvReadOptions {
    char separator = ',';
    // Refuse a quote inside a field that does not start with one, and text
    // after a field's closing quote; otherwise both are kept as text.
    bool strictQuotes = false;
};

struct CsvRecord {
    std::vector<std::string> fields; // at least one
    int line = 0;                    // the text line it starts on, from 1
    int number = 0;                  // its place among the records, from 1 (as spreadsheets count rows)
    bool emptyLine = false;          // the line held nothing at all
};

enum class CsvProblem { UnclosedQuote, QuoteInsideField, TextAfterClosingQuote };

struct CsvError {
    CsvProblem problem;
    int line = 0;   // of the record, for an unclosed quote; else where the quote or text stands
    int number = 0; // of the record
};

struct [[nodiscard]] CsvReading {
    std::vector<CsvRecord> records; // every record before any error, empty lines included
    std::optional<CsvError> error;

    bool ok() const { return !error; }
};

// Reads every record of `text`. A byte-order mark at the start is skipped;
// records end at LF, CR LF or CR outside quotes; quoted fields may hold the
// separator, doubled quotes and line breaks; blanks before an opening quote
// are dropped.
[[nodiscard]] CsvReading ReadCsv(std::string_view text, CsvReadOptions options = {});

} // namespace corvane
