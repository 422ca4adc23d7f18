/*
 * Reads the controller of a configuration document's link into a snapshot without changing the
 * document, and supplies a configuration document's side of a comparison and its taking of ticked
 * differences. ReadControllerSnapshot runs the snapshot against a copy of the link's settings
 * under one progress window. ConfigCompareSubject copies the document's values as its side, and
 * hands the ticked differences to TakeConfigDifferences when the controller's values were read.
 */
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
class TitledProgress : public ForwardingProgress {
public:
    // The title is set once here; the empty setTitle override drops every later title, so the
    // operation cannot replace the caller's.
    TitledProgress(Progress& window, const std::string& title) : ForwardingProgress(window)
    {
        window_.setTitle(title);
    }
    void setTitle(const std::string&) override {}
};

} // namespace

TakenSnapshot ReadControllerSnapshot(QWidget* parent, const CCorvaneDoc& target, const SnapshotParts& parts,
                                     const std::optional<std::string>& accessCode, const Settings& settings,
                                     Interaction& ui, const std::string& title)
{
    ControllerLink* link = LinkOf(target);
    // Without a link nothing is read: the snapshot comes back empty with a refused outcome.
    if (!link) {
        TakenSnapshot none;
        none.outcome = Outcome::Refused("Pellion.net not responding");
        return none;
    }
    // The snapshot works on a copy of the link settings, which is why `target` can stay const and
    // unchanged.
    const auto scratch = LinkSettingsCopy(target);
    CProgressWnd window(parent);
    const SnapshotRequest request{parts, ControllerFtpPort(settings), {}, accessCode};
    // An empty title lets the snapshot title the window itself.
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
    // The document is marked modified and redrawn only when at least one value was taken; taking
    // none still completes.
    if (TakeConfigDifferences(doc_, *controller.config, ticked) > 0) {
        doc_.setModified();
        doc_.updateAllViews();
    }
    return Outcome::Completed();
}

} // namespace corvane::app
