/*
 * Builds reply frames and cuts request frames out of a received byte stream, for both framings.
 * RequestDecoder keeps unprocessed bytes in buffer_ and removes them only through consume, which
 * moves them to consumed_. A caller that reads takeConsumed after each next therefore sees every
 * received byte once, in order, whether it was part of a frame or skipped.
 */
#include "simframing.h"

#include "common/cformat.h"

namespace corvane::sim {
namespace {

// Only the last two decimal digits are kept: address 7 gives "07" and 123 gives "23".
std::string AddressDigits(int address) { return CFormat("%02d", address % 100); }

// Splits the address digits off a frame body.
Request ParseBody(std::string_view body, FrameStatus status)
{
    Request r;
    r.status = status;
    // A body shorter than two digits, or with a non-digit in either place, is Malformed with
    // address -1 whatever status came in, so a malformed frame with a bad LRC reads as Malformed.
    if (body.size() < 2 || body[0] < '0' || body[0] > '9' || body[1] < '0' || body[1] > '9') {
        r.status = FrameStatus::Malformed;
        return r;
    }
    r.address = (body[0] - '0') * 10 + (body[1] - '0');
    r.command.assign(body.substr(2));
    return r;
}

} // namespace

std::uint8_t Lrc(std::string_view bytes)
{
    std::uint8_t lrc = 0;
    for (char c : bytes)
        lrc ^= static_cast<std::uint8_t>(c);
    return lrc;
}

std::string EncodeReply(Framing framing, int address, std::string_view text, bool corruptLrc)
{
    if (framing == Framing::Terminal)
        return "*" + AddressDigits(address) + std::string(text) + "\r\n";
    // The LRC covers the address digits, the text and ETX, but not STX.
    std::string body = AddressDigits(address) + std::string(text) + kEtx;
    std::uint8_t lrc = Lrc(body);
    // XOR with a nonzero constant always changes the checksum.
    if (corruptLrc)
        lrc ^= 0x5A;
    std::string frame = kStx + body;
    frame += static_cast<char>(lrc);
    frame += kDel;
    return frame;
}

void RequestDecoder::consume(std::size_t count)
{
    consumed_.append(buffer_, 0, count);
    buffer_.erase(0, count);
}

std::optional<Request> RequestDecoder::next()
{
    const char start = framing_ == Framing::Terminal ? '*' : kStx;
    const char end = framing_ == Framing::Terminal ? '\n' : kEtx;
    for (;;) {
        // Bytes ahead of the start byte go to consumed_, and with no start byte at all the whole
        // buffer does.
        const std::size_t s = buffer_.find(start);
        if (s == std::string::npos) {
            consume(buffer_.size());
            return std::nullopt;
        }
        consume(s);
        // Searching from 1 skips the start byte itself.
        const std::size_t e = buffer_.find(end, 1);
        if (e == std::string::npos) {
            // An unfinished frame waits while it is at most kMaxFrameBytes long; past that only
            // its start byte is dropped, so a later start inside the buffer can still be found.
            if (buffer_.size() <= kMaxFrameBytes)
                return std::nullopt;
            consume(1); // a start without an end: look for the next one
            continue;
        }
        if (framing_ == Framing::Terminal) {
            std::string_view body(buffer_.data() + 1, e - 1);
            if (!body.empty() && body.back() == '\r')
                body.remove_suffix(1);
            Request r = ParseBody(body, FrameStatus::Ok);
            consume(e + 1);
            return r;
        }
        // The LRC follows ETX, so a byte must exist at e + 1 before the frame can be checked.
        if (e + 1 >= buffer_.size())
            return std::nullopt; // the LRC byte is still to come
        const std::string_view checked(buffer_.data() + 1, e); // after STX up to and including ETX
        const bool lrcOk = Lrc(checked) == static_cast<std::uint8_t>(buffer_[e + 1]);
        Request r = ParseBody(checked.substr(0, checked.size() - 1), lrcOk ? FrameStatus::Ok : FrameStatus::BadLrc);
        // STX through the LRC is e + 2 bytes. A DEL, then a NUL, are taken only if already
        // received; a pad that arrives later is dropped as bytes ahead of the next start.
        std::size_t taken = e + 2;
        if (taken < buffer_.size() && buffer_[taken] == kDel)
            ++taken;
        if (taken < buffer_.size() && buffer_[taken] == '\0')
            ++taken;
        consume(taken);
        return r;
    }
}

} // namespace corvane::sim
