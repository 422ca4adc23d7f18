/*
 * Keeps Ctrl+C, SIGTERM and deadline state in lock-free atomics, so that the signal handlers can
 * write them and any thread can read them through StopRequested. OnInterrupt marks the first
 * SIGINT and sets the optional target flag. A second SIGINT either sets the second target once or
 * kills the process with SIGINT. OnTerminate only ever acts as a first interrupt. The deadline is
 * stored as steady-clock ticks and is reported once on stderr when it passes.
 */
#include "interrupt.h"

#include "common/cformat.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

namespace corvane::cli {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> gInterrupted{false};
std::atomic<bool> gTerminated{false};
// These are pointers to flags owned by the callers, which set them with SetInterruptTarget and
// SetSecondInterruptTarget.
std::atomic<std::atomic<bool>*> gTarget{nullptr};
std::atomic<std::atomic<bool>*> gSecondTarget{nullptr};
// Lets the second target absorb only one Ctrl+C; the next one falls through to ending the process.
std::atomic<bool> gSecondTaken{false};

// The deadline as steady-clock ticks; 0 for none. Set before the operation
// starts, read by whichever thread asks StopRequested().
std::atomic<Clock::rep> gDeadline{0};
std::atomic<double> gDeadlineSeconds{0};
// Makes sure only the first call that finds the deadline passed prints the message.
std::atomic<bool> gDeadlinePassed{false};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free,
              "the signal handler needs lock-free flags");

void SetTargets()
{
    if (std::atomic<bool>* target = gTarget.load())
        target->store(true);
}

extern "C" void OnInterrupt(int)
{
    // The exchange tells the first signal (false to true) apart from any later one without a race
    // between handler runs.
    if (gInterrupted.exchange(true)) {
        if (std::atomic<bool>* second = gSecondTarget.load(); second && !gSecondTaken.exchange(true)) {
            second->store(true);
            return;
        }
        // The second (or third) Ctrl+C: die of it as a program without a handler does.
        struct sigaction dflt {};
        dflt.sa_handler = SIG_DFL;
        sigemptyset(&dflt.sa_mask);
        sigaction(SIGINT, &dflt, nullptr);
        raise(SIGINT);
        return;
    }
    SetTargets();
}

// Never more than the first Ctrl+C: a runner that wants the process gone at
// once sends SIGKILL.
extern "C" void OnTerminate(int)
{
    gTerminated.store(true);
    // The exchange keeps repeated SIGTERMs from setting the targets again, and a SIGTERM after a
    // Ctrl+C from setting them twice.
    if (!gInterrupted.exchange(true))
        SetTargets();
}

} // namespace

void CatchInterrupt()
{
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART, so blocking reads return with an error when a signal arrives. The same struct
    // is reused for SIGTERM with only the handler changed.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = OnTerminate;
    sigaction(SIGTERM, &sa, nullptr);
}

bool Interrupted() { return gInterrupted.load(); }

bool Terminated() { return gTerminated.load(); }

void ClearInterrupt()
{
    // After a SIGTERM the interrupt stays set, so the program keeps stopping.
    if (gTerminated.load())
        return;
    gInterrupted.store(false);
    gSecondTaken.store(false);
}

void SetInterruptTarget(std::atomic<bool>* target) { gTarget.store(target); }

void SetSecondInterruptTarget(std::atomic<bool>* target)
{
    // The taken mark is reset, so a newly set target can absorb the next second Ctrl+C.
    gSecondTaken.store(false);
    gSecondTarget.store(target);
}

// `seconds` must be above 0. The passed flag is cleared before the new tick value is stored, so a
// reader cannot see the new deadline with a stale "passed" flag.
void StartDeadline(double seconds)
{
    const auto length = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    gDeadlineSeconds.store(seconds);
    gDeadlinePassed.store(false);
    gDeadline.store((Clock::now() + length).time_since_epoch().count());
}

bool DeadlinePassed()
{
    if (gDeadlinePassed.load())
        return true;
    const Clock::rep deadline = gDeadline.load();
    // A stored 0 means no deadline is set.
    if (deadline == 0 || Clock::now().time_since_epoch().count() < deadline)
        return false;
    if (!gDeadlinePassed.exchange(true)) {
        const std::string line =
            CFormat("corvane-cli: the deadline of %g s passed; stopped.\n", gDeadlineSeconds.load());
        std::fputs(line.c_str(), stderr);
    }
    return true;
}

bool StopRequested() { return Interrupted() || DeadlinePassed(); }

} // namespace corvane::cli
