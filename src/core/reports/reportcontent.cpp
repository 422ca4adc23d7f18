/*
 * Renders a report or display as keyed content lines: the document options first, then one line
 * per item in the stored line-then-column order. Each item's line comes from ItemText, which shows
 * the printed text when the item prints one and otherwise the register it reads, followed by only
 * those options that are set away from zero or normal.
 */
#include "reports/reportcontent.h"

#include "common/cformat.h"
#include "common/visibletext.h"
#include "reports/reportimage.h"
#include "reports/reportitem.h"

#include <map>
#include <utility>

namespace corvane {
namespace {

std::string ItemText(const CReport& doc, const ReportItem& item)
{
    std::string text;
    bool showsFormat = true;
    // The printed bytes are in the document's code page and are converted to UTF-8 before quoting.
    if (const auto printed = ItemImageText(item)) {
        text = "text " + QuotedText(ItemTextUtf8(doc, *printed));
        // The default "%s" is left out for a text; register items always show their format.
        showsFormat = item.format != "%s";
    } else {
        text = CFormat("%s 0x%08X ", item.itemType == ItemType::DataValueText ? "option text" : "value",
                       item.registerId) +
               QuotedText(item.registerName());
    }
    if (showsFormat)
        text += " format " + QuotedText(item.format);
    if (item.referenceId != 0)
        text += CFormat(" reference 0x%08X", item.referenceId);
    if (item.offsetFromReference != 0)
        text += " offset from reference";
    if (item.printCondition != 0)
        text += CFormat(" condition %d", item.printCondition);
    if (item.isDisplayItem()) {
        const auto& shown = static_cast<const DisplayItem&>(item);
        text += CFormat(" font %d", shown.font);
        // Reverse gets a word, normal nothing, and any other attribute its number.
        if (shown.attribute == kReverseAttribute)
            text += " reverse";
        else if (shown.attribute != kNormalAttribute)
            text += CFormat(" attribute %d", shown.attribute);
    }
    return text;
}

} // namespace

DocumentContent ReportContent(const CReport& doc)
{
    DocumentContent content;
    content.push_back({"title", QuotedText(doc.title)});
    content.push_back({"page size", CFormat("%d columns x %d lines", doc.columns(), doc.linesPerPage())});
    // Pages and form feed are listed only for reports.
    if (!doc.isDisplay())
        content.push_back({"pages", CFormat("%d", doc.pages())});
    const std::string_view charSetName = CharSetName(doc.charSet);
    content.push_back({"character set", CFormat("%d", doc.charSet) +
                                            (charSetName.empty() ? "" : " " + std::string(charSetName))});
    if (!doc.isDisplay())
        content.push_back({"form feed", doc.endWithFormFeed != 0 ? "yes" : "no"});
    std::map<std::pair<int, int>, int> seen;
    for (const auto& item : doc.items()) {
        // Counts per cell: two items stored at (1,4) give keys "item 2,5" and "item 2,5 #2".
        const int count = ++seen[{item->line, item->column}];
        std::string key = CFormat("item %d,%d", item->line + 1, item->column + 1);
        if (count > 1)
            key += CFormat(" #%d", count);
        content.push_back({std::move(key), ItemText(doc, *item)});
    }
    return content;
}

} // namespace corvane
