/*
 * Filters the parameter rows of every directory by a typed text and by whether a code differs from
 * a new document. FilteredParamRows gathers each directory's rows from ParamListRows, drops
 * unchanged codes when changedOnly is set, and keeps rows matching the text through
 * RowMatchesText. ChangedFromNew compares against one default-constructed ValueImages shared by
 * all calls.
 */
#include "configdoc/paramfilter.h"

#include "configdoc/corvanedoc.h"
#include "dictionary/dbparam.h"
#include "dictionary/directories.h"
#include "dictionary/valueimages.h"

#include <algorithm>
#include <cctype>

namespace corvane {
namespace {

std::string_view Trimmed(std::string_view text)
{
    // Only blanks and tabs are trimmed; other whitespace counts as part of the search text.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                       [](char a, char b) { return Lower(a) == Lower(b); }) != haystack.end();
}

bool IsNumber(std::string_view text)
{
    // At most four digits, so std::stoi below cannot overflow; "0101" still matches code 101.
    return !text.empty() && text.size() <= 4 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const ValueImages& NewDocumentImages()
{
    // A default-constructed image set stands for a new data file and is built once, on first use.
    static const ValueImages images{};
    return images;
}

} // namespace

bool ParamFilter::active() const
{
    return changedOnly || !Trimmed(text).empty();
}

bool RowMatchesText(const ParamRow& row, std::string_view value, std::string_view text)
{
    text = Trimmed(text);
    if (text.empty())
        return true;
    // A number that is not the code number is still searched for as text, so "10" also finds "10
    // sec" in a value.
    if (IsNumber(text) && row.param->codeNumber() == std::stoi(std::string(text)))
        return true;
    return ContainsNoCase(row.description, text) || ContainsNoCase(value, text);
}

bool ChangedFromNew(const DBParam& param, const ValueImages& images)
{
    const ValueImages& fresh = NewDocumentImages();
    return param.ValueText(images) != param.ValueText(fresh) ||
           (param.hasSecurityLevel() && param.SecurityLevel(images) != param.SecurityLevel(fresh));
}

std::vector<ParamRow> FilteredParamRows(CCorvaneDoc& doc, const ParamFilter& filter, int charSet)
{
    std::vector<ParamRow> rows;
    for (int directory = 0; directory < kDirectoryCount; ++directory) {
        for (ParamRow& row : ParamListRows(doc, directory)) {
            // The changed-only test uses the document's own images and runs before the text match.
            if (filter.changedOnly && !ChangedFromNew(*row.param, doc.images()))
                continue;
            const bool text = row.param->entry().type == ValueType::Text;
            // Text values are converted from the controller's character set to UTF-8 first, so
            // they compare in the same encoding as the filter text.
            if (!RowMatchesText(row, text ? ControllerTextToUtf8(row.value, charSet) : row.value, filter.text))
                continue;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

} // namespace corvane
