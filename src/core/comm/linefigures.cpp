/*
 * Renders a LineFigures record as one status line, with each count followed by its singular or
 * plural noun.
 */
#include "comm/linefigures.h"

#include "common/cformat.h"

namespace corvane {
namespace {

// The singular is used only for exactly 1, so 0 gives "0 retries" and 1 gives "1 retry".
std::string Counted(std::uint64_t n, const char* one, const char* many)
{
    return CFormat("%llu %s", static_cast<unsigned long long>(n), n == 1 ? one : many);
}

} // namespace

std::string LineFiguresText(const LineFigures& f)
{
    return "Line: " + Counted(f.exchanges, "exchange", "exchanges") + ", " + Counted(f.retries, "retry", "retries") +
           ", " + Counted(f.timeouts, "time-out", "time-outs") + ", " +
           Counted(f.droppedFrames, "dropped frame", "dropped frames") + ", " +
           Counted(f.brokenFrames, "broken frame", "broken frames");
}

} // namespace corvane
