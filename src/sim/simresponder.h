#pragma once
// Turns decoded request frames into reply frames for one controller address,
// with the faults a test may ask for.

#include "simcontroller.h"
#include "simfaults.h"
#include "simframing.h"

#include <functional>
#include <optional>
#include <string>

namespace corvane::sim {

struct Misbehaviour {
    int delayMs = 0;                      // wait before every reply
    unsigned silentEvery = 0;             // no reply to requests N, 2N, ...
    std::optional<unsigned> silentAfter;  // no reply after the first N requests
    bool noise = false;                   // junk bytes before every reply frame
    bool badLrc = false;                  // minicomputer replies carry a wrong LRC
    std::string floodCommand;             // answered with kFloodBytes and no end
    bool echo = false;                    // every received byte goes back, ahead of the reply to it
    unsigned baud = 0;                    // the line's pace (10 bits a byte); 0: unpaced
    LineFaults line;                      // the seeded faults
};

inline constexpr std::size_t kFloodBytes = 5000;
inline constexpr std::string_view kNoise{"\0zz\r\n", 5};

class SimResponder {
public:
    SimResponder(SimController& controller, Framing framing, int address, Misbehaviour misbehaviour = {});

    // What to send back for one frame received (its last byte off the line)
    // at `receivedAt`; none for frames to other addresses, broken frames,
    // silenced requests, lost replies and requests the unplugged line never
    // passed on. A silenced request is not executed; one whose reply is lost is.
    // Requests are numbered from 1, those lost to the unplugged line included.
    std::optional<Transmission> respond(const Request& request, SimClock::time_point receivedAt = SimClock::now());

    Framing framing() const { return framing_; }
    int address() const { return address_; }
    const Misbehaviour& misbehaviour() const { return misbehaviour_; }
    FaultPlan& faults() { return faults_; }

    // Sees the command text of every request that reached this controller,
    // once it has been dealt with (its faults noted).
    std::function<void(std::string_view)> onRequest;

private:
    std::optional<Transmission> reply(unsigned number, const Request& request);

    SimController& controller_;
    Framing framing_;
    int address_;
    Misbehaviour misbehaviour_;
    FaultPlan faults_;
    unsigned requests_ = 0;
};

} // namespace corvane::sim
