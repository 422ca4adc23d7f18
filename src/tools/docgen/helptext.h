#pragma once
// A program's --help text read back into its parts: the usage lines, then a
// body of paragraphs, items (a term such as "--tcp HOST[:PORT]" with its
// description) and lines shown as they are.

#include <string>
#include <string_view>
#include <vector>

namespace corvane::docgen {

struct Block {
    enum class Kind { Paragraph, Item, Literal };
    Kind kind = Kind::Paragraph;
    std::string term;               // Item only
    std::vector<std::string> lines; // the text, each line without its indent
};

struct HelpText {
    std::vector<std::string> usage; // "corvane-cli new FILE.mlb [--force]", one per usage line
    std::vector<Block> body;
};

HelpText ParseHelp(std::string_view text);

std::vector<std::string> SplitLines(std::string_view text);
std::string Trimmed(std::string_view text);

} // namespace corvane::docgen
