/*
 * Shared command checks and Halvard reply handling for protocols that frame one command per
 * exchange. acceptCommand is what a protocol's Send calls before framing: it clears the last
 * refusal, then rejects a closed port, an overlong command, a control character or an address that
 * cannot be framed. HalvardProtocol::classify turns a reply into accepted text or a rejection with
 * a reply code. ReportError then picks its message from the port status, the reply code and the
 * refusal text those two left behind.
 */
#include "comm/comprotocol.h"

#include "comm/portstatus.h"
#include "comm/replycodes.h"
#include "comm/tcpport.h"
#include "common/cformat.h"
#include "common/controltext.h"

namespace corvane {

const char* ProtocolName(int protocolIndex)
{
    // An unknown index gives an empty name, which the constructor stores as the protocol name.
    switch (protocolIndex) {
    case 0: return "Terminal  (CR)";
    case 1: return "Minicomputer (LRC)";
    case 2: return "Halvard over IP";
    default: return "";
    }
}

ComProtocol::ComProtocol(std::unique_ptr<ComStream> port, int protocolIndex)
    : protocolName_(ProtocolName(protocolIndex)), protocolIndex_(protocolIndex), port_(std::move(port))
{
}

bool ComProtocol::acceptCommand(std::string_view command)
{
    // Cleared first so that a refusal from an earlier command is not reported for this one.
    refusal_.clear();
    // A closed port counts as an unanswered exchange. The checks below refuse without calling
    // exchangeEnded, so they are not counted at all.
    if (!IsOpen()) {
        if (port_)
            port_->status = StatusCannotOpen;
        exchangeEnded(false);
        return false;
    }
    // The checks run in order and only the first failing one is reported. SetAddress keeps up to
    // 255, so addresses above kMaxFrameAddress can reach this point.
    if (command.size() > kMaxCommandLength) {
        refusal_ = CFormat("The command is %zu characters long; at most %zu fit in one frame. Nothing was sent.",
                           command.size(), kMaxCommandLength);
    } else if (const auto control = FindControlCharacter(command)) {
        // The position shown counts from 1: a control character at index 0 is reported as position
        // 1.
        refusal_ = CFormat("The command holds the control character %s at position %zu; it cannot go as one "
                           "frame. Nothing was sent.",
                           ControlCharacterName(command[*control]).c_str(), *control + 1);
    } else if (address_ > kMaxFrameAddress) {
        refusal_ = CFormat("Controller address %d cannot be framed; addresses run from 0 to %d. Nothing was sent.",
                           address_, kMaxFrameAddress);
    }
    if (!refusal_.empty()) {
        // port_ is non-null here, because IsOpen required it.
        port_->status = StatusTransmissionError;
        return false;
    }
    return true;
}

PortStatus HalvardProtocol::classify(std::string_view text, std::string& reply)
{
    // Any text that starts with "NO" is a rejection. Spaces are skipped and the following digits
    // give the code, so "NO  42" gives 42 and "NO" alone gives 0. Digits stop being added once the
    // code reaches 1000000, which keeps it within int.
    if (text.size() >= 2 && text[0] == 'N' && text[1] == 'O') {
        std::size_t i = 2;
        while (i < text.size() && text[i] == ' ')
            ++i;
        long code = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && code < 1000000; ++i)
            code = code * 10 + (text[i] - '0');
        replyCode = static_cast<int>(code);
        port_->status = StatusRejected;
        return StatusRejected;
    }
    // Every other text is accepted whole as the reply.
    reply.assign(text);
    port_->status = StatusOk;
    return StatusOk;
}

Answer HalvardProtocol::ReportError(Interaction& interaction, const std::optional<std::string>& caption,
                                    Buttons buttons) const
{
    if (!port_) {
        interaction.showMessage(PortStatusText(StatusCannotOpen), "Corvane", MessageIcon::Warning);
        return Answer::Abort;
    }
    // A rejection takes priority over a refusal. The caption, when given, replaces the default
    // heading, and the reply code's text is appended.
    if (port_->status == StatusRejected) {
        const std::string heading = caption ? *caption : std::string("Command Rejected - ");
        return interaction.ask(heading + " - " + ReplyCodeText(replyCode), "Corvane", buttons, MessageIcon::Warning);
    }
    if (!refusal_.empty()) {
        const std::string heading = CFormat("Error on %s%d:", "serial device at port ", port_->portNumber);
        return interaction.ask(heading + " - " + refusal_, "Corvane", buttons, MessageIcon::Warning);
    }
    if (port_->status == StatusCannotOpen) {
        // Where and why, so that a refused connection or a device without
        // permission can be told from a missing one.
        if (const std::string why = port_->OpenFailure(); !why.empty()) {
            const std::string heading = CFormat("Error on %s%d:", "serial device at port ", port_->portNumber);
            return interaction.ask(heading + " - " + PortStatusText(StatusCannotOpen) + " (" + why + ")", "Corvane",
                                   buttons, MessageIcon::Warning);
        }
    }
    // Any other status falls back to the port's own report, with no caption.
    return port_->ReportError(interaction, std::nullopt, buttons);
}

} // namespace corvane
