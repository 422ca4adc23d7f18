#pragma once
// A translation's texts in the forms translators work with: CSV (index,
// original, translation) and gettext PO (msgctxt the index, msgid the original,
// msgstr the translation, "#, max-length:N" the original's length). Both are
// UTF-8, converted from and to the translation's code page. Importing checks
// every entry before it changes anything.

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class CTranslation;

enum class TranslationTextFormat { Csv, Po };

// By the file's extension (".csv", ".po", any case); none for another.
std::optional<TranslationTextFormat> TranslationTextFormatOf(std::string_view path);

std::string ExportTranslationText(const CTranslation& doc, TranslationTextFormat format);

struct TranslationImportProblem {
    int line = 0;   // where the entry (or the fault) starts, from 1
    int index = -1; // the text number, when the entry names one
    std::string reason;
};

struct TranslationImportResult {
    std::optional<TranslationImportProblem> problem; // none: every entry was taken
    int entries = 0;  // entries read
    int changed = 0;  // texts that changed
    int fuzzy = 0;    // PO entries marked fuzzy, left out as gettext leaves them out
};

// Takes the entries of the text into `doc`: only when every one is good, else
// nothing changes and the first problem is named. Texts without an entry stay
// as they are; an empty translation makes its text untranslated.
TranslationImportResult ImportTranslationText(std::string_view text, TranslationTextFormat format,
                                              CTranslation& doc);

} // namespace corvane
