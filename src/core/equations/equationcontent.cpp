#include "equations/equationcontent.h"

#include "common/cformat.h"
#include "common/visibletext.h"
#include "equations/equationparser.h"
#include "equations/expressiontext.h"

#include <charconv>
#include <cstdlib>

namespace corvane {
namespace {

// The floating constants the label rounds (it shows six digits), as the
// controller keeps them: in single precision, each in its shortest text.
std::string RoundedConstants(const CEquation& line)
{
    std::string rounded;
    for (std::size_t i = 0; i < line.kinds.size(); ++i) {
        if (line.kinds[i] != equations::kFloatConstant)
            continue;
        const auto kept = static_cast<float>(line.values[i]);
        const std::string shown = OperandText(line.kinds[i], line.values[i]);
        if (static_cast<float>(std::strtod(shown.c_str(), nullptr)) == kept)
            continue;
        char digits[32];
        const auto written = std::to_chars(digits, digits + sizeof digits, kept);
        rounded += (rounded.empty() ? "" : ", ") + std::string(digits, written.ptr);
    }
    return rounded.empty() ? rounded : " (constants " + rounded + ")";
}

std::string LineText(const CEquation& line, std::span<const CEquation> set)
{
    if (line.isComment()) {
        std::string_view comment = line.text;
        if (comment.starts_with(kCommentPrefix))
            comment.remove_prefix(std::string_view(kCommentPrefix).size());
        return QuotedText(comment);
    }
    std::string text = DisplayText(line, set);
    // A line that does not validate lists as "?"; its stored form tells such lines apart.
    if (text == "?")
        text = CFormat("? target %d index %d: ", line.target, line.index) + ExpressionText(line);
    text = VisibleText(text) + RoundedConstants(line);
    if (line.disabled != 0)
        text += " (disabled)";
    return text;
}

} // namespace

DocumentContent EquationContent(const CEquationDoc& doc)
{
    DocumentContent content;
    content.push_back({"name", QuotedText(doc.name())});
    content.push_back({"disable all", doc.disableAll() ? "yes" : "no"});
    int records = 0;  // lines before this one that the controller runs
    int comments = 0; // comments since the last of them
    for (const CEquation& line : doc.lines()) {
        if (line.isComment()) {
            content.push_back({CFormat("comment %d.%d", records, ++comments), LineText(line, doc.lines()), true});
            continue;
        }
        comments = 0;
        content.push_back({CFormat("line %d", ++records), LineText(line, doc.lines()), true});
    }
    return content;
}

} // namespace corvane
