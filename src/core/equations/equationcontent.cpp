#include "equations/equationcontent.h"

#include "common/cformat.h"
#include "common/visibletext.h"
#include "equations/equationparser.h"
#include "equations/expressiontext.h"

namespace corvane {
namespace {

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
    text = VisibleText(text);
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
            content.push_back({CFormat("comment %d.%d", records, ++comments), LineText(line, doc.lines())});
            continue;
        }
        comments = 0;
        content.push_back({CFormat("line %d", ++records), LineText(line, doc.lines())});
    }
    return content;
}

} // namespace corvane
