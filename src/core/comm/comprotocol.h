#pragma once
// A command protocol over a port: frames one command, sends it, reads one
// reply and classifies it as accepted, rejected with a reply code, or broken.

#include "comm/comstream.h"
#include "comm/linefigures.h"
#include "comm/portstatus.h"
#include "common/interaction.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

constexpr std::size_t kMaxCommandLength = 1016;
constexpr std::size_t kMaxReplyLength = 4096;
constexpr int kMaxFrameAddress = 99;

// Display names of the framings by protocol index.
const char* ProtocolName(int protocolIndex);

class ComProtocol {
public:
    virtual ~ComProtocol() = default;
    ComProtocol(const ComProtocol&) = delete;
    ComProtocol& operator=(const ComProtocol&) = delete;

    // Frames and writes one command; false when it could not be sent.
    [[nodiscard]] virtual bool Send(std::string_view command) = 0;
    // Reads one reply: 0 accepted (reply holds its text), 8 rejected (see
    // replyCode), 9 broken frame, or the port's own failure (6, 7, 9).
    [[nodiscard]] virtual PortStatus Receive(std::string& reply) = 0;
    // The error box after a failed exchange; returns the answer.
    virtual Answer ReportError(Interaction& interaction, const std::optional<std::string>& caption,
                               Buttons buttons) const = 0;

    PortStatus LastStatus() const { return port_ ? port_->status : StatusCannotOpen; }
    // The text of the last status, as the person sees it.
    std::string LastStatusText() const { return port_ ? port_->StatusMessage() : PortStatusText(StatusCannotOpen); }
    void SetAddress(std::uint32_t address) { address_ = static_cast<int>(address & 0xFF); }
    int address() const { return address_; }
    int protocolIndex() const { return protocolIndex_; }
    const std::string& protocolName() const { return protocolName_; }
    bool IsOpen() const { return port_ && port_->openState >= 1; }
    std::string LinkText() const { return port_ ? port_->StatusText(address_) : std::string(); }
    bool IsNetwork() const { return port_ && port_->IsNetwork(); }
    ComStream* port() const { return port_.get(); }

    // Why the last Send refused a command before anything was written; empty otherwise.
    const std::string& refusal() const { return refusal_; }

    // What this protocol's exchanges met on the line since it was built.
    const LineFigures& figures() const { return figures_; }

    // Told at the end of every exchange whether the controller answered it (a
    // rejection is an answer); a command the port could not send counts as
    // unanswered, one refused before sending (too long, bad address) not at all.
    std::function<void(bool answered)> onExchangeEnded;

protected:
    ComProtocol(std::unique_ptr<ComStream> port, int protocolIndex);
    // Checks that a command can be framed; sets the refusal text otherwise.
    bool acceptCommand(std::string_view command);
    void exchangeEnded(bool answered) const
    {
        if (onExchangeEnded)
            onExchangeEnded(answered);
    }

    std::string protocolName_;
    int address_ = 1;
    int protocolIndex_ = 0;
    std::unique_ptr<ComStream> port_;
    std::string refusal_;
    LineFigures figures_;
};

class HalvardProtocol : public ComProtocol {
public:
    Answer ReportError(Interaction& interaction, const std::optional<std::string>& caption,
                       Buttons buttons) const override;

    int replyCode = 0;

protected:
    using ComProtocol::ComProtocol;
    // Classifies a reply text: "NO" and a number is a rejection.
    PortStatus classify(std::string_view text, std::string& reply);
};

} // namespace corvane
