/*
 * Lists a translation as keyed content lines: name, character set, then each non-empty
 * translatable text, all shown in UTF-8 through the character set's code page.
 */
#include "translation/translationcontent.h"

#include "common/cformat.h"
#include "common/codepage.h"
#include "common/visibletext.h"

namespace corvane {

DocumentContent TranslationContent(const CTranslation& doc)
{
    const CodePage& codePage = CodePage::ForCharacterSet(doc.characterSet());
    DocumentContent content;
    content.push_back({"name", QuotedText(codePage.toUtf8(doc.name()))});
    content.push_back({"character set", CFormat("%d (code page %d)", doc.characterSet(), codePage.number())});
    // The end marker 1574 lies outside the loop and empty texts are skipped, so the "text N" keys
    // can have gaps.
    for (int i = 0; i < kTranslatableTexts; ++i)
        if (!doc.text(i).empty())
            content.push_back({CFormat("text %d", i), QuotedText(codePage.toUtf8(doc.text(i)))});
    return content;
}

} // namespace corvane
