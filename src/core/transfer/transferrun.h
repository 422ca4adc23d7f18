#pragma once
// Waiting for a transfer job on the owner's thread while a progress window
// stands: the one way the command line, the apply and the app's operations
// that block run a job.
//
// The progress's Cancel reaches the job whenever it comes before the job
// ended: it sets the job's cancel event (the worker stops between blocks, and
// a wait for the server ends), and the job asks before it commits, so that a
// Cancel that came while the last block went still undoes the transfer (the
// previous file put back, the local file left as it was).

#include "common/outcome.h"
#include "transfer/transferthread.h"

#include <functional>

namespace corvane {

class Progress;

struct TransferRunOptions {
    // Called with the job once it runs, and with nullptr once it ended: a
    // front end points its second Cancel at the job's abandonRestore.
    std::function<void(CTransferThread*)> watch{};
};

// Starts `job` with the commit question on and waits for it (WaitForTransfer).
// Failed "Unable to create thread for transfer" when no thread could be made.
[[nodiscard]] Outcome RunTransfer(CTransferThread& job, Progress& progress, const TransferRunOptions& options = {});

// Waits for a job started elsewhere (StartRead and StartDump for an owner
// that waitsForJobs()), letting `progress` breathe, answering the job's
// question before it commits with every Cancel seen so far; then delivers
// its notifications to its owner. Returns how the job ended.
[[nodiscard]] Outcome WaitForTransfer(CTransferThread& job, Progress& progress,
                                      const TransferRunOptions& options = {});

} // namespace corvane
