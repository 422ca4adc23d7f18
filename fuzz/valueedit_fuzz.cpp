// Value conversions of one program code: the first two bytes choose the code
// in chain order, the rest is the text typed or imported for it.

#include "configdoc/corvanedoc.h"
#include "configdoc/valueedit.h"
#include "dictionary/dbparam.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

using namespace corvane;

namespace {

struct Snapshot {
    std::vector<std::uint8_t> bytes;
    bool hasValue;
    int level;
    bool modified;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const CCorvaneDoc& doc, const DBParam& p)
{
    const auto bytes = p.ValueAddress(doc.images());
    return {{bytes.begin(), bytes.end()}, p.hasValue(), p.hasSecurityLevel() ? p.SecurityLevel(doc.images()) : 0,
            doc.isModified()};
}

void CheckRefusalChangesNothing(CCorvaneDoc& doc, DBParam& p, std::string_view input, std::optional<int> level,
                                ChangeSource source)
{
    const Snapshot before = Take(doc, p);
    if (!ApplyOfflineEdit(doc, p, input, level, source).ok() && !(Take(doc, p) == before)) {
        std::fprintf(stderr, "a refused edit of code %d changed it\n", p.codeNumber());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    CCorvaneDoc doc;
    const std::size_t index = ((std::size_t{data[0]} << 8) | data[1]) % doc.chain().all().size();
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    DBParam& p = doc.chain().all()[index];
    const DBEntry& entry = p.entry();

    if (p.SetValueFromText(doc.images(), text))
        (void)p.ValueText(doc.images());
    (void)p.OptionText(doc.images());
    // Text codes in the Latin and the Cyrillic code page.
    const int charSet = static_cast<int>(size % 2);
    // The resolver of the code's own editor; the others are not meant for it.
    (void)ResolveEditInput(entry, text, charSet);
    if (ChooseEditor(entry) == EditorKind::List)
        (void)CheckListOption(entry, static_cast<int>(size) - 3);
    (void)ResolveIPInput(text);
    (void)CheckTimeOfDay(text);

    CCorvaneDoc edited;
    edited.textCharSet = charSet;
    DBParam& q = edited.chain().all()[index];
    const std::optional<int> level = size % 4 == 0 ? std::nullopt : std::optional<int>(static_cast<int>(size % 4));
    CheckRefusalChangesNothing(edited, q, text, level, ChangeSource::Edit);
    CheckRefusalChangesNothing(edited, q, text, std::nullopt, ChangeSource::StoredValue);
    (void)q.ValueText(edited.images());
    return 0;
}
