/*
 * Runs a designer part's controller transfer, one at a time. run picks the configuration document,
 * locks the controller for a dump, keeps the state and starts the job under a progress window; the
 * owner's done notification calls back into dump or read. end frees the lock and defers deleting
 * the state. finishRead ends the transfer and, on success, opens a new frame of the kind for the
 * document read.
 */
#include "designer/parttransfer.h"

#include "common/appservices.h"
#include "configdoc/corvanedoc.h"
#include "designer/partframe.h"
#include "device/commcommands.h"
#include "device/progresswnd.h"
#include "transfer/viewtransferowner.h"

#include <QTimer>

namespace corvane::app {

PartTransfer::State::State() = default;
PartTransfer::State::~State() = default;

PartTransfer::PartTransfer(DocumentPartHost& host) : host_(host) {}

PartTransfer::~PartTransfer() = default;

Interaction& PartTransfer::interaction()
{
    return host_.interaction();
}

void PartTransfer::run(const ControllerFileKind& kind, std::unique_ptr<State> state, const Start& start,
                       std::function<void(CTransferThread& job)> done)
{
    // Only one transfer at a time: a request while one runs is dropped without a message.
    if (state_)
        return;
    AppServices& app = host_.app();
    CCorvaneDoc* target = app.SelectConfigurationDocument();
    if (!target)
        return;
    if (state->writes && !HoldController(state->controllerLock, *target, app.settings(),
                                         std::string("Dump ") + kind.remoteName, host_.interaction(), "Corvane"))
        return;
    state_ = std::move(state);
    state_->source = ControllerSourceName(target->commPort, target->controllerAddress);
    state_->owner = std::make_unique<ViewTransferOwner>(
        app, kind, [done = std::move(done)](CTransferThread& job, int, int) { done(job); }, host_.frameWidget());
    CProgressWnd progress(host_.frameWidget());
    // A start that does not complete drops the state and its lock at once; partChanged runs either
    // way so the commands reflect whether the part is busy.
    if (!start(target, state_->owner.get(), host_.interaction(), progress, app.settings()).completed())
        state_.reset();
    host_.partChanged();
}

void PartTransfer::end()
{
    // The owner is still in its own call: it goes once that returned. The
    // controller is free at once.
    if (state_) {
        state_->controllerLock.unlock();
        auto* done = state_.release();
        QTimer::singleShot(0, [done] { delete done; });
    }
    host_.partChanged();
}

void PartTransfer::finishRead(DocumentKind kind, const std::string& title,
                              const std::function<Outcome(Progress&)>& finish,
                              const std::function<void(DocumentPart&)>& show)
{
    CProgressWnd progress(host_.frameWidget());
    const Outcome outcome = finish(progress);
    // The transfer ends before the new frame opens, whatever the outcome, so the part is idle
    // again even when the read failed.
    end();
    if (!outcome.completed())
        return;
    if (auto* frame = qobject_cast<CPartFrame*>(host_.app().newDocument(kind, title)))
        show(frame->part());
}

} // namespace corvane::app
