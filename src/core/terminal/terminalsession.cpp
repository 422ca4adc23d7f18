/*
 * Interprets terminal lines. Typed text enters through inputChanged, and macro lines come back
 * through posted calls. ExecuteLine either handles a keyword (PLAY, CLS, ECHO, PROMPT, ADDRESS,
 * DELAY, WAITFOR, LOG, EXIT) or sends the line to the controller through ExchangeCommand.
 * AppendOutput then writes the result to the transcript and the shared log. Running macros form a
 * chain through CMacro::parentMacro with runningMacro_ at its head. After each line, AfterLine
 * checks Cancel, fetches the next macro line and posts it to the host's event loop, one line per
 * posted call. The nesting depth, the progress window and the terminal log are shared by every
 * session in the process.
 */
#include "terminal/terminalsession.h"

#include "comm/comprotocol.h"
#include "comm/portstatus.h"
#include "comm/replycodes.h"
#include "common/asciitext.h"
#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "configdoc/corvanedoc.h"
#include "terminal/commandmenu.h"
#include "terminal/keywords.h"
#include "terminal/terminallog.h"
#include "terminal/waitflags.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <thread>

// Passed to posix_spawn, so the shell inherits the process environment.
extern char** environ;

namespace corvane {

namespace {

// Shared by every terminal window of the process.
struct SharedTerminalState {
    // Counts macros nested below the top-level one. It indents transcript lines by two spaces per
    // level and caps PLAY nesting.
    int macroDepth = 0;
    // The single progress window. Its presence marks that a macro, DELAY or WAITFOR is under way,
    // and AfterLine closes and resets it once no macro runs.
    std::unique_ptr<Progress> progress;
};

SharedTerminalState& Shared()
{
    static SharedTerminalState state;
    return state;
}

} // namespace

void TerminalHost::runShell(const std::string& command)
{
    // posix_spawn wants non-const char* arguments; the local strings give writable buffers that
    // live until the call returns.
    std::string sh = "/bin/sh", dashC = "-c", cmd = command;
    char* argv[] = {sh.data(), dashC.data(), cmd.data(), nullptr};
    pid_t pid = -1;
    // A failed spawn skips the command silently.
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0)
        return;
    int status = 0;
    // waitpid is retried after a signal interruption, so the call returns only once the shell has
    // exited; its exit status is not used.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

TerminalSession::TerminalSession(CCorvaneDoc& doc, Interaction& interaction, TerminalHost& host)
    : doc_(doc), interaction_(interaction), host_(host), alive_(std::make_shared<bool>(true))
{
    // Only the low 8 bits of the controller address are kept: 0x1234 gives 0x34, which is 52.
    terminalAddress_ = static_cast<int>(doc_.controllerAddress & 0xFF);
}

TerminalSession::~TerminalSession()
{
    *alive_ = false;
    // alive_ is already false, so queued callbacks do nothing. Each EndRunningMacro pops and
    // deletes one macro, so the loop frees the whole chain.
    while (runningMacro_)
        EndRunningMacro();
    // The log is shared, so destroying any session stops logging for every other window too.
    closeTerminalLog();
}

int TerminalSession::macroDepth()
{
    return Shared().macroDepth;
}

void TerminalSession::closeTerminalLog()
{
    TerminalLog::shared().close();
}

// ---- input line

TerminalSession::InputResult TerminalSession::inputChanged(const std::string& text)
{
    InputResult result{text, false, false};
    // Text equal to the last executed command line is treated as set by the program and passed
    // back unchanged.
    if (text == commandLine_)
        return result; // the program's own change
    const auto cr = text.find('\r');
    if (cr == std::string::npos) {
        // Only text shorter than 8 characters is upper-cased. For example, "pt" becomes "PT" with
        // replaced set, while longer text such as a file name keeps its case.
        if (text.size() < 8) {
            result.text = AsciiUpper(text);
            result.replaced = result.text != text;
        }
        const CommandMenuItem* help = HelpCommandFor(result.text);
        // The help topic is the first two letters of the matched menu item's prefix.
        helpCommand_ = help ? help->prefix.substr(0, 2) : std::string();
        inputLine_ = result.text;
        host_.statusMessage("Ready");
        return result;
    }
    std::string line = text.substr(0, cr);
    // Only the text before the CR counts, minus a trailing LF, so "EQ\n\r" gives "EQ".
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    // A line shorter than 2 characters is not executed; the box is cut back to it so the CR
    // disappears.
    if (line.size() < 2) {
        result.text = line;
        result.replaced = true;
        inputLine_ = line;
        host_.statusMessage("Ready");
        return result;
    }
    // The address is reloaded before every typed line, so an ADDRESS keyword typed by hand lasts
    // until the next typed line. Macro lines reach ExecuteLine directly and keep it.
    terminalAddress_ = static_cast<int>(doc_.controllerAddress & 0xFF);
    result.text.clear();
    result.replaced = true;
    result.executed = true;
    inputLine_.clear();
    host_.statusMessage("Ready");
    ExecuteLine(line);
    return result;
}

TerminalSession::InputResult TerminalSession::menuItem(int id)
{
    const CommandMenuItem* item = FindCommandMenuItem(id);
    if (!item)
        return {inputLine_, false, false};
    // The prefix is fed through inputChanged as if typed, and one holding a CR runs at once.
    // Otherwise the box is made to show the prefix, even when inputChanged took it as the
    // program's own text.
    InputResult result = inputChanged(item->prefix);
    if (!result.executed) {
        result.text = item->prefix;
        result.replaced = true;
        inputLine_ = item->prefix;
    }
    return result;
}

// ---- the transcript

void TerminalSession::AppendOutput(LineFormat format)
{
    const int indent = 2 * Shared().macroDepth;
    std::string line;
    // "%*.*s" with indent, indent and " " prints exactly indent blanks. At depth 1, address 5 and
    // command "EQ" the line is two blanks, "05", "EQ" padded to 38 columns, a blank and the reply.
    // Keyword lines pad to 42 minus indent without an address, so the reply columns line up.
    if (format == LineFormat::Controller)
        line = CFormat("%*.*s%.2d%-*.*s %s\r\n", indent, indent, " ", terminalAddress_, 40 - indent, 40 - indent,
                       commandLine_.c_str(), responseText_.c_str());
    else
        line = CFormat("%*.*s%-*s %s\r\n", indent, indent, " ", 42 - indent, commandLine_.c_str(),
                       responseText_.c_str());
    outputText_ += line;
    // Past 20256 characters, the oldest are erased so that 20000 remain: a 20300-character
    // transcript loses its first 300.
    if (outputText_.size() > kTranscriptHighMark)
        outputText_.erase(0, outputText_.size() - kTranscriptKeep);
    // The log gets exactly the transcript's line, CRLF included.
    WriteLog(line);
    host_.outputChanged();
}

void TerminalSession::WriteLog(std::string_view bytes)
{
    TerminalLog& log = TerminalLog::shared();
    if (!log.isOpen())
        return;
    // The path is copied first because a failed write closes the log and clears its path.
    const std::string path = log.path();
    if (const FileResult written = log.write(bytes); !written.ok()) {
        host_.statusMessage("Ready");
        interaction_.showMessage(CFormat("Error writing log file %s: %s. Logging stopped.", path.c_str(),
                                         written.detail.c_str()),
                                 "Terminal Emulator", MessageIcon::Warning);
    }
}

// ---- the line interpreter

void TerminalSession::ExecuteLine(const std::string& line)
{
    // Keyword handlers and AppendOutput read commandLine_; ECHO, PROMPT and WAITFOR replace it
    // with their own text.
    commandLine_ = line;
    responseText_.clear();
    if (StartsWithKeyword(line, "PLAY")) {
        Play(line);
    } else if (IsKeyword(line, "CLS")) {
        outputText_.clear();
        host_.outputChanged();
    } else if (StartsWithKeyword(line, "ECHO")) {
        // Only the text after ECHO, trimmed of blanks, appears in the command column.
        commandLine_ = std::string(Trimmed(std::string_view(line).substr(4), " "));
        AppendOutput(LineFormat::Keyword);
    } else if (StartsWithKeyword(line, "PROMPT")) {
        commandLine_ = std::string(Trimmed(std::string_view(line).substr(6), " "));
        AppendOutput(LineFormat::Keyword);
        interaction_.showMessage(commandLine_, "Terminal Emulator", MessageIcon::Information);
    } else if (StartsWithKeyword(line, "ADDRESS")) {
        // atoi reads the digits after "ADDRESS"; no number gives 0. Unlike the document's address,
        // this value is not cut to 8 bits.
        terminalAddress_ = std::atoi(line.c_str() + 7);
        responseText_ = CFormat("Switched to address %d ", terminalAddress_);
        AppendOutput(LineFormat::Keyword);
    } else if (StartsWithKeyword(line, "DELAY")) {
        Delay(line);
    } else if (StartsWithKeyword(line, "WAITFOR")) {
        WaitFor(line);
    } else if (StartsWithKeyword(line, "LOG")) {
        LogKeyword(line);
    } else if (IsKeyword(line, "EXIT")) {
        // Returning before AfterLine means no further macro line is posted, and closing_ stops any
        // later AfterLine call.
        closing_ = true;
        host_.closeWindow();
        return;
    } else {
        // Any line that is not a keyword goes to the controller. The transcript line is written
        // either way, with responseText_ holding the reply or the error.
        ExchangeCommand();
        AppendOutput(LineFormat::Controller);
    }
    AfterLine();
}

ComProtocol* TerminalSession::linkProtocol() const { return doc_.link() ? doc_.link()->protocol() : nullptr; }

bool TerminalSession::ExchangeCommand()
{
    // A link lost since the last command is tried afresh: the controller may be back.
    if (doc_.link())
        doc_.link()->reopenLostPort(doc_);
    ComProtocol* protocol = linkProtocol();
    if (!protocol) {
        // The transcript shows the message's first line.
        responseText_ = "Communications Not Yet configured.";
        interaction_.showMessage(kNotConfiguredMessage, "Terminal Emulator", MessageIcon::Warning);
        return false;
    }
    host_.setWaitCursor(true);
    // Cleared on each exchange, so WaitFor sees only this exchange's send failure.
    notSent_ = false;
    // The address is set before every send because ADDRESS or the document may have changed it
    // since the last one.
    protocol->SetAddress(static_cast<std::uint32_t>(terminalAddress_));
    if (!protocol->Send(commandLine_)) {
        host_.setWaitCursor(false);
        notSent_ = true;
        // An empty refusal means the port itself failed: the message adds the port status and the
        // advice line. Otherwise only the protocol's refusal text is shown.
        const bool portFailed = protocol->refusal().empty();
        responseText_ = portFailed ? protocol->LastStatusText() : protocol->refusal();
        if (!quietExchange_)
            interaction_.showMessage(portFailed ? responseText_ + "\n" + kLinkFailureAdvice : responseText_,
                                     "Terminal Emulator", MessageIcon::Warning);
        return false;
    }
    std::string reply;
    const int result = protocol->Receive(reply);
    host_.setWaitCursor(false);
    if (result == StatusOk) {
        responseText_ = reply;
        // Tests that the command starts with "PT". Its accepted reply is followed by a report read
        // straight from the port.
        if (commandLine_.rfind("PT", 0) == 0)
            reportOutcome_ = CaptureReport();
        return true;
    }
    if (result == StatusRejected) {
        // Only HalvardProtocol carries a reply code, and any other protocol reports code 0. Code 7
        // gives "NO07 - " followed by that code's text.
        const auto* halvard = dynamic_cast<const HalvardProtocol*>(protocol);
        const int code = halvard ? halvard->replyCode : 0;
        responseText_ = CFormat("NO%.2d - %s", code, ReplyCodeText(code).c_str());
        return false;
    }
    responseText_ = protocol->LastStatusText();
    // Inside a macro or a quiet wait, a link failure shows only in the transcript, not in a
    // message box.
    if (!runningMacro_ && !quietExchange_)
        interaction_.showMessage(responseText_ + "\n" + kLinkFailureAdvice, "Terminal Emulator",
                                 MessageIcon::Warning);
    return false;
}

Outcome TerminalSession::CaptureReport()
{
    const std::string path = reportDirectory + "/REPORT.TXT";
    // REPORT.TXT is replaced only by a whole report (an empty one while the log takes it).
    AtomicFileWriter file(path);
    // Every failure sets the status line, shows a box and returns a failed outcome with the same
    // text.
    auto failed = [&](const std::string& reason) {
        const std::string text = CFormat("Unable to write REPORT.TXT: %s", reason.c_str());
        host_.statusMessage("Report not captured. ");
        interaction_.showMessage(text, "Terminal Emulator", MessageIcon::Warning);
        return Outcome::Failed(text);
    };
    if (!file.ok())
        return failed(file.error());
    host_.statusMessage("Capturing report to file REPORT.TXT... ");
    const bool logging = TerminalLog::shared().isOpen();
    ComStream* port = linkProtocol() ? linkProtocol()->port() : nullptr;
    std::string report;
    // -1 means no form feed seen yet. After a form feed (byte 12) is kept, the next two bytes are
    // read and dropped, and trailing reaching 0 ends the loop. So "\f\r\n" ends the report at the
    // form feed.
    int trailing = -1; // bytes still to discard after a form feed
    std::uint8_t byte = 0;
    // The loop also stops when a read does not return exactly one byte. CRs are dropped
    // everywhere, so report lines end in LF alone.
    while (port && trailing != 0 && port->Read(&byte, 1, kNoTerminator) == 1) {
        if (trailing > 0) {
            --trailing;
            continue;
        }
        if (byte != '\r')
            report += static_cast<char>(byte);
        if (byte == 12)
            trailing = 2;
    }
    // While logging, the report goes to the log and REPORT.TXT is committed empty.
    if (logging)
        WriteLog(report);
    else
        (void)file.write(report); // a failure shows at the commit
    if (const FileResult written = file.commit(); !written.ok())
        return failed(written.detail);
    const char* done = "Report captured. ";
    host_.statusMessage(done);
    // The file is opened in the desktop's handler only when it holds the report.
    if (!logging)
        host_.openFile(path);
    return Outcome::Completed(done);
}

void TerminalSession::LogKeyword(const std::string& line)
{
    TerminalLog& log = TerminalLog::shared();
    // LOG toggles: with the log open, any LOG line closes it and its argument is ignored.
    if (log.isOpen()) {
        log.close();
        host_.statusMessage("Ready");
        return;
    }
    const std::string name = std::string(Trimmed(std::string_view(line).substr(3), " "));
    // A missing name and a failed open give the same message; the open's reason is not shown.
    if (name.empty() || !log.open(name).ok()) {
        interaction_.showMessage("Error: Must specify log file name", "Terminal Emulator", MessageIcon::Warning);
        return;
    }
    host_.statusMessage("Logging... type LOG with no arguments to close log file");
}

// ---- macros

bool TerminalSession::ensureProgress(const std::string& title)
{
    SharedTerminalState& shared = Shared();
    // Created once and reused by nested macros, DELAY and WAITFOR. A host that returns no window
    // makes the callers skip their waiting.
    if (!shared.progress)
        shared.progress = host_.createProgress(title);
    return shared.progress != nullptr;
}

MacroDirectiveHost TerminalSession::directiveHost()
{
    MacroDirectiveHost h;
    // Mirrors the LOG keyword: an open log is closed (success); otherwise the named file is
    // opened.
    h.toggleLog = [](const std::string& name) {
        TerminalLog& log = TerminalLog::shared();
        if (log.isOpen()) {
            log.close();
            return true;
        }
        return log.open(name).ok();
    };
    h.logLine = [this](const std::string& line) { WriteLog(line); };
    h.runShell = [this](const std::string& command) { host_.runShell(command); };
    // Without a progress window a directive is never seen as cancelled.
    h.cancelled = [] {
        const SharedTerminalState& shared = Shared();
        return shared.progress && shared.progress->cancelled();
    };
    return h;
}

void TerminalSession::Play(const std::string& line)
{
    // An empty name opens the file dialog; a dismissed or empty choice returns before anything
    // reaches the transcript.
    std::string name = std::string(Trimmed(std::string_view(line).substr(4), " "));
    if (name.empty()) {
        FileDialogRequest request;
        request.title = "Open";
        request.filter = "Macro Files (.MAC)|*.mac|All Files (*.*)|*.*||";
        request.defaultExtension = ".MAC";
        auto chosen = interaction_.askFile(request);
        if (!chosen || chosen->empty())
            return;
        name = *chosen;
    }
    TerminalLog& log = TerminalLog::shared();
    // Asked only for a top-level PLAY; nested macros run with the log as it is.
    if (!runningMacro_ && log.isOpen()) {
        const Answer a = interaction_.ask(
            "Logging is enabled. Close logfile before running macro?\n(If the macro contains log commands, select "
            "Yes will allow the macro to function as intended)",
            "Terminal Emulator", Buttons::YesNo, MessageIcon::Question);
        if (a == Answer::Yes)
            log.close();
    }
    // The PLAY line is written at the current depth, before a nested PLAY deepens it.
    AppendOutput(LineFormat::Keyword);
    // A macro that plays itself (or a ring of macros) would nest for ever.
    if (runningMacro_ && Shared().macroDepth + 1 >= kMaxMacroNesting) {
        // A nested PLAY is refused once macroDepth reaches 15, so the chain holds at most 16
        // macros: the top one plus 15 nested.
        const std::string text = CFormat("Error executing %s... macros may be nested %d deep at most", name.c_str(),
                                         kMaxMacroNesting);
        interaction_.showMessage(text, "Terminal Emulator", MessageIcon::Warning);
        MacroFailed(text);
        return;
    }
    if (runningMacro_) {
        // A nested PLAY only deepens. A top-level one resets the outcome to completed and sets
        // playing_, so MacroEndText reports on this run.
        ++Shared().macroDepth;
    } else {
        macroOutcome_ = Outcome::Completed(kMacroCompleteText);
        playing_ = true;
    }
    // The new macro's parent is the one whose line issued PLAY; EndRunningMacro makes that parent
    // the head again.
    auto* macro = new CMacro(runningMacro_);
    runningMacro_ = macro;
    // Start runs even after a Load that failed without a system error, so the macro sets its own
    // error code; a read error skips Start.
    if (macro->Load(name))
        macro->Start();
    else if (macro->readError().empty())
        macro->Start(); // not loaded: the error code says why
    // Either kind of error ends this macro at once. The MacroFailed inside EndRunningMacro then
    // changes nothing, since the first failure is kept.
    if (macro->errorCode != MacroNoError || !macro->readError().empty()) {
        const std::string why = macro->readError().empty() ? macro->ErrorText() : macro->readError();
        const std::string text = CFormat("Error executing %s... %s", name.c_str(), why.c_str());
        interaction_.showMessage(text, "Terminal Emulator", MessageIcon::Warning);
        MacroFailed(text);
        EndRunningMacro();
    }
    // Opened even after a failure: AfterLine sees the empty chain and shows the failed end text
    // before closing it.
    ensureProgress("Executing macro....");
    host_.statusMessage("Running macro...");
}

void TerminalSession::EndRunningMacro()
{
    CMacro* macro = runningMacro_;
    if (!macro)
        return;
    // The parent becomes the head before deletion and resumes at its next fetch.
    runningMacro_ = macro->parentMacro;
    // A read error outranks the error code. MacroEndOfFile is a normal end and is not recorded as
    // a failure.
    if (!macro->readError().empty()) {
        MacroFailed(macro->readError());
    } else if (macro->errorCode == MacroLabelNotDefined) {
        // Nothing else tells the person why the macro stopped early.
        const std::string text = CFormat("Error executing %s... %s", macro->fileName.c_str(), macro->ErrorText().c_str());
        interaction_.showMessage(text, "Terminal Emulator", MessageIcon::Warning);
        MacroFailed(text);
    } else if (macro->errorCode != MacroNoError && macro->errorCode != MacroEndOfFile) {
        MacroFailed(macro->ErrorText());
    }
    delete macro;
    SharedTerminalState& shared = Shared();
    // A top-level macro leaves the depth at 0 rather than going below it.
    if (shared.macroDepth > 0)
        --shared.macroDepth;
}

void TerminalSession::MacroFailed(std::string message)
{
    if (macroOutcome_.completed()) // the first failure is the one to tell
        macroOutcome_ = Outcome::Failed(std::move(message));
}

std::string TerminalSession::MacroEndText(bool cancelled) const
{
    // The outcome is consulted only while playing_, so a DELAY or WAITFOR typed alone ends as
    // complete unless cancelled.
    if (cancelled || (playing_ && macroOutcome_.cancelled()))
        return kMacroAbortedText;
    if (playing_ && macroOutcome_.failed())
        return kMacroFailedText;
    return kMacroCompleteText;
}

void TerminalSession::cancelMacros()
{
    // The outcome becomes cancelled only when a macro runs. The MacroFailed calls during the pops
    // cannot replace it, because it is no longer completed.
    if (runningMacro_)
        macroOutcome_ = Outcome::Cancelled(kMacroAbortedText);
    while (runningMacro_)
        EndRunningMacro();
    inputLine_.clear();
    commandLine_.clear();
}

unsigned long ParseDelaySeconds(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    constexpr unsigned long kMax = std::numeric_limits<unsigned long>::max();
    unsigned long seconds = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<unsigned long>(text[i] - '0');
        // Holds exactly when seconds * 10 + digit would exceed kMax, so the product never wraps
        // and the result saturates instead.
        if (seconds > (kMax - digit) / 10)
            return kMax;
        seconds = seconds * 10 + digit;
    }
    return seconds;
}

void TerminalSession::Delay(const std::string& line)
{
    // substr(5) skips "DELAY": "DELAY 30" waits 30 seconds, and "DELAY -5" or "DELAY x" waits 0.
    const unsigned long seconds = ParseDelaySeconds(std::string_view(line).substr(5));
    responseText_ = CFormat("Delaying %lu secs", seconds);
    AppendOutput(LineFormat::Keyword);
    // Without a progress window only the transcript line appears and no time passes.
    if (!ensureProgress("Executing delay...."))
        return;
    Progress& progress = *Shared().progress;
    progress.setText(responseText_);
    // Elapsed whole seconds against the count: no end time to overflow; a
    // clock set back counts as no time passed.
    const std::time_t start = std::time(nullptr);
    auto elapsed = [start] {
        const std::time_t now = std::time(nullptr);
        return now > start ? static_cast<unsigned long long>(now - start) : 0ULL;
    };
    // The clock and Cancel are checked every 10 ms. After a break, AfterLine reads cancelled() and
    // cancels the macros.
    while (elapsed() < seconds) {
        if (progress.cancelRequested())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Only the text is cleared; the window stays open while a macro runs.
    progress.setText("");
}

void TerminalSession::WaitFor(const std::string& line)
{
    AppendOutput(LineFormat::Keyword);
    // A '!' anywhere after "WAITFOR" means waiting for the flag to clear, and only the text after
    // it is kept: "WAITFOR !XX" waits for XX to clear.
    std::string argument = line.substr(7);
    bool waitForClear = false;
    if (const auto bang = argument.find('!'); bang != std::string::npos) {
        waitForClear = true;
        argument = argument.substr(bang + 1);
    }
    // Leading blanks go; an argument of only blanks becomes empty.
    argument.erase(0, argument.find_first_not_of(' ') == std::string::npos ? argument.size()
                                                                           : argument.find_first_not_of(' '));
    const WaitFlag* flag = FindWaitFlag(argument);
    if (!flag) {
        interaction_.showMessage("Unknown flag specified in WAITFOR command", "Terminal Emulator",
                                 MessageIcon::Warning);
        return;
    }
    // The status command is polled; on a send failure it is also the command column of the
    // transcript line.
    commandLine_ = "EQ";
    if (!ensureProgress("Waiting for status change"))
        return;
    Progress& progress = *Shared().progress;
    // Text after the argument's first two characters is a message: it is beeped and shown instead
    // of the default text.
    const std::string message = std::string(Trimmed(std::string_view(argument).substr(2), " "));
    if (!message.empty()) {
        host_.beep();
        progress.setText(message);
    } else {
        progress.setText(CFormat("Waiting for %s flag %s", std::string(flag->name).c_str(),
                                 waitForClear ? "to Clear" : ""));
    }
    // A failing line must not raise a message box on every poll.
    quietExchange_ = true;
    // Polling ends when the flag reaches the wanted state, there is no link, "EQ" cannot be sent,
    // or Cancel is pressed. Rejected replies and receive failures keep it polling.
    for (;;) {
        const auto polled = std::chrono::steady_clock::now();
        const bool accepted = ExchangeCommand();
        if (accepted && WaitFlagSet(*flag, responseText_) != waitForClear)
            break;
        if (!linkProtocol())
            break; // nothing to poll
        if (notSent_) {
            // "EQ" cannot go out at all (a closed port, an address that cannot
            // be framed): the reason goes into the transcript and the wait ends.
            AppendOutput(LineFormat::Controller);
            break;
        }
        bool cancelled = false;
        while (!cancelled) {
            cancelled = progress.cancelRequested();
            const auto now = std::chrono::steady_clock::now();
            // Waits until 100 ms have passed since the poll began, sleeping at most 10 ms at a
            // time. An exchange longer than the interval polls again at once.
            if (now - polled >= kWaitForPollInterval)
                break;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                kWaitForPollInterval - (now - polled), std::chrono::milliseconds(10)));
        }
        if (cancelled)
            break;
    }
    // Every exit from the loop passes here, so later exchanges show their message boxes again.
    quietExchange_ = false;
    progress.setText("");
}

bool TerminalSession::FetchMacroLine()
{
    // One directive host serves the whole fetch, including the parents' lines.
    const MacroDirectiveHost directives = directiveHost();
    inputLine_ = runningMacro_->NextLine(directives);
    // An ended macro is popped and its parent asked for its next line, repeatedly, since the
    // parent may end too. When a nested macro's file runs out, the parent continues after its PLAY
    // line.
    while (runningMacro_ && runningMacro_->macroState == MacroEnded) {
        EndRunningMacro();
        if (runningMacro_)
            inputLine_ = runningMacro_->NextLine(directives);
    }
    // False only while a macro still runs and its fetch stopped with fetchPending.
    return !(runningMacro_ && runningMacro_->fetchPending);
}

void TerminalSession::AfterLine()
{
    // After EXIT the window is closing, and nothing more is posted.
    if (closing_)
        return;
    SharedTerminalState& shared = Shared();
    bool cancelled = false;
    if (shared.progress) {
        // breathe is called before cancelled() is read, so the read follows whatever the window
        // received during the line.
        shared.progress->breathe();
        cancelled = shared.progress->cancelled();
    }
    // Cancel is looked at before the next line is fetched: Cancel pressed
    // while the last line ran cancels the macro, it does not complete it.
    bool lineReady = true;
    if (cancelled)
        cancelMacros();
    else if (runningMacro_ && runningMacro_->macroState == MacroRunning)
        lineReady = FetchMacroLine();
    // Once the chain is empty, the end text goes to the status line, the window closes, and the
    // shared state is reset for the next PLAY.
    if (shared.progress && !runningMacro_) {
        host_.statusMessage(MacroEndText(cancelled));
        shared.progress->close();
        shared.progress.reset();
        shared.macroDepth = 0;
        playing_ = false;
    }
    if (!runningMacro_)
        return;
    // Posted callbacks hold only a weak reference; a destroyed session's callbacks find it expired
    // or false and do nothing.
    std::weak_ptr<bool> alive = alive_;
    if (!lineReady) {
        // Only directives so far (a GOTO loop): give the host a moment, then go on fetching.
        host_.post([this, alive] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (auto a = alive.lock(); a && *a && runningMacro_)
                AfterLine();
        });
        return;
    }
    // Copied because inputLine_ can change, for example through inputChanged, before the posted
    // call runs.
    const std::string next = inputLine_;
    host_.post([this, alive, next] {
        // runningMacro_ is checked again because Cancel may have emptied the chain before this
        // runs.
        if (auto a = alive.lock(); a && *a && runningMacro_)
            ExecuteLine(next);
    });
}

} // namespace corvane
