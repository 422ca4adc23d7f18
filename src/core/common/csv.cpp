/*
 * Writes CSV fields and lines, and parses CSV text into records. CsvLine builds each field with
 * CsvField and always joins with a comma. ReadCsv scans the text one character at a time and
 * tracks whether it is inside quotes. A record ends at an unquoted line end. Parsing stops at the
 * first error and returns the records completed before it.
 */
#include "common/csv.h"

#include "common/asciitext.h"

namespace corvane {

std::string CsvField(std::string_view text, CsvQuoting quoting)
{
    // Example: "a,b" is always quoted; " x" is quoted only under WhenNeededOrBlankEnd; under
    // WhenNeeded, "x" comes back unchanged.
    const bool quote = quoting == CsvQuoting::Always || text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (quoting == CsvQuoting::WhenNeededOrBlankEnd && !text.empty() &&
                        (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return std::string(text);
    std::string out = "\"";
    // Each quote is doubled, so a"b becomes "a""b".
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string CsvLine(std::span<const std::string> fields, CsvQuoting quoting, std::string_view lineEnd)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += CsvField(fields[i], quoting);
    }
    out += lineEnd;
    return out;
}

CsvReading ReadCsv(std::string_view text, CsvReadOptions options)
{
    CsvReading out;
    // The byte-order mark is dropped only at the very start, so it never turns up in the first
    // field.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    int line = 1;
    std::size_t i = 0;
    // A line end at i: its length (CR LF is one), or 0.
    auto lineEndAt = [&](std::size_t at) -> std::size_t {
        if (text[at] == '\n')
            return 1;
        if (text[at] == '\r')
            return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
        return 0;
    };
    while (i < text.size()) {
        CsvRecord record;
        record.line = line;
        // Empty lines are records too, so the number counts them, as spreadsheet rows do.
        record.number = static_cast<int>(out.records.size()) + 1;
        record.fields.emplace_back();
        bool quoted = false;    // inside a quoted field
        bool wasQuoted = false; // the current field had a quoted part
        const std::size_t start = i;
        // The record being read is not pushed, so `out.records` holds only the completed records
        // before it.
        auto fail = [&](CsvProblem problem, int where) {
            out.error = CsvError{problem, where, record.number};
            return out;
        };
        while (i < text.size()) {
            const char c = text[i];
            // Inside quotes a line break does not end the record: it falls through and becomes
            // part of the field.
            if (const std::size_t end = quoted ? 0 : lineEndAt(i)) {
                i += end;
                ++line;
                break;
            }
            ++i;
            std::string& field = record.fields.back();
            if (quoted) {
                if (c != '"') {
                    // CR LF inside quotes counts one line, at its LF; a lone CR or LF counts one
                    // too, which keeps later line numbers right.
                    if (c == '\n' || (c == '\r' && (i >= text.size() || text[i] != '\n')))
                        ++line;
                    field += c;
                } else if (i < text.size() && text[i] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == options.separator) {
                record.fields.emplace_back();
                wasQuoted = false;
            } else if (c == '"' && !wasQuoted && IsBlankText(field) &&
                       (field.empty() || !options.strictQuotes)) {
                // Whatever passed IsBlankText before the opening quote is dropped. With
                // strictQuotes, only a quote that opens an empty field opens quotes; any other
                // quote reaches the QuoteInsideField branch.
                field.clear();
                quoted = wasQuoted = true;
            } else if (options.strictQuotes && wasQuoted) {
                // Without strictQuotes, text after a closing quote is kept: "ab"c reads as abc.
                return fail(CsvProblem::TextAfterClosingQuote, line);
            } else if (options.strictQuotes && c == '"') {
                return fail(CsvProblem::QuoteInsideField, line);
            } else {
                field += c;
            }
        }
        if (quoted)
            return fail(CsvProblem::UnclosedQuote, record.line);
        // A record that begins at a line end is a blank line; it has one empty field.
        record.emptyLine = i - start == 0 || lineEndAt(start) != 0;
        out.records.push_back(std::move(record));
    }
    return out;
}

} // namespace corvane
