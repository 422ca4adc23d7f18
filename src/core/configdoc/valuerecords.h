#pragma once
// The text forms of a data file that export writes and import reads back and
// the value texts diff compares: the link settings, then one record per code
// holding a value, in chain order; as JSON with one record per line, or as CSV
// with link lines and a header row.

#include "common/checked.h"
#include "configdoc/corvanedoc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// The text of a program code's stored value that diff compares and shows: the
// stored characters of text codes, for list codes the number, a blank and the
// option text, and for floating codes ValueText unless it does not give back
// the stored number, in which case the shortest text that does. A number no
// decimal text gives back (a NaN with a payload) is its bits, "0x7FC00001".
// Two values have the same text only when their bytes are the same.
[[nodiscard]] std::string ExactValueText(const DBParam& param, const ValueImages& images);

// The value text export writes: ExactValueText when the import's reading of
// it (the checks of the code's editor, as RestoreRecordValue applies them)
// stores exactly these bytes; otherwise "stored " and ExactValueText, for a
// value the editor refuses or would change (a time of day the check refuses,
// a number past its limits, "12:30p"), which import then takes back as it is.
inline constexpr const char* kStoredValuePrefix = "stored ";
// In UTF-8: a text code's bytes are shown in the document's character set.
[[nodiscard]] std::string ExportValueText(const DBParam& param, const CCorvaneDoc& doc);

// Import of one record's value and level: a value in the form export writes
// for a stored value is restored byte for byte, but for a text holding a
// control character; any other value gets the checks of the code's editor
// (ApplyOfflineEdit, restoring stored values), which refuse that text.
// A "stored " value of a numeric code that is not such a form is read without
// its prefix. A record that matches the code already changes nothing; the
// result says whether the code changed. A refused record changes nothing.
[[nodiscard]] CheckedWith<bool> RestoreRecordValue(CCorvaneDoc& doc, DBParam& param, std::string_view value,
                                                   std::optional<int> level);

// The level text export writes: the number, and for a level above 3 (which no
// editor sets; a damaged file's) "stored 255", which import alone takes back.
inline constexpr const char* kStoredLevelPrefix = "stored ";
// The most an export to import may hold: far more than every code of a data
// file written out.
inline constexpr std::size_t kLargestValueImport = 16u << 20;
[[nodiscard]] std::string ExactLevelText(int level);

// A record's level: 0 to 3, or "stored N" (N up to 255) for a level no editor
// sets, as export writes it.
[[nodiscard]] std::optional<int> ParseRecordLevel(std::string_view text);

enum class RecordFormat { Json, Csv };

// The link settings of a data file as records: the comm port ("TCP/IP" or
// "COMn"), the controller address (a dotted quad on TCP/IP, else the number)
// and the file's reserved word. JSON holds them as {"link": {...}, "values":
// [records]}, CSV as "#link,NAME,TEXT" lines before the table. Together with
// the values they are everything a data file holds: the rest of its header
// is the same in every file this program writes.
struct LinkSettingText {
    const char* name; // "port", "address", "reserved"
    std::string text;
};
[[nodiscard]] std::vector<LinkSettingText> LinkSettingTexts(const CCorvaneDoc& doc);

// One line of diff per link setting that differs: name and both sides' texts.
struct LinkDifference {
    const char* name;
    std::string a, b;
};
[[nodiscard]] std::vector<LinkDifference> LinkDifferences(const CCorvaneDoc& a, const CCorvaneDoc& b);

// The link settings a text names; older exports name none.
struct LinkRecord {
    std::optional<std::int32_t> commPort;
    std::optional<std::uint32_t> address;
    std::optional<std::int32_t> reservedWord;
};

// Sets the settings the record names; the others stay as the document has
// them. Returns whether anything changed (the document is then modified).
[[nodiscard]] bool ApplyLinkRecord(CCorvaneDoc& doc, const LinkRecord& link);

// UTF-8 throughout: text codes' values are converted from the code page of
// the document's textCharSet; import takes them back through the value check.
[[nodiscard]] std::string ExportRecords(const CCorvaneDoc& doc, RecordFormat format);

// One record as read, before it is checked against the document.
struct CodeRecord {
    int line = 0;             // where the record starts, from 1
    std::string directory;    // number or name
    std::string code;
    std::optional<std::string> value;
    std::string level;        // empty when absent or null
};

// The records and link settings, or the refusal with the line it is about.
struct ParsedRecords : CheckedWith<std::vector<CodeRecord>> {
    LinkRecord link;

    ParsedRecords() = default;
    ParsedRecords(CheckedWith<std::vector<CodeRecord>> records) : CheckedWith(std::move(records)) {}
};

// JSON when the first non-blank character opens an array or object, else CSV.
[[nodiscard]] ParsedRecords ParseRecords(std::string_view text);

} // namespace corvane
