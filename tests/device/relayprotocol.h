#pragma once
// A terminal link over TCP with a relay on the way that can change a command
// before it reaches the controller, or fail to send it.

#include "comm/tcpport.h"
#include "comm/terminalprotocol.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::testing {

class RelayProtocol : public TerminalProtocol {
public:
    // The command as the controller gets it; none: the send fails.
    using Relay = std::function<std::optional<std::string>(std::string_view)>;

    RelayProtocol(std::uint16_t port, Relay relay)
        : TerminalProtocol(std::make_unique<TCPPort>("127.0.0.1", port, 300), 0), relay_(std::move(relay))
    {
        static_cast<TCPPort*>(this->port())->socket().receiveTimeout = 300;
    }

    bool Send(std::string_view command) override
    {
        const std::optional<std::string> relayed = relay_(command);
        return relayed && TerminalProtocol::Send(*relayed);
    }

private:
    Relay relay_;
};

// A relay that fails to send the commands `fails` picks and passes the others.
inline RelayProtocol::Relay FailingOn(std::function<bool(std::string_view)> fails)
{
    return [fails = std::move(fails)](std::string_view c) -> std::optional<std::string> {
        if (fails(c))
            return std::nullopt;
        return std::string(c);
    };
}

// A relay that hands `to` on in place of `from` and passes the others.
inline RelayProtocol::Relay Changing(std::string from, std::string to)
{
    return [from = std::move(from), to = std::move(to)](std::string_view c) -> std::optional<std::string> {
        return c == from ? to : std::string(c);
    };
}

} // namespace corvane::testing
