#include "interrupt.h"

#include <csignal>

namespace corvane::cli {
namespace {

std::atomic<bool> gInterrupted{false};
std::atomic<std::atomic<bool>*> gTarget{nullptr};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free,
              "the signal handler needs lock-free flags");

extern "C" void OnInterrupt(int)
{
    if (gInterrupted.exchange(true)) {
        // The second Ctrl+C: die of it as a program without a handler does.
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

void ClearInterrupt() { gInterrupted.store(false); }

void SetInterruptTarget(std::atomic<bool>* target) { gTarget.store(target); }

} // namespace corvane::cli
