#pragma once
// The rules of the one text search of the program: the match rule, where a
// search starts and which way it goes, the search box's history and the
// enabling of the search dialog's controls. Every window that searches its
// rows plugs in through SearchRows and keeps a RowSearch.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

enum class SearchDirection { Forward = 0, Backward = 1 };

// Why the search dialog calls its owner.
enum class SearchMode {
    Created = 1,        // the dialog exists; nothing to search yet
    Find = 2,           // "&Find" from the first (or, backward, the last) row
    FindNext = 3,       // "Find &Next": one row on from the anchor
    FindFromCursor = 4, // "&Find" with "&Find From Cursor": from the owner's current row
};

// Upper case as the search compares it: ASCII at once, other UTF-8 text by
// its Unicode case mapping.
std::string SearchUpperCase(std::string_view text);

// What the dialog holds when it asks its owner to search. Texts are UTF-8, as shown.
class SearchRequest {
public:
    SearchRequest() = default;
    SearchRequest(std::string text, bool ignoreCase, bool fromCursor, SearchDirection direction);

    const std::string& text() const { return text_; }
    const std::string& upperText() const { return upper_; }
    // The text compared: the upper-case copy with "Ignore Case", else as typed.
    const std::string& comparedText() const { return ignoreCase_ ? upper_ : text_; }
    bool ignoreCase() const { return ignoreCase_; }
    bool fromCursor() const { return fromCursor_; }
    SearchDirection direction() const { return direction_; }

    // Whether the candidate contains the search text (both upper-cased with
    // "Ignore Case"). An empty search text is contained in everything.
    bool Match(std::string_view candidate) const;

private:
    std::string text_;
    std::string upper_;
    bool ignoreCase_ = false;
    bool fromCursor_ = false;
    SearchDirection direction_ = SearchDirection::Forward;
};

// The rows an owner offers to the search, each of one or more texts as the
// person sees them. A row matches when any of its texts does.
class SearchRows {
public:
    virtual ~SearchRows() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const { return 1; }
    virtual std::string text(int row, int column) const = 0;
    // The selected row, if any; where "&Find From Cursor" starts.
    virtual std::optional<int> currentRow() const = 0;
};

// The row a search notification starts at; none when there is nowhere to go
// (Find Next past either end). `anchor` is the row Find Next steps from.
std::optional<int> SearchStartRow(int rowCount, const SearchRequest& request, SearchMode mode,
                                  std::optional<int> anchor);

// Walks from the start row in the request's direction to either end, without
// wrapping; the first matching row, or none.
std::optional<int> FindRow(const SearchRows& rows, const SearchRequest& request, SearchMode mode,
                           std::optional<int> anchor);

// An owner's search state: the row last found, from which Find Next goes on.
class RowSearch {
public:
    // What Find Next steps from: the row last found (lists), or the owner's
    // current row (the data item browser, whose selection moves freely).
    enum class Anchor { LastFound, CurrentRow };

    explicit RowSearch(Anchor anchor = Anchor::LastFound) : anchor_(anchor) {}

    // Runs one notification: none for Created or when nothing matches (the
    // owner then shows kTextNotFound); a hit is remembered.
    std::optional<int> run(const SearchRows& rows, const SearchRequest& request, SearchMode mode);

    std::optional<int> lastFound() const { return lastFound_; }
    void forget() { lastFound_.reset(); }

private:
    Anchor anchor_;
    std::optional<int> lastFound_;
};

inline constexpr std::string_view kTextNotFound = "Text Not Found";

// The search box's history: most recent first, at most kSearchHistorySize.
inline constexpr std::size_t kSearchHistorySize = 15;

class SearchHistory {
public:
    // Puts the text at the top; the oldest entry goes when there are too many.
    // An empty text is not kept.
    void add(std::string text);
    const std::deque<std::string>& entries() const { return entries_; }

private:
    std::deque<std::string> entries_;
};

// What an owner offers besides a forward search from the start.
struct SearchFeatures {
    bool fromCursor = true;
    bool backward = true;
};

// Which of the dialog's controls are enabled, and how they follow its use.
struct FindControls {
    bool find = false;
    bool findNext = false;
    bool fromCursor = true;
    bool backward = true;

    static FindControls Initial(const SearchFeatures& features, std::string_view text);
    // Editing the search text: "&Find" only with a text, "Find &Next" never.
    void textEdited(std::string_view text);
    // "&Find" was pressed: "Find &Next" may continue it.
    void findPressed() { findNext = true; }
};

// The mode "&Find" asks for.
constexpr SearchMode FindButtonMode(bool fromCursor)
{
    return fromCursor ? SearchMode::FindFromCursor : SearchMode::Find;
}

} // namespace corvane
