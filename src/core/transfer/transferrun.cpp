#include "transfer/transferrun.h"

#include "common/progress.h"

#include <chrono>

namespace corvane {
namespace {

// How long the owner's thread waits between two looks at the progress.
constexpr std::chrono::milliseconds kLook{20};

} // namespace

Outcome RunTransfer(CTransferThread& job, Progress& progress, const TransferRunOptions& options)
{
    job.askBeforeCommit = true;
    if (!job.Start()) {
        job.resultText = "Unable to create thread for transfer";
        job.errorFlag = 1;
        return job.outcome();
    }
    return WaitForTransfer(job, progress, options);
}

Outcome WaitForTransfer(CTransferThread& job, Progress& progress, const TransferRunOptions& options)
{
    if (options.watch)
        options.watch(&job);
    const auto lookAtCancel = [&] {
        progress.breathe();
        if (progress.cancelled())
            job.cancelEvent.set();
    };
    bool answered = !job.askBeforeCommit;
    for (;;) {
        lookAtCancel();
        if (job.finishedEvent.isSet())
            break;
        if (!answered && job.commitAsked.isSet()) {
            // Looked at once more now that the question is out: every Cancel
            // until this answer counts.
            lookAtCancel();
            job.commitAnswered.set();
            answered = true;
            continue;
        }
        (answered ? job.finishedEvent : job.commitAsked).waitFor(kLook);
    }
    if (options.watch)
        options.watch(nullptr);
    job.DeliverNotifications();
    return job.outcome();
}

} // namespace corvane
