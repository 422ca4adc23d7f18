/*
 * Decides for each decoded request whether the simulated controller at one address answers, and
 * with what bytes. respond filters by frame status and address, numbers the request and asks the
 * fault plan whether the line is unplugged. reply then applies the Misbehaviour silences before
 * the controller answers, and hands the frame to the fault plan for shaping.
 */
#include "simresponder.h"

#include "common/cformat.h"

namespace corvane::sim {

SimResponder::SimResponder(SimController& controller, Framing framing, int address, Misbehaviour misbehaviour)
    : controller_(controller), framing_(framing), address_(address), misbehaviour_(std::move(misbehaviour)),
      faults_(misbehaviour_.line)
{
}

std::optional<Transmission> SimResponder::respond(const Request& request, SimClock::time_point receivedAt)
{
    if (request.status != FrameStatus::Ok || request.address != address_)
        return std::nullopt;
    // Numbering comes before the unplug check, so with silentEvery 3 the third numbered request is
    // silent even when the second was lost to the dead line.
    const unsigned n = ++requests_;
    if (faults_.unplugged(n, request.command, receivedAt))
        return std::nullopt;
    auto out = reply(n, request);
    if (onRequest)
        onRequest(request.command);
    return out;
}

std::optional<Transmission> SimResponder::reply(unsigned number, const Request& request)
{
    // These silences return before controller_.answer, so the command is never executed; a reply
    // lost in shapeReply is executed first.
    if (misbehaviour_.silentEvery != 0 && number % misbehaviour_.silentEvery == 0)
        return std::nullopt;
    if (misbehaviour_.silentAfter && number > *misbehaviour_.silentAfter)
        return std::nullopt;
    if (controller_.silentNow())
        return std::nullopt;

    const std::string before(misbehaviour_.noise ? kNoise : std::string_view());
    // The code is the text up to the first space, or all of it when there is none.
    const std::string_view code = std::string_view(request.command).substr(0, request.command.find(' '));
    if (!misbehaviour_.floodCommand.empty() && code == misbehaviour_.floodCommand) {
        // A flood frame has a start byte and address, then kFloodBytes of 'A', with no end byte,
        // LRC or trailer.
        std::string flood(1, framing_ == Framing::Terminal ? '*' : kStx);
        flood += CFormat("%02d", address_);
        flood.append(kFloodBytes, 'A');
        return faults_.shapeReply(number, request.command, before, std::move(flood), {});
    }
    std::string frame = EncodeReply(framing_, address_, controller_.answer(request.command), misbehaviour_.badLrc);
    // The frame was built by answer on the line above, so takeTrailer is always called after it.
    return faults_.shapeReply(number, request.command, before, std::move(frame), controller_.takeTrailer());
}

} // namespace corvane::sim
