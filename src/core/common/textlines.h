#pragma once
// The lines of a text form, each without its line feed and a carriage return
// before it; a text ending with a line feed has no empty line after it. Line
// N of a refusal is element N-1.

#include <string_view>
#include <vector>

namespace corvane {

inline std::vector<std::string_view> TextLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view row = text.substr(at, end - at);
        if (row.ends_with('\r'))
            row.remove_suffix(1);
        lines.push_back(row);
        at = end + 1;
    }
    return lines;
}

} // namespace corvane
