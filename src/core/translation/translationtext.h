#pragma once
// A translation's texts in the forms translators work with: CSV (index,
// original, translation) and gettext PO (msgctxt the index, msgid the original,
// msgstr the translation, "#, max-length:N" the original's length). Both are
// UTF-8, converted from and to the translation's code page. Importing checks
// every entry before it changes anything.

#include "common/checked.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class CTranslation;

enum class TranslationTextFormat { Csv, Po };

// By the file's extension (".csv", ".po", any case); none for another.
std::optional<TranslationTextFormat> TranslationTextFormatOf(std::string_view path);

std::string ExportTranslationText(const CTranslation& doc, TranslationTextFormat format);

struct TranslationImportCounts {
    int entries = 0;  // entries read
    int changed = 0;  // texts that changed
    int fuzzy = 0;    // PO entries marked fuzzy, left out as gettext leaves them out
};

// The counts, or the first entry refused: its line is where the entry (or the
// fault) starts, its code the text number the entry names (-1 when none).
using TranslationImport = CheckedWith<TranslationImportCounts>;

// Takes the entries of the text into `doc`: only when every one is good, else
// nothing changes and the first problem is named. Texts without an entry stay
// as they are; an empty translation makes its text untranslated.
TranslationImport ImportTranslationText(std::string_view text, TranslationTextFormat format, CTranslation& doc);

} // namespace corvane
