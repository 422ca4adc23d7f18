/*
 * Writes a report layout or user display as line-based text and reads such text back into a
 * document. ReportText writes the magic line, the settings and one ItemLine per item, quoting
 * texts through a per-code-page table of bytes that may stand for themselves. ParseReportText
 * resets the document to defaults and splits each line into words. It checks the magic line first,
 * then applies settings or hands item lines to ParseItem, which fills a fresh item from key=value
 * words. Unquoted turns quoted words back into bytes of the code page that the charset picks, so
 * charset must be read before any text.
 */
#include "reports/reporttext.h"

#include "common/cformat.h"
#include "common/codepage.h"
#include "common/quotedtext.h"
#include "common/textlines.h"
#include "reports/report.h"
#include "reports/reportitem.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace corvane {

// The ranges and defaults in this help are written out by hand, not taken from the constants that
// ParseReportText and ParseItem check against.
const char* const kReportTextHelp =
    "The text form: one setting or item a line; blank lines and lines starting with #\n"
    "are skipped.\n"
    "  corvane-report 1 | corvane-display 1   the first line\n"
    "  charset N            the character set (0 Latin, 1 Cyrillic), before any text\n"
    "  title \"TEXT\"         the title, at most 42 bytes\n"
    "  columns N, lines N   the page (or screen) size, 1-999\n"
    "  pages N              pages in the layout, 1-60\n"
    "  form-feed yes|no     whether the printer gets a form feed after the report\n"
    "then one line per item, in layout order:\n"
    "  item LINE COLUMN TYPE [register=REG] [format=\"F\"] [text=\"T\"] [reference=REG]\n"
    "       [condition=N] [offset-from-reference[=N]] [font=N] [reverse|attribute=N]\n"
    "LINE and COLUMN count from 1; TYPE is value, description, text or option-text;\n"
    "REG is a register id, decimal or 0x-hexadecimal (0 when left out); the format\n"
    "(at most 13 bytes) is \"%s\" and the text (at most 23 bytes, no control\n"
    "characters) empty when left out;\n"
    "condition, offset-from-reference and attribute take any whole number. font (0\n"
    "Big Digits, 1 System Font, 2 Medium Font; 1 when left out) and the attribute\n"
    "(3 normal, 48 reverse, which \"reverse\" gives) are for display items only.\n"
    "Texts stand in double quotes, UTF-8 in the code page of the character set, with\n"
    "\\\" for \", \\\\ for \\ and \\xHH for a byte that has no character there.\n";

namespace {

// Each word's position is the ItemType value it stands for: ItemLine indexes this array by the
// enum, and ParseItem casts the found index back, so "value" is 0 and "option-text" is 3.
constexpr std::array<std::string_view, 4> kTypeWords{"value", "description", "text", "option-text"};

// ---- Texts

// Which bytes of a code page stand as themselves in a quoted text: those
// whose character is printable and reads back as the same byte.
std::array<bool, 256> LiteralBytes(const CodePage& page)
{
    // Every entry starts false, so any byte skipped below is written as an escape.
    std::array<bool, 256> literal{};
    for (int b = 0; b < 256; ++b) {
        const char32_t c = page.toUnicode(static_cast<std::uint8_t>(b));
        // These bytes are excluded: control characters, bytes the page maps into the
        // kUndefinedByteBase range, and the quote and backslash, which Quoted escapes on its own.
        if (c < 0x20 || c == 0x7F || (c >= kUndefinedByteBase && c < kUndefinedByteBase + 0x100) || b == '"' ||
            b == '\\')
            continue;
        // A byte counts as literal only when its character, encoded as UTF-8 and read back through
        // the page, gives exactly that byte; if two bytes share one character, at most the one it
        // reads back as is literal.
        std::string utf8;
        AppendUtf8(utf8, c);
        const auto back = page.fromUtf8(utf8);
        literal[static_cast<std::size_t>(b)] = back.completed() && back.value == std::string(1, static_cast<char>(b));
    }
    return literal;
}

std::string Quoted(std::string_view bytes, const CodePage& page, const std::array<bool, 256>& literal)
{
    std::string out = "\"";
    for (const char b : bytes) {
        const auto byte = static_cast<std::uint8_t>(b);
        // A quote or backslash gets a backslash in front; other non-literal bytes become \x with
        // two uppercase hex digits, e.g. byte 0x07 is written as \x07.
        if (b == '"' || b == '\\') {
            out += '\\';
            out += b;
        } else if (!literal[byte]) {
            out += CFormat("\\x%02X", byte);
        } else {
            // A literal byte is written as its character in UTF-8, which Unquoted turns back into
            // the same byte.
            AppendUtf8(out, page.toUnicode(byte));
        }
    }
    return out + "\"";
}

// A quoted text (quotes included) as the bytes it stands for.
CheckedWith<std::string> Unquoted(std::string_view text, const CodePage& page, std::string_view whose)
{
    using Text = CheckedWith<std::string>;
    // ParseQuoted splits the word into pieces that are either typed text or one escaped byte; when
    // it fails, its refusal is passed on unchanged.
    auto pieces = ParseQuoted(text);
    if (!pieces.ok())
        return Text::refuse(std::move(pieces));
    // Typed characters are UTF-8 in the layout's code page; an escape is a byte as it is.
    std::string out;
    for (const QuotedPiece& piece : pieces.value) {
        if (piece.escapedByte) {
            out += piece.text;
            continue;
        }
        // Typed text is converted from UTF-8 into the page's bytes, and `whose` is handed on for
        // the message when a character cannot be converted.
        auto bytes = page.fromUtf8(piece.text, whose);
        if (!bytes.completed())
            return Text::refuse(bytes.outcome.message);
        out += bytes.value;
    }
    return Text::accept(std::move(out));
}

// ---- Words

// The words of a line: blanks separate them, except inside double quotes.
// None when a quote is not closed.
std::optional<std::vector<std::string_view>> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == '\t') {
            ++at;
            continue;
        }
        std::size_t end = at;
        bool quoted = false;
        // Inside quotes, a backslash also skips the following character, so \" does not end the
        // quote; quotes may start mid-word, so text="a b" stays one word.
        while (end < text.size() && (quoted || (text[end] != ' ' && text[end] != '\t'))) {
            if (text[end] == '"')
                quoted = !quoted;
            else if (quoted && text[end] == '\\' && end + 1 < text.size())
                ++end;
            ++end;
        }
        // Reaching the end of the line still inside quotes refuses the whole line rather than
        // keeping a partial word.
        if (quoted)
            return std::nullopt;
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

template <class T>
std::optional<T> Whole(std::string_view text, T low, T high)
{
    T v{};
    // The whole text must be consumed: "12x" fails the end check, "+5" and leading blanks are
    // refused by from_chars itself, and values that overflow T or fall outside [low, high] fail.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
        return std::nullopt;
    return v;
}

std::optional<std::int32_t> AnyInt32(std::string_view text)
{
    // The range is all of int32, so only syntax and overflow are checked: "-2147483648" passes and
    // "2147483648" fails.
    return Whole<std::int32_t>(text, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
}

// A register id: decimal, or hexadecimal after "0x".
std::optional<std::uint32_t> RegisterId(std::string_view text)
{
    if (!text.starts_with("0x") && !text.starts_with("0X"))
        return Whole<std::uint32_t>(text, 0, 0xFFFFFFFFu);
    text.remove_prefix(2);
    std::uint32_t v = 0;
    // Hex digits after the prefix may be in either case; "0x" alone leaves an empty text and is
    // refused, and more than eight significant digits overflow and fail.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

// ---- Items

std::string ItemLine(const ReportItem& item, const CodePage& page, const std::array<bool, 256>& literal)
{
    const auto type = static_cast<std::size_t>(item.itemType);
    std::string out = CFormat("item %d %d ", item.line + 1, item.column + 1) + std::string(kTypeWords[type]);
    // The register is left out only for a user-text item whose id is 0, which reading fills back
    // in as 0; every other type writes it, even when it is 0.
    if (item.registerId != 0 || item.itemType != ItemType::UserText)
        out += CFormat(" register=0x%08X", item.registerId);
    // Format and text are always written, even as "%s" or "", so that every stored field comes
    // back on reading.
    out += " format=" + Quoted(item.format, page, literal);
    out += " text=" + Quoted(item.text, page, literal);
    if (item.referenceId != 0)
        out += CFormat(" reference=0x%08X", item.referenceId);
    if (item.printCondition != 0)
        out += CFormat(" condition=%d", item.printCondition);
    // An offset of 1 is written as the bare flag, which ParseItem reads back as 1; any other
    // nonzero value takes =N, e.g. -3 writes offset-from-reference=-3.
    if (item.offsetFromReference == 1)
        out += " offset-from-reference";
    else if (item.offsetFromReference != 0)
        out += CFormat(" offset-from-reference=%d", item.offsetFromReference);
    if (item.isDisplayItem()) {
        const auto& shown = static_cast<const DisplayItem&>(item);
        out += CFormat(" font=%d", shown.font);
        // The font is always written for display items; the attribute is left out when normal,
        // written as "reverse" for the reverse value, and as attribute=N otherwise.
        if (shown.attribute == kReverseAttribute)
            out += " reverse";
        else if (shown.attribute != kNormalAttribute)
            out += CFormat(" attribute=%d", shown.attribute);
    }
    return out + "\n";
}

Checked ParseItem(const std::vector<std::string_view>& words, const CReport& doc, ReportItem& item)
{
    // words[0] is "item", so at least LINE, COLUMN and TYPE must follow it.
    if (words.size() < 4)
        return Checked::refuse("an item needs LINE COLUMN TYPE");
    // LINE may run up to the largest possible layout, kMaxPageLines * kMaxReportPages, and is not
    // checked against this document's own page size; LayOutReport skips items beyond it.
    const auto line = Whole<int>(words[1], 1, kMaxPageLines * kMaxReportPages);
    if (!line)
        return Checked::refuse(CFormat("LINE takes 1 to %d, not \"", kMaxPageLines * kMaxReportPages) +
                               std::string(words[1]) + "\"");
    const auto column = Whole<int>(words[2], 1, kMaxPageColumns);
    if (!column)
        return Checked::refuse(CFormat("COLUMN takes 1 to %d, not \"", kMaxPageColumns) + std::string(words[2]) +
                               "\"");
    item.line = *line - 1;
    item.column = *column - 1;
    const auto type = std::find(kTypeWords.begin(), kTypeWords.end(), words[3]);
    if (type == kTypeWords.end())
        return Checked::refuse("unknown item type \"" + std::string(words[3]) +
                               "\" (value, description, text or option-text)");
    item.itemType = static_cast<ItemType>(type - kTypeWords.begin());
    // Register, format and text are reset to the documented defaults, so fields left out read as
    // 0, "%s" and empty.
    item.registerId = 0;
    item.format = "%s";
    item.text.clear();

    // The code page comes from the charset already read; ParseReportText refuses a charset line
    // once an item has been read.
    const CodePage& page = CodePage::ForCharacterSet(doc.charSet);
    const std::string_view whose = doc.isDisplay() ? "the display's character set" : "the report's character set";
    // `seen` holds each key for the duplicate check, and reverse and attribute count as one field,
    // so "reverse attribute=3" is refused as a second attribute.
    std::vector<std::string_view> seen;
    for (std::size_t i = 4; i < words.size(); ++i) {
        const std::string_view word = words[i];
        const std::size_t equals = word.find('=');
        const std::string_view key = word.substr(0, equals);
        // A word without '=' is a flag, and only offset-from-reference and reverse may stand as
        // flags; "offset-from-reference=" has an '=' and an empty value, which AnyInt32 refuses.
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
        const bool flag = equals == std::string_view::npos;
        if (std::find(seen.begin(), seen.end(), key) != seen.end() ||
            ((key == "reverse" || key == "attribute") &&
             (std::find(seen.begin(), seen.end(), "reverse") != seen.end() ||
              std::find(seen.begin(), seen.end(), "attribute") != seen.end())))
            return Checked::refuse("a second " + std::string(key));
        seen.push_back(key);
        const bool displayKey = key == "font" || key == "reverse" || key == "attribute";
        // Display-only keys are refused on report items before any cast to DisplayItem below,
        // since those casts need the item to be one.
        if (displayKey && !item.isDisplayItem())
            return Checked::refuse(std::string(key) + " is for display items only");
        if (key == "offset-from-reference" && flag) {
            item.offsetFromReference = 1;
            continue;
        }
        if (key == "reverse" && flag) {
            static_cast<DisplayItem&>(item).attribute = kReverseAttribute;
            continue;
        }
        if (flag)
            return Checked::refuse("unknown field \"" + std::string(word) + "\"");
        if (key == "register" || key == "reference") {
            const auto id = RegisterId(value);
            if (!id)
                return Checked::refuse(std::string(key) + " takes a register id, decimal or 0x-hexadecimal, not \"" +
                                       std::string(value) + "\"");
            (key == "register" ? item.registerId : item.referenceId) = *id;
        } else if (key == "format" || key == "text") {
            // Length limits apply to the bytes after unquoting, so a \xHH escape counts as one
            // byte and a typed character counts as its code-page bytes.
            CheckedWith<std::string> bytes = Unquoted(value, page, whose);
            if (!bytes.ok())
                return Checked::refuse(std::string(key) + ": " + bytes.message);
            const std::size_t most = key == "format" ? kItemFormatMax : kItemTextMax;
            if (bytes.value.size() > most)
                return Checked::refuse(CFormat("%s is longer than %zu bytes", std::string(key).c_str(), most));
            // CheckItemText applies to the text only, while the NUL check below applies to both
            // format and text.
            if (key == "text")
                if (const Checked plain = CheckItemText(bytes.value); !plain.ok())
                    return Checked::refuse("text: " + plain.message);
            if (bytes.value.find('\0') != std::string::npos)
                return Checked::refuse(std::string(key) + " holds a NUL byte");
            (key == "format" ? item.format : item.text) = std::move(bytes.value);
        } else if (key == "condition" || key == "offset-from-reference" || key == "attribute") {
            const auto n = AnyInt32(value);
            if (!n)
                return Checked::refuse(std::string(key) + " takes a whole number, not \"" + std::string(value) + "\"");
            if (key == "condition")
                item.printCondition = *n;
            else if (key == "offset-from-reference")
                item.offsetFromReference = *n;
            else
                static_cast<DisplayItem&>(item).attribute = *n;
        } else if (key == "font") {
            // The range runs from 0 to kDisplayFontCount - 1, while the refusal message names 0, 1
            // or 2.
            const auto n = Whole<int>(value, 0, kDisplayFontCount - 1);
            if (!n)
                return Checked::refuse("font takes 0, 1 or 2, not \"" + std::string(value) + "\"");
            static_cast<DisplayItem&>(item).font = *n;
        } else {
            return Checked::refuse("unknown field \"" + std::string(key) + "\"");
        }
    }
    return Checked::pass();
}

} // namespace

// Writes the settings in a fixed order, then the items in document order; the literal-byte table
// is built once for the whole document.
std::string ReportText(const CReport& doc)
{
    const CodePage& page = CodePage::ForCharacterSet(doc.charSet);
    const std::array<bool, 256> literal = LiteralBytes(page);
    // The magic line carries the form number, e.g. "corvane-report 1", which ParseReportText
    // checks as two words.
    std::string out = std::string(doc.isDisplay() ? kDisplayTextMagic : kReportTextMagic) + "\n";
    out += CFormat("charset %d\n", doc.charSet);
    out += "title " + Quoted(doc.title, page, literal) + "\n";
    out += CFormat("columns %d\nlines %d\npages %d\n", doc.columns(), doc.linesPerPage(), doc.pages());
    // Any nonzero endWithFormFeed is written as yes, and reading it back stores 1.
    out += std::string("form-feed ") + (doc.endWithFormFeed != 0 ? "yes" : "no") + "\n";
    for (const auto& item : doc.items())
        out += ItemLine(*item, page, literal);
    return out;
}

Checked ParseReportText(std::string_view text, CReport& doc)
{
    // Resetting first means settings left out take the defaults: no items, 21 columns by 8 lines
    // for a display or 80 by 60 for a report, and one page.
    doc.clearItems();
    doc.onNewDocument();
    doc.setPageSize(doc.isDisplay() ? 21 : 80, doc.isDisplay() ? 8 : 60);
    doc.setPages(1);
    const std::string magic = doc.isDisplay() ? kDisplayTextMagic : kReportTextMagic;
    const std::string_view kind = doc.isDisplay() ? "a user display" : "a report layout";
    const std::string_view whose = doc.isDisplay() ? "the display's character set" : "the report's character set";
    bool started = false;
    bool anyText = false;
    // Only settings are recorded here; item lines may repeat.
    std::vector<std::string> seen;
    // Every line is counted, blank and comment lines included, so a refusal names the line as it
    // stands in the text.
    int number = 0;
    for (const std::string_view row : TextLines(text)) {
        ++number;
        // fail attaches the current line number to the reason.
        auto fail = [number](std::string reason) { return Checked::refuse(std::move(reason), number); };
        const auto parsed = Words(row);
        if (!parsed)
            return fail("a text in double quotes is not closed");
        const std::vector<std::string_view>& words = *parsed;
        // A line is a comment only when its first word starts with #; a # later in the line is
        // part of a word.
        if (words.empty() || words[0].starts_with('#'))
            continue;
        if (!started) {
            // The first meaningful line must be the magic's first word plus exactly one more word,
            // so a display document refuses report text and a report refuses display text.
            if (words.size() != 2 || words[0] != magic.substr(0, magic.find(' ')))
                return fail(CFormat("not %s text: the first line is \"%s\"", std::string(kind).c_str(),
                                    magic.c_str()));
            // A form other than "1" is refused only after the kind has matched, so the two
            // failures give different messages.
            if (words[1] != "1")
                return fail("text form " + std::string(words[1]) + " is not known; this program reads form 1");
            started = true;
            continue;
        }
        const std::string key(words[0]);
        if (key == "item") {
            // The item is added to doc only once ParseItem passes, but any settings and items read
            // before a refused line stay in doc.
            auto item = doc.makeItem(0, 0, {});
            if (Checked checked = ParseItem(words, doc, *item); !checked.ok())
                return fail(std::move(checked.message));
            doc.addItem(std::move(item));
            // Items and the title set anyText, which makes a later charset line fail; their bytes
            // were read in the code page current at the time.
            anyText = true;
            continue;
        }
        if (key != "charset" && key != "title" && key != "columns" && key != "lines" && key != "pages" &&
            key != "form-feed")
            return fail("unknown setting \"" + key + "\"");
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return fail("a second " + key);
        seen.push_back(key);
        // Each setting takes exactly one word, so a title with blanks must be quoted, and Words
        // keeps the quoted text whole.
        if (words.size() != 2)
            return fail(key + " takes one value");
        const std::string_view value = words[1];
        if (key == "charset") {
            if (anyText)
                return fail("charset must come before the title and the items");
            // Any non-negative int32 is accepted as the charset.
            const auto n = Whole<std::int32_t>(value, 0, std::numeric_limits<std::int32_t>::max());
            if (!n)
                return fail("charset takes a whole number from 0");
            doc.charSet = *n;
        } else if (key == "title") {
            CheckedWith<std::string> bytes = Unquoted(value, CodePage::ForCharacterSet(doc.charSet), whose);
            if (!bytes.ok())
                return fail("title: " + bytes.message);
            if (bytes.value.size() > kReportTitleMax)
                return fail(CFormat("the title is longer than %zu bytes", kReportTitleMax));
            if (bytes.value.find('\0') != std::string::npos)
                return fail("the title holds a NUL byte");
            doc.title = std::move(bytes.value);
            anyText = true;
        } else if (key == "form-feed") {
            if (value != "yes" && value != "no")
                return fail("form-feed takes yes or no");
            doc.endWithFormFeed = value == "yes" ? 1 : 0;
        } else {
            const int most = key == "columns" ? kMaxPageColumns : key == "lines" ? kMaxPageLines : kMaxReportPages;
            const auto n = Whole<int>(value, 1, most);
            if (!n)
                return fail(CFormat("%s takes 1 to %d", key.c_str(), most));
            // Columns and lines each keep the other size as it stands, whether the default or an
            // earlier line's value.
            if (key == "columns")
                doc.setPageSize(*n, doc.linesPerPage());
            else if (key == "lines")
                doc.setPageSize(doc.columns(), *n);
            else
                doc.setPages(*n);
        }
    }
    if (!started)
        return Checked::refuse(CFormat("not %s text: the first line is \"%s\"", std::string(kind).c_str(),
                                       magic.c_str()),
                               number == 0 ? 1 : number);
    // Only a successful read marks the document as unmodified.
    doc.setModified(false);
    return Checked::pass();
}

} // namespace corvane
