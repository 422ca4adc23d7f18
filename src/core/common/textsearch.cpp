/*
 * Decides whether a text matches, where a search starts and how it walks an owner's rows, and
 * keeps the dialog's history and control state. RowSearch::run picks the anchor, FindRow asks
 * SearchStartRow where to begin and then tests each row's columns with SearchRequest::Match, and a
 * hit becomes the anchor for the next Find Next.
 */
#include "common/textsearch.h"

#include <QString>

#include <algorithm>

namespace corvane {

std::string SearchUpperCase(std::string_view text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Non-ASCII text goes through Qt's Unicode upper-casing, whose result may differ in byte
    // length from the input; the loop below only touches a to z.
    if (!ascii)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// upper_ is built from text_, so text_ must stay declared before upper_; otherwise it would read a
// moved-from or unbuilt string.
SearchRequest::SearchRequest(std::string text, bool ignoreCase, bool fromCursor, SearchDirection direction)
    : text_(std::move(text)), upper_(SearchUpperCase(text_)), ignoreCase_(ignoreCase), fromCursor_(fromCursor),
      direction_(direction)
{
}

bool SearchRequest::Match(std::string_view candidate) const
{
    if (!ignoreCase_)
        return candidate.find(text_) != std::string_view::npos;
    return SearchUpperCase(candidate).find(upper_) != std::string::npos;
}

std::optional<int> SearchStartRow(int rowCount, const SearchRequest& request, SearchMode mode,
                                  std::optional<int> anchor)
{
    const bool forward = request.direction() == SearchDirection::Forward;
    // With no rows, first is 0 or -1, and the range check below gives none.
    const int first = forward ? 0 : rowCount - 1;
    int start = first;
    switch (mode) {
    case SearchMode::Created:
        return std::nullopt;
    case SearchMode::Find:
        break;
    case SearchMode::FindFromCursor:
        if (anchor)
            start = *anchor;
        break;
    case SearchMode::FindNext:
        // Without an earlier hit, Find Next starts where Find does.
        if (anchor)
            start = *anchor + (forward ? 1 : -1);
        break;
    }
    // Also rejects an anchor left over from a longer list.
    if (start < 0 || start >= rowCount)
        return std::nullopt;
    return start;
}

std::optional<int> FindRow(const SearchRows& rows, const SearchRequest& request, SearchMode mode,
                           std::optional<int> anchor)
{
    const int count = rows.rowCount();
    const std::optional<int> start = SearchStartRow(count, request, mode, anchor);
    if (!start)
        return std::nullopt;
    const int step = request.direction() == SearchDirection::Forward ? 1 : -1;
    const int columns = rows.columnCount();
    for (int row = *start; row >= 0 && row < count; row += step)
        for (int column = 0; column < columns; ++column)
            if (request.Match(rows.text(row, column)))
                return row;
    return std::nullopt;
}

std::optional<int> RowSearch::run(const SearchRows& rows, const SearchRequest& request, SearchMode mode)
{
    std::optional<int> anchor;
    if (mode == SearchMode::FindFromCursor)
        anchor = rows.currentRow();
    else if (mode == SearchMode::FindNext)
        anchor = anchor_ == Anchor::CurrentRow ? rows.currentRow() : lastFound_;
    const std::optional<int> found = FindRow(rows, request, mode, anchor);
    if (found)
        lastFound_ = found;
    return found;
}

void SearchHistory::add(std::string text)
{
    if (text.empty())
        return;
    // A text already in the history is added again, not moved up.
    entries_.push_front(std::move(text));
    while (entries_.size() > kSearchHistorySize)
        entries_.pop_back();
}

FindControls FindControls::Initial(const SearchFeatures& features, std::string_view text)
{
    FindControls c;
    c.find = !text.empty();
    c.findNext = false;
    c.fromCursor = features.fromCursor;
    c.backward = features.backward;
    return c;
}

void FindControls::textEdited(std::string_view text)
{
    find = !text.empty();
    findNext = false;
}

} // namespace corvane
