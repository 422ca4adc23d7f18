/*
 * Splits each stored record at its commas without trimming, shows a five-field record as labelled
 * quoted texts and any other record as the whole quoted text, then orders the cards by their first
 * field and numbers repeated IDs. The IDs are views into the database's records, so the database
 * must not change while this runs.
 */
#include "carddb/cardcontent.h"

#include "common/cformat.h"
#include "common/visibletext.h"

#include <algorithm>
#include <map>
#include <utility>

namespace corvane {
namespace {

// Unlike Field, this keeps white space and every field. A record without a comma gives one field,
// so fields[0] always exists; "A,,b" gives "A", "" and "b".
std::vector<std::string_view> SplitFields(std::string_view record)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = record.find(',');
        fields.push_back(record.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        record.remove_prefix(comma + 1);
    }
}

} // namespace

DocumentContent CardContent(const CDatabase& db)
{
    struct Card {
        std::string_view id;
        std::string text;
    };
    std::vector<Card> cards;
    for (const std::string& record : db.records()) {
        const std::vector<std::string_view> fields = SplitFields(record);
        std::string text;
        if (fields.size() == 5)
            text = "pin " + QuotedText(fields[4]) + " field1 " + QuotedText(fields[1]) + " field2 " +
                   QuotedText(fields[2]) + " field3 " + QuotedText(fields[3]);
        else
            text = "record " + QuotedText(record);
        cards.push_back({fields[0], std::move(text)});
    }
    // The sort is stable, so cards with the same ID keep the database's order and "#2" goes to the
    // later one.
    std::stable_sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) { return a.id < b.id; });

    DocumentContent content;
    std::map<std::string_view, int> seen;
    for (Card& card : cards) {
        std::string key = "card " + VisibleText(card.id);
        // seen counts each ID, so the first card with an ID keeps the bare key.
        if (const int count = ++seen[card.id]; count > 1)
            key += CFormat(" #%d", count);
        content.push_back({std::move(key), std::move(card.text)});
    }
    return content;
}

} // namespace corvane
