/*
 * Implements what the FTP commands share: reading the access code from a file or from the terminal
 * with echo off, resolving the FTP port, printing only the transfer lines that matter, routing a
 * second Ctrl+C during uploads, and an interaction that reads the access code on request.
 */
#include "ftpaccess.h"

#include "clidoc.h"
#include "interrupt.h"

#include "common/numbertext.h"
#include "transfer/transfersettings.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <termios.h>
#include <unistd.h>

namespace corvane::cli {

// Built once at start-up from kFtpSet's help text.
const std::string kAccessCodeHelp = SetHelp(kFtpSet);

// The access code: the first line of --access-code-file, or typed at the terminal unseen.
CheckedWith<std::string> ReadAccessCode(const ParsedArgs& a)
{
    using Code = CheckedWith<std::string>;
    if (auto file = a.value(kAccessCodeFileOption)) {
        std::ifstream in(*file, std::ios::binary);
        std::string line;
        // An empty or unreadable file is refused, because getline finds no first line. A file
        // whose first line is empty gives an empty code.
        if (!in || !std::getline(in, line))
            return Code::refuse("cannot read the access code from " + *file);
        // Removes the carriage return that a CRLF file leaves at the end of the line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return Code::accept(std::move(line));
    }
    // The terminal itself is opened, not stdin, so piped input never supplies the code. The open
    // fails when the process has no controlling terminal.
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        return Code::refuse("no terminal to read the access code from; give --access-code-file FILE");
    static constexpr char kPrompt[] = "Access code: ";
    [[maybe_unused]] ssize_t n = write(tty, kPrompt, sizeof kPrompt - 1);
    termios saved{};
    const bool isTerminal = tcgetattr(tty, &saved) == 0;
    // Echo is turned off, but ECHONL still echoes the Enter key. TCSAFLUSH discards anything typed
    // before the prompt. If tcgetattr fails, the input is read without changing any modes.
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    std::string code;
    char c;
    // Reading stops at a newline, at end of input, or at a failed read. A Ctrl+C interrupts the
    // read because the handlers lack SA_RESTART, and whatever was typed so far is then returned.
    while (read(tty, &c, 1) == 1 && c != '\n')
        if (c != '\r')
            code += c;
    if (isTerminal)
        tcsetattr(tty, TCSAFLUSH, &saved);
    close(tty);
    return Code::accept(std::move(code));
}

// The settings' port is used only when --ftp-port is absent; a bad value gives none and an error,
// with no fallback.
std::optional<std::uint16_t> FtpPortOption(const ParsedArgs& a, const Settings& store, std::string& error)
{
    auto text = a.value(kFtpPortOption);
    if (!text)
        return ControllerFtpPort(store);
    const auto port = IntegerIn(*text, 1, 65535);
    if (!port) {
        error = "--ftp-port needs a port number 1-65535";
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*port);
}


void PrintingOwner::transferStatus(CTransferThread&, const std::string& word)
{
    // Of all the status words, only "Retrying" is printed.
    if (word == "Retrying")
        PrintError("Retrying the connection");
}

void PrintingDialog::setLine(int line, const std::string& text)
{
    if (line == 0 && (text.starts_with("Failed to connect") || text.starts_with("Connecting to")))
        PrintError(text);
}

TransferRunOptions WatchedByCtrlC()
{
    // Called with the running job, or with none: uploads make a second Ctrl+C set abandonRestore,
    // and any other case clears the second target.
    return {[](CTransferThread* job) {
        SetSecondInterruptTarget(job && job->direction() == TransferDirection::Upload ? &job->abandonRestore
                                                                                      : nullptr);
    }};
}

std::optional<std::string> AccessCodeInteraction::askAccessCode()
{
    // Reads the code the same way UpgradeInteraction::askAccessCode does.
    CheckedWith<std::string> code = ReadAccessCode(args_);
    if (!code.ok()) {
        PrintError(code.message);
        return std::nullopt;
    }
    return std::move(code.value);
}

} // namespace corvane::cli
