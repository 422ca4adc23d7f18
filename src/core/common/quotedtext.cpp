#include "common/quotedtext.h"

namespace corvane {
namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

CheckedWith<std::vector<QuotedPiece>> ParseQuoted(std::string_view text)
{
    using Pieces = CheckedWith<std::vector<QuotedPiece>>;
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return Pieces::refuse("a text in double quotes is expected");
    std::vector<QuotedPiece> pieces;
    // Starts a new run when there is none or the last piece is an escaped byte, so escaped bytes
    // never merge into text.
    const auto run = [&]() -> std::string& {
        if (pieces.empty() || pieces.back().escapedByte)
            pieces.push_back({});
        return pieces.back().text;
    };
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            return Pieces::refuse("a \" inside a text must be written \\\"");
        if (c != '\\') {
            run() += c;
            continue;
        }
        // A backslash directly before the closing quote has nothing left to escape.
        if (i + 2 >= text.size())
            return Pieces::refuse("the text ends inside an escape");
        const char next = text[++i];
        if (next == '"' || next == '\\') {
            run() += next;
        } else if (next == 'x' && i + 3 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            // Example: \x4A gives the single byte 4*16+10 = 74.
            pieces.push_back({std::string(1, static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]))),
                              true});
            // Moves onto the second hex digit; the loop's ++i steps past it.
            i += 2;
        } else {
            return Pieces::refuse(std::string("unknown escape \\") + next + " (use \\\", \\\\ or \\xHH)");
        }
    }
    return Pieces::accept(std::move(pieces));
}

CheckedWith<std::string> Unquoted(std::string_view text)
{
    auto pieces = ParseQuoted(text);
    if (!pieces.ok())
        return CheckedWith<std::string>::refuse(std::move(pieces));
    std::string out;
    for (const QuotedPiece& piece : pieces.value)
        out += piece.text;
    return CheckedWith<std::string>::accept(std::move(out));
}

} // namespace corvane
