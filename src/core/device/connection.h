#pragma once
// The link of a configuration document to its controller: building the
// protocol from the document's settings, the contact routine, the firmware
// revision check, program-mode access and log-off.

#include "comm/comprotocol.h"
#include "common/outcome.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/documentlink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class Interaction;
class Settings;

inline constexpr std::uint16_t kControllerTcpPort = 7734;

// The status-bar text of a connection state (blanks included); three blanks
// before the first contact.
std::string_view ConnectionStateText(std::optional<ConnectionState> state);

// Whether the controller answered the last exchange of a link.
enum class LinkAnswer { NotContacted, Answered, NotResponding };

// "not yet contacted", "answered", "not responding".
std::string_view LinkAnswerText(LinkAnswer answer);

// The firmware revision a "GP" CRC stands for; none when it is not known.
std::optional<float> RevisionForCrc(std::uint32_t crc);

// Choices that replace what the settings store and the data file say, for
// the command line and for tests.
struct LinkOverrides {
    std::optional<std::uint16_t> tcpPort;
    std::optional<std::string> devicePath;
    std::optional<std::string> lineSettings;
    std::optional<int> protocol;     // 0 terminal, 1 minicomputer
    std::optional<int> frameAddress; // the address put into every frame
};

// The TCP port a link to the controller uses: the override, else the settings' TcpPort.
std::uint16_t TcpPortOf(const Settings& settings, const LinkOverrides& overrides);

// The link of one document: it builds the protocol from the document's
// settings, contacts the controller and keeps the connection state. The
// document owns it; nothing outside this area changes the state.
class ControllerLink : public DocumentLink {
public:
    ControllerLink(Settings& settings, Interaction& interaction);

    LinkOverrides overrides;
    // The message area of the document's frame; each contact phase is shown there.
    std::function<void(const std::string&)> statusLine;
    // Called when an exchange changes whether the controller answers (and
    // with it the state shown), so that the status bars can follow.
    std::function<void()> onAnswerChanged;
    // Receive timeout of newly built TCP links, in milliseconds (before the extra second).
    int tcpReceiveTimeoutMs = 5000;
    int tcpConnectTimeoutMs = 10000;
    // Per-byte read deadline of newly built serial links, in milliseconds;
    // none keeps the line speed's own (2142 to 3000 ms).
    std::optional<int> serialReadDeadlineMs;

    Interaction& interaction() const { return *interaction_; }
    // Puts another interaction in place (a command that answers some questions
    // itself); returns the one that was there.
    Interaction& useInteraction(Interaction& interaction)
    {
        Interaction& previous = *interaction_;
        interaction_ = &interaction;
        return previous;
    }
    Settings& settings() const { return settings_; }
    std::uint16_t tcpPort() const { return TcpPortOf(settings_, overrides); }

    // The state the last contact found, or offline while the controller has
    // not answered the last exchange since: read access or program access
    // come back with the next answer.
    ConnectionState state() const override;
    // False until the first contact ended.
    bool contacted() const { return state_.has_value(); }
    // How the last exchange on this link ended, whoever made it (a contact,
    // a read, the terminal).
    LinkAnswer answer() const { return answer_; }
    // One line for the person: whether the controller answers and, when it
    // does not, why (the port that did not open, the link that stays silent).
    std::string AnswerLine(const CCorvaneDoc& doc) const;
    // The status-bar text of the state; three blanks before the first contact.
    std::string_view stateText() const
    {
        return ConnectionStateText(state_ ? std::optional<ConnectionState>(state()) : std::nullopt);
    }
    ComProtocol* protocol() const override { return protocol_.get(); }
    // What every protocol this link built met on the line, added up; an
    // operation reads it before and after and keeps the difference.
    LineFigures figures() const;

    void OpenConnection(const CCorvaneDoc& doc);
    // Completed when the controller answers (read or program access); failed
    // when it does not; refused when no link could be built. The message says why.
    [[nodiscard]] Outcome Contact(CCorvaneDoc& doc, bool skipAccessTest);
    // The revision of the controller's firmware from "GP"; -1 when not known.
    [[nodiscard]] float QueryRevision(CCorvaneDoc& doc);
    // Contact, then "LO": the controller leaves program mode and checks its entries.
    // After a stop the contact skips its access test, which writes code 111
    // back: nothing but "LO" goes out once an operation was stopped.
    [[nodiscard]] Outcome LogOff(CCorvaneDoc& doc, bool afterStop = false);

    // "Retry Communications": offline, then contact.
    [[nodiscard]] Outcome RetryCommunications(CCorvaneDoc& doc);
    // "Go Offline": the link stays built.
    void GoOffline(CCorvaneDoc& doc);
    // "Options for this Pellion..." after OK: new settings, new link, contact, modified.
    [[nodiscard]] Outcome ChangeOptions(CCorvaneDoc& doc, std::int32_t commPort, std::uint32_t controllerAddress);
    // A link over a framing built elsewhere (a test's fault injector, a
    // simulator's loopback); the next contact uses it while it is open.
    void UseProtocol(std::unique_ptr<ComProtocol> protocol) { replaceProtocol(std::move(protocol)); }
    // Back to "not yet contacted": the next contact asks for the revision again.
    void ForgetContact()
    {
        state_.reset();
        answer_ = LinkAnswer::NotContacted;
        silent_ = false;
    }

    // Why the controller could not be reached, as one line: where the port
    // failed to open and the system's reason, or the link that did not answer.
    std::string NoContactReason(const CCorvaneDoc& doc) const;

    // Whether the document's commands of each kind are enabled.
    static bool CanRead(const CCorvaneDoc& doc) { return doc.connectionState() > ConnectionState::Offline; }
    static bool CanDump(const CCorvaneDoc& doc) { return doc.connectionState() > ConnectionState::ReadAccess; }

    // The document's hooks: the state each ends in shows in the status bar.
    void contact(CCorvaneDoc& doc) override { (void)Contact(doc, false); }
    void logOffAfterSave(CCorvaneDoc& doc) override { (void)LogOff(doc); }
    void releaseProtocol() override { replaceProtocol(nullptr); }
    void reopenLostPort(const CCorvaneDoc& doc) override;

private:
    void show(const std::string& text) const;
    Outcome endContact(CCorvaneDoc& doc, ConnectionState state);
    void exchangeEnded(bool answered);
    // Puts another protocol (or none) in place, keeping the figures of the old one.
    void replaceProtocol(std::unique_ptr<ComProtocol> protocol);

    Settings& settings_;
    Interaction* interaction_;
    std::unique_ptr<ComProtocol> protocol_;
    std::optional<ConnectionState> state_;
    LineFigures retiredFigures_;
    LinkAnswer answer_ = LinkAnswer::NotContacted;
    // An exchange after the last contact went unanswered.
    bool silent_ = false;
    // A contact is under way: its own unanswered exchanges decide through its state.
    bool inContact_ = false;
};

// The link a document owns; none when it has no controller link.
ControllerLink* LinkOf(const CCorvaneDoc& doc);
// Gives the document a new link and returns it.
ControllerLink& InstallLink(CCorvaneDoc& doc, Settings& settings, Interaction& interaction);

} // namespace corvane
