/*
 * Exports a translation as CSV or PO text in UTF-8 and imports such text back into it. An import
 * first parses the text into Entry records, refusing on the first malformed line. It then checks
 * every entry on a copy of the texts: index range, duplicates, original against the literal,
 * conversion to the code page, and storability. Only when all entries pass are the differing texts
 * applied through setText, so a refused import leaves the document untouched.
 */
#include "translation/translationtext.h"

#include "common/asciitext.h"
#include "common/cformat.h"
#include "common/csv.h"
#include "common/numbertext.h"
#include "dictionary/literals.h"
#include "common/codepage.h"
#include "translation/translation.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace corvane {
namespace {

// One entry as read, before any check.
struct Entry {
    // The line the entry starts on, used in refusals and in the duplicate message.
    int line = 0;
    // The text number as written; only ImportTranslationText turns it into an integer in range.
    std::string index;
    // In UTF-8, compared exactly with the literal to detect a file of another revision.
    std::string original;
    // In UTF-8; converted to code-page bytes only during the import checks.
    std::string translation;
};

// An entry refused: the line it (or the fault) starts on, the text number it
// names (-1 when none) and why.
Checked Problem(int line, int index, std::string reason) { return Checked::refuse(std::move(reason), line, index); }

// ---- CSV (fields in double quotes, a quote doubled inside).

Checked ParseCsv(std::string_view text, std::vector<Entry>& entries)
{
    // The records before a broken one are checked first, as they come.
    const CsvReading reading = ReadCsv(text, {',', true});
    // Only the first non-empty record may be the heading; a later "index" row is an ordinary entry
    // and fails the index check on import.
    bool first = true;
    for (const CsvRecord& record : reading.records) {
        if (record.emptyLine)
            continue;
        // A copy, since the record is const and the fields are moved into the entry.
        std::vector<std::string> fields = record.fields;
        if (first && fields.size() == 3 && EqualsIgnoringCase(fields[0], "index")) {
            first = false;
            continue; // the heading
        }
        first = false;
        // A record with a wrong field count refuses the whole text, before any read error of a
        // later record is reported.
        if (fields.size() != 3)
            return Problem(record.line, -1,
                           CFormat("%zu fields; a line holds index, original and translation", fields.size()));
        entries.push_back({record.line, std::move(fields[0]), std::move(fields[1]), std::move(fields[2])});
    }
    // Reached after every complete record was taken, so a read error counts only when no earlier
    // record was refused.
    if (!reading.error)
        return Checked::pass();
    const int line = reading.error->line;
    switch (reading.error->problem) {
    case CsvProblem::UnclosedQuote: return Problem(line, -1, "a quoted field is not closed");
    case CsvProblem::QuoteInsideField:
        return Problem(line, -1, "a double quote inside a field that does not start with one");
    // This case falls to the return below, so every problem has a message without a default.
    case CsvProblem::TextAfterClosingQuote: break;
    }
    return Problem(line, -1, "text after the closing double quote of a field");
}

// ---- PO.

std::string PoString(std::string_view text)
{
    // Quote, backslash, newline, tab and CR get letter escapes; other bytes below 0x20 and DEL get
    // three-digit octal (byte 0x01 becomes \001). Bytes 0x80 and above pass unchanged, as UTF-8
    // needs.
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                out += CFormat("\\%03o", static_cast<unsigned>(static_cast<unsigned char>(c)));
            else
                out += c;
        }
    }
    return out + "\"";
}

// A PO string literal: "..." with C escapes; a malformed one is refused.
CheckedWith<std::string> ParsePoString(std::string_view s)
{
    using Text = CheckedWith<std::string>;
    // Trimmed first, so the value after a keyword may carry spaces on either side.
    s = Trimmed(s);
    // A single quote character alone is also refused here, since size is below 2.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return Text::refuse("a string in double quotes was expected");
    s = s.substr(1, s.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // The outer quotes are already stripped, so any quote left is unescaped; "a"b" is refused.
        if (c == '"')
            return Text::refuse("a double quote inside a string must be written \\\"");
        if (c != '\\') {
            out += c;
            continue;
        }
        // For "abc\" the stripped inner text is abc\, which ends here with nothing to escape.
        if (++i >= s.size())
            return Text::refuse("a string ends with a lone backslash");
        const char e = s[i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case '?': out += '?'; break;
        // At most two hex digits are taken, so \x414 is byte 0x41 followed by '4' and the value
        // never exceeds 0xFF.
        case 'x': {
            unsigned value = 0;
            std::size_t digits = 0;
            while (i + 1 < s.size() && digits < 2 && std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
                const char d = AsciiLower(s[++i]);
                value = value * 16 + static_cast<unsigned>(d <= '9' ? d - '0' : d - 'a' + 10);
                ++digits;
            }
            if (digits == 0)
                return Text::refuse("\\x without hexadecimal digits");
            out += static_cast<char>(value);
            break;
        }
        default:
            // Up to three octal digits are taken: \101 gives 65, while \777 computes 511 and is
            // refused.
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                for (int digits = 1; digits < 3 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++digits)
                    value = value * 8 + static_cast<unsigned>(s[++i] - '0');
                if (value > 0xFF)
                    return Text::refuse("an octal escape above \\377");
                out += static_cast<char>(value);
                break;
            }
            return Text::refuse(CFormat("unknown escape \\%c", e));
        }
    }
    return Text::accept(std::move(out));
}

// An entry gathered over its lines; each string stays nullopt until its keyword appears, which is
// how a repeated keyword is detected.
struct PoEntry {
    int line = 0;
    // Set from a "#," flags comment.
    bool fuzzy = false;
    std::optional<std::string> msgctxt;
    std::optional<std::string> msgid;
    std::optional<std::string> msgidPlural;
    std::optional<std::string> msgstr;
    // Set by any msgstr[N], which also fills msgstr, so TakePoEntry refuses the entry as plural.
    bool pluralForms = false;
};

// Moves the gathered entry out and resets `entry` for the next one before checking, so the caller
// can go on filling it. Fuzzy entries bump `fuzzy` and are not kept.
Checked TakePoEntry(PoEntry& entry, std::vector<Entry>& entries, int& fuzzy)
{
    PoEntry done = std::move(entry);
    entry = PoEntry{};
    // Only comments, or nothing, were seen; a fuzzy flag on such an entry is simply dropped.
    if (!done.msgid && !done.msgctxt && !done.msgstr)
        return Checked::pass(); // comments only
    if (!done.msgid)
        return Problem(done.line, -1, "an entry without msgid");
    if (done.msgidPlural || done.pluralForms)
        return Problem(done.line, -1, "plural forms (msgid_plural, msgstr[N]) have no place in a translation");
    if (!done.msgstr)
        return Problem(done.line, -1, "an entry without msgstr");
    if (!done.msgctxt) {
        // No msgctxt and an empty msgid is the PO header.
        if (done.msgid->empty()) {
            // The header: only its charset matters.
            const std::string& header = *done.msgstr;
            // The charset runs to the first space, semicolon or newline: "charset=UTF-8\n" gives
            // UTF-8. A header without charset passes.
            const std::size_t at = header.find("charset=");
            if (at != std::string::npos) {
                std::string charset = header.substr(at + 8);
                charset = charset.substr(0, charset.find_first_of(" ;\n"));
                if (!EqualsIgnoringCase(charset, "UTF-8"))
                    return Problem(done.line, -1,
                                   "the file is in charset " + charset + "; translations are exchanged in UTF-8");
            }
            return Checked::pass();
        }
        return Problem(done.line, -1, "an entry without msgctxt (the text number)");
    }
    // Fuzzy entries are counted after their structure was checked, but their index and original
    // are never checked.
    if (done.fuzzy) {
        ++fuzzy;
        return Checked::pass();
    }
    // The msgctxt becomes the text number.
    entries.push_back({done.line, std::move(*done.msgctxt), std::move(*done.msgid), std::move(*done.msgstr)});
    return Checked::pass();
}

// Parses PO text line by line, 1-based. A blank line, a comment after msgstr, or a msgctxt or
// msgid after msgstr closes the current entry through TakePoEntry. The end of the text closes the
// last one, and the first refusal stops the parse.
Checked ParsePo(std::string_view text, std::vector<Entry>& entries, int& fuzzy)
{
    PoEntry entry;
    // Points into `entry` and is cleared at blank lines and comments, so a string line after
    // either is refused.
    std::optional<std::string>* last = nullptr; // what a continuation string extends
    std::size_t at = 0;
    int line = 0;
    // A UTF-8 byte order mark is skipped and does not count as text.
    if (text.starts_with("\xEF\xBB\xBF"))
        at = 3;
    // The `<=` lets a last line without a newline be read; a text ending in a newline yields one
    // final empty row, which just closes the entry.
    while (at <= text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view row = text.substr(at, eol - at);
        at = eol + 1;
        ++line;
        if (!row.empty() && row.back() == '\r')
            row.remove_suffix(1);
        std::size_t start = row.find_first_not_of(" \t");
        if (start == std::string_view::npos) {
            if (Checked taken = TakePoEntry(entry, entries, fuzzy); !taken.ok())
                return taken;
            last = nullptr;
            continue;
        }
        row = row.substr(start);
        // The trimmed row starts with '#', so indented comments count too.
        if (row.front() == '#') {
            // A comment after the strings starts the next entry.
            if (entry.msgstr) {
                if (Checked taken = TakePoEntry(entry, entries, fuzzy); !taken.ok())
                    return taken;
            }
            last = nullptr;
            // The line is skipped after any pending entry was closed.
            if (row.starts_with("#~"))
                continue; // obsolete entries are not read
            // Flags are split on commas and trimmed of spaces; only "fuzzy" matters, so exported
            // max-length flags are ignored.
            if (row.starts_with("#,")) {
                std::string_view flags = row.substr(2);
                while (!flags.empty()) {
                    const std::size_t comma = flags.find(',');
                    const std::string_view flag = Trimmed(flags.substr(0, comma), " ");
                    if (flag == "fuzzy")
                        entry.fuzzy = true;
                    if (comma == std::string_view::npos)
                        break;
                    flags.remove_prefix(comma + 1);
                }
            }
            // A comment before the keywords fixes the entry's line, so refusals point at its first
            // comment.
            if (entry.line == 0)
                entry.line = line;
            continue;
        }
        if (row.front() == '"') {
            if (!last)
                return Problem(line, -1, "a string that continues no keyword");
            const CheckedWith<std::string> more = ParsePoString(row);
            if (!more.ok())
                return Problem(line, -1, more.message);
            **last += more.value;
            continue;
        }
        // The keyword ends at a space, tab or quote, so msgid"x" also reads.
        const std::size_t space = row.find_first_of(" \t\"");
        const std::string_view keyword = row.substr(0, space);
        const std::string_view rest = space == std::string_view::npos ? std::string_view() : row.substr(space);
        // msgctxt or msgid after a complete entry starts the next one.
        if ((keyword == "msgctxt" || keyword == "msgid") && entry.msgstr) {
            if (Checked taken = TakePoEntry(entry, entries, fuzzy); !taken.ok())
                return taken;
        }
        // An entry started by a keyword takes that keyword's line.
        if (entry.line == 0)
            entry.line = line;
        std::optional<std::string>* target = nullptr;
        if (keyword == "msgctxt")
            target = &entry.msgctxt;
        else if (keyword == "msgid")
            target = &entry.msgid;
        else if (keyword == "msgid_plural")
            target = &entry.msgidPlural;
        else if (keyword == "msgstr")
            target = &entry.msgstr;
        else if (keyword.starts_with("msgstr["))
            entry.pluralForms = true, target = &entry.msgstr;
        else
            return Problem(line, -1, "unknown keyword \"" + std::string(keyword) + "\"");
        // A keyword repeated within one entry is refused, as is a msgstr after a msgstr[N].
        if (target->has_value())
            return Problem(line, -1, std::string(keyword) + " appears twice in one entry");
        CheckedWith<std::string> value = ParsePoString(rest);
        if (!value.ok())
            return Problem(line, -1, std::move(value.message));
        *target = std::move(value.value);
        last = target;
    }
    // Closes the entry still open at the end of the text.
    return TakePoEntry(entry, entries, fuzzy);
}

} // namespace

// Chosen by what follows the last dot, in any case: .csv for CSV, and .po or .pot for PO. No dot,
// or any other extension, gives no format.
std::optional<TranslationTextFormat> TranslationTextFormatOf(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view ext = path.substr(dot);
    if (EqualsIgnoringCase(ext, ".csv"))
        return TranslationTextFormat::Csv;
    if (EqualsIgnoringCase(ext, ".po") || EqualsIgnoringCase(ext, ".pot"))
        return TranslationTextFormat::Po;
    return std::nullopt;
}

// Writes every text 0 to 1573, translated or not, beside its original, so the output can be
// imported back unchanged.
std::string ExportTranslationText(const CTranslation& doc, TranslationTextFormat format)
{
    const CodePage& page = CodePage::ForCharacterSet(doc.characterSet());
    std::string out;
    // A rough estimate of 200 bytes per text to limit reallocation.
    out.reserve(200 * kTranslatableTexts);
    if (format == TranslationTextFormat::Csv) {
        // The same heading that ParseCsv skips; lines end in CR LF, and every field is quoted.
        out += "index,original,translation\r\n";
        for (int i = 0; i < kTranslatableTexts; ++i)
            out += std::to_string(i) + "," + CsvField(page.toUtf8(Literal(i)), CsvQuoting::Always) + "," +
                   CsvField(page.toUtf8(doc.text(i)), CsvQuoting::Always) + "\r\n";
        return out;
    }
    // Only '#' comments, which ParsePo skips.
    out += "# Translation " + PoString(page.toUtf8(doc.name())) + " of the Pellion.net controller texts,\n";
    out += CFormat("# character set %d (code page %d).\n", static_cast<int>(doc.characterSet()), page.number());
    out += "# msgctxt is the text number, msgid the original, msgstr the translation.\n";
    // The header entry, with an empty msgid and no msgctxt. Its charset=UTF-8 is the only part
    // TakePoEntry checks on import; the X-Corvane line is not read.
    out += "msgid \"\"\nmsgstr \"\"\n";
    out += "\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    out += "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    out += CFormat("\"X-Corvane-Character-Set: %d\\n\"\n", static_cast<int>(doc.characterSet()));
    for (int i = 0; i < kTranslatableTexts; ++i) {
        const std::string_view original = Literal(i);
        out += "\n";
        // An empty original gets neither the room comment nor the max-length flag.
        if (!original.empty()) {
            out += CFormat("#. The controller keeps room for %zu characters.\n", original.size());
            out += CFormat("#, max-length:%zu\n", original.size());
        }
        // The text number goes in msgctxt, which an import requires for every non-header entry.
        out += "msgctxt \"" + std::to_string(i) + "\"\n";
        out += "msgid " + PoString(page.toUtf8(original)) + "\n";
        out += "msgstr " + PoString(page.toUtf8(doc.text(i))) + "\n";
    }
    return out;
}

// Returns the counts of entries read, fuzzy entries skipped and texts changed, or the first
// problem, with its line and text number.
TranslationImport ImportTranslationText(std::string_view text, TranslationTextFormat format, CTranslation& doc)
{
    TranslationImportCounts counts;
    std::vector<Entry> entries;
    // Either parser stops at its first problem, and nothing has been checked against the document
    // yet.
    if (Checked parsed = format == TranslationTextFormat::Csv ? ParseCsv(text, entries)
                                                              : ParsePo(text, entries, counts.fuzzy);
        !parsed.ok())
        return TranslationImport::refuse(std::move(parsed));
    // Fuzzy PO entries were never added, so they are not counted here.
    counts.entries = static_cast<int>(entries.size());

    const CodePage& page = CodePage::ForCharacterSet(doc.characterSet());
    // The checks run on a copy, so a refusal at any entry leaves the document and its modified
    // mark untouched.
    std::vector<std::string> texts = doc.texts();
    // Holds each text's first line; lines start at 1, so 0 means not seen yet.
    std::vector<int> seenOnLine(kTranslatableTexts, 0);
    for (Entry& e : entries) {
        const auto index = IntegerIn(e.index, 0, kTranslatableTexts - 1);
        if (!index)
            return TranslationImport::refuse(
                Problem(e.line, -1,
                        CFormat("\"%s\" is no text number; texts are numbered 0 to %d", e.index.c_str(),
                                kTranslatableTexts - 1)));
        const auto slot = static_cast<std::size_t>(*index);
        if (seenOnLine[slot])
            return TranslationImport::refuse(Problem(
                e.line, *index, CFormat("the text appears a second time (first on line %d)", seenOnLine[slot])));
        seenOnLine[slot] = e.line;
        // The original must match the literal exactly after conversion to UTF-8, in case and
        // spacing alike.
        if (e.original != page.toUtf8(Literal(*index)))
            return TranslationImport::refuse(Problem(e.line, *index,
                                                     "the original is not the controller's text " +
                                                         std::to_string(*index) + " (\"" +
                                                         page.toUtf8(Literal(*index)) +
                                                         "\"): the file belongs to another revision or was edited"));
        // Conversion to code-page bytes can fail for a character that the character set's code
        // page cannot hold.
        auto bytes = page.fromUtf8(e.translation);
        if (!bytes.completed())
            return TranslationImport::refuse(Problem(e.line, *index, bytes.outcome.message));
        // An empty translation passes and clears the text, so an untranslated line in the file
        // empties any existing translation.
        if (const Checked storable = CheckText(bytes.value); !storable.ok())
            return TranslationImport::refuse(Problem(e.line, *index, storable.message));
        texts[slot] = std::move(bytes.value);
    }
    // Only differing texts go through setText, which marks the document modified. An import that
    // changes nothing leaves the mark as it was, with changed at 0.
    for (int i = 0; i < kTranslatableTexts; ++i) {
        if (texts[static_cast<std::size_t>(i)] == doc.text(i))
            continue;
        (void)doc.setText(i, std::move(texts[static_cast<std::size_t>(i)])); // checked above
        ++counts.changed;
    }
    return TranslationImport::accept(counts);
}

} // namespace corvane
