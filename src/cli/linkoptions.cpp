/*
 * Turns the link options into a LinkOptions, checking each one, and applies them to the document
 * and ControllerLink, saving the document's stored link first so it can be restored before a save.
 * --tcp text is parsed as a dotted quad or host name with an optional port, and host names resolve
 * to IPv4 through getaddrinfo. LinkInteraction writes every message to stderr and answers
 * abort/retry/ignore questions from the --on-error policy. Its retry count is reset whenever
 * QuietProgress::stepIt reports progress, and a stop request turns every such question into Abort.
 */
#include "linkoptions.h"

#include "clidoc.h"
#include "interrupt.h"

#include "comm/comprotocol.h"
#include "comm/linesettings.h"
#include "common/cformat.h"
#include "common/ipv4.h"
#include "common/numbertext.h"
#include "configdoc/corvanedoc.h"
#include "device/connection.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <netdb.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/socket.h>

namespace corvane::cli {

namespace {

bool IsHostName(std::string_view text)
{
    // The 253-character limit and a leading '-' or '.' are refused before any character is
    // examined.
    if (text.empty() || text.size() > 253 || text.front() == '-' || text.front() == '.')
        return false;
    bool letter = false;
    for (char c : text) {
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        letter = letter || alpha;
        if (!alpha && !(c >= '0' && c <= '9') && c != '-' && c != '.')
            return false;
    }
    // A text of only digits and dots, such as "1.2.3", fails here after failing the dotted-quad
    // parse, so it is refused, not looked up.
    return letter; // "1.2.3" is a malformed address, not a name
}

} // namespace

bool ParseTcpTarget(std::string_view text, TcpTarget& target)
{
    // Reset first so no field is left over from an earlier call, even on a false return.
    target = {};
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        // Everything after the first colon must be a port 1-65535: "host:" and "host:0" are
        // refused.
        auto n = IntegerIn(text.substr(colon + 1), 1, 65535);
        if (!n)
            return false;
        target.port = static_cast<std::uint16_t>(*n);
        text = text.substr(0, colon);
    }
    if (const auto quad = ParseDottedQuad(text)) {
        target.address = *quad;
        return true;
    }
    if (!IsHostName(text))
        return false;
    target.host = std::string(text);
    return true;
}

CheckedWith<std::uint32_t> ResolveHost(const std::string& host)
{
    addrinfo hints{};
    // AF_INET restricts the lookup to IPv4 addresses.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); error != 0 || !found)
        return CheckedWith<std::uint32_t>::refuse("Cannot find the host " + host + ": " +
                                                  (error != 0 ? ::gai_strerror(error) : "no IPv4 address") + ".");
    // Only the first result is used.
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // ntohl gives host order, so the first octet is the most significant byte, as
    // LinkOptions::tcpAddress expects.
    const std::uint32_t address = ntohl(in->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return CheckedWith<std::uint32_t>::accept(address);
}

// Options are checked in this order and the first bad one is refused, so out may already hold the
// fields parsed before it.
Checked ParseLinkOptions(const ParsedArgs& args, LinkOptions& out)
{
    if (auto text = args.value(kTcpOption)) {
        TcpTarget target;
        if (!ParseTcpTarget(*text, target))
            return Checked::refuse("--tcp takes A.B.C.D or a host name, either with :PORT (PORT 1-65535), not \"" +
                                   *text + "\".");
        out.tcpAddress = target.address;
        out.tcpHost = target.host;
        out.tcpPort = target.port;
    }
    const TypedValue<int> com = args.integer(kComOption, 1, 99, kComWhat);
    if (!com.ok())
        return Checked::refuse(com.problem + ".");
    out.com = com.value;
    if (auto text = args.value(kDeviceOption)) {
        if (text->empty())
            return Checked::refuse("--device needs a device path.");
        out.device = *text;
    }
    if (auto text = args.value(kLineOption)) {
        auto line = ParseLineSettings(*text);
        // Mark and Space parity are refused; only 7 or 8 data bits and 1 or 2 stop bits pass.
        const bool parityOk = line && line->parity != Parity::Mark && line->parity != Parity::Space;
        if (!line || !parityOk || (line->dataBits != 7 && line->dataBits != 8) ||
            (line->stopBits != 1 && line->stopBits != 2))
            return Checked::refuse("--line takes speed,parity,data bits,stop bits (for example 9600,E,7,1), not \"" +
                                   *text + "\".");
        // The accepted settings are stored reformatted by FormatLineSettings, not as typed.
        out.line = FormatLineSettings(*line);
    }
    // Both flags set the framing, so giving both is refused before either is stored.
    if (args.has(kTerminalOption) && args.has(kMiniOption))
        return Checked::refuse("--terminal and --mini exclude each other.");
    if (args.has(kTerminalOption))
        out.framing = 0;
    if (args.has(kMiniOption))
        out.framing = 1;
    const TypedValue<int> address = args.integer(kAddressOption, 0, kMaxFrameAddress,
                                                 CFormat("a number 0-%d", kMaxFrameAddress));
    if (!address.ok())
        return Checked::refuse(address.problem + ".");
    out.address = address.value;
    const TypedValue<int> timeout = args.integer(kTimeoutOption, 0, 600000, "milliseconds 0-600000");
    if (!timeout.ok())
        return Checked::refuse(timeout.problem + ".");
    out.timeoutMs = timeout.value;
    if (auto text = args.value(kOnErrorOption)) {
        if (*text == "abort")
            out.onError = ErrorPolicy::Abort;
        else if (*text == "retry")
            out.onError = ErrorPolicy::Retry;
        else if (*text == "ignore")
            out.onError = ErrorPolicy::Ignore;
        else
            return Checked::refuse("--on-error takes abort, retry or ignore, not \"" + *text + "\".");
    }
    // Greater than 0: from the least number above it.
    const TypedValue<double> deadline =
        args.number(kDeadlineOption, std::numeric_limits<double>::denorm_min(), kLongestDeadlineSeconds,
                    CFormat("seconds greater than 0, up to %g", kLongestDeadlineSeconds));
    if (!deadline.ok())
        return Checked::refuse(deadline.problem + ".");
    out.deadlineSeconds = deadline.value;
    // Only the serial-only options are refused with TCP/IP; --address, --timeout and --on-error
    // combine with it.
    if (out.tcpAddress || !out.tcpHost.empty()) {
        for (const Option* serialOnly : {&kComOption, &kDeviceOption, &kLineOption, &kTerminalOption, &kMiniOption})
            if (args.has(*serialOnly))
                return Checked::refuse("--tcp cannot be combined with --" + std::string(serialOnly->name) + ".");
    }
    return Checked::pass();
}

void StoredLink::restore(CCorvaneDoc& doc) const
{
    doc.commPort = commPort;
    doc.controllerAddress = controllerAddress;
}

Checked ApplyLinkOptions(const LinkOptions& o, CCorvaneDoc& doc, ControllerLink& link, StoredLink& stored)
{
    // The stored link is taken before any override, so restore puts back what the file held.
    stored = {doc.commPort, doc.controllerAddress};
    // Precedence: host name, then dotted address, then --com. --device alone picks COM1 only when
    // the file names TCP/IP, and otherwise keeps the file's port.
    if (!o.tcpHost.empty()) {
        const CheckedWith<std::uint32_t> resolved = ResolveHost(o.tcpHost);
        if (!resolved.ok())
            return Checked::refuse(resolved.message);
        doc.commPort = 0;
        doc.controllerAddress = resolved.value;
    } else if (o.tcpAddress) {
        doc.commPort = 0;
        doc.controllerAddress = *o.tcpAddress;
    } else if (o.com) {
        doc.commPort = *o.com;
    } else if (o.device && doc.commPort == 0) {
        doc.commPort = 1;
    }
    // Serial-only settings left on a TCP/IP link are refused; --line is named first when both it
    // and a framing flag are given.
    if (doc.commPort == 0 && (o.line || o.framing)) {
        const char* option = o.line ? "--line" : *o.framing == 0 ? "--terminal" : "--mini";
        return Checked::refuse(std::string(option) +
                               " applies to a serial link, and the file names TCP/IP: add --com or --device.");
    }
    link.overrides.tcpPort = o.tcpPort;
    link.overrides.devicePath = o.device;
    link.overrides.lineSettings = o.line;
    link.overrides.protocol = o.framing;
    link.overrides.frameAddress = o.address;
    if (o.timeoutMs) {
        link.tcpReceiveTimeoutMs = *o.timeoutMs;
        // A timeout of 0 keeps the TCP wait at 0 but makes the serial read deadline at least 1 ms.
        link.serialReadDeadlineMs = std::max(*o.timeoutMs, 1);
    }
    return Checked::pass();
}

void PrintMessage(std::string_view text)
{
    std::string out(text);
    // A text without a final line break gets one; an empty text prints a lone line break.
    if (out.empty() || out.back() != '\n')
        out += '\n';
    WriteError(out);
}

void LinkInteraction::showMessage(const std::string& text, const std::string&, MessageIcon)
{
    PrintMessage(text);
}

Answer LinkInteraction::ask(const std::string& text, const std::string& caption, Buttons buttons, MessageIcon icon)
{
    // The question text is always printed, whatever the answer.
    PrintMessage(text);
    if (buttons != Buttons::AbortRetryIgnore)
        return SilentInteraction::ask(text, caption, buttons, icon);
    // A stop request answers Abort before the policy is consulted.
    if (StopRequested())
        return Answer::Abort;
    switch (policy_) {
    case ErrorPolicy::Ignore: return Answer::Ignore;
    case ErrorPolicy::Retry:
        // With kRetryLimit 3, the first three failures in a row answer Retry and the fourth
        // aborts; progressMade resets the count between codes.
        if (retriesInARow_ < kRetryLimit) {
            ++retriesInARow_;
            return Answer::Retry;
        }
        PrintMessage(CFormat("corvane-cli: still failing after %d retries; aborting.", kRetryLimit));
        return Answer::Abort;
    case ErrorPolicy::Abort: break;
    }
    return Answer::Abort;
}

bool QuietProgress::cancelled() const
{
    return StopRequested();
}

void QuietProgress::finish(const std::string& text)
{
    PrintMessage(text);
}

} // namespace corvane::cli
