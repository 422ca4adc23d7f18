/*
 * Reads a --help text back into a HelpText. ParseHelp splits it into lines and takes a leading
 * "usage:" line, plus the indented lines below it that repeat the program name. It then sorts the
 * rest into paragraph, item and literal blocks by indentation, double-space gaps and blank lines.
 */
#include "helptext.h"

#include <cctype>

namespace corvane::docgen {

namespace {

// An all-space line counts as indented by its whole length.
std::size_t IndentOf(const std::string& line)
{
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? line.size() : first;
}

bool IsBlank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

bool StartsWithUsage(const std::string& line)
{
    if (line.size() < 6)
        return false;
    std::string head = line.substr(0, 6);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head == "usage:";
}

} // namespace

// A trailing newline adds no empty last line, and empty text gives no lines; blank lines inside
// are kept.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Only spaces are trimmed; tabs stay.
std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

HelpText ParseHelp(std::string_view text)
{
    HelpText help;
    const std::vector<std::string> lines = SplitLines(text);
    std::size_t i = 0;
    if (i < lines.size() && StartsWithUsage(lines[i])) {
        help.usage.push_back(Trimmed(std::string_view(lines[i]).substr(6)));
        // The program is the first word of the first usage line. Each following indented line that
        // starts with it and a space is another form.
        const std::string program = help.usage.front().substr(0, help.usage.front().find(' '));
        // Further forms of the command line, aligned under the first.
        for (++i; i < lines.size() && IndentOf(lines[i]) > 0 && !IsBlank(lines[i]) &&
                  Trimmed(lines[i]).rfind(program + " ", 0) == 0;
             ++i)
            help.usage.push_back(Trimmed(lines[i]));
    }

    bool broken = true; // a blank line (or the start) ends the paragraph or literal block before it
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (IsBlank(line)) {
            broken = true;
            continue;
        }
        const std::size_t indent = IndentOf(line);
        // Unindented lines join the paragraph before them unless a blank line, or a block of
        // another kind, came between.
        if (indent == 0) {
            if (broken || help.body.empty() || help.body.back().kind != Block::Kind::Paragraph)
                help.body.push_back({Block::Kind::Paragraph, {}, {}});
            help.body.back().lines.push_back(Trimmed(line));
            broken = false;
            continue;
        }
        const std::string rest = line.substr(indent);
        const std::size_t gap = rest.find("  ");
        // A line is an item when it has a double-space gap between term and description, or when
        // the next line is more indented and so continues it: "  --force  Overwrite" gives term
        // "--force" and description "Overwrite".
        const bool continued = i + 1 < lines.size() && !IsBlank(lines[i + 1]) && IndentOf(lines[i + 1]) > indent;
        if (gap == std::string::npos && !continued) {
            if (broken || help.body.empty() || help.body.back().kind != Block::Kind::Literal)
                help.body.push_back({Block::Kind::Literal, {}, {}});
            help.body.back().lines.push_back(rest);
            broken = false;
            continue;
        }
        Block item{Block::Kind::Item, Trimmed(rest.substr(0, gap)), {}};
        if (gap != std::string::npos)
            item.lines.push_back(Trimmed(rest.substr(gap)));
        // The description takes every following non-blank line indented more than the term line.
        while (i + 1 < lines.size() && !IsBlank(lines[i + 1]) && IndentOf(lines[i + 1]) > indent)
            item.lines.push_back(Trimmed(lines[++i]));
        help.body.push_back(std::move(item));
        // After an item, the next paragraph or literal line starts a new block even without a
        // blank line.
        broken = true;
    }
    return help;
}

} // namespace corvane::docgen
