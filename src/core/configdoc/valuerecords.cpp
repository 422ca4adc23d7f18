#include "configdoc/valuerecords.h"

#include "common/asciitext.h"
#include "common/bytes.h"
#include "common/cformat.h"
#include "common/csv.h"
#include "common/numbertext.h"
#include "configdoc/configview.h"
#include "configdoc/valueedit.h"
#include "dictionary/directories.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace corvane {
namespace {

// Records hold UTF-8: export shows text codes in Unicode (Rows converts them
// from the code page of the document's character set) and import gives the
// typed text to the value check, which converts it back.
QString JsonText(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The shortest "%.*g" text that reads back as exactly `value`.
template <typename T> std::string ExactNumber(T value, int maxDigits)
{
    for (int digits = 1; digits < maxDigits; ++digits) {
        std::string text = CFormat("%.*g", digits, static_cast<double>(value));
        const T back = static_cast<T>(ParseLeadingDouble(text));
        if (std::memcmp(&back, &value, sizeof value) == 0)
            return text;
    }
    return CFormat("%.*g", maxDigits, static_cast<double>(value));
}

template <typename T> bool ReadsBack(const std::string& text, T value)
{
    const T back = static_cast<T>(ParseLeadingDouble(text));
    return std::memcmp(&back, &value, sizeof value) == 0;
}

struct ExportRow {
    int directory;
    std::string directoryName;
    int code;
    std::string description;
    std::string value;
    std::optional<int> level; // none when the code has no security level
};

std::vector<ExportRow> Rows(const CCorvaneDoc& doc)
{
    std::vector<ExportRow> rows;
    for (const DBParam& p : doc.chain().all()) {
        if (!p.hasValue())
            continue;
        rows.push_back({p.directory(), std::string(DirectoryName(p.directory())), p.codeNumber(),
                        std::string(p.description()),
                        ControllerTextToUtf8(ExactValueText(p, doc.images()), doc.textCharSet),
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
        if (elementNext && !std::isspace(static_cast<unsigned char>(c)) && c != ']') {
            lines.push_back(line);
            elementNext = false;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{': elementNext = ++depth == 1; break;
        case ']':
        case '}': --depth; break;
        case ',': elementNext = depth == 1; break;
        default: break;
        }
    }
    return lines;
}

// A field's value as the text a record holds (UTF-8): none for null; objects
// and arrays are refused.
using ScalarValue = CheckedWith<std::optional<std::string>>;
ScalarValue ScalarText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return ScalarValue::accept(std::nullopt);
    case QJsonValue::Bool: return ScalarValue::accept(std::string(value.toBool() ? "true" : "false"));
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == std::trunc(d) && std::fabs(d) < 1e15)
            return ScalarValue::accept(CFormat("%.0f", d));
        return ScalarValue::accept(QString::number(d, 'g', QLocale::FloatingPointShortest).toStdString());
    }
    case QJsonValue::String: return ScalarValue::accept(value.toString().toStdString());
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
        auto field = [&](const char* name) {
            ScalarValue scalar = ScalarText(object.value(QLatin1String(name)));
            if (!scalar.ok() && error.empty())
                error = "the field \"" + std::string(name) + "\": " + scalar.message;
            return std::move(scalar.value);
        };
        const std::optional<std::string> directory = field("directory");
        const std::optional<std::string> directoryName = field("directoryName");
        record.code = field("code").value_or("");
        record.value = field("value");
        record.level = field("level").value_or("");
        if (!error.empty())
            return JsonFailure(error, line);
        record.directory = directory ? *directory : directoryName.value_or("");
        out.value.push_back(std::move(record));
    }
    return out;
}

// ---- CSV reading.

ParsedRecords ParseCsv(std::string_view text)
{
    ParsedRecords out;
    const CsvReading reading = ReadCsv(text);
    if (reading.error)
        return ParsedRecords::refuse("a quoted field is not closed", reading.error->line);
    // Lines of blanks alone are left out.
    std::vector<const CsvRecord*> rows;
    for (const CsvRecord& record : reading.records)
        if (record.fields.size() > 1 || !IsBlankText(record.fields[0]))
            rows.push_back(&record);
    // Column positions: from the header row when there is one, else the export order.
    int directory = 0, directoryName = 1, code = 2, value = 4, level = 5;
    std::size_t first = 0;
    if (!rows.empty() && AsciiLower(Trimmed(rows[0]->fields[0])) == "directory") {
        directory = directoryName = code = value = level = -1;
        for (std::size_t c = 0; c < rows[0]->fields.size(); ++c) {
            const std::string name = AsciiLower(Trimmed(rows[0]->fields[c]));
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
            return ParsedRecords::refuse("the header row needs the columns directory, code and value", rows[0]->line);
        first = 1;
    }
    auto field = [](const CsvRecord& row, int col) -> std::optional<std::string> {
        if (col < 0 || static_cast<std::size_t>(col) >= row.fields.size())
            return std::nullopt;
        return row.fields[static_cast<std::size_t>(col)];
    };
    for (std::size_t r = first; r < rows.size(); ++r) {
        const CsvRecord& row = *rows[r];
        CodeRecord record;
        record.line = row.line;
        const auto trimmed = [&](int col) { return std::string(Trimmed(field(row, col).value_or(""))); };
        const std::string dir = trimmed(directory);
        record.directory = dir.empty() ? trimmed(directoryName) : dir;
        record.code = trimmed(code);
        record.value = field(row, value);
        record.level = trimmed(level);
        out.value.push_back(std::move(record));
    }
    return out;
}

} // namespace

std::string ExactLevelText(int level)
{
    return level > kHighestSecurityLevel ? CFormat("%s%d", kStoredLevelPrefix, level) : CFormat("%d", level);
}

std::optional<int> ParseRecordLevel(std::string_view text)
{
    if (!text.starts_with(kStoredLevelPrefix))
        return IntegerIn(text, 0, kHighestSecurityLevel);
    return IntegerIn(text.substr(std::string_view(kStoredLevelPrefix).size()), 0, 255);
}

std::string ExactValueText(const DBParam& param, const ValueImages& images)
{
    const DBEntry& entry = param.entry();
    auto bytes = param.ValueAddress(images);
    if (bytes.empty())
        return {};
    if (entry.type == ValueType::Text) {
        auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
        return std::string(bytes.begin(), end);
    }
    if (entry.hasOptions())
        return param.ValueText(images) + " " + std::string(param.OptionText(images));
    std::string shown = param.ValueText(images);
    if (entry.type == ValueType::Float32) {
        const float value = LoadLE<float>(bytes);
        return ReadsBack(shown, value) ? shown : ExactNumber(value, 9);
    }
    if (entry.type == ValueType::Float64) {
        const double value = LoadLE<double>(bytes);
        return ReadsBack(shown, value) ? shown : ExactNumber(value, 17);
    }
    return shown;
}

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
            out += i + 1 < rows.size() ? ",\n" : "\n";
        }
        return out + "]\n";
    }
    out = "directory,directoryName,code,description,value,level\n";
    for (const ExportRow& r : rows) {
        const std::string fields[] = {std::to_string(r.directory), r.directoryName, std::to_string(r.code),
                                      r.description, r.value, r.level ? ExactLevelText(*r.level) : ""};
        out += CsvLine(fields, CsvQuoting::WhenNeededOrBlankEnd);
    }
    return out;
}

ParsedRecords ParseRecords(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3); // byte-order mark of spreadsheet exports
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    ParsedRecords parsed =
        first != std::string_view::npos && (text[first] == '[' || text[first] == '{') ? ParseJson(text) : ParseCsv(text);
    if (!parsed.ok())
        return parsed;
    // A NUL would cut the value where the document stores it: refused, not shortened.
    for (const CodeRecord& record : parsed.value)
        if (record.value && record.value->find('\0') != std::string::npos)
            return ParsedRecords::refuse("a value holds a NUL byte", record.line);
    return parsed;
}

} // namespace corvane
