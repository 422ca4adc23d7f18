/*
 * Builds a sample German translation and writes it as LANGUAGE.CFG unless that file exists. Each
 * UTF-8 text is converted with the code page of the document's character set before setText. A
 * text that cannot be converted or stored stops the write, and the error names its index.
 */
#include "sampletranslation.h"

#include "sampleimage.h"

#include "common/codepage.h"
#include "translation/translation.h"
#include "translation/translationtransfer.h"

#include <string_view>
#include <sys/stat.h>

namespace corvane::sim {

bool EnsureSampleTranslation(const std::string& configDir, std::string* error)
{
    const std::string path = configDir + "/LANGUAGE.CFG";
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0)
        return true;

    struct SampleText {
        int index;
        std::string_view text; // UTF-8
    };
    // Only these indices get text; all others stay as the new document leaves them.
    static constexpr SampleText kSample[] = {
        {2, "pellion bereit"},      {3, "SET-Taste drücken"}, {4, "Druckt"},
        {6, "Bitte warten"},        {8, "Nicht berechtigt"},  {9, "ENTER wenn fertig"},
        {10, "Ticket einlegen"},
    };
    CTranslation doc;
    doc.setName("pellion-sim Deutsch");
    const CodePage& page = CodePage::ForCharacterSet(doc.characterSet());
    for (const SampleText& s : kSample) {
        auto bytes = page.fromUtf8(s.text);
        const Outcome set = bytes.completed() ? doc.setText(s.index, std::move(bytes.value)) : bytes.outcome;
        if (!set.completed()) {
            *error = "sample translation text " + std::to_string(s.index) + ": " + set.message;
            return false;
        }
    }
    return WriteSampleImage(path, TranslationFile(), doc, error);
}

} // namespace corvane::sim
