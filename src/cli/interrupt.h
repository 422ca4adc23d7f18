#pragma once
// Ctrl+C in corvane-cli is the progress window's Cancel: the first SIGINT
// sets a flag that every command's progress reports as cancelled(), so the
// running operation stops at its next step with the Cancelled outcome. A
// second SIGINT before the flag is cleared ends the process at once, unless
// a second target is set: then it sets that (an upload gives up putting the
// controller's previous file back) and a third one ends the process.
//
// SIGTERM is always that first Ctrl+C, however often it comes: the operation
// stops cleanly (an upload put back, the controller logged off) and the
// program exits 1. A --deadline that passes stops the operation the same way.

#include <atomic>

namespace corvane::cli {

// Installs the handlers, without SA_RESTART: a prompt waiting for input ends.
void CatchInterrupt();

// Ctrl+C or SIGTERM came.
bool Interrupted();
// SIGTERM came; unlike Ctrl+C it is never forgotten.
bool Terminated();
// Forgets an earlier Ctrl+C (the terminal, before it reads the next line).
void ClearInterrupt();

// Another flag that Ctrl+C sets (a terminal host's Cancel); nullptr for none.
void SetInterruptTarget(std::atomic<bool>* target);
// The flag the second Ctrl+C sets instead of ending the process; nullptr for none.
void SetSecondInterruptTarget(std::atomic<bool>* target);

// The operation is to stop at its next step: Ctrl+C, SIGTERM, or the
// deadline passed. Every progress and wait of a command asks this. The
// first call that finds the deadline passed says so on stderr.
bool StopRequested();

// The running operation stops `seconds` from now (> 0).
void StartDeadline(double seconds);
// The deadline started has passed; the first call that finds so says it on stderr.
bool DeadlinePassed();

} // namespace corvane::cli
