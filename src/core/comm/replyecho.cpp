/*
 * Decides whether a reply frame answers the command that is waiting. The command's two-letter code
 * is looked up in a fixed table, and the reply is compared word by word with the part of the
 * command that its layout says is repeated. RepeatsCommand relies on EchoLayoutOf for the layout,
 * and on NextWord and SameWord for the comparison. Codes that are not in the table accept any
 * reply.
 */
#include "comm/replyecho.h"

#include <algorithm>
#include <array>

namespace corvane {
namespace {

struct CodeLayout {
    std::string_view code;
    EchoLayout layout;
};

// The commands whose reply layout this tool relies on.
constexpr std::array kLayouts{
    CodeLayout{"PV", EchoLayout::Value}, CodeLayout{"XV", EchoLayout::Value}, CodeLayout{"GP", EchoLayout::Value},
    CodeLayout{"GD", EchoLayout::Value}, CodeLayout{"ES", EchoLayout::Value}, CodeLayout{"PS", EchoLayout::Value},
    CodeLayout{"TS", EchoLayout::Value}, CodeLayout{"ER", EchoLayout::Value}, CodeLayout{"PR", EchoLayout::Value},
    CodeLayout{"TR", EchoLayout::Value}, CodeLayout{"TU", EchoLayout::Value}, CodeLayout{"TB", EchoLayout::Value},
    CodeLayout{"PC", EchoLayout::Whole}, CodeLayout{"XC", EchoLayout::Whole}, CodeLayout{"LO", EchoLayout::Code},
    CodeLayout{"PT", EchoLayout::Code},  CodeLayout{"UF", EchoLayout::Code},  CodeLayout{"RS", EchoLayout::Code},
};

bool AllDigits(std::string_view word)
{
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool SameWord(std::string_view sent, std::string_view got)
{
    if (sent == got)
        return true;
    if (!AllDigits(sent) || !AllDigits(got))
        return false;
    // Leading zeros are stripped from both words. An all-zero word becomes empty, so "0" equals
    // "000".
    sent.remove_prefix(std::min(sent.find_first_not_of('0'), sent.size()));
    got.remove_prefix(std::min(got.find_first_not_of('0'), got.size()));
    return sent == got;
}

// Takes the next word (up to a space) off the front of `text`, after skipping spaces.
std::string_view NextWord(std::string_view& text)
{
    // When only spaces remain the word is empty, which is what ends the loop in RepeatsCommand.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

} // namespace

EchoLayout EchoLayoutOf(std::string_view command)
{
    // A code matches only as a whole word: "PV" and "PV SY" match, "PVX" does not, and commands
    // shorter than two characters never match.
    const std::string_view code = command.substr(0, 2);
    for (const CodeLayout& row : kLayouts)
        if (row.code == code && (command.size() == 2 || command[2] == ' '))
            return row.layout;
    return EchoLayout::None;
}

bool RepeatsCommand(std::string_view command, std::string_view reply)
{
    const EchoLayout layout = EchoLayoutOf(command);
    if (layout == EchoLayout::None)
        return true;
    // Code compares only the two-letter code, while Value and Whole compare every word of the
    // command.
    std::string_view sent = layout == EchoLayout::Code ? command.substr(0, 2) : command;
    std::string_view got = reply;
    for (std::string_view word = NextWord(sent); !word.empty(); word = NextWord(sent)) {
        // A reply starts with the code itself, not after blanks.
        if (got.size() == reply.size() && !got.empty() && got.front() == ' ')
            return false;
        if (!SameWord(word, NextWord(got)))
            return false;
    }
    // Value needs more after the repeated words, set off by a space: for "PV SY 111", the reply
    // "PV SY 111 5" passes and a bare "PV SY 111" fails.
    if (layout == EchoLayout::Value)
        return !got.empty() && got.front() == ' ';
    // Whole and Code accept an exact echo, or an echo followed by a space, so "PT" is answered by
    // "PT" or "PT 003".
    return got.empty() || got.front() == ' ';
}

} // namespace corvane
