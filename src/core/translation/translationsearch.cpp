/*
 * Lets the generic row search walk a translation, with each row pairing a literal (column 0) and
 * its translation (column 1), both in UTF-8. A search notification either runs that search or,
 * when the compared text contains kResetToOriginalsText, resets the document instead.
 */
#include "translation/translationsearch.h"

#include "dictionary/literals.h"
#include "common/codepage.h"
#include "translation/translation.h"

namespace corvane {

int TranslationRows::rowCount() const { return kTranslatableTexts; }

std::string TranslationRows::text(int row, int column) const
{
    const CodePage& page = CodePage::ForCharacterSet(doc_.characterSet());
    return page.toUtf8(column == 0 ? Literal(row) : std::string_view(doc_.text(row)));
}

TranslationSearchResult RunTranslationSearch(CTranslation& doc, const SearchRequest& request, SearchMode mode,
                                             std::optional<int> currentRow, RowSearch& state)
{
    TranslationSearchResult result;
    // A Created notification searches and resets nothing.
    if (mode == SearchMode::Created)
        return result;
    if (request.comparedText().find(kResetToOriginalsText) != std::string::npos) {
        doc.ResetToOriginals();
        result.reset = true;
        return result;
    }
    result.found = state.run(TranslationRows(doc, currentRow), request, mode);
    return result;
}

} // namespace corvane
