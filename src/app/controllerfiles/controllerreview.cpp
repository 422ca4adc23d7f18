#include "controllerfiles/controllerreview.h"

#include "common/interaction.h"
#include "common/progress.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "device/connection.h"
#include "device/progresswnd.h"
#include "dictionary/dbparam.h"
#include "transfer/transfersettings.h"

#include <algorithm>

namespace corvane::app {
namespace {

bool Ticked(std::span<const Difference> ticked, SnapshotPart document, int directory, int code, const char* field)
{
    return std::any_of(ticked.begin(), ticked.end(), [&](const Difference& d) {
        return d.document == document && d.directory == directory && d.code == code && d.field == field;
    });
}

// A progress window under the caller's title rather than the operation's own.
class TitledProgress : public Progress {
public:
    TitledProgress(Progress& window, const std::string& title) : window_(window) { window_.setTitle(title); }
    void setTitle(const std::string&) override {}
    void setText(const std::string& text) override { window_.setText(text); }
    void setRange(int lower, int upper) override { window_.setRange(lower, upper); }
    void setStep(int step) override { window_.setStep(step); }
    void setPosition(int position) override { window_.setPosition(position); }
    void stepIt() override { window_.stepIt(); }
    bool cancelled() const override { return window_.cancelled(); }
    void breathe() override { window_.breathe(); }
    void finish(const std::string& text) override { window_.finish(text); }
    void close() override { window_.close(); }

private:
    Progress& window_;
};

} // namespace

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

std::unique_ptr<CCorvaneDoc> ValuesCopy(const CCorvaneDoc& doc)
{
    auto copy = std::make_unique<CCorvaneDoc>();
    SilentInteraction quiet;
    (void)DecodeDataFile(EncodeDataFile(doc), *copy, quiet);
    copy->textCharSet = doc.textCharSet;
    copy->setTitle(doc.title());
    return copy;
}

TakenSnapshot ReadControllerSnapshot(QWidget* parent, const CCorvaneDoc& target, const SnapshotParts& parts,
                                     const std::optional<std::string>& accessCode, const Settings& settings,
                                     Interaction& ui, const std::string& title)
{
    ControllerLink* link = LinkOf(target);
    if (!link) {
        TakenSnapshot none;
        none.outcome = Outcome::Refused("Pellion.net not responding");
        return none;
    }
    const auto scratch = LinkSettingsCopy(target);
    CProgressWnd window(parent);
    const SnapshotRequest request{parts, ControllerFtpPort(settings), {}, accessCode};
    if (title.empty())
        return TakeSnapshot(*scratch, *link, request, ui, window);
    TitledProgress progress(window, title);
    return TakeSnapshot(*scratch, *link, request, ui, progress);
}

ApplyPlan SelectedWrites(ApplyPlan plan, std::span<const Difference> ticked)
{
    std::vector<CodeWrite> codes;
    for (CodeWrite& w : plan.codes) {
        w.value = w.value && Ticked(ticked, SnapshotPart::Config, w.directory, w.code, "value");
        w.level = w.level && Ticked(ticked, SnapshotPart::Config, w.directory, w.code, "level");
        if (w.value || w.level)
            codes.push_back(std::move(w));
    }
    plan.codes = std::move(codes);
    std::erase_if(plan.files, [&](const FileWrite& f) {
        const SnapshotPart part = PartOfFile(f.id).part;
        return std::none_of(ticked.begin(), ticked.end(), [&](const Difference& d) { return d.document == part; });
    });
    return plan;
}

int TakeConfigDifferences(CCorvaneDoc& doc, const CCorvaneDoc& controller, std::span<const Difference> ticked)
{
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
            std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
            p.setHasValue(q.hasValue());
        }
        if (level)
            p.SetSecurityLevel(doc.images(), q.SecurityLevel(controller.images()));
        if (value || level)
            ++changed;
    }
    return changed;
}

OutcomeWith<Snapshot> ConfigCompareSubject::documentSide(Interaction&)
{
    OutcomeWith<Snapshot> side;
    side.value.parts.add(SnapshotPart::Config);
    side.value.config = ValuesCopy(doc_);
    return side;
}

Outcome ConfigCompareSubject::take(const Snapshot& controller, std::span<const Difference> ticked, Interaction&)
{
    if (!controller.config)
        return Outcome::Refused("The controller's values were not read.");
    if (TakeConfigDifferences(doc_, *controller.config, ticked) > 0) {
        doc_.setModified();
        doc_.updateAllViews();
    }
    return Outcome::Completed();
}

} // namespace corvane::app
