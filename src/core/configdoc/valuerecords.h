#pragma once
// The text forms of a data file's values that export writes and import reads
// back and that diff compares: a JSON array with one object per line, or CSV
// with a header row. One record per code holding a value, in chain order.

#include "common/checked.h"
#include "configdoc/corvanedoc.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The text of a program code's value that export writes and import and diff
// compare: the stored characters of text codes, for list codes the number, a
// blank and the option text, and for floating codes ValueText unless it does
// not give back the stored number, in which case the shortest text that does.
[[nodiscard]] std::string ExactValueText(const DBParam& param, const ValueImages& images);

// The level text export writes: the number, and for a level above 3 (which no
// editor sets; a damaged file's) "stored 255", which import alone takes back.
inline constexpr const char* kStoredLevelPrefix = "stored ";
[[nodiscard]] std::string ExactLevelText(int level);

// A record's level: 0 to 3, or "stored N" (N up to 255) for a level no editor
// sets, as export writes it.
[[nodiscard]] std::optional<int> ParseRecordLevel(std::string_view text);

enum class RecordFormat { Json, Csv };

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

// The records, or the refusal with the line it is about.
using ParsedRecords = CheckedWith<std::vector<CodeRecord>>;

// JSON when the first non-blank character opens an array or object, else CSV.
[[nodiscard]] ParsedRecords ParseRecords(std::string_view text);

} // namespace corvane
