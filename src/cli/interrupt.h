#pragma once
// Ctrl+C in corvane-cli is the progress window's Cancel: the first SIGINT
// sets a flag that every command's progress reports as cancelled(), so the
// running operation stops at its next step with the Cancelled outcome. A
// second SIGINT before the flag is cleared ends the process at once, unless
// a second target is set: then it sets that (an upload gives up putting the
// controller's previous file back) and a third one ends the process.

#include <atomic>

namespace corvane::cli {

// Installs the handler, without SA_RESTART: a prompt waiting for input ends.
void CatchInterrupt();

bool Interrupted();
// Forgets an earlier Ctrl+C (the terminal, before it reads the next line).
void ClearInterrupt();

// Another flag that Ctrl+C sets (a terminal host's Cancel); nullptr for none.
void SetInterruptTarget(std::atomic<bool>* target);
// The flag the second Ctrl+C sets instead of ending the process; nullptr for none.
void SetSecondInterruptTarget(std::atomic<bool>* target);

} // namespace corvane::cli
