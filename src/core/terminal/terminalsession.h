#pragma once
// The terminal emulator's core: the input line, the line interpreter with its
// keywords, the controller exchange, the transcript, report capture and the
// macro engine. The window (or the command line) is a thin host around it.

#include "common/outcome.h"
#include "terminal/macro.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace corvane {

class CCorvaneDoc;
class ComProtocol;
class Interaction;
class Progress;

// What the session asks of the window around it.
class TerminalHost {
public:
    virtual ~TerminalHost() = default;
    // The frame's message area.
    virtual void statusMessage(const std::string& text) = 0;
    // Runs `work` later, from the event loop: one macro line per posted call.
    virtual void post(std::function<void()> work) = 0;
    // The shared macro progress window (a title, one text line, Cancel).
    virtual std::unique_ptr<Progress> createProgress(const std::string& title) = 0;
    // "EXIT": the window is asked to close.
    virtual void closeWindow() = 0;
    // Opens a file with the desktop's default handler.
    virtual void openFile(const std::string& path) = 0;
    // Runs a command through /bin/sh -c and waits for it.
    virtual void runShell(const std::string& command);
    virtual void beep() {}
    // The transcript changed (text appended, trimmed or cleared).
    virtual void outputChanged() {}
    // Shown while an exchange waits.
    virtual void setWaitCursor(bool) {}
};

// Transcript size: when appending makes it longer than the high mark, the
// oldest characters go so that the low mark remains.
inline constexpr std::size_t kTranscriptKeep = 20000;
inline constexpr std::size_t kTranscriptHighMark = 20256;

// WAITFOR asks for the status at most this often.
inline constexpr std::chrono::milliseconds kWaitForPollInterval{100};
// How deep PLAY may nest macros; a macro that plays itself stops there.
inline constexpr int kMaxMacroNesting = 16;

// The message area's text when the macros of a PLAY (or a DELAY or WAITFOR
// typed alone) have ended.
inline constexpr const char* kMacroCompleteText = "Macro complete";
inline constexpr const char* kMacroAbortedText = "Macro aborted by user";
inline constexpr const char* kMacroFailedText = "Macro stopped on an error";

// The count of a DELAY line from its argument text: the leading decimal digits
// after blanks, saturated at the largest unsigned long; no digits (a sign, a
// word) count 0.
unsigned long ParseDelaySeconds(std::string_view text);

inline constexpr const char* kNotConfiguredMessage =
    "Communications Not Yet configured.\n                       Close Terminal Emulator and select "
    "'Options|Options for this Document...'";

// The line a failed exchange's message box adds below the port status: the
// next command opens a lost port again by itself.
inline constexpr const char* kLinkFailureAdvice = "Check the cable or network, then send the command again.";

class TerminalSession {
public:
    TerminalSession(CCorvaneDoc& doc, Interaction& interaction, TerminalHost& host);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // The input box changed to `text`. Returns the text the box must show
    // (upper-cased while short, or cut at a CR that did not execute); a line
    // completed by CR is executed.
    struct InputResult {
        std::string text;        // what the input box shows now
        bool replaced = false;   // the box must show `text` with the caret at its end
        bool executed = false;   // a line was executed
    };
    InputResult inputChanged(const std::string& text);
    // A command menu item: its prefix goes into the input line, then the input is handled.
    InputResult menuItem(int id);

    // Runs one line: a keyword of the interpreter or a controller command;
    // then steps a running macro.
    void ExecuteLine(const std::string& line);
    // One exchange of `commandLine` with the controller; true when accepted.
    bool ExchangeCommand();

    enum class LineFormat { Controller, Keyword };
    void AppendOutput(LineFormat format);

    const std::string& outputText() const { return outputText_; }
    const std::string& commandLine() const { return commandLine_; }
    const std::string& responseText() const { return responseText_; }
    int terminalAddress() const { return terminalAddress_; }
    CMacro* runningMacro() const { return runningMacro_; }
    // The two-letter command the window's help topic follows; empty for none.
    const std::string& helpCommand() const { return helpCommand_; }

    // Where "REPORT.TXT" is written (the current directory by default).
    std::string reportDirectory = ".";

    // Cancels every running macro, as the progress window's Cancel does.
    void cancelMacros();

    // How the macros started by the last top-level PLAY ended: completed
    // ("Macro complete"), failed when one of them did (not found, unreadable,
    // a GOTO to a missing label; the first failure's message), or cancelled
    // ("Macro aborted by user", also when Cancel came during the last line).
    // Refused before any PLAY. The message area's last text agrees with it.
    const Outcome& macroOutcome() const { return macroOutcome_; }

    // How the report capture of the last "PT" ended: completed with
    // "Report captured. ", or failed with the message shown (REPORT.TXT as it was).
    const Outcome& reportOutcome() const { return reportOutcome_; }

    // Process-wide: the nesting depth of macros started from macros.
    static int macroDepth();
    // Closes the terminal log (when a terminal window closes).
    static void closeTerminalLog();

private:
    void Play(const std::string& line);
    void Delay(const std::string& line);
    void WaitFor(const std::string& line);
    void LogKeyword(const std::string& line);
    Outcome CaptureReport();
    // Appends to the terminal log when it is open; a failed append closes the
    // log and is shown once, with the system's reason.
    void WriteLog(std::string_view bytes);
    void MacroFailed(std::string message);
    // The message area's text once no macro runs any more.
    std::string MacroEndText(bool cancelled) const;
    void AfterLine();
    // The running macro's next line into inputLine_, ending macros that
    // reached their end; false when the fetch stopped after many directives.
    bool FetchMacroLine();
    void EndRunningMacro();
    MacroDirectiveHost directiveHost();
    bool ensureProgress(const std::string& title);
    // The framing of the document's link; none before a link was built.
    ComProtocol* linkProtocol() const;

    CCorvaneDoc& doc_;
    Interaction& interaction_;
    TerminalHost& host_;
    std::string inputLine_;
    std::string commandLine_;
    std::string responseText_;
    std::string outputText_;
    std::string helpCommand_;
    int terminalAddress_ = 1;
    CMacro* runningMacro_ = nullptr;
    bool quietExchange_ = false; // no message boxes for failed exchanges
    bool notSent_ = false;       // the last exchange failed before sending
    bool closing_ = false;
    Outcome macroOutcome_ = Outcome::Refused();
    bool playing_ = false; // a PLAY started since the progress window opened
    Outcome reportOutcome_ = Outcome::Refused();
    std::shared_ptr<bool> alive_;
};

} // namespace corvane
