#pragma once
// The faults of a bad line, decided request by request: replies held back,
// lost, damaged, cut into pieces or preceded by garbage, and spells when the
// line is unplugged. Every random choice comes from one generator, so the same
// seed and the same requests give the same faults.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::sim {

using SimClock = std::chrono::steady_clock;

struct LineFaults {
    std::uint64_t seed = 0;
    std::map<unsigned, int> lateReplyMs; // request number -> milliseconds the reply is held back
    std::map<unsigned, int> unplugMs;    // request number -> milliseconds the line is dead from it on
    double dropReply = 0;                // probabilities, 0..1
    double corruptReply = 0;
    double garbage = 0;
    double splitReply = 0; // the chance that a reply goes out in pieces
};

inline constexpr unsigned kMinSplitGapMs = 3;
inline constexpr unsigned kMaxSplitGapMs = 50;
inline constexpr unsigned kMaxGarbageBytes = 16;

// Bytes that go on the line as one unit: the pieces one after another, each
// but the first after its pause, and nothing else in between.
struct Transmission {
    struct Piece {
        std::chrono::milliseconds pause{0};
        std::string bytes;
    };
    std::chrono::milliseconds holdBack{0}; // on top of the controller's turnaround
    std::vector<Piece> pieces;

    static Transmission Whole(std::string bytes)
    {
        Transmission t;
        t.pieces.push_back({{}, std::move(bytes)});
        return t;
    }
};

class FaultPlan {
public:
    explicit FaultPlan(LineFaults faults = {});

    // True when request `number`, received at `at`, finds the line dead; the
    // request's own unplug spell starts with it.
    bool unplugged(unsigned number, std::string_view text, SimClock::time_point at);

    // The reply to request `number` as it goes out: `frame` with `before`
    // and `after` around it. None when the reply is lost.
    std::optional<Transmission> shapeReply(unsigned number, std::string_view text, std::string before,
                                           std::string frame, std::string after);

    // Takes one line per fault: "fault N KIND[ DETAILS]: REQUEST TEXT".
    std::function<void(std::string_view)> onFault;

private:
    bool chance(double probability);
    unsigned pick(unsigned low, unsigned high);
    void note(unsigned number, const std::string& what, std::string_view text);

    LineFaults faults_;
    std::mt19937_64 random_;
    SimClock::time_point deadUntil_{};
};

} // namespace corvane::sim
