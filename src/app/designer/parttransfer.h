#pragma once
// A designer part's read or dump through the configuration document chosen:
// at most one runs at a time, and the part is busy while it does. A read
// fills a new hidden document, which a new frame of the same kind takes over
// once it is complete.

#include "common/documentpart.h"
#include "common/outcome.h"

#include <functional>
#include <memory>
#include <utility>

namespace corvane {
class CCorvaneDoc;
class CTransferThread;
class Progress;
class TransferOwner;
struct ControllerFileWords;
} // namespace corvane

namespace corvane::app {

class ViewTransferOwner;

class PartTransfer {
public:
    explicit PartTransfer(DocumentPartHost& host);
    ~PartTransfer();
    PartTransfer(const PartTransfer&) = delete;
    PartTransfer& operator=(const PartTransfer&) = delete;

    bool running() const { return state_ != nullptr; }

    // `start(target, owner, ui, progress, store)` begins the upload, which
    // `finish(&job, ui)` ends at the done notification.
    template <class Start, class Finish>
    void dump(const ControllerFileWords& words, Start start, Finish finish)
    {
        run(words, std::make_unique<State>(), Launcher(std::move(start)),
            [this, finish = std::move(finish)](CTransferThread& job) {
                (void)finish(&job, interaction());
                end();
            });
    }

    // Reads into `into`: `start(doc, target, owner, ui, progress, store)`
    // begins the download, `finish(&job, doc, ui, progress)` ends it at the
    // done notification; once that completed, a new frame of `kind` opens and
    // `show(itsPart, doc)` hands it the document.
    template <class Doc, class Start, class Finish, class Show>
    void read(DocumentKind kind, const ControllerFileWords& words, std::unique_ptr<Doc> into, Start start,
              Finish finish, Show show)
    {
        auto state = std::make_unique<Reading<Doc>>();
        Doc& doc = *(state->into = std::move(into));
        run(words, std::move(state),
            Launcher([&doc, start = std::move(start)](auto&&... to) { return start(doc, to...); }),
            [this, kind, finish = std::move(finish), show = std::move(show)](CTransferThread& job) {
                std::unique_ptr<Doc> read = std::move(static_cast<Reading<Doc>&>(*state_).into);
                finishRead(
                    kind, [&](Progress& progress) { return finish(&job, *read, interaction(), progress); },
                    [&](DocumentPart& shown) { show(shown, std::move(read)); });
            });
    }

    // The document a running read fills; null otherwise.
    template <class Doc>
    Doc* reading() const
    {
        auto* r = dynamic_cast<Reading<Doc>*>(state_.get());
        return r ? r->into.get() : nullptr;
    }

private:
    struct State;
    template <class Doc>
    struct Reading;
    using Start = std::function<Outcome(CCorvaneDoc* target, TransferOwner* owner, Interaction& ui,
                                        Progress& progress, const Settings& store)>;

    // A started job runs on: its done notification disposes of it.
    template <class Begin>
    static Start Launcher(Begin begin)
    {
        return [begin = std::move(begin)](auto&&... to) {
            auto started = begin(to...);
            if (started.completed())
                started.value.release();
            return started.outcome;
        };
    }

    Interaction& interaction();
    // Asks for the controller, then starts the job for an owner whose done
    // notification goes to `done`; nothing while a transfer runs.
    void run(const ControllerFileWords& words, std::unique_ptr<State> state, const Start& start,
             std::function<void(CTransferThread& job)> done);
    // The transfer is over: the part is idle again.
    void end();
    void finishRead(DocumentKind kind, const std::function<Outcome(Progress&)>& finish,
                    const std::function<void(DocumentPart&)>& show);

    DocumentPartHost& host_;
    std::unique_ptr<State> state_;
};

// A transfer under way: the job's owner.
struct PartTransfer::State {
    State();
    virtual ~State();
    std::unique_ptr<ViewTransferOwner> owner;
};

// A read under way, with the document it fills.
template <class Doc>
struct PartTransfer::Reading : State {
    std::unique_ptr<Doc> into;
};

} // namespace corvane::app
