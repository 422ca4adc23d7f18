#include "sampletranslation.h"

#include "common/atomicfile.h"
#include "common/progress.h"
#include "translation/codepage.h"
#include "translation/translation.h"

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
    NullProgress progress;
    const auto image = BuildTranslationImage(doc, progress);
    if (!image.completed()) {
        *error = "sample translation: " + image.outcome.message;
        return false;
    }
    if (const FileResult written = WriteFileAtomic(path, image.value); !written.ok()) {
        *error = "cannot write " + path + ": " + written.detail;
        return false;
    }
    return true;
}

} // namespace corvane::sim
