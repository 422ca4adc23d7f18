#pragma once
// What the controller commands share: the link options, the stderr
// interaction that answers questions from --on-error, and a quiet progress.

#include "args.h"

#include "common/checked.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/shell.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {
class CCorvaneDoc;
class ControllerLink;
} // namespace corvane

namespace corvane::cli {

enum class ErrorPolicy { Abort, Retry, Ignore };

// A failing code is retried at most this many times in a row, then aborted.
inline constexpr int kRetryLimit = 3;

struct LinkOptions {
    std::optional<std::uint32_t> tcpAddress; // --tcp, first octet most significant
    std::string tcpHost;                     // --tcp as a host name, resolved when the link is applied
    std::optional<std::uint16_t> tcpPort;    // the :PORT of --tcp
    std::optional<int> com;
    std::optional<std::string> device;
    std::optional<std::string> line;
    std::optional<int> framing; // 0 terminal, 1 minicomputer
    std::optional<int> address;
    std::optional<int> timeoutMs;
    ErrorPolicy onError = ErrorPolicy::Abort;
    std::optional<double> deadlineSeconds; // --deadline, for the commands that take it
};

// The link options: each replaces a part of the link the data file stores.
inline constexpr Option kTcpOption{"tcp", "HOST[:PORT]", OptionType::Host,
                                   "TCP/IP to that address or host name (port: the settings'\n"
                                   "TcpPort, 7734)"};
inline constexpr Option kComOption{"com", "N", OptionType::Integer,
                                   "serial link on COM N (1-99), with its stored line settings"};
// What --com takes, in its usage problem.
inline constexpr std::string_view kComWhat = "a COM port number 1-99";
inline constexpr Option kDeviceOption{"device", "PATH", OptionType::File,
                                      "serial link over this device (COM1 unless --com or the file\n"
                                      "names another COM port)"};
inline constexpr Option kLineOption{"line", "S", OptionType::Text, "serial line settings, for example 9600,E,7,1"};
inline constexpr std::string_view kFramingHelp = "serial framing (default: the COM port's stored choice)";
inline constexpr Option kTerminalOption{"terminal", "", OptionType::Flag, kFramingHelp};
inline constexpr Option kMiniOption{"mini", "", OptionType::Flag, kFramingHelp};
inline constexpr Option kAddressOption{"address", "N", OptionType::Integer,
                                       "the address put in every frame, 0-99 (serial: the file's\n"
                                       "address; TCP/IP: 1)"};
inline constexpr Option kTimeoutOption{"timeout", "MS", OptionType::Integer,
                                       "reply wait in milliseconds: TCP/IP default 5000, every wait\n"
                                       "adding one second; serial: the read deadline of a byte\n"
                                       "(default 2142-3000 by line speed)"};
inline constexpr Option kOnErrorOption{"on-error", "abort|retry|ignore", OptionType::Choice,
                                       "the answer to every abort/retry/ignore question (default\n"
                                       "abort); retry gives up and aborts after 3 retries in a row"};
inline constexpr Option kLinkOptionList[] = {kTcpOption,     kComOption,     kDeviceOption,
                                             kLineOption,    kTerminalOption, kMiniOption,
                                             kAddressOption, kTimeoutOption, kOnErrorOption};
inline constexpr OptionSet kLinkSet{
    kLinkOptionList,
    "\nThe link is the one the data file stores (TCP/IP and an IP address, or a COM port\n"
    "and an address); these options replace parts of it for this run only, and the file\n"
    "keeps what it stores:\n",
    "Every message the operation shows is written to stderr as it is. Ctrl+C is the\n"
    "progress window's Cancel: the operation stops at its next step and exits 1; a\n"
    "second Ctrl+C ends the program at once. SIGTERM is always the first Ctrl+C.\n",
    24};

// --deadline SECONDS: the longest the whole operation may run. The commands
// that take it run one operation on the controller and report the line's
// figures, which the set's paragraph says.
inline constexpr Option kDeadlineOption{"deadline", "SECONDS", OptionType::Number};
inline constexpr Option kDeadlineOptions[] = {kDeadlineOption};
inline constexpr OptionSet kDeadlineSet{
    kDeadlineOptions, "",
    "--deadline SECONDS stops the operation as Ctrl+C does once it has run that long.\n"
    "The line's figures of the operation are the result's \"line\" with --json:\n"
    "{\"exchanges\", \"retries\", \"timeouts\", \"droppedFrames\", \"brokenFrames\"}; without\n"
    "--json one line on stderr gives them when anything but exchanges was counted.\n"};
inline constexpr double kLongestDeadlineSeconds = 86400;

// Reads the link options out of parsed arguments; refused with the error line
// when one is bad.
Checked ParseLinkOptions(const ParsedArgs& args, LinkOptions& out);

// "A.B.C.D[:PORT]" or "HOST[:PORT]"; false when the text is neither. A host
// name is letters, digits, '-' and '.', with at least one letter.
struct TcpTarget {
    std::optional<std::uint32_t> address;
    std::string host;
    std::optional<std::uint16_t> port;
};
bool ParseTcpTarget(std::string_view text, TcpTarget& target);

// The IPv4 address of a host name; refused with the resolver's reason.
CheckedWith<std::uint32_t> ResolveHost(const std::string& host);

// The document's stored link settings, put back before a save so that the
// overrides of one run never end up in the file.
struct StoredLink {
    std::int32_t commPort = 1;
    std::uint32_t controllerAddress = 1;
    void restore(CCorvaneDoc& doc) const;
};

// Applies the options to the document and the link. Serial options for a
// document that names TCP/IP (and no --com or --device) are refused.
Checked ApplyLinkOptions(const LinkOptions& options, CCorvaneDoc& doc, ControllerLink& link, StoredLink& stored);

// Every message text goes to stderr as it is; abort/retry/ignore questions are
// answered from the policy (Abort once a stop is requested, so that no retry
// outlasts Ctrl+C or the deadline), other questions with their silent defaults.
class LinkInteraction : public SilentInteraction {
public:
    explicit LinkInteraction(ErrorPolicy policy) : policy_(policy) {}

    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer ask(const std::string& text, const std::string& caption, Buttons buttons, MessageIcon icon) override;

    // The work moved on: the retry count starts again.
    void progressMade() { retriesInARow_ = 0; }

private:
    ErrorPolicy policy_;
    int retriesInARow_ = 0;
};

// Prints only the closing text ("Transfer Complete!"); a stop request
// (Ctrl+C, SIGTERM, the deadline) is its Cancel.
class QuietProgress : public NullProgress {
public:
    explicit QuietProgress(LinkInteraction& interaction) : interaction_(interaction) {}

    void stepIt() override { interaction_.progressMade(); }
    bool cancelled() const override;
    void finish(const std::string& text) override;

private:
    LinkInteraction& interaction_;
};

// Opens nothing: a command-line run starts no other program.
class NoShell : public Shell {
public:
    std::optional<std::string> applicationFor(const std::string&) override { return std::nullopt; }
    bool open(const std::string&) override { return false; }
};

// Writes a text to stderr unchanged, ending it with a line break.
void PrintMessage(std::string_view text);

} // namespace corvane::cli
