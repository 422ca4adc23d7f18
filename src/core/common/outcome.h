#pragma once
// How a device operation or a transfer ended, with the message the person saw
// at its end. Operations return it; front ends decide from it (the exit code
// of corvane-cli, whether a view refreshes) instead of guessing from side
// effects.

#include <string>
#include <utility>

namespace corvane {

enum class OutcomeKind {
    Completed, // the work ran to its end
    Failed,    // stopped after a failure (a link error, an abort, a write error)
    Cancelled, // the person pressed Cancel or declined a question
    Refused,   // did not start: nothing to do, no link, a bad argument
};

struct [[nodiscard]] Outcome {
    OutcomeKind kind = OutcomeKind::Completed;
    std::string message; // the last message shown for it; empty when none

    bool completed() const { return kind == OutcomeKind::Completed; }
    bool failed() const { return kind == OutcomeKind::Failed; }
    bool cancelled() const { return kind == OutcomeKind::Cancelled; }
    bool refused() const { return kind == OutcomeKind::Refused; }

    static Outcome Completed(std::string message = {}) { return {OutcomeKind::Completed, std::move(message)}; }
    static Outcome Failed(std::string message = {}) { return {OutcomeKind::Failed, std::move(message)}; }
    static Outcome Cancelled(std::string message = {}) { return {OutcomeKind::Cancelled, std::move(message)}; }
    static Outcome Refused(std::string message = {}) { return {OutcomeKind::Refused, std::move(message)}; }
};

// An outcome and what the operation produced; the value means something
// only when the outcome says so (usually when it completed).
template <class T>
struct [[nodiscard]] OutcomeWith {
    Outcome outcome;
    T value{};

    bool completed() const { return outcome.completed(); }
};

// "completed", "failed", "cancelled" or "refused".
inline const char* OutcomeName(OutcomeKind kind)
{
    switch (kind) {
    case OutcomeKind::Completed: return "completed";
    case OutcomeKind::Failed: return "failed";
    case OutcomeKind::Cancelled: return "cancelled";
    case OutcomeKind::Refused: return "refused";
    }
    return "failed";
}

} // namespace corvane
