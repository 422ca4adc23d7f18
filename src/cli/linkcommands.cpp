/*
 * Runs the controller subcommands contact, read, dump, logs and send, and the file-only link
 * command. Each runner parses its arguments into a ParsedArgs and, for the controller commands, a
 * Session. It makes a LineReport right after the session so the line's figures count from there,
 * then works on s->link and the document and prints text or JSON. Read and link change the data
 * file through ChangeInPlace with load, change and save lambdas, and read restores the stored link
 * before its save. kLinkCommands binds each name to its usage, help, runner, options and option
 * sets, and every runner finds its own entry by name.
 */
#include "linkcommands.h"

#include "args.h"
#include "changelock.h"
#include "changerun.h"
#include "clidoc.h"
#include "commandgroup.h"
#include "jsonoutput.h"
#include "linereport.h"
#include "linkoptions.h"
#include "linksession.h"

#include "comm/portstatus.h"
#include "comm/replycodes.h"
#include "comm/tcpport.h"
#include "common/cformat.h"
#include "common/settings.h"
#include "common/filelock.h"
#include "common/numbertext.h"
#include "common/shownlist.h"
#include "configdoc/controltextcodes.h"
#include "configdoc/valuerecords.h"
#include "device/connection.h"
#include "device/logtransfer.h"
#include "device/readdump.h"
#include "dictionary/codelookup.h"

#include <cstdio>
#include <memory>

namespace corvane::cli {
namespace {

// Declared ahead because the runners below look up their entries in kLinkCommands, which is
// defined after them.
const Command& LinkCommandNamed(std::string_view name);

constexpr Option kDirOption{"dir", "DIR", OptionType::Text};
// Only dump takes this flag; it sets DumpOptions::verify to false.
constexpr Option kNoVerifyOption{"no-verify", "", OptionType::Flag, "write without reading back"};
// The link a data file stores, as link changes it.
constexpr Option kStoredTcpOption{"tcp", "HOST", OptionType::Host,
                                  "TCP/IP to an address A.B.C.D or a host name, resolved now and\n"
                                  "stored as its IPv4 address (the file holds no port)"};
// Range 1-99 is enforced in RunLink through a.integer, not by the option itself.
constexpr Option kStoredComOption{"com", "N", OptionType::Integer, "serial link on COM N (1-99)"};
constexpr Option kStoredAddressOption{"address", "N", OptionType::Integer,
                                      "the controller address 0-99 of a serial link"};

// The options of link: a new stored TCP/IP address, COM port or controller address, and --json for
// the printed result.
constexpr Option kStoreLinkOptions[] = {
    kStoredTcpOption, kStoredComOption, kStoredAddressOption,
    WithHelp(kJsonOption, "print the link as {\"address\": \"...\", \"port\": \"...\"}")};
// Its --json result is printed even when the contact fails; RunContact prints it before checking
// the outcome.
constexpr Option kContactOptions[] = {
    WithHelp(kJsonOption, "print {\"state\": \"online\"|\"readOnly\"|\"offline\"|\"noComm\", \"stateText\",\n"
                          "\"link\", \"line\", \"revision\": a number or null}, also when the controller\n"
                          "does not answer")};
constexpr Option kReadOptions[] = {
    kDirOption, kCreateOption,
    WithHelp(kJsonOption, "print {\"file\", \"values\", \"exceptions\", \"line\"} when the read completed")};
constexpr Option kDumpOptions[] = {
    kDirOption, kNoVerifyOption,
    WithHelp(kJsonOption, "print {\"exceptions\", \"line\"} when the dump completed")};
// The default output name is built in RunLogs from the log kind and the document title.
constexpr Option kLogsOptions[] = {
    WithHelp(WithValueName(kOutputOption, "OUT.txt"), "the text file to write"),
    WithHelp(kJsonOption, "print {\"entries\", \"file\", \"line\", \"outcome\": \"completed\"|\n"
                          "\"cancelled\"|\"failed\"} whenever the file was written")};
// Per command: link takes the wait set, contact and logs the link and deadline sets, read and dump
// the wait, link and deadline sets, and send only the link set.
constexpr const OptionSet* kStoreSets[] = {&kWaitSet};
constexpr const OptionSet* kContactSets[] = {&kLinkSet, &kDeadlineSet};
constexpr const OptionSet* kWriteSets[] = {&kWaitSet, &kLinkSet, &kDeadlineSet};
constexpr const OptionSet* kSendSets[] = {&kLinkSet};

// --dir for read and dump.
std::optional<int> SelectFolder(const Command& command, const ParsedArgs& a, CCorvaneDoc& doc, bool& folder)
{
    // Cleared first so the caller sees false on every early return.
    folder = false;
    auto text = a.value(kDirOption);
    // Without --dir the whole document is transferred and the current directory is left alone.
    if (!text)
        return std::nullopt;
    const auto dir = ParseDirectory(*text);
    // A bad directory name ends the command with the usage exit that UsageError returns.
    if (!dir.ok())
        return UsageError(command, dir.message);
    // The chosen directory becomes the document's current one, and folder tells the caller to use
    // the selected-folder transfer.
    doc.setCurrentDirectory(dir.value);
    folder = true;
    // nullopt means go on; any value is the exit code to return.
    return std::nullopt;
}

// ---- contact

// The state's word in contact --json.
const char* StateWord(ConnectionState state)
{
    switch (state) {
    case ConnectionState::NoComm: return "noComm";
    case ConnectionState::Offline: return "offline";
    case ConnectionState::ReadAccess: return "readOnly";
    case ConnectionState::ProgramAccess: return "online";
    }
    // Reached only for a value outside the four enumerators; it is reported as noComm.
    return "noComm";
}

int RunContact(std::span<const std::string> args)
{
    ParsedArgs a;
    std::unique_ptr<Session> s;
    if (auto exit = Open(LinkCommandNamed("contact"), args, 1, 0, a, s))
        return *exit;
    // Made before Contact so that the contact's own exchanges are counted.
    LineReport lineReport(s->link);
    CCorvaneDoc& doc = *s->doc;
    const Outcome contacted = s->link.Contact(doc, false);
    const ComProtocol* protocol = s->link.protocol();
    // Without a protocol there is no link to describe, and this fixed text stands in both outputs.
    const std::string link = protocol ? protocol->LinkText() : std::string("Comm Not Enabled");
    // A negative revision means none was found: null in JSON, "unknown" in text.
    const bool revisionKnown = doc.controllerRevision >= 0;
    // The state is the result even when the controller does not answer.
    if (a.has(kJsonOption)) {
        // The JSON stateText has its surrounding spaces cut: for " *ONLINE* " first is 1 and last
        // is 8, giving substr(1, 8) = "*ONLINE*". A text of only spaces makes first npos and
        // yields an empty string.
        const std::string_view stateText = s->link.stateText();
        const std::size_t first = stateText.find_first_not_of(' ');
        const std::size_t last = stateText.find_last_not_of(' ');
        // Calling lineReport.json() marks the figures as carried, so the report prints no stderr
        // line when it goes.
        PrintJson({{QStringLiteral("state"), QLatin1String(StateWord(s->link.state()))},
                   {QStringLiteral("stateText"),
                    JsonText(first == std::string_view::npos ? std::string_view()
                                                             : stateText.substr(first, last - first + 1))},
                   {QStringLiteral("link"), JsonText(link)},
                   {QStringLiteral("line"), lineReport.json()},
                   {QStringLiteral("revision"), revisionKnown ? QJsonValue(Hundredths(static_cast<double>(doc.controllerRevision)))
                                                              : QJsonValue(QJsonValue::Null)}});
    } else {
        // No space after "State:" because the state text brings its own padding.
        std::string out = "State:" + std::string(s->link.stateText()) + "\n";
        out += "Link: " + link + "\n";
        out += revisionKnown ? CFormat("Revision: %.2f\n", static_cast<double>(doc.controllerRevision))
                             : std::string("Revision: unknown\n");
        PrintOut(out);
    }
    // The failure reason goes to stderr after the state was printed, in both output modes.
    if (!contacted.completed())
        PrintFailure(contacted.message);
    return ExitCode(contacted);
}

// A completed read or dump with codes that did not move: each named on
// stderr under a summary line, and exit 3.
int CompletedExit(const ValueTransfer& transfer, const char* verb)
{
    // With no exceptions the completed transfer exits 0, and nothing is printed.
    if (transfer.exceptions.empty())
        return kExitOk;
    PrintError(CFormat("The %s completed with %zu code(s) not moved:", verb, transfer.exceptions.size()));
    // Each line ShownList yields is indented by two spaces under the summary.
    for (const std::string& line :
         ShownList(transfer.exceptions.size(), [&](std::size_t i) { return transfer.exceptions[i]; }))
        PrintError("  " + line);
    return kExitExceptions;
}

// ---- read

int RunRead(std::span<const std::string> args)
{
    const Command& command = LinkCommandNamed("read");
    ParsedArgs a;
    std::unique_ptr<Session> s;
    // Unlike contact, read opens through BeginLinkCommand.
    if (auto exit = BeginLinkCommand(command, args, 1, a, s))
        return *exit;
    // Made before the file is loaded and the controller reached, so the whole read is counted.
    LineReport lineReport(s->link);
    CCorvaneDoc& doc = *s->doc;
    const std::string& path = a.positional[0];
    ValueTransfer read;
    // The load lambda ignores the document ChangeInPlace passes and loads through the session.
    const auto load = [&](CCorvaneDoc&, const std::string& p) { return LoadSessionFile(*s, a, p, true); };
    // The directory is chosen on the document ChangeInPlace loaded, so --dir applies to the copy
    // that gets saved.
    const auto readValues = [&](CCorvaneDoc& d) {
        bool folder = false;
        if (auto exit = SelectFolder(command, a, d, folder))
            return StopWith(*exit);
        if (!Reach(*s, false))
            return StopWith(kExitFailure);
        read = folder ? ReadSelectedFolder(d, s->link, s->progress) : ReadAll(d, s->link, s->progress);
        // StopWith ends ChangeInPlace without saving, which is how an incomplete read leaves the
        // file unchanged.
        if (!read.completed()) {
            PrintError("The read stopped before its end; " + path + " is left unchanged.");
            return StopWith(ExitCode(read));
        }
        // The run's link overrides are undone before the save so the file keeps its own stored
        // link.
        s->stored.restore(d);
        // kSaveChange asks ChangeInPlace to call save with the changed document.
        return kSaveChange;
    };
    const auto save = [](CCorvaneDoc& d, const std::string& p) { return SaveFile(d, p); };
    if (auto exit = ChangeInPlace(a, path, doc, load, readValues, save))
        return *exit;
    // The JSON result is printed only after the read completed and the file was saved.
    if (a.has(kJsonOption))
        PrintJson({{QStringLiteral("file"), JsonText(path)},
                   {QStringLiteral("values"), doc.valueCount()},
                   {QStringLiteral("exceptions"), JsonTexts(read.exceptions)},
                   {QStringLiteral("line"), lineReport.json()}});
    // Exceptions still give their own exit code after the JSON was printed.
    return CompletedExit(read, "read");
}

// ---- dump

constexpr const char* kNotReadBack = "The writes were not read back (--no-verify).";

// Dump only writes to the controller; the data file is loaded but never saved.
int RunDump(std::span<const std::string> args)
{
    ParsedArgs a;
    std::unique_ptr<Session> s;
    if (auto exit = Open(LinkCommandNamed("dump"), args, 1, 0, a, s))
        return *exit;
    // Made before any step that may touch the line, so all of the dump's exchanges are counted.
    LineReport lineReport(s->link);
    CCorvaneDoc& doc = *s->doc;
    bool folder = false;
    if (auto exit = SelectFolder(LinkCommandNamed("dump"), a, doc, folder))
        return *exit;
    // Refused before the contact: nothing at all goes to the controller.
    if (const std::string refusal = ControlTextRefusal(doc); !refusal.empty())
        return Fail(refusal);
    // This must succeed before Reach; on failure the command exits 1.
    if (!HoldController(*s, a, "dump"))
        return kExitFailure;
    if (!Reach(*s, false))
        return kExitFailure;
    // Program-mode access is checked only after the contact, which is the step that finds it.
    if (!ControllerLink::CanDump(doc))
        return Fail("Pellion.net answers but grants no program-mode access (" + s->link.protocol()->LinkText() +
                    "); nothing was written.");
    // Verification is on unless --no-verify is given.
    const DumpOptions options{.verify = !a.has(kNoVerifyOption)};
    const ValueTransfer dumped =
        folder ? DumpSelectedFolder(doc, s->link, s->progress, options) : DumpAll(doc, s->link, s->progress, options);
    // The notice goes to stderr whether or not the dump completed.
    if (!options.verify)
        PrintError(kNotReadBack);
    // An incomplete dump prints no JSON and exits with the transfer's own code.
    if (!dumped.completed()) {
        PrintError("The dump stopped before its end; the controller holds part of the values.");
        return ExitCode(dumped);
    }
    if (a.has(kJsonOption))
        PrintJson({{QStringLiteral("exceptions"), JsonTexts(dumped.exceptions)},
                   {QStringLiteral("line"), lineReport.json()}});
    return CompletedExit(dumped, "dump");
}

// ---- logs

std::optional<LogKind> ParseLogKind(std::string_view text)
{
    // Matched exactly and case-sensitively: "Event" is refused.
    if (text == "event")
        return LogKind::Event;
    if (text == "audit")
        return LogKind::Audit;
    if (text == "transaction")
        return LogKind::Transaction;
    return std::nullopt;
}

int RunLogs(std::span<const std::string> args)
{
    ParsedArgs a;
    std::unique_ptr<Session> s;
    if (auto exit = Open(LinkCommandNamed("logs"), args, 2, 1, a, s))
        return *exit;
    // Made before the log kind is checked; a refused kind returns before any exchange.
    LineReport lineReport(s->link);
    const auto kind = ParseLogKind(a.positional[0]);
    if (!kind) {
        PrintError("The log is event, audit or transaction, not \"" + a.positional[0] + "\".");
        return kExitUsage;
    }
    CCorvaneDoc& doc = *s->doc;
    // Without -o the name comes from DefaultLogFileName with the kind and the document title; an
    // empty -o value is refused next.
    const std::string output = a.value(kOutputOption).value_or(DefaultLogFileName(*kind, doc.title()));
    if (output.empty())
        return Fail("-o needs a file name.");

    // Reach is called with true here, unlike contact and dump.
    if (!Reach(*s, true))
        return kExitFailure;
    // The core writes the log beside its destination and renames it over it
    // once complete: a transfer that fails leaves the earlier file as it was.
    const LogTransferResult result = LogToFile(*kind, doc, s->link, s->progress, s->shell, output);
    // Three cases: a completed transfer, a stopped one that still wrote a file (result.path not
    // empty), and a failure that wrote nothing; the first two messages go to stderr through
    // PrintMessage.
    if (result.outcome.completed())
        PrintMessage(CFormat("%d log entries written to %s", result.entries, output.c_str()));
    else if (!result.path.empty())
        PrintMessage(CFormat("The log transfer %s; %d log entries written to %s",
                             result.outcome.cancelled() ? "was cancelled" : "stopped", result.entries,
                             output.c_str()));
    else
        PrintError("The log transfer failed; " + output + " was not written.");
    // Whenever a file was written, also when the transfer stopped before its end.
    if (a.has(kJsonOption) && !result.path.empty())
        PrintJson({{QStringLiteral("entries"), result.entries},
                   {QStringLiteral("file"), JsonText(output)},
                   {QStringLiteral("line"), lineReport.json()},
                   {QStringLiteral("outcome"), QLatin1String(OutcomeName(result.outcome.kind))}});
    // A partial file still exits with the stopped outcome's code.
    return ExitCode(result.outcome);
}

// ---- send

int RunSend(std::span<const std::string> args)
{
    ParsedArgs a;
    std::unique_ptr<Session> s;
    if (auto exit = Open(LinkCommandNamed("send"), args, 2, 0, a, s))
        return *exit;
    // Send makes no LineReport and runs no contact; it only opens the connection.
    CCorvaneDoc& doc = *s->doc;
    s->link.OpenConnection(doc);
    // A missing or unopened protocol is reported with the link's own reason.
    if (!s->link.protocol() || !s->link.protocol()->IsOpen())
        return Fail(s->link.NoContactReason(doc));
    ComProtocol& protocol = *s->link.protocol();
    // On a failed send the protocol's refusal text is preferred; the port status text is used only
    // when the refusal is empty.
    if (!protocol.Send(a.positional[1]))
        return Fail(protocol.refusal().empty() ? protocol.LastStatusText() : protocol.refusal());
    std::string reply;
    const PortStatus status = protocol.Receive(reply);
    if (status == StatusOk) {
        PrintOut(reply + "\n");
        return kExitOk;
    }
    // Only a HalvardProtocol carries a reply code, so a rejection on any other protocol falls
    // through to the status text.
    const auto* halvard = dynamic_cast<const HalvardProtocol*>(&protocol);
    if (status == StatusRejected && halvard) {
        // %.2d pads the code to two digits: reply code 5 prints "NO05 - " followed by its text.
        PrintOut(CFormat("NO%.2d - %s\n", halvard->replyCode, ReplyCodeText(halvard->replyCode).c_str()));
        return kExitFailure;
    }
    return Fail(protocol.LastStatusText());
}

// ---- link

// Prints the link the file stores, as export names it: "port: TCP/IP",
// "address: ...", or with --json {"address": "...", "port": "..."}.
void PrintStoredLink(const CCorvaneDoc& doc, bool json)
{
    if (json) {
        PrintJson(LinkJson(doc));
        return;
    }
    std::string out;
    // The setting named "reserved" is left out of the text output.
    for (const LinkSettingText& setting : LinkSettingTexts(doc))
        if (std::string_view(setting.name) != "reserved")
            out += std::string(setting.name) + ": " + setting.text + "\n";
    PrintOut(out);
}

int RunLink(std::span<const std::string> args)
{
    const Command& command = LinkCommandNamed("link");
    ParsedArgs a;
    if (auto exit = BeginCommand(command, args, 1, 1, a))
        return *exit;
    const std::string& path = a.positional[0];
    // Any of the three stored-link options turns the command into a change; without them the file
    // is only read and shown.
    const bool change = a.has(kStoredTcpOption) || a.has(kStoredComOption) || a.has(kStoredAddressOption);
    CCorvaneDoc doc;
    if (!change) {
        // Plain LoadFile is used when nothing will be written back.
        if (const Checked loaded = LoadFile(path, doc); !loaded.ok())
            return Fail(loaded.message);
        PrintStoredLink(doc, a.has(kJsonOption));
        return kExitOk;
    }
    // What the file can hold: an IP address, or a COM port and an address.
    TcpTarget target;
    if (auto text = a.value(kStoredTcpOption)) {
        if (a.has(kStoredComOption) || a.has(kStoredAddressOption))
            return UsageError(command, "--tcp stores an address of its own: give it without --com and --address");
        if (!ParseTcpTarget(*text, target))
            return UsageError(command, "--tcp takes A.B.C.D or a host name, not \"" + *text + "\"");
        // A :PORT is refused because the data file has no place for it.
        if (target.port)
            return UsageError(command, "the data file holds no TCP port: give :PORT with --tcp on each command");
    }
    // Both numbers are checked before the file is loaded, so a bad value leaves the file
    // untouched.
    const TypedValue<int> com = a.integer(kStoredComOption, 1, 99, kComWhat);
    if (!com.ok())
        return UsageError(command, com.problem);
    const TypedValue<int> address = a.integer(kStoredAddressOption, 0, 99, "0-99");
    if (!address.ok())
        return UsageError(command, address.problem);
    // The host is resolved now, before the load, and its IPv4 address is what gets stored.
    if (!target.host.empty()) {
        const CheckedWith<std::uint32_t> resolved = ResolveHost(target.host);
        if (!resolved.ok())
            return Fail(resolved.message);
        target.address = resolved.value;
    }
    const auto load = [](CCorvaneDoc& d, const std::string& p) { return LoadFileForRewrite(p, d); };
    const auto store = [&](CCorvaneDoc& d) {
        // A commPort of 0 is how the document names TCP/IP, with the IP address in
        // controllerAddress.
        if (target.address) {
            d.commPort = 0;
            d.controllerAddress = *target.address;
        }
        // Applied after the TCP branch; --tcp excludes --com, so the two never conflict.
        if (com.value)
            d.commPort = *com.value;
        if (address.value) {
            // The check uses the port after --com was applied: --address 5 alone on a TCP/IP file
            // is refused, while --com 2 --address 5 first sets port 2 and then stores address 5.
            if (d.commPort == 0)
                return StopWith(
                    Fail("The file names TCP/IP, whose address is the IP address: give --com with --address."));
            d.controllerAddress = static_cast<std::uint32_t>(*address.value);
        }
        return kSaveChange;
    };
    const auto save = [](CCorvaneDoc& d, const std::string& p) { return SaveFile(d, p); };
    if (auto exit = ChangeInPlace(a, path, doc, load, store, save))
        return *exit;
    // After a successful change the link is printed in the same form as without options.
    PrintStoredLink(doc, a.has(kJsonOption));
    return kExitOk;
}

constexpr Command kLinkCommands[] = {
    {"link", "link FILE.mlb [--tcp HOST | --com N [--address N]] [--json]", "show or store the link the file keeps",
     "Without options prints the link the data file stores: \"port:\" (TCP/IP or COMn)\n"
     "and \"address:\" (the IP address, or the controller address 0-99 of a COM port).\n"
     "With options stores a new one and prints it:\n",
     RunLink, kStoreLinkOptions, kStoreSets, 17},
    {"contact", "contact FILE.mlb [--json] [--deadline SECONDS] [LINK OPTIONS]",
     "contact the controller and show the connection state",
     "Contacts the controller as opening the file does: asks for code SY 111, the\n"
     "firmware revision and program-mode access (by writing back the value it read).\n"
     "Prints three lines: \"State:\" and the state text (\" *ONLINE* \", \" *READ ONLY* \",\n"
     "\" Offline  \" or \" ? Comm \"), \"Link:\" and the link text, and \"Revision:\" and\n"
     "the controller's revision (unknown when not found). Exits 1 when the controller\n"
     "does not answer, with the reason on stderr.\n",
     RunContact, kContactOptions, kContactSets},
    {"read", "read FILE.mlb [--dir DIR] [--create] [--json] [--deadline SECONDS] [LINK OPTIONS]",
     "read the values from the controller into the file",
     "Reads every program code's value and security level from the controller (with\n"
     "--dir only those of that directory: Configuration gives 1 to 4, Recipe every\n"
     "recipe) and saves the file. When the link has program-mode access, \"LO\" ends\n"
     "program mode after the save. A read that stops before its end (abort, or the\n"
     "controller not answering) leaves the file unchanged and exits 1. With --on-error\n"
     "ignore a code that cannot be read is stored without a value text.\n",
     RunRead, kReadOptions, kWriteSets, 13},
    {"dump", "dump FILE.mlb [--dir DIR] [--no-verify] [--wait SECONDS] [--json] [--deadline SECONDS] [LINK OPTIONS]",
     "write the file's values to the controller",
     "Writes every code holding a value, and its security level, to the controller\n"
     "(with --dir only those of that directory; read-only codes are left out there),\n"
     "reads back what the controller accepted, then sends \"LO\". Needs program-mode\n"
     "access. Codes the controller refuses or reads back otherwise are named on stderr\n"
     "and the dump goes on; an abort exits 1. The file is not changed.\n",
     RunDump, kDumpOptions, kWriteSets},
    {"logs", "logs event|audit|transaction FILE.mlb [-o OUT.txt] [--json] [--deadline SECONDS] [LINK OPTIONS]",
     "copy a controller log into a text file",
     "Copies the event, audit or transaction log, newest entry first, one line per\n"
     "entry, into OUT.txt (default: the file's name up to its last \".\" followed by\n"
     "-EventLog.txt, -AuditLog.txt or -TransLog.txt, in the current directory). An\n"
     "entry without a reply leaves an empty line; 3 in a row stop the transfer (exit 1)\n"
     "and the file keeps the entries before them, as Ctrl+C does. Any other failure\n"
     "leaves the earlier file as it was.\n",
     RunLogs, kLogsOptions, kContactSets},
    {"send", "send FILE.mlb COMMAND [LINK OPTIONS]", "send one command and print the reply",
     "Sends one command (\"PV SY 111\") and prints the reply text on stdout. A rejection\n"
     "prints \"NOnn - \" and the reply code's text on stdout and exits 1; a failed link\n"
     "prints the port status text (\"Timeout waiting for response\") on stderr and\n"
     "exits 1. No contact runs first.\n",
     RunSend, {}, kSendSets},
};

// Every runner's name is an entry of kLinkCommands.
const Command& LinkCommandNamed(std::string_view name) { return CommandIn(kLinkCommands, name); }

} // namespace

// The whole table, in the order its commands are listed.
std::span<const Command> LinkCommands() { return kLinkCommands; }

} // namespace corvane::cli
