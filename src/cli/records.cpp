/*
 * Turns the document's code values into record lists in JSON or CSV and reads such lists back. On
 * export, Rows collects every parameter that has a value, and ExportRecords writes either a JSON
 * array with one compact object per line or CSV with a header row. On import, ParseRecords drops a
 * UTF-8 byte-order mark and picks JSON when the first non-blank character is '[' or '{', CSV
 * otherwise. Both readers give CodeRecord entries whose fields stay as text, each with the source
 * line for messages. Texts are bytes throughout; JSON carries them as Latin-1 characters.
 */
#include "records.h"

#include "clidoc.h"
#include "common/cformat.h"
#include "configdoc/valueedit.h"
#include "dictionary/directories.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace corvane::cli {
namespace {

// A JSON text holds a controller text one character per byte: U+0000 to U+00FF
// stand for the bytes 0x00 to 0xFF. Older exports wrote bytes above 127 as
// \u00XX escapes; they read back the same way.
QString JsonText(std::string_view bytes) { return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())); }

// Quotes a field holding a comma, quote, CR or LF, or one that starts or ends with a blank, and
// doubles each inner quote: a"b becomes "a""b". An empty text is written bare.
std::string CsvField(std::string_view text)
{
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

struct ExportRow {
    int directory;
    std::string directoryName;
    int code;
    std::string description;
    std::string value;
    std::optional<int> level; // none when the code has no security level
};

// Only parameters with a value are exported, in chain order; level is filled only for codes with a
// security level.
std::vector<ExportRow> Rows(const CCorvaneDoc& doc)
{
    std::vector<ExportRow> rows;
    for (const DBParam& p : doc.chain().all()) {
        if (!p.hasValue())
            continue;
        rows.push_back({p.directory(), std::string(DirectoryName(p.directory())), p.codeNumber(),
                        std::string(p.description()), ExactValueText(p, doc.images()),
                        p.hasSecurityLevel() ? std::optional<int>(p.SecurityLevel(doc.images())) : std::nullopt});
    }
    return rows;
}

// ---- JSON reading.

// The line, from 1, at which each element of the top-level array starts. The
// text is valid JSON already: only strings and nesting need following.
std::vector<int> ElementLines(std::string_view text)
{
    std::vector<int> lines;
    int line = 1, depth = 0;
    bool inString = false, escaped = false, elementNext = false;
    for (char c : text) {
        if (c == '\n')
            ++line;
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        // The first non-blank character after the outer '[' or after a depth-1 comma starts an
        // element; ']' is excluded so "[]" gives no lines. For "[\n{..},\n{..}\n]" this yields 2
        // and 3.
        if (elementNext && !std::isspace(static_cast<unsigned char>(c)) && c != ']') {
            lines.push_back(line);
            elementNext = false;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        // Only the outer '[' reaches depth 1 and opens an element; a nested '{' or '[' clears the
        // flag.
        case '{': elementNext = ++depth == 1; break;
        case ']':
        case '}': --depth; break;
        // Commas inside a record (depth 2 or more) do not start an element.
        case ',': elementNext = depth == 1; break;
        default: break;
        }
    }
    return lines;
}

// A field's value as the text a record holds: none for null; objects, arrays
// and characters that are not one byte are refused.
using ScalarValue = CheckedWith<std::optional<std::string>>;
ScalarValue ScalarText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return ScalarValue::accept(std::nullopt);
    case QJsonValue::Bool: return ScalarValue::accept(std::string(value.toBool() ? "true" : "false"));
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers below 1e15 are written without exponent or decimals (42.0 gives "42");
        // others use the shortest form, e.g. 0.5 gives "0.5" and 1e15 gives "1e+15".
        if (d == std::trunc(d) && std::fabs(d) < 1e15)
            return ScalarValue::accept(CFormat("%.0f", d));
        return ScalarValue::accept(QString::number(d, 'g', QLocale::FloatingPointShortest).toStdString());
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        // Every UTF-16 unit above 0xFF is refused, surrogate halves included, so the Latin-1
        // conversion below loses nothing.
        for (QChar c : text) {
            if (c.unicode() > 0xFF)
                return ScalarValue::refuse(
                    CFormat("the character U+%04X is not one byte of a controller text", c.unicode()));
        }
        return ScalarValue::accept(text.toLatin1().toStdString());
    }
    case QJsonValue::Array:
    case QJsonValue::Object: break;
    }
    return ScalarValue::refuse("expected a text in quotes, a number or null");
}

ParsedRecords JsonFailure(std::string message, int line) { return ParsedRecords::refuse(std::move(message), line); }

ParsedRecords ParseJson(std::string_view text)
{
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The parser's offset is clamped to the text, and the line is 1 plus the newlines before
        // it.
        const std::size_t offset = std::min(static_cast<std::size_t>(std::max(parseError.offset, 0)), text.size());
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
        return JsonFailure(parseError.errorString().toStdString(), static_cast<int>(line));
    }
    if (!document.isArray())
        return JsonFailure("expected \"[\" to open the list of records", 1);
    const QJsonArray array = document.array();
    const std::vector<int> lines = ElementLines(text);
    ParsedRecords out;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const int line = static_cast<std::size_t>(i) < lines.size() ? lines[static_cast<std::size_t>(i)] : 1;
        if (!array[i].isObject())
            return JsonFailure("expected \"{\" to open a record", line);
        const QJsonObject object = array[i].toObject();
        CodeRecord record;
        record.line = line;
        std::string error; // the first field's
        // Every field is read even after a failure; only the first failing field's message is
        // kept. A missing field reads as Undefined, hence none.
        auto field = [&](const char* name) {
            ScalarValue scalar = ScalarText(object.value(QLatin1String(name)));
            if (!scalar.ok() && error.empty())
                error = "the field \"" + std::string(name) + "\": " + scalar.message;
            return std::move(scalar.value);
        };
        const std::optional<std::string> directory = field("directory");
        const std::optional<std::string> directoryName = field("directoryName");
        // Code and level become empty text when null or missing, while value keeps none apart from
        // an empty text.
        record.code = field("code").value_or("");
        record.value = field("value");
        record.level = field("level").value_or("");
        if (!error.empty())
            return JsonFailure(error, line);
        // The numeric directory wins over directoryName; with neither present the directory is
        // empty text.
        record.directory = directory ? *directory : directoryName.value_or("");
        out.value.push_back(std::move(record));
    }
    return out;
}

// ---- CSV reading.

struct CsvRow {
    int line;
    std::vector<std::string> fields;
};

// Splits the text into rows of fields. A quote opens only at the start of a field, and a doubled
// quote inside yields one quote. Newlines inside quotes stay in the field and still advance the
// line count, so each row keeps its first line. A CR before LF or at the end is dropped, and a
// lone CR is kept. An unclosed quote is refused at its row's line.
Checked ReadCsv(std::string_view text, std::vector<CsvRow>& rows)
{
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        CsvRow row{line, {}};
        std::string field;
        bool quoted = false, wasQuoted = false;
        for (;;) {
            if (i >= text.size()) {
                if (quoted)
                    return Checked::refuse("a quoted field is not closed", row.line);
                break;
            }
            const char c = text[i++];
            if (quoted) {
                if (c == '"') {
                    if (i < text.size() && text[i] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n')
                        ++line;
                    field += c;
                }
                continue;
            }
            // A quote later in a field, or after a closed quoted part, is literal: a"b stays a"b,
            // and "ab"c gives abc.
            if (c == '"' && field.empty() && !wasQuoted) {
                quoted = wasQuoted = true;
            } else if (c == ',') {
                row.fields.push_back(std::move(field));
                field.clear();
                wasQuoted = false;
            } else if (c == '\n') {
                ++line;
                break;
            } else if (c == '\r' && (i >= text.size() || text[i] == '\n')) {
                // CR LF line ends
            } else {
                field += c;
            }
        }
        row.fields.push_back(std::move(field));
        // A row that is one field of only blanks and tabs, e.g. an empty line, is skipped.
        const bool blank = row.fields.size() == 1 && row.fields[0].find_first_not_of(" \t") == std::string::npos;
        if (!blank)
            rows.push_back(std::move(row));
    }
    return Checked::pass();
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

ParsedRecords ParseCsv(std::string_view text)
{
    ParsedRecords out;
    std::vector<CsvRow> rows;
    if (Checked read = ReadCsv(text, rows); !read.ok())
        return ParsedRecords::refuse(std::move(read));
    // Column positions: from the header row when there is one, else the export order.
    int directory = 0, directoryName = 1, code = 2, value = 4, level = 5;
    std::size_t first = 0;
    // A header is recognised only when the first field, trimmed and lower-cased, is "directory";
    // names then match case-insensitively, unknown columns are ignored, a repeated name takes its
    // last column, and level is optional.
    if (!rows.empty() && Lower(Trim(rows[0].fields[0])) == "directory") {
        directory = directoryName = code = value = level = -1;
        for (std::size_t c = 0; c < rows[0].fields.size(); ++c) {
            const std::string name = Lower(Trim(rows[0].fields[c]));
            const int col = static_cast<int>(c);
            if (name == "directory")
                directory = col;
            else if (name == "directoryname")
                directoryName = col;
            else if (name == "code")
                code = col;
            else if (name == "value")
                value = col;
            else if (name == "level")
                level = col;
        }
        if (code < 0 || value < 0 || (directory < 0 && directoryName < 0))
            return ParsedRecords::refuse("the header row needs the columns directory, code and value", rows[0].line);
        first = 1;
    }
    // A column that is absent or past a short row's end reads as none.
    auto field = [](const CsvRow& row, int col) -> std::optional<std::string> {
        if (col < 0 || static_cast<std::size_t>(col) >= row.fields.size())
            return std::nullopt;
        return row.fields[static_cast<std::size_t>(col)];
    };
    for (std::size_t r = first; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        CodeRecord record;
        record.line = row.line;
        // An empty directory falls back to directoryName. Every field is trimmed except value,
        // which keeps its blanks and its none.
        std::string dir = Trim(field(row, directory).value_or(""));
        record.directory = dir.empty() ? Trim(field(row, directoryName).value_or("")) : dir;
        record.code = Trim(field(row, code).value_or(""));
        record.value = field(row, value);
        record.level = Trim(field(row, level).value_or(""));
        out.value.push_back(std::move(record));
    }
    return out;
}

} // namespace

std::string ExportRecords(const CCorvaneDoc& doc, RecordFormat format)
{
    const std::vector<ExportRow> rows = Rows(doc);
    std::string out;
    if (format == RecordFormat::Json) {
        // One compact object per line.
        out = "[\n";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ExportRow& r = rows[i];
            const QJsonObject object{
                {QStringLiteral("directory"), r.directory},
                {QStringLiteral("directoryName"), JsonText(r.directoryName)},
                {QStringLiteral("code"), r.code},
                {QStringLiteral("description"), JsonText(r.description)},
                {QStringLiteral("value"), JsonText(r.value)},
                {QStringLiteral("level"), !r.level                        ? QJsonValue(QJsonValue::Null)
                                          : *r.level > kHighestSecurityLevel ? QJsonValue(JsonText(ExactLevelText(*r.level)))
                                                                             : QJsonValue(*r.level)},
            };
            out += QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
            // Every object but the last is followed by a comma.
            out += i + 1 < rows.size() ? ",\n" : "\n";
        }
        return out + "]\n";
    }
    // The header names match those ParseCsv looks for, so an export reads back with its header.
    out = "directory,directoryName,code,description,value,level\n";
    for (const ExportRow& r : rows) {
        out += CFormat("%d,%s,%d,%s,%s,%s\n", r.directory, CsvField(r.directoryName).c_str(), r.code,
                       CsvField(r.description).c_str(), CsvField(r.value).c_str(),
                       r.level ? ExactLevelText(*r.level).c_str() : "");
    }
    return out;
}

ParsedRecords ParseRecords(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3); // byte-order mark of spreadsheet exports
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // Blank or empty text goes to ParseCsv and gives no records; a leading '{' goes to ParseJson,
    // which refuses it as not a list.
    if (first != std::string_view::npos && (text[first] == '[' || text[first] == '{'))
        return ParseJson(text);
    return ParseCsv(text);
}

} // namespace corvane::cli
