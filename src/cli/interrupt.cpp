#include "interrupt.h"

#include <csignal>

namespace corvane::cli {
namespace {

std::atomic<bool> gInterrupted{false};
std::atomic<std::atomic<bool>*> gTarget{nullptr};
std::atomic<std::atomic<bool>*> gSecondTarget{nullptr};
std::atomic<bool> gSecondTaken{false};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free,
              "the signal handler needs lock-free flags");

extern "C" void OnInterrupt(int)
{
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
    if (std::atomic<bool>* target = gTarget.load())
        target->store(true);
}

} // namespace

void CatchInterrupt()
{
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
}

bool Interrupted() { return gInterrupted.load(); }

void ClearInterrupt()
{
    gInterrupted.store(false);
    gSecondTaken.store(false);
}

void SetInterruptTarget(std::atomic<bool>* target) { gTarget.store(target); }

void SetSecondInterruptTarget(std::atomic<bool>* target)
{
    gSecondTaken.store(false);
    gSecondTarget.store(target);
}

} // namespace corvane::cli
