#pragma once
// What a line did during an operation: exchanges, and the faults met on the
// way (retries, time-outs, frames that did not belong to their command,
// frames that broke the framing).

#include <cstdint>
#include <string>

namespace corvane {

struct LineFigures {
    std::uint64_t exchanges = 0;     // commands sent
    std::uint64_t retries = 0;       // a command sent again after its exchange failed
    std::uint64_t timeouts = 0;      // exchanges that ended without a reply
    std::uint64_t droppedFrames = 0; // frames that did not answer the command waiting (late replies, echoes, noise)
    std::uint64_t brokenFrames = 0;  // frames that broke the framing (no CR, a wrong LRC, overlong)

    // True when anything but exchanges is non-zero.
    bool troubled() const { return retries || timeouts || droppedFrames || brokenFrames; }

    LineFigures& operator+=(const LineFigures& o)
    {
        exchanges += o.exchanges;
        retries += o.retries;
        timeouts += o.timeouts;
        droppedFrames += o.droppedFrames;
        brokenFrames += o.brokenFrames;
        return *this;
    }
    // The figures since `earlier`, a reading of the same counters.
    LineFigures operator-(const LineFigures& earlier) const
    {
        return {exchanges - earlier.exchanges, retries - earlier.retries, timeouts - earlier.timeouts,
                droppedFrames - earlier.droppedFrames, brokenFrames - earlier.brokenFrames};
    }
    bool operator==(const LineFigures&) const = default;
};

// "Line: 812 exchanges, 3 retries, 2 time-outs, 1 dropped frame, 0 broken frames"
std::string LineFiguresText(const LineFigures& figures);

} // namespace corvane
