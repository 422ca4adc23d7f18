/*
 * Decides, request by request, whether the simulated line is dead and how a reply is held back,
 * lost, altered, prefixed with junk or split into timed pieces. Every random choice comes from the
 * one seeded generator, so the order of calls to chance and pick fixes which faults a seed yields,
 * and adding or moving a draw shifts every later outcome. unplugged keeps the end of the current
 * dead spell in deadUntil_ across calls. shapeReply applies its faults in a fixed order and
 * reports each one through note.
 */
#include "simfaults.h"

#include "common/cformat.h"

#include <algorithm>
#include <set>

namespace corvane::sim {

// random_ is seeded from faults_.seed, which works because faults_ is declared before random_ and
// so already holds the moved-in value.
FaultPlan::FaultPlan(LineFaults faults) : faults_(std::move(faults)), random_(faults_.seed) {}

// Drawn from the generator's raw output rather than the standard
// distributions, whose results differ between library implementations.
bool FaultPlan::chance(double probability)
{
    // Keeps the top 53 bits and scales by 2^-53, giving a double in [0, 1), so probability 0 never
    // passes and 1 always does.
    const double u = static_cast<double>(random_() >> 11) * 0x1.0p-53; // [0, 1)
    return u < probability;
}

unsigned FaultPlan::pick(unsigned low, unsigned high)
{
    // Widening to 64 bits before adding 1 keeps a full range such as 0..UINT_MAX from wrapping to
    // a zero divisor; pick(2, 4) takes the draw modulo 3 and returns 2, 3 or 4.
    return low + static_cast<unsigned>(random_() % (static_cast<std::uint64_t>(high) - low + 1));
}

void FaultPlan::note(unsigned number, const std::string& what, std::string_view text)
{
    // Without a callback the fault still takes effect; only the report is skipped.
    if (onFault)
        onFault(CFormat("fault %u ", number) + what + ": " + std::string(text));
}

bool FaultPlan::unplugged(unsigned number, std::string_view text, SimClock::time_point at)
{
    // A listed request stretches the dead spell to at least its arrival plus the listed
    // milliseconds, and max keeps a longer spell already running from being cut short.
    if (auto spell = faults_.unplugMs.find(number); spell != faults_.unplugMs.end())
        deadUntil_ = std::max(deadUntil_, at + std::chrono::milliseconds(spell->second));
    // Only requests that find the line dead are reported.
    if (at >= deadUntil_)
        return false;
    note(number, "unplugged", text);
    return true;
}

std::optional<Transmission> FaultPlan::shapeReply(unsigned number, std::string_view text, std::string before,
                                                  std::string frame, std::string after)
{
    // A lost reply returns before any other draw, so no later fault spends generator output on it.
    if (faults_.dropReply > 0 && chance(faults_.dropReply)) {
        note(number, "drop-reply", text);
        return std::nullopt;
    }
    Transmission out;
    // The hold-back is keyed to the request number rather than drawn, and it comes on top of the
    // controller's turnaround when the reply is scheduled.
    if (auto late = faults_.lateReplyMs.find(number); late != faults_.lateReplyMs.end()) {
        out.holdBack = std::chrono::milliseconds(late->second);
        note(number, CFormat("late-reply %dms", late->second), text);
    }
    if (faults_.corruptReply > 0 && chance(faults_.corruptReply) && !frame.empty()) {
        const unsigned at = pick(0, static_cast<unsigned>(frame.size() - 1));
        const auto was = static_cast<std::uint8_t>(frame[at]);
        // Adding 1 to 255 modulo 256 never gives back the old byte: 0x41 plus 200 gives 0x09.
        const auto now = static_cast<std::uint8_t>(was + pick(1, 255)); // any other value
        frame[at] = static_cast<char>(now);
        note(number, CFormat("corrupt-reply byte %u 0x%02x->0x%02x", at, was, now), text);
    }
    if (faults_.garbage > 0 && chance(faults_.garbage)) {
        const unsigned count = pick(1, kMaxGarbageBytes);
        std::string junk;
        for (unsigned i = 0; i < count; ++i)
            junk += static_cast<char>(pick(0, 255));
        // The junk goes ahead of anything already in before, such as a noise prefix, so it is the
        // first thing on the line.
        before.insert(0, junk);
        note(number, CFormat("garbage %u bytes", count), text);
    }
    if (faults_.splitReply > 0 && frame.size() >= 2 && chance(faults_.splitReply)) {
        // The frame length caps the piece count: a 3-byte frame asked for 4 pieces gets 3, cut at
        // positions 1 and 2, the only cuts possible.
        const auto pieces = static_cast<unsigned>(std::min<std::size_t>(pick(2, 4), frame.size()));
        std::set<std::size_t> cuts;
        // The set drops repeated positions and keeps them sorted, so the loop below walks left to
        // right; the loop ends because pieces - 1 never exceeds the frame.size() - 1 possible
        // cuts.
        while (cuts.size() < pieces - 1)
            cuts.insert(pick(1, static_cast<unsigned>(frame.size() - 1)));
        std::string what = CFormat("split-reply %u pieces", pieces);
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            // The first piece goes without a pause; each later one waits kMinSplitGapMs to
            // kMaxSplitGapMs.
            const auto pause = std::chrono::milliseconds(out.pieces.empty() ? 0 : pick(kMinSplitGapMs, kMaxSplitGapMs));
            out.pieces.push_back({pause, frame.substr(from, cut - from)});
            from = cut;
        }
        const auto pause = std::chrono::milliseconds(pick(kMinSplitGapMs, kMaxSplitGapMs));
        out.pieces.push_back({pause, frame.substr(from)});
        for (std::size_t i = 1; i < out.pieces.size(); ++i)
            what += CFormat(" %lldms", static_cast<long long>(out.pieces[i].pause.count()));
        // before and after join the outer pieces instead of becoming pieces of their own, so only
        // the frame is cut.
        out.pieces.front().bytes.insert(0, before);
        out.pieces.back().bytes += after;
        note(number, what, text);
        return out;
    }
    out.pieces.push_back({{}, before + frame + after});
    return out;
}

} // namespace corvane::sim
