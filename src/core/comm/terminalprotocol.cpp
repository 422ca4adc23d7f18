/*
 * Runs the terminal framing over a serial or TCP port. Send writes the framed command and sets the
 * port's waitLimit one reply wait ahead, so every read of the exchange shares that deadline.
 * Receive reads frames until one belongs to the pending command, or until a read fails. exchange_
 * holds the pending command and lastAnswered_ whether the previous exchange got its reply; a Send
 * after an unanswered one drains the line first. figures_ counts exchanges, retries, timeouts,
 * broken and dropped frames.
 */
#include "comm/terminalprotocol.h"

#include "comm/portstatus.h"
#include "comm/replyecho.h"
#include "comm/serialport.h"
#include "comm/tcpport.h"
#include "common/cformat.h"

#include <algorithm>
#include <vector>

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

} // namespace

TerminalProtocol::TerminalProtocol(int comNumber, const LineSettings& line, const std::string& devicePath)
    : HalvardProtocol(std::make_unique<SerialPort>(comNumber, line, devicePath), 0)
{
}

TerminalProtocol::TerminalProtocol(const std::string& host, std::uint16_t tcpPort)
    : HalvardProtocol(std::make_unique<TCPPort>(host, tcpPort), 0)
{
}

TerminalProtocol::TerminalProtocol(std::unique_ptr<ComStream> port, int protocolIndex)
    : HalvardProtocol(std::move(port), protocolIndex)
{
}

std::string TerminalProtocol::Frame(std::string_view command) const
{
    std::string frame = prefix;
    // Address 5 gives "*05" before the command.
    frame += CFormat("%02d", address_);
    frame += command;
    frame += trailer;
    return frame;
}

int TerminalProtocol::settleMs() const
{
    if (settleMs_)
        return *settleMs_;
    // A reply wait of 6000 ms gives 3000, clamped to 1000; without a port, 50.
    return port_ ? std::clamp(port_->ReplyWaitMs() / 2, 50, 1000) : 50;
}

bool TerminalProtocol::Send(std::string_view command)
{
    // Cleared first, so a refused command leaves no pending exchange for Receive to match.
    exchange_.reset();
    if (!acceptCommand(command))
        return false;
    const bool afterFailure = !lastAnswered_;
    if (afterFailure)
        drain();
    ++figures_.exchanges;
    // A retry is counted only when the same command follows a failed exchange.
    if (afterFailure && command == lastCommand_)
        ++figures_.retries;
    lastCommand_.assign(command);
    lastAnswered_ = false;
    port_->Purge();
    if (!writeFrame(command)) {
        exchangeEnded(false);
        return false;
    }
    exchange_ = Exchange{std::string(command)};
    port_->waitLimit = Clock::now() + std::chrono::milliseconds(port_->ReplyWaitMs());
    return true;
}

bool TerminalProtocol::writeFrame(std::string_view command) { return port_->Write(Frame(command)) != 0; }

void TerminalProtocol::drain()
{
    // The port's status and errno are saved and restored, so the read that ends the drain, usually
    // a timeout, is not left as the port's state.
    const PortStatus status = port_->status;
    const int systemErrno = port_->systemErrno;
    const auto settle = std::chrono::milliseconds(settleMs());
    // A line that never goes quiet is given up on after one reply wait.
    const auto giveUp = Clock::now() + std::chrono::milliseconds(port_->ReplyWaitMs());
    bool inFrame = false;
    for (;;) {
        // Each byte is awaited up to the settle time, never past giveUp; a quiet settle time ends
        // the drain.
        ScopedWaitLimit limit(*port_, std::min(Clock::now() + settle, giveUp));
        std::uint8_t byte = 0;
        if (port_->Read(&byte, 1, kNoTerminator) == 0 || Clock::now() >= giveUp)
            break;
        // A start byte and a later reply end count as one dropped frame; bytes outside a frame are
        // discarded uncounted.
        if (byte == static_cast<std::uint8_t>(prefix[0]))
            inFrame = true;
        else if (byte == replyEnd && inFrame) {
            ++figures_.droppedFrames;
            inFrame = false;
        }
    }
    port_->status = status;
    port_->systemErrno = systemErrno;
}

void TerminalProtocol::endExchange(bool answered)
{
    exchange_.reset();
    lastAnswered_ = answered;
    // Without this, later reads would still be held to the expired deadline.
    if (port_)
        port_->waitLimit.reset();
    exchangeEnded(answered);
}

PortStatus TerminalProtocol::skipToStart()
{
    const auto start = static_cast<std::uint8_t>(prefix[0]);
    for (;;) {
        std::uint8_t byte = 0;
        if (port_->Read(&byte, 1, kNoTerminator) == 0)
            return port_->status != StatusOk ? port_->status : StatusTimeout;
        if (byte == start)
            return StatusOk;
    }
}

PortStatus TerminalProtocol::readFrame(std::string& frame)
{
    if (!IsOpen()) {
        if (port_)
            port_->status = StatusCannotOpen;
        return StatusCannotOpen;
    }
    if (PortStatus status = skipToStart(); status != StatusOk)
        return status;
    // A frame under way is read to its end with the port's own byte deadlines.
    ScopedWaitLimit whole(*port_, std::nullopt);
    // A reply longer than kMaxReplyLength fails instead of being cut short.
    std::vector<std::uint8_t> buffer(kMaxReplyLength);
    const int n = port_->Read(buffer.data(), buffer.size(), replyEnd);
    if (n == 0)
        return port_->status != StatusOk ? port_->status : StatusProtocolError;
    frame.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    return StatusOk;
}

PortStatus TerminalProtocol::readText(std::string& text)
{
    std::string frame;
    if (PortStatus status = readFrame(frame); status != StatusOk)
        return status;
    // The frame is address digits, text, CR and LF; "05OK\r\n" yields "OK".
    const std::size_t cr = frame.rfind('\r');
    if (cr == std::string::npos) {
        port_->status = StatusProtocolError;
        return StatusProtocolError;
    }
    frame.resize(cr);
    // The two address digits follow the start byte; their value is not examined.
    text = frame.size() >= 2 ? frame.substr(2) : std::string();
    return StatusOk;
}

PortStatus TerminalProtocol::Receive(std::string& reply)
{
    for (;;) {
        std::string text;
        const PortStatus status = readText(text);
        if (status != StatusOk) {
            if (status == StatusTimeout)
                ++figures_.timeouts;
            else if (status == StatusProtocolError)
                ++figures_.brokenFrames;
            endExchange(false);
            return status;
        }
        if (!exchange_) // a reply read without a command sent: whatever comes
            return classify(text, reply);
        Exchange& waiting = *exchange_;
        // A reply beginning with "NO" ends the exchange even though it does not repeat the
        // command.
        const bool rejection = text.size() >= 2 && text[0] == 'N' && text[1] == 'O';
        if (!rejection && text == waiting.command) {
            // The request itself, sent back by the line. When the reply
            // repeats the command whole, only the line's first copy is dropped.
            const bool echo = EchoLayoutOf(waiting.command) == EchoLayout::Value || (lineEchoes_ && !waiting.echoSkipped);
            if (echo) {
                lineEchoes_ = true;
                waiting.echoSkipped = true;
                ++figures_.droppedFrames;
                continue;
            }
        }
        if (rejection || RepeatsCommand(waiting.command, text)) {
            endExchange(true);
            return classify(text, reply);
        }
        // Any other frame, such as a late reply to an earlier command, is skipped; the loop ends
        // only on a match or a failed read, such as the exchange deadline passing.
        ++figures_.droppedFrames;
    }
}

} // namespace corvane
