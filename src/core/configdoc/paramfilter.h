#pragma once
// Finding program codes across all directories: by number, by part of the
// description or of the value, and only those changed from a new data file.

#include "configdoc/configview.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class CCorvaneDoc;
class DBParam;
struct ValueImages;

// The title of the column that names each found code's directory.
inline constexpr const char* kDirectoryColumnTitle = "Directory";

struct ParamFilter {
    std::string text;         // a code number, or part of a description or of a value (UTF-8)
    bool changedOnly = false; // only codes that differ from a new data file's

    // Without text or "changed only" the list shows one directory as usual.
    bool active() const;
};

// Whether a row matches the text: the code number itself, or the text within
// the description or within the value as the list shows it (`value`, UTF-8),
// either case-insensitive for ASCII letters. Leading and trailing blanks of
// the text do not count; an empty text matches every row.
bool RowMatchesText(const ParamRow& row, std::string_view value, std::string_view text);

// Whether the code's value or security level differs from what a new
// document holds for it.
bool ChangedFromNew(const DBParam& param, const ValueImages& images);

// The rows of every directory (in directory order, less the codes a meter
// directory hides) that pass the filter; text codes are matched as shown in
// the character set `charSet`.
std::vector<ParamRow> FilteredParamRows(CCorvaneDoc& doc, const ParamFilter& filter, int charSet);

} // namespace corvane
