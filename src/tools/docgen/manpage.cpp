/*
 * Builds section-1 manual pages in the man macros from parsed help texts. ProgramPage and
 * CommandsPage both open with Head, write each synopsis through SynopsisLines, render blocks
 * through Body and close with SeeAlso. Help text reaches the page only through RoffText, directly
 * or through Lines and BoldOptions. BoldOptions splits text at spaces and bolds just the option
 * part of each word, leaving brackets, bars and values roman. No function keeps state; order comes
 * only from how the page builders join their results.
 */
#include "manpage.h"

#include <cctype>

namespace corvane::docgen {

namespace {

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The words starting with an option in bold.
std::string BoldOptions(const std::string& text)
{
    std::string out;
    std::size_t start = 0;
    // Looping while start <= size lets text ending in a space yield a final empty word; each word
    // but the last gets one space back, so runs of spaces survive.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::size_t lead = word.find_first_not_of("[(|");
        // Example: "[--depth=N]" gives lead 1 and tail 8 (the '='), so the output is
        // "[\fB\-\-depth\fR=N]". A lone "-" stays roman.
        if (lead != std::string::npos && word[lead] == '-' && lead + 1 < word.size()) {
            std::size_t tail = word.find_first_of("])|=", lead);
            if (tail == std::string::npos)
                tail = word.size();
            out += RoffText(word.substr(0, lead)) + "\\fB" + RoffText(word.substr(lead, tail - lead)) + "\\fR" +
                   RoffText(word.substr(tail));
        } else {
            out += RoffText(word);
        }
        if (end < text.size())
            out += ' ';
        start = end + 1;
    }
    return out;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += RoffText(line) + "\n";
    return out;
}

std::string Body(const std::vector<Block>& blocks)
{
    std::string out;
    for (const Block& block : blocks) {
        switch (block.kind) {
        // An Item's term sits on the .TP tag line with its lines indented below; Literal lines
        // stay unfilled and indented, and .fi and .RE restore both for the next block.
        case Block::Kind::Paragraph: out += ".PP\n" + Lines(block.lines); break;
        case Block::Kind::Item: out += ".TP\n" + BoldOptions(block.term) + "\n" + Lines(block.lines); break;
        case Block::Kind::Literal: out += ".PP\n.RS\n.nf\n" + Lines(block.lines) + ".fi\n.RE\n"; break;
        }
    }
    return out;
}

std::string SynopsisLines(const std::vector<std::string>& usage)
{
    std::string out;
    for (std::size_t i = 0; i < usage.size(); ++i) {
        // The first word is set bold; .br keeps each usage form on its own line, and a line with
        // no space is the name alone.
        const std::size_t space = usage[i].find(' ');
        out += (i > 0 ? ".br\n" : "") + std::string("\\fB") + RoffText(usage[i].substr(0, space)) + "\\fR" +
               (space == std::string::npos ? std::string() : " " + BoldOptions(usage[i].substr(space + 1))) + "\n";
    }
    return out;
}

std::string Head(const PageHeader& header)
{
    // .ad l and .nh turn off justification and hyphenation for the whole page.
    return ".TH " + RoffText(Upper(header.program)) + " 1 \"\" \"" + header.version + "\" \"User Commands\"\n" +
           ".ad l\n.nh\n" +
           ".SH NAME\n" + RoffText(header.program) + " \\- " + RoffText(header.summary) + "\n";
}

std::string SeeAlso(const PageHeader& header)
{
    if (header.seeAlso.empty())
        return {};
    std::string out = ".SH SEE ALSO\n";
    for (std::size_t i = 0; i < header.seeAlso.size(); ++i) {
        const std::string& page = header.seeAlso[i];
        // Only the part before '(' is bold: "pellion-sim(1)" becomes "\fBpellion-sim\fR(1)".
        const std::size_t paren = page.find('(');
        out += "\\fB" + RoffText(page.substr(0, paren)) + "\\fR" + page.substr(paren) +
               (i + 1 < header.seeAlso.size() ? ",\n" : "\n");
    }
    return out;
}

} // namespace

std::string RoffText(const std::string& text)
{
    std::string out;
    bool wordStart = true;
    bool option = false;
    // A word starting with '-' is an option and each of its hyphens becomes \-; words also start
    // after '[', '(', '|' or '"', so "[-v|--verbose]" escapes all three hyphens while "a-b" keeps
    // its hyphen.
    for (char c : text) {
        if (wordStart && c != ' ')
            option = c == '-';
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && option)
            out += "\\-";
        else
            out += c;
        wordStart = c == ' ' || c == '[' || c == '(' || c == '|' || c == '"';
        if (wordStart && c == ' ')
            option = false;
    }
    // A leading '.' or ''' would be read as a roff request, so \& guards it.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

std::string ProgramPage(const PageHeader& header, const HelpText& help)
{
    // The heading just before the first option ("Line (one of):") goes with the options.
    std::size_t firstItem = 0;
    // Example: [Paragraph "Reads a file.", Paragraph "Options:", Item] gives firstItem 2 and split
    // 1, so "Options:" opens OPTIONS. With no Item, everything is description.
    while (firstItem < help.body.size() && help.body[firstItem].kind != Block::Kind::Item)
        ++firstItem;
    std::size_t split = firstItem;
    if (split > 0 && split < help.body.size() && help.body[split - 1].kind == Block::Kind::Paragraph &&
        help.body[split - 1].lines.size() == 1 && help.body[split - 1].lines.back().ends_with(":"))
        --split;
    const std::vector<Block> description(help.body.begin(), help.body.begin() + static_cast<long>(split));
    const std::vector<Block> options(help.body.begin() + static_cast<long>(split), help.body.end());
    std::string page = Head(header) + ".SH SYNOPSIS\n" + SynopsisLines(help.usage);
    if (!description.empty())
        page += ".SH DESCRIPTION\n" + Body(description);
    if (!options.empty())
        page += ".SH OPTIONS\n" + Body(options);
    return page + SeeAlso(header);
}

std::string CommandsPage(const PageHeader& header, const HelpText& help, const std::vector<CommandHelp>& commands)
{
    std::vector<Block> description;
    std::vector<Block> exitStatus;
    for (const Block& block : help.body) {
        // Paragraphs starting "Exit codes:" go under EXIT STATUS and the rest under DESCRIPTION,
        // each keeping its order.
        const bool exits = block.kind == Block::Kind::Paragraph && block.lines.front().starts_with("Exit codes:");
        (exits ? exitStatus : description).push_back(block);
    }
    std::string page = Head(header) + ".SH SYNOPSIS\n" + SynopsisLines(help.usage) + ".SH DESCRIPTION\n" + Body(description) + ".SH COMMANDS\n";
    for (const CommandHelp& command : commands) {
        // The quotes keep a multi-word title such as "equations add" one .SS argument.
        page += ".SS \"" + RoffText(command.title) + "\"\n" + SynopsisLines(command.help.usage) +
                Body(command.help.body);
    }
    if (!exitStatus.empty())
        page += ".SH EXIT STATUS\n" + Body(exitStatus);
    return page + SeeAlso(header);
}

} // namespace corvane::docgen
