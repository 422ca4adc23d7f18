/*
 * Adapts the terminal protocol to the minicomputer framing: STX and ETX become the frame prefix
 * and trailer. writeFrame sends the check byte, DEL and NUL after each frame. readText checks the
 * received check byte before cutting the frame down to its text.
 */
#include "comm/miniprotocol.h"

#include "comm/portstatus.h"
#include "comm/serialport.h"

#include <vector>

namespace corvane {

// Opens a SerialPort for the COM number and hands it to the port constructor.
MiniProtocol::MiniProtocol(int comNumber, const LineSettings& line, const std::string& devicePath)
    : MiniProtocol(std::make_unique<SerialPort>(comNumber, line, devicePath))
{
}

MiniProtocol::MiniProtocol(std::unique_ptr<ComStream> port) : TerminalProtocol(std::move(port), 1)
{
    prefix = "\x02";
    trailer = "\x03";
    replyEnd = 3;
}

std::uint8_t MiniProtocol::Lrc(std::string_view bytes)
{
    std::uint8_t lrc = 0;
    for (char c : bytes)
        lrc ^= static_cast<std::uint8_t>(c);
    return lrc;
}

bool MiniProtocol::writeFrame(std::string_view command)
{
    const std::string frame = Frame(command);
    if (port_->Write(frame) == 0)
        return false;
    // The check covers the frame after its prefix, up to and including ETX. It goes out as a
    // second write, and nothing more is sent when the first write fails.
    const std::uint8_t check[3] = {Lrc(std::string_view(frame).substr(1)), 0x7F, 0x00};
    return port_->Write(check, sizeof check) != 0;
}

PortStatus MiniProtocol::readText(std::string& reply)
{
    std::string frame;
    if (PortStatus status = readFrame(frame); status != StatusOk)
        return status;
    std::uint8_t tail[2] = {};
    // The check bytes belong to the frame under way: read with the port's own byte deadlines.
    const int got = [&] {
        ScopedWaitLimit whole(*port_, std::nullopt);
        return port_->Read(tail, 2, kNoTerminator);
    }();
    if (got == 0)
        return port_->status != StatusOk ? port_->status : StatusProtocolError;
    std::string_view text(frame);
    // Only the first tail byte is compared, against the XOR of the frame text; the second is taken
    // off the line but not checked.
    if (Lrc(text) != tail[0]) {
        port_->status = StatusProtocolError;
        return StatusProtocolError;
    }
    text.remove_suffix(1); // ETX
    // Drops the frame's first two bytes, leaving the reply text; a frame shorter than that gives
    // empty text.
    text = text.size() >= 2 ? text.substr(2) : std::string_view();
    reply.assign(text);
    return StatusOk;
}

} // namespace corvane
