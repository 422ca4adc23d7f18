/*
 * Implements the file, upgrade and check-update subcommands, listed in kFileCommands and looked up
 * by name through FileCommandNamed. The file and upgrade commands open a session from FILE.mlb,
 * take the FTP port and access code from the options, and hold the controller. file then runs one
 * transfer job through RunJob, which prints the job's connection lines and lets Ctrl+C cancel it;
 * upgrade runs the firmware wizard with an interaction that answers OK/Cancel from --yes.
 * check-update copies the update-server settings into a throwaway store that --server can
 * override, runs the update check there and, with --json, prints both revisions and the installer
 * address. Each command turns its Outcome into the process exit code.
 */
#include "filecommands.h"

#include "args.h"
#include "clidoc.h"
#include "commandgroup.h"
#include "ftpaccess.h"
#include "interrupt.h"
#include "jsonoutput.h"
#include "linkoptions.h"
#include "linksession.h"

#include "common/ipv4.h"
#include "common/cformat.h"
#include "common/numbertext.h"
#include "common/revision.h"
#include "device/connection.h"
#include "transfer/controllerfile.h"
#include "transfer/firmwareupgrade.h"
#include "transfer/internetsession.h"
#include "transfer/transfersettings.h"
#include "transfer/updatecheck.h"

#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::cli {
namespace {

// Declared ahead because the Run functions look themselves up in kFileCommands, which is defined
// after them.
const Command& FileCommandNamed(std::string_view name);

// Returns `fallback` when the option is absent and the number when it lies in 0-3600; otherwise
// returns none and writes the message into `error`. For example, "--attempts 5000" gives none and
// "--attempts needs a number 0-3600". Callers share one `error` string, so when several options
// are bad only the last message is shown.
std::optional<int> PositiveOption(const ParsedArgs& a, const Option& option, int fallback, std::string& error)
{
    auto text = a.value(option);
    if (!text)
        return fallback;
    const auto v = IntegerIn(*text, 0, 3600);
    if (!v)
        error = "--" + std::string(option.name) + " needs a number 0-3600";
    return v;
}

constexpr Option kAttemptsOption{"attempts", "N", OptionType::Integer};
constexpr Option kRetryDelayOption{"retry-delay", "SECONDS", OptionType::Integer};
constexpr Option kYesOption{"yes", "", OptionType::Flag, "confirm the upgrade"};
constexpr Option kRebootWaitOption{"reboot-wait", "S", OptionType::Integer, "seconds to wait after UF (default 3)"};
constexpr Option kServerOption{"server", "HOST[:PORT]", OptionType::Host};

// Only file takes these options; upgrade takes kUpgradeOptions, and both share the FTP, wait and
// link sets.
constexpr Option kFileOptions[] = {kAttemptsOption, kRetryDelayOption};
constexpr Option kUpgradeOptions[] = {kYesOption, kRebootWaitOption};
// The --yes flag is taken again here with its help text cleared, because check-update lists it
// without the upgrade wording.
constexpr Option kCheckUpdateOptions[] = {
    kServerOption, WithHelp(kYesOption, {}),
    WithHelp(kJsonOption, "print {\"current\", \"release\", \"newer\", \"installer\"} when the release\n"
                          "information arrived: both revisions as numbers, the installer's address\n"
                          "when the release is newer, else null")};
constexpr const OptionSet* kFtpTransferSets[] = {&kWaitSet, &kFtpSet, &kLinkSet};

// Runs a job to its end on this thread, Ctrl+C cancelling it; the result
// text and error flag are then final.
Outcome RunJob(CTransferThread& job, Progress& progress)
{
    // The owner is a local: the job points at it, and RunTransfer runs the job to its end while
    // the owner still exists.
    PrintingOwner owner;
    job.owner = &owner;
    // Each dialog the job opens is a PrintingDialog, which passes only the connection lines to
    // stderr.
    job.dialogFactory = [](CTransferThread&) { return std::make_unique<PrintingDialog>(); };
    return RunTransfer(job, progress, WatchedByCtrlC());
}

// ---- file get / put

int RunFile(std::span<const std::string> args)
{
    const Command& command = FileCommandNamed("file");
    // The verb comes before FILE.mlb, so it is checked here; help is handled first because Open
    // would read "--help" after the verb.
    const bool get = !args.empty() && args[0] == "get";
    const bool put = !args.empty() && args[0] == "put";
    if (!get && !put) {
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            PrintOut(CommandHelp(command));
            return kExitOk;
        }
        PrintError("corvane-cli file: give get or put. Usage: corvane-cli " + std::string(command.synopsis));
        return kExitUsage;
    }
    ParsedArgs a;
    std::unique_ptr<Session> s;
    // The verb is cut off, and three positionals are then required: FILE.mlb, followed by the two
    // file names.
    if (auto exit = Open(command, args.subspan(1), 3, 0, a, s))
        return *exit;
    // The two names swap places between the verbs. "file get a.mlb EQUATION.CFG out.cfg" gives
    // name EQUATION.CFG and local out.cfg, while "file put a.mlb in.cfg EQUATION.CFG" gives local
    // in.cfg and name EQUATION.CFG.
    const std::string name = a.positional[get ? 1 : 2];
    const std::string localFile = a.positional[get ? 2 : 1];
    // A name without '/' keeps the remote path directly inside CONFIG/.
    if (name.empty() || name.find('/') != std::string::npos)
        return UsageError(command, "NAME is a file name of the controller's CONFIG folder, such as EQUATION.CFG");
    // Only a document whose commPort is 0 goes on; any other value ends here with the
    // Ethernet/SLIP message.
    if (s->doc->commPort != 0)
        return Fail("Either an Ethernet or a SLIP connection is required for this function");
    std::string error;
    const auto port = FtpPortOption(a, s->settings, error);
    const auto attempts = PositiveOption(a, kAttemptsOption, 3, error);
    const auto delay = PositiveOption(a, kRetryDelayOption, 3, error);
    // All three are parsed before this check, so a bad port still lets the other two run.
    if (!port || !attempts || !delay)
        return Fail(error);
    // The local file is checked before anything on the controller is touched.
    if (put) {
        struct stat local {};
        // Both readability and stat must succeed; a directory passes these calls but is refused by
        // the S_ISREG test below.
        if (access(localFile.c_str(), R_OK) != 0 || ::stat(localFile.c_str(), &local) != 0)
            return Fail("Unable to open file " + localFile);
        if (!S_ISREG(local.st_mode))
            return Fail("Unable to open file " + localFile + ": not a regular file");
    }
    // The code may be typed at the terminal, so it is asked for before the controller is held.
    const CheckedWith<std::string> code = ReadAccessCode(a);
    if (!code.ok())
        return Fail(code.message);
    const ControllerFileTarget target{DottedQuad(s->doc->controllerAddress), *port, code.value};
    // Only an upload holds the controller; a download reads it without holding it.
    if (put && !HoldController(*s, a, "file put"))
        return kExitFailure;

    // A download replaces LOCAL only when the whole file arrived.
    std::unique_ptr<CTransferThread> job;
    if (get)
        job = MakeReadJob(target, "CONFIG/" + name, localFile);
    else
        job = MakeDumpJob(target, "CONFIG/" + name, localFile, 0);
    // --attempts 0 still makes one attempt, because the value is raised to at least 1.
    job->attempts = std::max(1, *attempts);
    job->retryDelay = *delay;
    const Outcome outcome = RunJob(*job, s->progress);
    // A job that succeeded has no failure message, so this prints only on failure or cancellation.
    PrintFailure(outcome.message);
    // How a failed or cancelled upload left the controller's file.
    if (!job->restoreText.empty())
        PrintError(job->restoreText);
    if (get && outcome.cancelled())
        PrintError(localFile + " is as it was.");
    return ExitCode(outcome);
}

// ---- upgrade

// Questions of the wizard: OK only with --yes; the access code as read.
class UpgradeInteraction : public Interaction {
public:
    // args_ is kept by reference, so the ParsedArgs must outlive the interaction.
    UpgradeInteraction(LinkInteraction& base, bool yes, const ParsedArgs& args) : base_(base), yes_(yes), args_(args) {}
    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override
    {
        base_.showMessage(text, caption, icon);
    }
    // Only OK/Cancel questions are answered here; any other kind of question goes to the base
    // interaction. Without --yes every such question is cancelled, after the text and a hint are
    // printed.
    Answer ask(const std::string& text, const std::string& caption, Buttons buttons, MessageIcon icon) override
    {
        if (buttons != Buttons::OkCancel && buttons != Buttons::OkCancelDefaultCancel)
            return base_.ask(text, caption, buttons, icon);
        PrintMessage(text);
        if (!yes_)
            PrintMessage("corvane-cli: not confirmed; give --yes to go on.");
        return yes_ ? Answer::Ok : Answer::Cancel;
    }
    // No file name can be asked for, so the wizard gets none.
    std::optional<std::string> askFileName(const std::string&, const std::string&, bool) override { return std::nullopt; }
    // The access code is read again each time it is asked for, which may mean another prompt at
    // the terminal.
    std::optional<std::string> askAccessCode() override
    {
        CheckedWith<std::string> code = ReadAccessCode(args_);
        if (!code.ok()) {
            PrintError(code.message);
            return std::nullopt;
        }
        return std::move(code.value);
    }

private:
    LinkInteraction& base_;
    bool yes_;
    const ParsedArgs& args_;
};

int RunUpgrade(std::span<const std::string> args)
{
    ParsedArgs a;
    std::unique_ptr<Session> s;
    // IMAGE counts as a positional only when the second argument is not an option. "upgrade a.mlb
    // new.bin --yes" gives 2, and "upgrade a.mlb --yes" gives 1.
    const std::size_t positionals = args.size() >= 2 && !args[1].starts_with("--") ? 2 : 1;
    if (auto exit = Open(FileCommandNamed("upgrade"), args, positionals, 0, a, s))
        return *exit;
    if (!CanUpgradeFirmware(*s->doc))
        return Fail("corvane-cli upgrade: the firmware is upgraded over TCP/IP only; give --tcp A.B.C.D");
    std::string error;
    const auto port = FtpPortOption(a, s->settings, error);
    const auto wait = PositiveOption(a, kRebootWaitOption, 3, error);
    if (!port || !wait)
        return Fail(error);
    // The controller is held before the internet session is made, so a failed hold stops the
    // command before any network setup.
    if (!HoldController(*s, a, "upgrade"))
        return kExitFailure;
    auto internet = InternetSession::Create();
    if (!internet)
        return Fail(kNetworkInitError);
    internet->applySettings(s->settings);
    UpgradeInteraction ui(s->ui, a.has(kYesOption), a);
    // The wizard's messages go through the link's interaction as well.
    ControllerLink& link = s->link;
    // useInteraction returns the link's previous interaction, which is put back once the wizard
    // has run.
    Interaction& linkInteraction = link.useInteraction(ui);
    FirmwareUpgrade wizard{link, *s->doc, ui, s->progress, *internet};
    // Without IMAGE, imagePath is left as FirmwareUpgrade sets it.
    if (a.positional.size() > 1)
        wizard.imagePath = a.positional[1];
    wizard.ftpPort = *port;
    wizard.rebootWaitSeconds = *wait;
    const Outcome end = wizard.run();
    link.useInteraction(linkInteraction);
    // Ctrl+C before the controller was switched over says that nothing changed.
    if (end.cancelled() && end.message.empty() && Interrupted())
        PrintError("The firmware upgrade was cancelled; the controller was not changed.");
    return ExitCode(end);
}

// ---- check-update

// Shows the installer's address instead of opening it (with --json the
// document gives it).
class PrintingShell : public Shell {
public:
    explicit PrintingShell(bool quiet) : quiet_(quiet) {}
    std::optional<std::string> applicationFor(const std::string&) override { return std::nullopt; }
    // open returns true without launching anything, so the check treats the address as opened.
    // With --json it prints nothing, because the address goes into the document instead.
    bool open(const std::string& address) override
    {
        if (!quiet_)
            std::printf("%s\n", address.c_str());
        return true;
    }

private:
    bool quiet_;
};

int RunCheckUpdate(std::span<const std::string> args)
{
    const Command& command = FileCommandNamed("check-update");
    ParsedArgs a;
    // No positionals are taken and no session is opened, because no controller is involved.
    if (auto exit = BeginCommand(command, args, 0, 0, a))
        return *exit;
    // --server applies to this run only: the check reads a private copy of the settings.
    Settings user;
    QTemporaryDir scratch;
    Settings store(scratch.filePath("check-update.ini").toStdString());
    SetStringValue(store, settings::UpdateServerHost, StringValue(user, settings::UpdateServerHost));
    SetStringValue(store, settings::UpdateServerPassword, StringValue(user, settings::UpdateServerPassword));
    store.setValue(settings::UpdateServerPort, user.value(settings::UpdateServerPort));
    store.setValue(settings::InternetConnectTimeout, user.value(settings::InternetConnectTimeout));
    store.setValue(settings::InternetReceiveTimeout, user.value(settings::InternetReceiveTimeout));
    if (auto server = a.value(kServerOption)) {
        std::string host = *server;
        // The last colon splits off the port: "updates.example:2121" gives port 2121 and host
        // "updates.example". Without a colon, the copied port stays.
        if (const auto colon = host.rfind(':'); colon != std::string::npos) {
            const auto port = IntegerIn(std::string_view(host).substr(colon + 1), 1, 65535);
            if (!port)
                return UsageError(command, "--server needs HOST or HOST:PORT");
            store.setValue(settings::UpdateServerPort, *port);
            host.resize(colon);
        }
        // A host name holds no blanks or controls.
        if (host.empty() || host.find_first_of(" \t\r\n") != std::string::npos)
            return UsageError(command, "--server needs HOST or HOST:PORT");
        SetStringValue(store, settings::UpdateServerHost, host);
    }
    auto internet = InternetSession::Create();
    if (!internet)
        return Fail(kNetworkInitError);
    internet->applySettings(store);
    // Errors abort instead of asking, since nobody answers questions here.
    LinkInteraction base(ErrorPolicy::Abort);
    UpgradeInteraction ui(base, a.has(kYesOption), a);
    QuietProgress progress(base);
    PrintingShell shell(a.has(kJsonOption));
    UpdateCheck check{*internet, ui, progress, shell, store, {}};
    const OutcomeWith<UpdateCheckEnd> end = check.run();
    // No JSON is printed unless the release information arrived.
    if (a.has(kJsonOption) && end.completed()) {
        // A newer release ends either Declined or Installing; every other ending counts as not
        // newer.
        const bool newer = end.value == UpdateCheckEnd::Declined || end.value == UpdateCheckEnd::Installing;
        // "current" is this tool's revision, rounded to hundredths. "release" is null when none
        // was read. The installer address is built from the store's host, which is the --server
        // host when one was given.
        PrintJson({{QStringLiteral("current"), Hundredths(static_cast<double>(TOOL_REVISION))},
                   {QStringLiteral("release"), check.release ? QJsonValue(*check.release) : QJsonValue()},
                   {QStringLiteral("newer"), newer},
                   {QStringLiteral("installer"),
                    newer ? QJsonValue(JsonText(InstallerAddress(StringValue(store, settings::UpdateServerHost))))
                          : QJsonValue(QJsonValue::Null)}});
    }
    return ExitCode(end.outcome);
}

// Each entry gives the name, synopsis, summary, help text, handler, options and option sets.
const Command kFileCommands[] = {
    {"file", "file get FILE.mlb NAME LOCAL | file put FILE.mlb LOCAL NAME",
     "move a file of the controller's CONFIG folder by FTP",
     "get copies the controller file CONFIG/NAME into LOCAL (replaced only when the whole\n"
     "file arrived); put sends LOCAL to CONFIG/NAME, after keeping the controller's\n"
     "current file in $CORVANE_BACKUP_DIR (default $XDG_STATE_HOME/corvane/backups or\n"
     "~/.local/state/corvane/backups): a failed or cancelled put sends it back, or says\n"
     "where it is kept when it cannot. The controller is the TCP/IP address\n"
     "FILE.mlb stores (or --tcp). The connection is tried --attempts times (default 3),\n"
     "--retry-delay seconds apart (default 3); a refused access code is not retried.\n"
     "Ctrl+C cancels until the transfer has ended (exit 1): a put then sends the previous\n"
     "file back, a get leaves LOCAL as it was; a second Ctrl+C stops putting the previous\n"
     "file back.\n"
     "Exits 0 when the file went through.\n",
     RunFile, kFileOptions, kFtpTransferSets},
    {"upgrade", "upgrade FILE.mlb [IMAGE]", "replace the controller's firmware",
     "Sends the firmware image IMAGE (default ULOAD.BIN of the current directory) and its\n"
     "description APPINFO.DAT (written to the current directory) to the controller that\n"
     "FILE.mlb names, after switching it into its RAM executive with UF. The upgrade\n"
     "erases all of the controller's non-volatile memory: it runs only with --yes, which\n"
     "also answers the other OK/Cancel questions with OK.\n",
     RunUpgrade, kUpgradeOptions, kFtpTransferSets, 24},
    {"check-update", "check-update [--server HOST[:PORT]] [--json]", "ask the update server for a newer release",
     "Fetches Corvane/REV.TXT by anonymous FTP from the update server (the settings'\n"
     "UpdateServer, or --server) into a temporary folder of its own and compares it\n"
     "with this revision; the current directory is not touched. A newer release prints the installer's address. Exits 0 when\n"
     "the release information arrived, 1 otherwise.\n",
     RunCheckUpdate, kCheckUpdateOptions},
};

const Command& FileCommandNamed(std::string_view name) { return CommandIn(kFileCommands, name); }

} // namespace

// The table is exposed as a span; FileCommandNamed looks names up in the same array.
std::span<const Command> FileCommands() { return kFileCommands; }

} // namespace corvane::cli
