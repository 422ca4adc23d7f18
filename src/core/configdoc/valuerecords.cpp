/*
 * Writes a document's set codes, with its link settings, as CSV or JSON records, and reads such
 * records back. For each value, export writes the text that the offline editor would store as
 * exactly the same bytes. Failing that, it writes the stored-value prefix and an exact text, or
 * the value's bits in hex. To check this, it runs the edit on a separate trial document. Import
 * works in steps: ParseRecords picks JSON or CSV and yields records tagged with their source line
 * plus any link settings, then RestoreRecordValue and ApplyLinkRecord write them into the
 * document. RestoreRecordValue tries the exact stored form first and falls back to
 * ApplyOfflineEdit with the StoredValue source.
 */
#include "configdoc/valuerecords.h"

#include "common/asciitext.h"
#include "common/bytes.h"
#include "common/cformat.h"
#include "common/csv.h"
#include "common/ipv4.h"
#include "common/codepage.h"
#include "common/controltext.h"
#include "common/numbertext.h"
#include "configdoc/configview.h"
#include "configdoc/valueedit.h"
#include "dictionary/directories.h"
#include "dictionary/valuetext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <charconv>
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
    // Tries 1 to maxDigits-1 significant digits and keeps the first text whose parsed value, cast
    // back to T, has the same bytes. Comparing bytes rather than values makes -0 differ from 0 and
    // lets a NaN match itself. For example, 0.1f gives "0.1" at one digit, because 0.1 cast to
    // float is 0.1f again.
    for (int digits = 1; digits < maxDigits; ++digits) {
        std::string text = CFormat("%.*g", digits, static_cast<double>(value));
        const T back = static_cast<T>(ParseLeadingDouble(text));
        if (std::memcmp(&back, &value, sizeof value) == 0)
            return text;
    }
    // At maxDigits the text is not checked here; ExactValueText stores it again and falls back to
    // the bits if the bytes differ.
    return CFormat("%.*g", maxDigits, static_cast<double>(value));
}

// The same bytewise read-back test, applied to a text that is already formatted, so ExactValueText
// can keep the displayed text when it is exact.
template <typename T> bool ReadsBack(const std::string& text, T value)
{
    const T back = static_cast<T>(ParseLeadingDouble(text));
    return std::memcmp(&back, &value, sizeof value) == 0;
}

// A numeric value's bits: "0x" and two hex digits per byte, the highest first.
std::string BitsText(std::span<const std::uint8_t> bytes)
{
    // The store is read as little-endian, so the loop walks from the last byte down; bytes {0x34,
    // 0x12} give "0x1234".
    std::string out = "0x";
    for (std::size_t i = bytes.size(); i-- > 0;)
        out += CFormat("%02X", bytes[i]);
    return out;
}

// Stores a value text as the store reads it, without an editor's checks: the
// bits of a "0x" text of a numeric code, else StoreValueFromText (texts up to
// the storage's size). False when the text is no value of the code.
bool StoreAsRead(const DBEntry& entry, std::span<std::uint8_t> bytes, std::string_view text)
{
    // The hex form applies only to numeric codes; a text code whose value starts with "0x" is
    // stored as that text. There must be exactly two digits per byte, so a 2-byte code takes
    // "0x1234" and refuses "0x234".
    if (entry.type != ValueType::Text && text.starts_with("0x")) {
        const std::string_view digits = text.substr(2);
        if (digits.size() != 2 * bytes.size())
            return false;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Mirrors BitsText: byte i comes from the digit pair counted from the right, so for
            // "0x1234" byte 0 reads "34" and byte 1 reads "12".
            const char* first = digits.data() + 2 * (bytes.size() - 1 - i);
            unsigned value = 0;
            const auto [end, ec] = std::from_chars(first, first + 2, value, 16);
            // Both characters must be hex digits; a pair such as "3G" stops early and is refused.
            if (ec != std::errc() || end != first + 2)
                return false;
            bytes[i] = static_cast<std::uint8_t>(value);
        }
        return true;
    }
    // The limit passed is one less than the storage size, or 0 for an empty span.
    return StoreValueFromText(static_cast<int>(entry.type), bytes, text, bytes.empty() ? 0 : bytes.size() - 1);
}

// Lengths must match as well as contents.
bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Whether import's editor reading of `text` stores exactly the code's bytes.
// It is tried on a document of its own.
bool EditorRestores(const DBParam& param, const CCorvaneDoc& doc, const std::string& text)
{
    // One trial document per thread, reused on every call, so the trial edit never touches `doc`.
    // Its character set is copied on each call because converting the text to stored bytes depends
    // on it.
    thread_local CCorvaneDoc trial;
    trial.textCharSet = doc.textCharSet;
    DBParam* p = trial.chain().find(param.directory(), param.codeNumber());
    // Uses the StoredValue source so the trial accepts exactly what an import's editor path would
    // accept. A code missing from the trial chain, or a refused edit, means the plain text cannot
    // restore the bytes.
    if (!p || !ApplyOfflineEdit(trial, *p, text, std::nullopt, ChangeSource::StoredValue).ok())
        return false;
    return SameBytes(param.ValueAddress(doc.images()), p->ValueAddress(trial.images()));
}

// The level rule of restoring stored values: any level up to 255 on a code that has one.
Checked CheckRestoredLevel(const DBParam& param, std::optional<int> level)
{
    // No level in the record means nothing to check.
    if (!level)
        return Checked::pass();
    if (!param.hasSecurityLevel())
        return Checked::refuse(kNoSecurityLevelMessage);
    if (*level < 1 || *level > 255)
        return Checked::refuse(kSecurityLevelRangeMessage);
    return Checked::pass();
}

// Restores a value in the form export writes for a stored value ("stored "
// and its exact text); none when `value` is not that form for this code.
std::optional<Checked> RestoreExact(CCorvaneDoc& doc, DBParam& param, std::string_view value, std::optional<int> level)
{
    // Only a prefixed value can take this path; none tells the caller to try the editor instead.
    if (!value.starts_with(kStoredValuePrefix))
        return std::nullopt;
    auto bytes = param.ValueAddress(doc.images());
    if (bytes.empty())
        return std::nullopt;
    // Keeps the current bytes so that every refusal below can put them back unchanged.
    const std::vector<std::uint8_t> before(bytes.begin(), bytes.end());
    // A text code's value is UTF-8 here; the store holds the character set's bytes.
    const auto stored = CodePage::ForCharacterSet(doc.textCharSet)
                            .fromUtf8(value.substr(std::string_view(kStoredValuePrefix).size()));
    // A text holding a control character is never taken back as it is: the
    // value check refuses it by name.
    const bool controlText = param.entry().type == ValueType::Text && FindControlCharacter(stored.value);
    // The bytes are stored before ExportValueText reads them, and the result must equal the input
    // exactly. So "stored 12" falls through when export would now write plain "12", and the caller
    // then strips the prefix.
    if (!stored.completed() || controlText || !StoreAsRead(param.entry(), bytes, stored.value) ||
        ExportValueText(param, doc) != value) {
        std::copy(before.begin(), before.end(), bytes.begin());
        return std::nullopt;
    }
    // A bad level undoes the value and returns the refusal itself, not none, so the caller reports
    // it instead of retrying through the editor.
    if (Checked levelChecked = CheckRestoredLevel(param, level); !levelChecked.ok()) {
        std::copy(before.begin(), before.end(), bytes.begin());
        return levelChecked;
    }
    // The level is written only after the value is accepted, and before the has-value flag and the
    // modified mark.
    if (level)
        param.SetSecurityLevel(doc.images(), *level);
    param.setHasValue();
    doc.setModified();
    return Checked::pass();
}

constexpr const char* kTcpPortText = "TCP/IP";
constexpr const char* kCsvLinkMark = "#link";

// Port 0 is the TCP/IP link; any other number is written as "COM" and that number.
std::string PortText(std::int32_t port) { return port == 0 ? kTcpPortText : CFormat("COM%d", port); }

std::string AddressText(std::int32_t port, std::uint32_t address)
{
    // The address is a dotted quad only on the TCP/IP port; on port 3, address 7 is written as
    // "7".
    return port == 0 ? DottedQuad(address) : CFormat("%u", address);
}

// One link setting of a text into `link`; the refusal names the setting.
Checked ReadLinkSetting(std::string_view name, std::string_view text, LinkRecord& link)
{
    // The setting name is trimmed and matched without regard to case; its value is trimmed before
    // parsing. The quoted value is shown in each refusal.
    const std::string key = AsciiLower(Trimmed(name));
    const std::string_view value = Trimmed(text);
    const std::string quoted = "\"" + std::string(value) + "\"";
    if (key == "port") {
        std::optional<long long> number;
        // "TCP/IP" in any case reads as port 0; otherwise "COM" in any case must be followed by a
        // number in the 32-bit signed range.
        if (EqualsIgnoringCase(value, kTcpPortText))
            number = 0;
        else if (AsciiLower(value).starts_with("com"))
            number = ParseInteger(value.substr(3), INT32_MIN, INT32_MAX).number();
        if (!number)
            return Checked::refuse("the link setting port takes TCP/IP or COM and a number, not " + quoted);
        link.commPort = static_cast<std::int32_t>(*number);
        return Checked::pass();
    }
    if (key == "address") {
        const std::optional<std::uint32_t> address = ParseIPAddress(value);
        if (!address)
            return Checked::refuse("the link setting address takes a.b.c.d or a number from 0 to 4294967295, not " +
                                   quoted);
        link.address = *address;
        return Checked::pass();
    }
    if (key == "reserved") {
        const std::optional<long long> number = ParseInteger(value, INT32_MIN, INT32_MAX).number();
        if (!number)
            return Checked::refuse("the link setting reserved takes a whole number, not " + quoted);
        link.reservedWord = static_cast<std::int32_t>(*number);
        return Checked::pass();
    }
    // The refusal names the setting as written, trimmed but not lower-cased.
    return Checked::refuse("there is no link setting \"" + std::string(Trimmed(name)) +
                           "\"; the settings are port, address and reserved");
}

// One exported code with a value; the description is written out but never read back on import.
struct ExportRow {
    int directory;
    std::string directoryName;
    int code;
    std::string description;
    std::string value;
    std::optional<int> level; // none when the code has no security level
};

// Goes through the codes in chain order and skips any code whose has-value flag is clear.
std::vector<ExportRow> Rows(const CCorvaneDoc& doc)
{
    std::vector<ExportRow> rows;
    for (const DBParam& p : doc.chain().all()) {
        if (!p.hasValue())
            continue;
        rows.push_back({p.directory(), std::string(DirectoryName(p.directory())), p.codeNumber(),
                        std::string(p.description()), ExportValueText(p, doc),
                        p.hasSecurityLevel() ? std::optional<int>(p.SecurityLevel(doc.images())) : std::nullopt});
    }
    return rows;
}

// ---- JSON reading.

// The line, from 1, at which each element of the arrays `depth` levels down
// starts: 1 for a top-level array, 2 for the records of {"values": [...]}.
// The text is valid JSON already: only strings and nesting need following.
std::vector<int> ElementLines(std::string_view text, std::size_t depth)
{
    // A light scanner, not a parser. It follows strings (with backslash escapes) so brackets
    // inside them are ignored, and it counts bracket nesting.
    std::vector<int> lines;
    std::vector<char> open; // the arrays and objects around this point
    int line = 1;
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
        // After a "[" or "," at the array depth, the next non-blank character that is not "]"
        // starts an element. Lines are counted before this test, so an element that opens on a new
        // line gets that line. An empty "[]" adds nothing.
        if (elementNext && !std::isspace(static_cast<unsigned char>(c)) && c != ']') {
            lines.push_back(line);
            elementNext = false;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            open.push_back(c);
            // With depth 2 and {"values": [ ... ]}: "{" brings the nesting to 1, and "[" brings it
            // to 2, equal to depth, so the first record's "{" is recorded.
            elementNext = c == '[' && open.size() == depth;
            break;
        case ']':
        case '}':
            if (!open.empty())
                open.pop_back();
            break;
        // Commas inside a record sit one level deeper and are skipped; only commas directly inside
        // the array at depth mark the next element. Since depth is at least 1, back() is only
        // reached on a non-empty stack.
        case ',': elementNext = open.size() == depth && open.back() == '['; break;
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
        // Whole numbers below 1e15 are written without a fraction (3.0 gives "3"); other numbers
        // use Qt's shortest round-trip form (0.5 gives "0.5").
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

// The line, from 1, of a place in the text.
int LineAt(std::string_view text, std::size_t offset)
{
    // The offset is clamped to the text, so a position past the end gives the last line.
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

ParsedRecords ParseJson(std::string_view text)
{
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parseError);
    // Qt reports the error's character offset; a negative offset is clamped to 0 before it is
    // turned into a line.
    if (parseError.error != QJsonParseError::NoError) {
        return JsonFailure(parseError.errorString().toStdString(),
                           LineAt(text, static_cast<std::size_t>(std::max(parseError.offset, 0))));
    }
    ParsedRecords out;
    QJsonArray array;
    std::size_t depth = 1;
    if (document.isObject()) {
        // {"link": {settings}, "values": [records]}
        const QJsonObject top = document.object();
        for (auto it = top.begin(); it != top.end(); ++it)
            if (it.key() != QLatin1String("link") && it.key() != QLatin1String("values"))
                return JsonFailure("there is no field \"" + it.key().toStdString() +
                                       "\" around the records; the fields are link and values",
                                   1);
        if (!top.value(QLatin1String("values")).isArray())
            return JsonFailure("expected \"values\" with the list of records", 1);
        const QJsonValue link = top.value(QLatin1String("link"));
        // Every link refusal is reported at the line of the first quoted "link" in the text.
        const int linkLine = LineAt(text, text.find("\"link\""));
        if (!link.isUndefined() && !link.isObject())
            return JsonFailure("expected \"{\" to open the link settings", linkLine);
        const QJsonObject settings = link.toObject();
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            const ScalarValue scalar = ScalarText(it.value());
            const std::string name = it.key().toStdString();
            // A link setting must be a text or a number; null is refused separately from arrays
            // and objects.
            if (!scalar.ok() || !scalar.value)
                return JsonFailure("the link setting " + name + ": " +
                                       (scalar.ok() ? "expected a text in quotes or a number" : scalar.message),
                                   linkLine);
            if (Checked read = ReadLinkSetting(name, *scalar.value, out.link); !read.ok())
                return JsonFailure(read.message, linkLine);
        }
        array = top.value(QLatin1String("values")).toArray();
        // The records now sit one array level deeper, which ElementLines must be told.
        depth = 2;
    } else if (document.isArray()) {
        array = document.array(); // older exports: the records alone
    } else {
        return JsonFailure("expected \"[\" to open the list of records", 1);
    }
    const std::vector<int> lines = ElementLines(text, depth);
    for (qsizetype i = 0; i < array.size(); ++i) {
        const int line = static_cast<std::size_t>(i) < lines.size() ? lines[static_cast<std::size_t>(i)] : 1;
        if (!array[i].isObject())
            return JsonFailure("expected \"{\" to open a record", line);
        const QJsonObject object = array[i].toObject();
        CodeRecord record;
        record.line = line;
        std::string error; // the first field's
        // Every field is read, but only the first field's error is kept. A missing field reads as
        // none, just like null.
        auto field = [&](const char* name) {
            ScalarValue scalar = ScalarText(object.value(QLatin1String(name)));
            if (!scalar.ok() && error.empty())
                error = "the field \"" + std::string(name) + "\": " + scalar.message;
            return std::move(scalar.value);
        };
        const std::optional<std::string> directory = field("directory");
        const std::optional<std::string> directoryName = field("directoryName");
        record.code = field("code").value_or("");
        // The value keeps none apart from an empty text; code and level turn none into "".
        record.value = field("value");
        record.level = field("level").value_or("");
        if (!error.empty())
            return JsonFailure(error, line);
        // A numeric directory reads as its digits ("directory": 2 gives "2"); directoryName is
        // used only when directory is null or missing.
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
    // Lines of blanks alone are left out; "#link,NAME,TEXT" lines are link settings.
    std::vector<const CsvRecord*> rows;
    for (const CsvRecord& record : reading.records) {
        // A line with a single blank field counts as blank.
        if (record.fields.size() == 1 && IsBlankText(record.fields[0]))
            continue;
        // A first field of "#link", in any case and trimmed, marks a link line wherever it
        // appears; such lines are never records.
        if (AsciiLower(Trimmed(record.fields[0])) == kCsvLinkMark) {
            if (record.fields.size() != 3)
                return ParsedRecords::refuse("a link line holds #link, the setting's name and its value", record.line);
            if (Checked read = ReadLinkSetting(record.fields[1], record.fields[2], out.link); !read.ok())
                return ParsedRecords::refuse(read.message, record.line);
            continue;
        }
        rows.push_back(&record);
    }
    // Column positions: from the header row when there is one, else the export order.
    int directory = 0, directoryName = 1, code = 2, value = 4, level = 5;
    std::size_t first = 0;
    // The first row that is not a link line counts as a header only when its first field is
    // "directory". Its columns may then come in any order, and unknown names such as description
    // are ignored.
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
    // A column that is absent, or past the end of a short row, reads as none.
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
        // An empty directory cell falls back to the directoryName column.
        record.directory = dir.empty() ? trimmed(directoryName) : dir;
        record.code = trimmed(code);
        // The value is kept untrimmed, and as none when the row is too short, unlike the trimmed
        // fields around it.
        record.value = field(row, value);
        record.level = trimmed(level);
        out.value.push_back(std::move(record));
    }
    return out;
}

} // namespace

// Levels above the highest an editor sets get the stored-level prefix, so 7 is written as the
// prefix and "7" while 2 is written as "2".
std::string ExactLevelText(int level)
{
    return level > kHighestSecurityLevel ? CFormat("%s%d", kStoredLevelPrefix, level) : CFormat("%d", level);
}

std::optional<int> ParseRecordLevel(std::string_view text)
{
    // Undoes ExactLevelText: plain digits must lie in 0 to 3, and prefixed ones in 0 to 255.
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
    // A text code's raw bytes up to the first zero byte, still in the controller's code page.
    if (entry.type == ValueType::Text) {
        auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
        return std::string(bytes.begin(), end);
    }
    std::string text = param.ValueText(images);
    if (entry.hasOptions()) {
        // Option codes take the number-and-text form that list input accepts, the number followed
        // by one blank and the option text.
        text += " " + std::string(param.OptionText(images));
    } else if (entry.type == ValueType::Float32) {
        const float value = LoadLE<float>(bytes);
        // A displayed float that does not read back as the same bits is replaced by the shortest
        // text that does (9 digits at most for float, 17 for double).
        text = ReadsBack(text, value) ? text : ExactNumber(value, 9);
    } else if (entry.type == ValueType::Float64) {
        const double value = LoadLE<double>(bytes);
        text = ReadsBack(text, value) ? text : ExactNumber(value, 17);
    }
    // A text that does not store these bytes again (a NaN's payload, a number
    // shown in hexadecimal) gives way to the bits.
    std::vector<std::uint8_t> back(bytes.size());
    // Each candidate text is stored into a zeroed scratch buffer; if storing fails or the bytes
    // differ, the hex bits are written instead.
    if (!StoreAsRead(entry, back, text) || !SameBytes(back, bytes))
        return BitsText(bytes);
    return text;
}

std::string ExportValueText(const DBParam& param, const CCorvaneDoc& doc)
{
    // Converts the exact text to UTF-8, then asks the trial edit whether the editor path rebuilds
    // the same bytes. If it does not, the text is prefixed so that import takes the exact-restore
    // path.
    std::string text = ControllerTextToUtf8(ExactValueText(param, doc.images()), doc.textCharSet);
    return EditorRestores(param, doc, text) ? text : kStoredValuePrefix + text;
}

CheckedWith<bool> RestoreRecordValue(CCorvaneDoc& doc, DBParam& param, std::string_view value,
                                     std::optional<int> level)
{
    // Nothing changes when the code already has a value, export would write the record's text for
    // it, and the level is absent or equal. False here means the document was left as it was.
    if (param.hasValue() && ExportValueText(param, doc) == value &&
        (!level || *level == param.SecurityLevel(doc.images())))
        return CheckedWith<bool>::accept(false);
    if (std::optional<Checked> exact = RestoreExact(doc, param, value, level)) {
        if (!exact->ok())
            return CheckedWith<bool>::refuse(*exact);
        return CheckedWith<bool>::accept(true);
    }
    // "stored 12" for a number that is no longer out of the editor's range.
    if (value.starts_with(kStoredValuePrefix) && param.entry().type != ValueType::Text)
        value.remove_prefix(std::string_view(kStoredValuePrefix).size());
    Checked edited = ApplyOfflineEdit(doc, param, value, level, ChangeSource::StoredValue);
    if (!edited.ok())
        return CheckedWith<bool>::refuse(std::move(edited));
    return CheckedWith<bool>::accept(true);
}

std::vector<LinkSettingText> LinkSettingTexts(const CCorvaneDoc& doc)
{
    // The order port, address, reserved must match the differ flags in LinkDifferences, which
    // pairs them by index.
    return {{"port", PortText(doc.commPort)},
            {"address", AddressText(doc.commPort, doc.controllerAddress)},
            {"reserved", CFormat("%d", doc.reservedWord)}};
}

std::vector<LinkDifference> LinkDifferences(const CCorvaneDoc& a, const CCorvaneDoc& b)
{
    const std::vector<LinkSettingText> left = LinkSettingTexts(a);
    const std::vector<LinkSettingText> right = LinkSettingTexts(b);
    // The address is compared as a number: its text follows the port.
    const bool differ[] = {a.commPort != b.commPort, a.controllerAddress != b.controllerAddress,
                           a.reservedWord != b.reservedWord};
    std::vector<LinkDifference> out;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (differ[i])
            out.push_back({left[i].name, left[i].text, right[i].text});
    return out;
}

bool ApplyLinkRecord(CCorvaneDoc& doc, const LinkRecord& link)
{
    bool changed = false;
    // Only settings present in the record and different from the document's are written; the
    // document is marked modified once, and only if one changed.
    auto set = [&changed](auto& field, const auto& value) {
        if (value && field != *value) {
            field = *value;
            changed = true;
        }
    };
    set(doc.commPort, link.commPort);
    set(doc.controllerAddress, link.address);
    set(doc.reservedWord, link.reservedWord);
    if (changed)
        doc.setModified();
    return changed;
}

std::string ExportRecords(const CCorvaneDoc& doc, RecordFormat format)
{
    const std::vector<ExportRow> rows = Rows(doc);
    std::string out;
    const std::vector<LinkSettingText> link = LinkSettingTexts(doc);
    // In JSON, the link settings go on the first line and each record on a line of its own, so
    // ElementLines can give every record its own line on import.
    if (format == RecordFormat::Json) {
        // The link settings on one line, then one compact object per line.
        QJsonObject settings;
        for (const LinkSettingText& setting : link)
            settings.insert(QLatin1String(setting.name), JsonText(setting.text));
        out = "{\"link\": " + QJsonDocument(settings).toJson(QJsonDocument::Compact).toStdString() +
              ",\n\"values\": [\n";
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
        return out + "]}\n";
    }
    // CSV puts the link lines first, then the header that ParseCsv recognises, then one row per
    // code with an empty level cell when the code has none.
    for (const LinkSettingText& setting : link) {
        const std::string fields[] = {kCsvLinkMark, setting.name, setting.text};
        out += CsvLine(fields, CsvQuoting::WhenNeededOrBlankEnd);
    }
    out += "directory,directoryName,code,description,value,level\n";
    for (const ExportRow& r : rows) {
        const std::string fields[] = {std::to_string(r.directory), r.directoryName, std::to_string(r.code),
                                      r.description, r.value, r.level ? ExactLevelText(*r.level) : ""};
        out += CsvLine(fields, CsvQuoting::WhenNeededOrBlankEnd);
    }
    return out;
}

ParsedRecords ParseRecords(std::string_view text)
{
    // A UTF-8 byte-order mark is removed. A first non-blank "[" or "{" selects JSON; anything
    // else, including empty text, is read as CSV.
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
