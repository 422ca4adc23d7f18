#pragma once
// A list of refusals or exceptions shown to a person: the first few, then how
// many more, so a damaged input of a million rows gives a screenful, not a
// million lines.

#include "common/cformat.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvane {

inline constexpr std::size_t kShownListItems = 20;

// The lines to show of a list of `count` items: `line(i)` for the first
// kShownListItems, then "... and N more".
template <class LineOf>
std::vector<std::string> ShownList(std::size_t count, LineOf&& line)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count && i < kShownListItems; ++i)
        lines.push_back(line(i));
    if (count > kShownListItems)
        lines.push_back(CFormat("... and %zu more", count - kShownListItems));
    return lines;
}

} // namespace corvane
