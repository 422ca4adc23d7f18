#pragma once
// What the commands that use the controller's FTP side share: the access
// code, the FTP port option, and waiting for a running transfer job.

#include "args.h"

#include "common/checked.h"
#include "common/interaction.h"
#include "transfer/transferrun.h"
#include "transfer/transferthread.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {
class Settings;
} // namespace corvane

namespace corvane::cli {

inline constexpr Option kFtpPortOption{"ftp-port", "N", OptionType::Integer,
                                      "the controller's FTP port (default: the settings' FtpPort, 21)"};
inline constexpr Option kAccessCodeFileOption{"access-code-file", "F", OptionType::File, "read the access code from F"};
inline constexpr Option kFtpOptions[] = {kFtpPortOption, kAccessCodeFileOption};
inline constexpr OptionSet kFtpSet{
    kFtpOptions,
    "The access code (the FTP password of the user \"Corvane\") is read from the terminal\n"
    "without echo, or from the first line of the file given with --access-code-file.\n",
    "", 24};

// The --help paragraph of --ftp-port and --access-code-file.
extern const std::string kAccessCodeHelp;

// The access code: the first line of --access-code-file, or typed at the terminal unseen.
CheckedWith<std::string> ReadAccessCode(const ParsedArgs& a);

// --ftp-port, or the settings' FtpPort; none (and `error`) when the option is bad.
std::optional<std::uint16_t> FtpPortOption(const ParsedArgs& a, const Settings& store, std::string& error);

// Prints the status word "Retrying" on stderr and notes the done notification.
// Its jobs are waited for with WaitForTransfer.
class PrintingOwner : public TransferOwner {
public:
    void transferStatus(CTransferThread&, const std::string& word) override;
    void transferDone(CTransferThread&, int, int) override { done = true; }
    bool waitsForJobs() const override { return true; }
    bool done = false;
};

// Prints the job's connection lines (attempts and retries).
class PrintingDialog : public TransferDialog {
public:
    void setCaption(const std::string&) override {}
    void setLine(int line, const std::string& text) override;
    void setRange(int, int) override {}
    void setPosition(int) override {}
};

// How a command watches its transfers: while an upload runs, a second Ctrl+C
// sets its abandonRestore instead of ending the process. The first Ctrl+C
// (or the deadline) reaches the job through the command's progress.
TransferRunOptions WatchedByCtrlC();

// Messages and questions go to the link's interaction; the access code is
// read as ReadAccessCode does (a failure is printed and cancels).
class AccessCodeInteraction : public Interaction {
public:
    AccessCodeInteraction(Interaction& base, const ParsedArgs& args) : base_(base), args_(args) {}
    void showMessage(const std::string& text, const std::string& caption, MessageIcon icon) override
    {
        base_.showMessage(text, caption, icon);
    }
    Answer ask(const std::string& text, const std::string& caption, Buttons buttons, MessageIcon icon) override
    {
        return base_.ask(text, caption, buttons, icon);
    }
    std::optional<std::string> askFileName(const std::string&, const std::string&, bool) override
    {
        return std::nullopt;
    }
    std::optional<std::string> askAccessCode() override;

private:
    Interaction& base_;
    const ParsedArgs& args_;
};

} // namespace corvane::cli
