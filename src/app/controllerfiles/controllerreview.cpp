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
