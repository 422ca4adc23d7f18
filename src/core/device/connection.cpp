/*
 * Keeps one document's link to its controller. OpenConnection builds a TCP or serial framing from
 * the document's port and address, the settings and the overrides, and Contact runs the handshake
 * through it: a check command, a firmware revision query on first answer, then a program-access
 * test that writes back part of the reply. endContact records the resulting state and turns it
 * into an Outcome. Each framing's end-of-exchange callback feeds exchangeEnded, which tracks
 * whether the controller answers; outside a contact an unanswered exchange sets silent_, and
 * state() then reports offline until the next answer. Every framing change goes through
 * replaceProtocol, so line figures and callbacks stay consistent.
 */
#include "device/connection.h"

#include "comm/miniprotocol.h"
#include "comm/serialport.h"
#include "comm/tcpport.h"
#include "comm/terminalprotocol.h"
#include "comm/portstatus.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/ipv4.h"
#include "common/revision.h"
#include "common/settings.h"

#include <cmath>
#include <cstdlib>

namespace corvane {
namespace {

// A known firmware revision, keyed by the CRC the controller reports in its "GP" reply.
struct FirmwareRevision {
    std::uint32_t crc;
    float revision;
};

constexpr FirmwareRevision kFirmwareRevisions[] = {
    {0x34A6D277u, 0.00f},
    {0xBB1C1A88u, 0.01f},
    {0xEB85BEA3u, 0.02f},
    {0xDF69BBA8u, 0.03f},
};

// Length of the leading part of the contact reply that Contact writes back as its program-access
// test.
constexpr std::size_t kContactTestLength = 11;

} // namespace

std::string_view ConnectionStateText(std::optional<ConnectionState> state)
{
    // No state yet, before the first contact ended, shows as three blanks.
    if (!state)
        return "   ";
    switch (*state) {
    case ConnectionState::NoComm: return " ? Comm ";
    case ConnectionState::Offline: return " Offline  ";
    case ConnectionState::ReadAccess: return " *READ ONLY* ";
    case ConnectionState::ProgramAccess: return " *ONLINE* ";
    }
    // Reached only for a value outside the listed enumerators.
    return "   ";
}

std::string_view LinkAnswerText(LinkAnswer answer)
{
    switch (answer) {
    case LinkAnswer::NotContacted: return "not yet contacted";
    case LinkAnswer::Answered: return "answered";
    case LinkAnswer::NotResponding: return "not responding";
    }
    return "";
}

std::optional<float> RevisionForCrc(std::uint32_t crc)
{
    // Linear search; the first matching row wins.
    for (const auto& row : kFirmwareRevisions)
        if (row.crc == crc)
            return row.revision;
    return std::nullopt;
}

// Null when the document has no link or its link is another kind of DocumentLink.
ControllerLink* LinkOf(const CCorvaneDoc& doc) { return dynamic_cast<ControllerLink*>(doc.link()); }

ControllerLink& InstallLink(CCorvaneDoc& doc, Settings& settings, Interaction& interaction)
{
    auto link = std::make_unique<ControllerLink>(settings, interaction);
    // The reference is taken before the pointer moves into the document, which then owns the link.
    ControllerLink& installed = *link;
    doc.setLink(std::move(link));
    return installed;
}

ControllerLink::ControllerLink(Settings& settings, Interaction& interaction)
    : settings_(settings), interaction_(&interaction)
{
}

void ControllerLink::show(const std::string& text) const
{
    // Without a status-line sink the phase texts are dropped.
    if (statusLine)
        statusLine(text);
}

LineFigures ControllerLink::figures() const
{
    // Figures of framings already replaced plus the live one, so a count taken across a reconnect
    // still adds up.
    LineFigures total = retiredFigures_;
    if (protocol_)
        total += protocol_->figures();
    return total;
}

std::uint16_t TcpPortOf(const Settings& settings, const LinkOverrides& overrides)
{
    // The settings value is narrowed to 16 bits.
    return overrides.tcpPort.value_or(static_cast<std::uint16_t>(settings.value(settings::ControllerTcpPort)));
}

void ControllerLink::replaceProtocol(std::unique_ptr<ComProtocol> protocol)
{
    // The old framing's counts are kept and its callback cut, so it can no longer report into this
    // link once replaced.
    if (protocol_) {
        retiredFigures_ += protocol_->figures();
        protocol_->onExchangeEnded = nullptr;
    }
    protocol_ = std::move(protocol);
    if (protocol_)
        protocol_->onExchangeEnded = [this](bool answered) { exchangeEnded(answered); };
}

void ControllerLink::exchangeEnded(bool answered)
{
    // Answer and shown state are captured before the update, so the callback fires only on a
    // visible change: Answered followed by Answered with the same state raises nothing.
    const LinkAnswer before = answer_;
    const ConnectionState shown = state();
    answer_ = answered ? LinkAnswer::Answered : LinkAnswer::NotResponding;
    // During a contact its own failures end through endContact, so silent_ is left alone; outside
    // one, a missed answer demotes read or program access to offline in state(), and the next
    // answer restores it.
    if (!inContact_)
        silent_ = !answered;
    if ((answer_ != before || state() != shown) && onAnswerChanged)
        onAnswerChanged();
}

ConnectionState ControllerLink::state() const
{
    const ConnectionState found = state_.value_or(ConnectionState::NoComm);
    // A ProgramAccess state with silent_ set reads as Offline; NoComm and Offline pass through
    // unchanged.
    return silent_ && found > ConnectionState::Offline ? ConnectionState::Offline : found;
}

std::string ControllerLink::AnswerLine(const CCorvaneDoc& doc) const
{
    switch (answer_) {
    case LinkAnswer::NotContacted: return "The controller has not been contacted yet.";
    case LinkAnswer::Answered: return "The controller answered the last command.";
    case LinkAnswer::NotResponding: break;
    }
    // NotResponding falls out of the switch so the reason can be added.
    return "The controller is not responding: " + NoContactReason(doc);
}

void ControllerLink::OpenConnection(const CCorvaneDoc& doc)
{
    // Any earlier framing is dropped first, so an unsupported framing number leaves protocol_
    // null.
    replaceProtocol(nullptr);
    // Port 0 selects TCP to the controller's IP address; every other port is serial.
    if (doc.commPort == 0) {
        // The connect waits happen in the port's constructor; give it our timeouts first.
        auto tcp = std::make_unique<TCPPort>(DottedQuad(doc.controllerAddress), tcpPort(), tcpConnectTimeoutMs);
        tcp->socket().receiveTimeout = tcpReceiveTimeoutMs;
        replaceProtocol(std::make_unique<TerminalProtocol>(std::move(tcp), 0));
        // A TCP/IP link frames address 1 whatever the controller's IP address is.
        protocol_->SetAddress(overrides.frameAddress.value_or(1));
        return;
    }
    const int com = doc.commPort;
    // Each choice is the override when given, else the stored setting for this COM port.
    const LineSettings line =
        LineSettingsOrDefault(overrides.lineSettings.value_or(settings_.lineSettings(com)));
    const int framing = overrides.protocol.value_or(settings_.protocol(com));
    const std::string device = overrides.devicePath.value_or(settings_.devicePath(com));
    // 0 is terminal, 1 minicomputer; any other value returns with no framing, which Contact
    // reports as NoComm and NoContactReason explains.
    if (framing == 0)
        replaceProtocol(std::make_unique<TerminalProtocol>(com, line, device));
    else if (framing == 1)
        replaceProtocol(std::make_unique<MiniProtocol>(com, line, device));
    else
        return;
    // Only a serial port takes the deadline, and only when one is configured.
    if (auto* serial = dynamic_cast<SerialPort*>(protocol_->port()); serial && serialReadDeadlineMs)
        serial->setReadDeadlineMs(*serialReadDeadlineMs);
    // The serial frame address is the low byte of the document's address, e.g. 0x0000010A gives
    // 10, unless overridden.
    protocol_->SetAddress(overrides.frameAddress.value_or(static_cast<int>(doc.controllerAddress & 0xFF)));
}

void ControllerLink::reopenLostPort(const CCorvaneDoc& doc)
{
    // The frame address the terminal chose stays with the new link.
    if (!protocol_ || protocol_->IsOpen())
        return;
    // Saved before OpenConnection, which sets the address from the document, and restored after
    // it.
    const int address = protocol_->address();
    OpenConnection(doc);
    if (protocol_)
        protocol_->SetAddress(address);
}

std::string ControllerLink::NoContactReason(const CCorvaneDoc& doc) const
{
    // After OpenConnection a null framing arises only from an unknown framing number.
    if (!protocol_)
        return CFormat("COM%d has a stored framing that is neither terminal nor minicomputer; give --terminal or "
                       "--mini.",
                       doc.commPort);
    if (!protocol_->IsOpen()) {
        // A TCP failure names host, port and the connect error; a serial one names the device
        // path.
        if (const auto* tcp = dynamic_cast<const TCPPort*>(protocol_->port()))
            return CFormat("%s (%s:%d: %s)", PortStatusText(StatusCannotOpen).c_str(), tcp->host().c_str(),
                           tcp->portNumber, tcp->connectError().c_str());
        return PortStatusText(StatusCannotOpen) + " (" +
               overrides.devicePath.value_or(settings_.devicePath(doc.commPort)) + ")";
    }
    // The port is open but the controller stays silent.
    return "Pellion.net not responding (" + protocol_->LinkText() + ")";
}

Outcome ControllerLink::endContact(CCorvaneDoc& doc, ConnectionState state)
{
    show("Ready");
    // State and flags are set before the views refresh, so they show the final state.
    state_ = state;
    inContact_ = false;
    silent_ = false;
    doc.updateAllViews();
    switch (state) {
    // NoComm becomes Refused, Offline becomes Failed, read or program access becomes Completed.
    case ConnectionState::NoComm: return Outcome::Refused(NoContactReason(doc));
    case ConnectionState::Offline: return Outcome::Failed(NoContactReason(doc));
    default: return Outcome::Completed();
    }
}

Outcome ControllerLink::Contact(CCorvaneDoc& doc, bool skipAccessTest)
{
    show("Attempting to contact Pellion.net...");
    // Set first so that this contact's own unanswered exchanges do not set silent_.
    inContact_ = true;
    // An open framing is reused; a missing or closed one is rebuilt.
    if (!protocol_ || !protocol_->IsOpen())
        OpenConnection(doc);
    if (!protocol_)
        return endContact(doc, ConnectionState::NoComm);
    ComProtocol& link = *protocol_;
    // A failed send or receive ends the contact as Offline, which returns Failed.
    if (!link.Send("PV SY 111"))
        return endContact(doc, ConnectionState::Offline);
    show("Attempting to contact Pellion.net - waiting for reply...");
    std::string reply;
    if (link.Receive(reply) != StatusOk)
        return endContact(doc, ConnectionState::Offline);
    show("Ready");
    silent_ = false; // it answers again: the access found before counts again
    // The revision is checked only when coming up from below read access: the first contact, or
    // after RetryCommunications or GoOffline forced Offline.
    if (state() < ConnectionState::ReadAccess) {
        state_ = ConnectionState::ReadAccess;
        const float revision = QueryRevision(doc);
        // QueryRevision gives -1 when the reply is missing or its CRC is not listed.
        if (revision < 0) {
            interaction_->showMessage("Corvane does not recognize the Pellion.net revision. \nVerify Corvane is the "
                                     "correct version (Check Help|About)",
                                     "Corvane", MessageIcon::Information);
        } else if (std::fabs(revision - TOOL_REVISION) > 0.001f) {
            // The 0.001 tolerance absorbs float rounding, so only a real difference such as 0.02
            // against 0.03 warns.
            interaction_->showMessage(CFormat("The Pellion.net online is an older revision (Rev %.2f). \nNot all Rev "
                                             "%.2f program codes may be supported.",
                                             static_cast<double>(revision), static_cast<double>(TOOL_REVISION)),
                                     "Corvane", MessageIcon::Information);
        }
    }
    // No write goes out and state_ keeps the access found so far; endContact is not called, so
    // inContact_ is cleared here.
    if (skipAccessTest) {
        inContact_ = false;
        doc.updateAllViews();
        return Outcome::Completed();
    }
    show("Testing for Program mode access...");
    // Writing back the value just read changes nothing on the controller and
    // succeeds only with program-mode access. A reply too short to carry a
    // value is not written back.
    if (reply.size() >= kContactTestLength) {
        // A 15-character reply keeps its first 11 characters with the second replaced by 'C'.
        std::string test = reply.substr(0, kContactTestLength);
        test[1] = 'C';
        std::string answer;
        // Program access is recorded only when both the send and the receive succeed; otherwise
        // state_ keeps its value, ReadAccess on a first contact.
        if (link.Send(test) && link.Receive(answer) == StatusOk)
            state_ = ConnectionState::ProgramAccess;
    }
    return endContact(doc, state());
}

float ControllerLink::QueryRevision(CCorvaneDoc& doc)
{
    // -1 when there is no framing or the exchange fails.
    if (!protocol_ || !protocol_->Send("GP"))
        return -1.0f;
    std::string reply;
    if (protocol_->Receive(reply) != StatusOk)
        return -1.0f;
    // The first three characters are skipped and the rest parsed as hexadecimal; a reply of three
    // characters or fewer parses an empty string.
    const std::string digits = reply.size() > 3 ? reply.substr(3) : std::string();
    // strtoul stops at the first non-hex character.
    const auto crc = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    const auto revision = RevisionForCrc(crc);
    if (!revision)
        return -1.0f;
    doc.updateAllViews();
    doc.controllerRevision = *revision;
    return *revision;
}

Outcome ControllerLink::LogOff(CCorvaneDoc& doc, bool afterStop)
{
    // The contact's own state is what the status bar shows; "LO" follows whatever it found.
    (void)Contact(doc, afterStop);
    // The contact may have left no framing at all.
    if (!protocol_)
        return Outcome::Refused(NoContactReason(doc));
    std::string reply;
    // The failure text prefers the framing's own refusal over its last status.
    if (!protocol_->Send("LO") || protocol_->Receive(reply) != StatusOk)
        return Outcome::Failed(protocol_->refusal().empty() ? protocol_->LastStatusText() : protocol_->refusal());
    return Outcome::Completed();
}

Outcome ControllerLink::RetryCommunications(CCorvaneDoc& doc)
{
    // Forcing Offline makes Contact redo the revision check and the access test.
    state_ = ConnectionState::Offline;
    return Contact(doc, false);
}

void ControllerLink::GoOffline(CCorvaneDoc& doc)
{
    // Only the state changes: the framing stays, and the next Contact reuses it while it is open.
    state_ = ConnectionState::Offline;
    doc.updateAllViews();
}

Outcome ControllerLink::ChangeOptions(CCorvaneDoc& doc, std::int32_t commPort, std::uint32_t controllerAddress)
{
    doc.commPort = commPort;
    doc.controllerAddress = controllerAddress;
    // The new port and address are stored first and the framing dropped, so Contact builds from
    // them.
    replaceProtocol(nullptr);
    Outcome contacted = Contact(doc, false);
    // The document is marked modified whatever the contact's outcome.
    doc.setModified();
    return contacted;
}

} // namespace corvane
