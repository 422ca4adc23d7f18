/*
 * Acts on the Difference rows a person ticked in a review. Ticked is the shared test: a row counts
 * when some ticked difference has the same document, directory, code and field. SelectedWrites
 * uses it to narrow an ApplyPlan before writing to the controller, and TakeConfigDifferences uses
 * it to copy the controller's side into the document instead. RowIdentity gives rows a key that
 * stays stable across comparisons. LinkSettingsCopy and ValuesCopy each build a separate
 * CCorvaneDoc: one with the link settings and no values, the other with the values and no link.
 */
#include "controllerfiles/review.h"

#include "common/interaction.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "dictionary/dbparam.h"

#include <algorithm>
#include <initializer_list>

namespace corvane {
namespace {

// A linear scan of the ticked rows. Directory and code come from the code being tested, and field
// is compared as text, "value" or "level".
bool Ticked(std::span<const Difference> ticked, SnapshotPart document, int directory, int code, const char* field)
{
    return std::any_of(ticked.begin(), ticked.end(), [&](const Difference& d) {
        return d.document == document && d.directory == directory && d.code == code && d.field == field;
    });
}

} // namespace

// Configuration rows are keyed by where the code is; a "file" row by its change alone; any other
// content row by its change, both keys and both texts. For example, directory 3, code 12, field
// value gives "config\x1f3\x1f12\x1fvalue\x1f", with a separator after every field.
std::string RowIdentity(const Difference& d)
{
    // Fields joined with a byte no text holds.
    const auto joined = [](std::initializer_list<std::string> fields) {
        std::string out;
        for (const std::string& f : fields)
            out += f + '\x1f';
        return out;
    };
    const std::string document = PartInfo(d.document).name;
    if (d.document == SnapshotPart::Config)
        return joined({document, std::to_string(d.directory), std::to_string(d.code), d.field});
    if (d.field == "file")
        return joined({document, d.field, d.change});
    return joined({document, d.field, d.change, d.keyA, d.keyB, d.a, d.b});
}

bool TickedByDefault(const Difference& d) { return d.writable() && !d.identity; }

// Copies only the port, the controller address, the character set, the revision and the title; the
// copy's values stay as a new CCorvaneDoc starts.
std::unique_ptr<CCorvaneDoc> LinkSettingsCopy(const CCorvaneDoc& doc)
{
    auto copy = std::make_unique<CCorvaneDoc>();
    copy->commPort = doc.commPort;
    copy->controllerAddress = doc.controllerAddress;
    copy->textCharSet = doc.textCharSet;
    copy->controllerRevision = doc.controllerRevision;
    copy->setTitle(doc.title());
    return copy;
}

// Round-trips through the data file encoding, so the copy holds what a saved data file of doc
// would hold. The decode's result is discarded and its messages go nowhere. The character set and
// title are then set straight from doc.
std::unique_ptr<CCorvaneDoc> ValuesCopy(const CCorvaneDoc& doc)
{
    auto copy = std::make_unique<CCorvaneDoc>();
    SilentInteraction quiet;
    (void)DecodeDataFile(EncodeDataFile(doc), *copy, quiet);
    copy->textCharSet = doc.textCharSet;
    copy->setTitle(doc.title());
    return copy;
}

ApplyPlan SelectedWrites(ApplyPlan plan, std::span<const Difference> ticked)
{
    // A code keeps a write only where the plan had it and its row is ticked, and a code left with
    // neither write is dropped. For example, a code planned for value and level with only its
    // level row ticked keeps just the level write.
    std::vector<CodeWrite> codes;
    for (CodeWrite& w : plan.codes) {
        w.value = w.value && Ticked(ticked, SnapshotPart::Config, w.directory, w.code, "value");
        w.level = w.level && Ticked(ticked, SnapshotPart::Config, w.directory, w.code, "level");
        if (w.value || w.level)
            codes.push_back(std::move(w));
    }
    plan.codes = std::move(codes);
    // A file write stays when any ticked row belongs to its part, whatever the row. Files are
    // written whole, so one ticked line writes the entire file.
    std::erase_if(plan.files, [&](const FileWrite& f) {
        const SnapshotPart part = PartOfFile(f.id).part;
        return std::none_of(ticked.begin(), ticked.end(), [&](const Difference& d) { return d.document == part; });
    });
    return plan;
}

int TakeConfigDifferences(CCorvaneDoc& doc, const CCorvaneDoc& controller, std::span<const Difference> ticked)
{
    // Parameters are paired by index up to the shorter chain. The ticked test uses the document
    // parameter's directory and code.
    const auto mine = doc.chain().all();
    const auto theirs = controller.chain().all();
    int changed = 0;
    for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
        DBParam& p = mine[i];
        const DBParam& q = theirs[i];
        const bool value = Ticked(ticked, SnapshotPart::Config, p.directory(), p.CommandCode(), "value");
        const bool level = Ticked(ticked, SnapshotPart::Config, p.directory(), p.CommandCode(), "level");
        if (value) {
            const auto from = q.ValueAddress(controller.images());
            const auto to = p.ValueAddress(doc.images());
            // Copies the raw bytes of the controller's value into the document's value, clipped to
            // the shorter of the two ranges, then copies whether a value is set at all.
            std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
            p.setHasValue(q.hasValue());
        }
        if (level)
            p.SetSecurityLevel(doc.images(), q.SecurityLevel(controller.images()));
        // A code with both its value and level rows ticked counts once.
        if (value || level)
            ++changed;
    }
    return changed;
}

} // namespace corvane
