/*
 * Tests the text search. SearchRequest decides whether one text matches. FindRow walks a
 * SearchRows table in a mode and direction from an anchor row. RowSearch keeps that anchor between
 * runs, SearchHistory keeps recent texts, and FindControls tracks which find buttons are enabled.
 * The Rows fake records each row whose first column is read, which exposes the order in which
 * FindRow visits rows.
 */
#include "common/textsearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using D = SearchDirection;
using M = SearchMode;

TEST(TextSearch, MatchContainsTheTextAsTypedOrUpperCased)
{
    struct Case {
        const char* text;
        bool ignoreCase;
        const char* candidate;
        bool match;
    };
    const Case cases[] = {
        {"Batch", false, "Product Run Data for Batch", true},
        {"batch", false, "Product Run Data for Batch", false},
        {"batch", true, "Product Run Data for Batch", true},
        {"BATCH", true, "batch done", true},
        {"Run  Data", false, "Run Data", false},
        {"data x", true, "Data", false},
        {"\xc3\xa4rger", true, "\xc3\x84RGER", true},   // a non-ASCII letter folds too
        {"\xc3\xa4rger", false, "\xc3\x84RGER", false},
        {"", false, "anything", true},
    };
    for (const Case& c : cases) {
        SearchRequest request(c.text, c.ignoreCase, false, D::Forward);
        EXPECT_EQ(request.Match(c.candidate), c.match) << c.text << " in " << c.candidate;
    }
    // With ignoreCase, comparedText is the upper-cased text while text() keeps it as typed;
    // without ignoreCase, comparedText is the typed text.
    SearchRequest typed("wwvsbfpjzhbmqbw", true, false, D::Forward);
    EXPECT_EQ(typed.text(), "wwvsbfpjzhbmqbw");
    EXPECT_EQ(typed.upperText(), "WWVSBFPJZHBMQBW");
    EXPECT_EQ(typed.comparedText(), "WWVSBFPJZHBMQBW");
    EXPECT_EQ(SearchRequest("abc", false, false, D::Forward).comparedText(), "abc");
}

// Rows of one or two texts that record which rows the search looked at.
class Rows : public SearchRows {
public:
    explicit Rows(std::vector<std::vector<std::string>> texts, std::optional<int> current = std::nullopt)
        : texts_(std::move(texts)), current_(current)
    {
    }
    int rowCount() const override { return static_cast<int>(texts_.size()); }
    // Takes the width from the first row, so the table must not be empty.
    int columnCount() const override { return static_cast<int>(texts_.front().size()); }
    std::string text(int row, int column) const override
    {
        // Only column 0 is recorded, so a row appears once in examined however many of its columns
        // are read.
        if (column == 0)
            examined.push_back(row);
        return texts_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    std::optional<int> currentRow() const override { return current_; }

    // Mutable so that the const text() can record its reads.
    mutable std::vector<int> examined;

private:
    std::vector<std::vector<std::string>> texts_;
    std::optional<int> current_;
};

TEST(TextSearch, StartRowDirectionAndNoWrap)
{
    Rows rows({{"alpha"}, {"beta"}, {"Gamma"}, {"alpha two"}, {"delta"}, {"beta two"}});
    struct Case {
        const char* what;
        M mode;
        D direction;
        std::optional<int> anchor;
        const char* text;
        std::optional<int> found;
    };
    // Find ignores the anchor: forward starts at row 0 and backward at the last row. FindNext
    // starts one row past the anchor in the search direction and does not wrap; without an anchor
    // it acts like Find. FindFromCursor includes the anchor row itself, so backward from row 4 for
    // "beta" visits rows 4, 3, 2 and 1 and stops at 1.
    const Case cases[] = {
        {"find forward starts at the first row", M::Find, D::Forward, 4, "alpha", 0},
        {"find backward starts at the last row", M::Find, D::Backward, 1, "alpha", 3},
        {"next forward goes on after the anchor", M::FindNext, D::Forward, 0, "alpha", 3},
        {"next backward goes on before the anchor", M::FindNext, D::Backward, 3, "alpha", 0},
        {"next forward after the last hit finds nothing", M::FindNext, D::Forward, 3, "alpha", std::nullopt},
        {"next backward before the first row finds nothing", M::FindNext, D::Backward, 0, "alpha", std::nullopt},
        {"next past the last row finds nothing", M::FindNext, D::Forward, 5, "a", std::nullopt},
        {"next without an earlier hit starts as find", M::FindNext, D::Forward, std::nullopt, "beta", 1},
        {"from cursor finds the cursor row itself", M::FindFromCursor, D::Forward, 3, "alpha", 3},
        {"from cursor backward", M::FindFromCursor, D::Backward, 4, "beta", 1},
        {"from cursor without a cursor starts as find", M::FindFromCursor, D::Backward, std::nullopt, "beta", 5},
        {"case counts without ignore case", M::Find, D::Forward, std::nullopt, "gamma", std::nullopt},
        {"created searches nothing", M::Created, D::Forward, std::nullopt, "alpha", std::nullopt},
    };
    for (const Case& c : cases) {
        SearchRequest request(c.text, false, c.mode == M::FindFromCursor, c.direction);
        EXPECT_EQ(FindRow(rows, request, c.mode, c.anchor), c.found) << c.what;
    }
    // A table with one row finds that row.
    EXPECT_EQ(FindRow(Rows({{"x"}}), SearchRequest("x", false, false, D::Forward), M::Find, std::nullopt), 0);
}

TEST(TextSearch, BackwardFromTheStartExaminesTheLastRowFirstAndTheFirstLast)
{
    Rows rows({{"a"}, {"b"}, {"c"}, {"d"}});
    EXPECT_EQ(FindRow(rows, SearchRequest("none", false, false, D::Backward), M::Find, std::nullopt), std::nullopt);
    // Backward Find visits rows from the last down to the first.
    EXPECT_EQ(rows.examined, (std::vector<int>{3, 2, 1, 0}));
    rows.examined.clear();
    EXPECT_EQ(FindRow(rows, SearchRequest("none", false, false, D::Forward), M::FindNext, 1), std::nullopt);
    // FindNext forward from row 1 reads only rows 2 and 3 and never wraps back to row 0.
    EXPECT_EQ(rows.examined, (std::vector<int>{2, 3}));
}

TEST(TextSearch, ARowMatchesInAnyOfItsTexts)
{
    // Original and translation, as a translation list offers them.
    Rows rows({{"Batch Done", "Charge fertig"}, {"Meter", "Zaehler"}, {"Alarm", "Alarm"}});
    // The hit is in the second column, found without regard to case.
    EXPECT_EQ(FindRow(rows, SearchRequest("zaehl", true, false, D::Forward), M::Find, std::nullopt), 1);
    EXPECT_EQ(FindRow(rows, SearchRequest("Batch", false, false, D::Backward), M::Find, std::nullopt), 0);
}

TEST(TextSearch, RowSearchGoesOnFromTheLastHitOrTheCurrentRow)
{
    const std::vector<std::vector<std::string>> texts{{"x1"}, {"y"}, {"x2"}, {"y"}, {"x3"}};
    const SearchRequest x("x", false, false, D::Forward);

    // A list goes on from its last hit, whatever is selected meanwhile; a miss
    // keeps the last hit.
    RowSearch list;
    // The default RowSearch anchors on its own last hit and ignores the table's current row 3.
    // Trace: Find gives 0, FindNext gives 2, the "zz" miss keeps 2, FindNext gives 4, then
    // nothing. FindFromCursor then starts at the last hit, 4, itself, and Created leaves lastFound
    // at 4.
    Rows selectedAtThree(texts, 3);
    EXPECT_EQ(list.run(selectedAtThree, x, M::Find), 0);
    EXPECT_EQ(list.run(selectedAtThree, x, M::FindNext), 2);
    EXPECT_EQ(list.run(selectedAtThree, SearchRequest("zz", false, false, D::Forward), M::FindNext), std::nullopt);
    EXPECT_EQ(list.lastFound(), 2);
    EXPECT_EQ(list.run(selectedAtThree, x, M::FindNext), 4);
    EXPECT_EQ(list.run(selectedAtThree, x, M::FindNext), std::nullopt);
    EXPECT_EQ(list.run(selectedAtThree, x, M::FindFromCursor), 4);
    EXPECT_EQ(list.run(selectedAtThree, x, M::Created), std::nullopt);
    EXPECT_EQ(list.lastFound(), 4);

    // The browser goes on after the node selected now.
    RowSearch browser(RowSearch::Anchor::CurrentRow);
    // With the CurrentRow anchor, FindNext starts after the table's current row; with no current
    // row it starts at row 0, as Find does.
    EXPECT_EQ(browser.run(Rows(texts, 0), x, M::FindNext), 2);
    EXPECT_EQ(browser.run(Rows(texts, 3), x, M::FindNext), 4);
    EXPECT_EQ(browser.run(Rows(texts, std::nullopt), x, M::FindNext), 0);
}

TEST(TextSearch, HistoryKeepsTheFifteenMostRecentFirst)
{
    SearchHistory history;
    // Each add goes to the front, and entries beyond fifteen drop off the end, leaving "text 17"
    // down to "text 3".
    for (int i = 1; i <= 17; ++i)
        history.add("text " + std::to_string(i));
    ASSERT_EQ(history.entries().size(), 15u);
    EXPECT_EQ(history.entries().front(), "text 17");
    EXPECT_EQ(history.entries().back(), "text 3");

    history.add("text 17"); // a repeat goes to the top again
    // The earlier copy of the repeat stays, so entries 0 and 1 both hold it and "text 3" drops
    // out. The empty text is not added.
    history.add("");
    EXPECT_EQ(history.entries().size(), 15u);
    EXPECT_EQ(history.entries()[0], "text 17");
    EXPECT_EQ(history.entries()[1], "text 17");
    EXPECT_EQ(history.entries().back(), "text 4");
}

TEST(TextSearch, ControlsFollowTheTextAndTheFindButton)
{
    // With an empty text neither Find nor Find Next is enabled, and the default settings turn
    // fromCursor and backward on.
    FindControls c = FindControls::Initial({}, "");
    EXPECT_FALSE(c.find);
    EXPECT_FALSE(c.findNext);
    EXPECT_TRUE(c.fromCursor);
    EXPECT_TRUE(c.backward);

    // Editing enables Find; Find Next is enabled only after findPressed. An empty text disables
    // both buttons.
    c.textEdited("Bat");
    EXPECT_TRUE(c.find);
    EXPECT_FALSE(c.findNext);
    c.findPressed();
    EXPECT_TRUE(c.findNext);
    c.textEdited("Batc"); // a changed text must be found afresh
    EXPECT_TRUE(c.find);
    EXPECT_FALSE(c.findNext);
    c.findPressed();
    c.textEdited("");
    EXPECT_FALSE(c.find);
    EXPECT_FALSE(c.findNext);

    const FindControls browser = FindControls::Initial({.fromCursor = false, .backward = false}, "Meter");
    EXPECT_TRUE(browser.find);
    EXPECT_FALSE(browser.fromCursor);
    EXPECT_FALSE(browser.backward);
    // The from-cursor choice decides which mode the Find button runs.
    EXPECT_EQ(FindButtonMode(false), M::Find);
    EXPECT_EQ(FindButtonMode(true), M::FindFromCursor);
}

} // namespace
} // namespace corvane
