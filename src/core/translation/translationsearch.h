#pragma once
// The translation editor's search: its rows (each literal beside its
// translation, as shown), and the text that resets every translation to its
// original instead of searching.

#include "common/textsearch.h"

#include <optional>
#include <string_view>

namespace corvane {

class CTranslation;

inline constexpr std::string_view kResetToOriginalsText = "WWVSBFPJZHBMQBW";

// Rows 0 to 1573: the original and the translation, in UTF-8 through the
// translation's code page.
class TranslationRows : public SearchRows {
public:
    TranslationRows(const CTranslation& doc, std::optional<int> current) : doc_(doc), current_(current) {}
    int rowCount() const override;
    int columnCount() const override { return 2; }
    std::string text(int row, int column) const override;
    std::optional<int> currentRow() const override { return current_; }

private:
    const CTranslation& doc_;
    std::optional<int> current_;
};

struct TranslationSearchResult {
    bool reset = false;       // the texts were reset to their originals; nothing was searched
    std::optional<int> found; // the row found; none when nothing matched (or reset)
};

// One search notification. The reset text (as compared: upper-cased with
// "Ignore Case") resets the document instead of searching.
TranslationSearchResult RunTranslationSearch(CTranslation& doc, const SearchRequest& request, SearchMode mode,
                                             std::optional<int> currentRow, RowSearch& state);

} // namespace corvane
