#pragma once
// A designer part's read or dump through the configuration document chosen:
// at most one runs at a time, and the part is busy while it does. A read
// fills a new hidden document, which a new frame of the same kind takes over
// once it is complete.

#include "common/documentpart.h"
#include "common/documenttitles.h"
#include "common/interaction.h"
#include "common/outcome.h"
#include "device/controllerlock.h"
#include "transfer/controllerfile.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace corvane {
class CCorvaneDoc;
class Progress;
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

    // Sends `doc` to the file of `choice` on the controller chosen. A
    // document with nothing to send is said so before a controller is chosen.
    template <class Doc>
    void dump(FileChoice<Doc> choice, const Doc& doc)
    {
        if (choice.file->isEmpty(doc)) {
            interaction().showMessage(choice.file->words.emptyMessage, "Corvane", MessageIcon::Information);
            return;
        }
        auto state = std::make_unique<Dumping<Doc>>();
        Dumping<Doc>& dumping = *state;
        dumping.choice = std::move(choice);
        dumping.writes = true;
        run(*dumping.choice.file, std::move(state),
            [&dumping, &doc](CCorvaneDoc* target, TransferOwner* owner, Interaction& ui, Progress& progress,
                             const Settings& store) {
                return Launched(StartDump(dumping.choice, doc, target, owner, ui, progress, store));
            },
            [this](CTransferThread& job) {
                const auto& file = *static_cast<Dumping<Doc>&>(*state_).choice.file;
                (void)FinishDump(file, &job, interaction()); // its boxes said how it ended
                end();
            });
    }

    // Reads the file of `choice` into a new document; once that completed, a
    // new frame of `kind` opens and `show(itsPart, doc)` hands it the document.
    template <class Doc, class Show>
    void read(DocumentKind kind, FileChoice<Doc> choice, Show show)
    {
        auto state = std::make_unique<Reading<Doc>>();
        Reading<Doc>& reading = *state;
        reading.choice = std::move(choice);
        reading.into = reading.choice.file->make();
        run(*reading.choice.file, std::move(state),
            [&reading](CCorvaneDoc* target, TransferOwner* owner, Interaction& ui, Progress& progress,
                       const Settings& store) {
                return Launched(StartRead(reading.choice, *reading.into, target, owner, ui, progress, store));
            },
            [this, kind, show = std::move(show)](CTransferThread& job) {
                auto& done = static_cast<Reading<Doc>&>(*state_);
                const ControllerFile<Doc>& file = *done.choice.file;
                std::unique_ptr<Doc> read = std::move(done.into);
                finishRead(
                    kind, ReadBackTitle(file.id, done.source),
                    [&](Progress& progress) { return FinishRead(file, &job, *read, interaction(), progress); },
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
    template <class Doc>
    struct Dumping;
    using Start = std::function<Outcome(CCorvaneDoc* target, TransferOwner* owner, Interaction& ui,
                                        Progress& progress, const Settings& store)>;

    // A started job runs on: its done notification disposes of it.
    template <class Job>
    static Outcome Launched(OutcomeWith<std::unique_ptr<Job>> started)
    {
        if (started.completed())
            (void)started.value.release();
        return started.outcome;
    }

    Interaction& interaction();
    // Asks for the controller, then starts the job for an owner whose done
    // notification goes to `done`; nothing while a transfer runs. A write
    // holds the controller's lock until the transfer is over, and does not
    // start while another writer holds it.
    void run(const ControllerFileKind& kind, std::unique_ptr<State> state, const Start& start,
             std::function<void(CTransferThread& job)> done);
    // The transfer is over: the part is idle again.
    void end();
    // The document read opens in a new frame of `kind` titled `title`.
    void finishRead(DocumentKind kind, const std::string& title, const std::function<Outcome(Progress&)>& finish,
                    const std::function<void(DocumentPart&)>& show);

    DocumentPartHost& host_;
    std::unique_ptr<State> state_;
};

// A transfer under way: the job's owner.
struct PartTransfer::State {
    State();
    virtual ~State();
    std::unique_ptr<ViewTransferOwner> owner;
    std::string source; // the controller talked to ("10.0.0.7")
    bool writes = false; // a dump: the controller is locked for it
    ControllerLock controllerLock;
};

// A read under way, with the file it reads and the document it fills.
template <class Doc>
struct PartTransfer::Reading : State {
    FileChoice<Doc> choice;
    std::unique_ptr<Doc> into;
};

// A dump under way, with the file it sends.
template <class Doc>
struct PartTransfer::Dumping : State {
    FileChoice<Doc> choice;
};

} // namespace corvane::app
