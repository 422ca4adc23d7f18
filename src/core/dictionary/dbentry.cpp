/*
 * Derives a dictionary entry's storage width, its shown description (the text before the first
 * '{') and the number its description starts with.
 */
#include "dictionary/dbentry.h"

namespace corvane {

std::size_t DBEntry::storageWidth() const
{
    if (type == ValueType::Text)
        return static_cast<std::size_t>(maximum) + 1;
    return ScalarWidth(type);
}

std::string_view DBEntry::shownDescription() const
{
    std::string_view d = description;
    return d.substr(0, d.find('{'));
}

int DBEntry::codeNumber() const
{
    // Reads leading digits only: "512 BP" gives 512, and a description that starts with a
    // non-digit gives 0.
    int n = 0;
    for (char c : description) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace corvane
