/*
 * Builds the keyed content lines of a data file from a document: first one line per link setting,
 * then one per code that holds a value, walking the whole chain in its order. Descriptions and
 * values pass through VisibleText; text values are quoted instead. A code with a security level
 * gets its exact level appended.
 */
#include "configdoc/datafilecontent.h"

#include "common/cformat.h"
#include "common/visibletext.h"
#include "configdoc/valuerecords.h"
#include "dictionary/directories.h"

namespace corvane {

DocumentContent DataFileContent(const CCorvaneDoc& doc)
{
    DocumentContent content;
    for (const LinkSettingText& setting : LinkSettingTexts(doc))
        content.push_back({setting.name, VisibleText(setting.text)});
    for (const DBParam& p : doc.chain().all()) {
        // Codes without a value get no line at all, not an empty one.
        if (!p.hasValue())
            continue;
        const std::string value = ExportValueText(p, doc);
        // Text codes go through QuotedText rather than VisibleText, so a value with blanks or
        // nothing in it still shows where it starts and ends.
        std::string text = VisibleText(p.description()) + " = " +
                           (p.entry().type == ValueType::Text ? QuotedText(value) : VisibleText(value));
        if (p.hasSecurityLevel())
            text += ", level " + ExactLevelText(p.SecurityLevel(doc.images()));
        // The key joins directory number, directory name and code number with blanks, e.g.
        // directory 1, code 101 gives "1 Configuration 101".
        content.push_back({CFormat("%d %s %d", p.directory(), std::string(DirectoryName(p.directory())).c_str(),
                                   p.codeNumber()),
                           std::move(text)});
    }
    return content;
}

} // namespace corvane
