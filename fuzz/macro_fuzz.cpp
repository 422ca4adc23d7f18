// Macro files and the terminal line interpreter. The input up to its first
// NUL byte is a macro file that the session plays; the bytes after it are what
// the controller answers. Every file the macro names is in a scratch folder:
// slashes in the macro become '_', so a name is always one component of the
// working directory, which is the scratch folder while an input runs. SHELL,
// opening a file and closing the window are only recorded. DELAY and WAITFOR
// see Cancel pressed after a short wait; a macro that never ends runs into
// libFuzzer's -timeout.

#include "support.h"

#include "comm/terminalprotocol.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/documentlink.h"
#include "terminal/terminalsession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

using namespace corvane;

namespace {

// Cancel shows as pressed once a wait (a non-empty text line) has looked at it twice.
class WaitCapProgress : public Progress {
public:
    void setTitle(const std::string&) override {}
    void setText(const std::string& text) override
    {
        waiting_ = !text.empty();
        looks_ = 0;
    }
    void setRange(int, int) override {}
    void setStep(int) override {}
    void setPosition(int) override {}
    void stepIt() override {}
    bool cancelled() const override { return waiting_ && ++looks_ >= 2; }
    void breathe() override {}

private:
    bool waiting_ = false;
    mutable int looks_ = 0;
};

class RecordingHost : public TerminalHost {
public:
    void statusMessage(const std::string&) override {}
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    std::unique_ptr<Progress> createProgress(const std::string&) override
    {
        return std::make_unique<WaitCapProgress>();
    }
    void closeWindow() override { ++closeRequests; }
    void openFile(const std::string& path) override { opened.push_back(path); }
    void runShell(const std::string& command) override { shellCommands.push_back(command); }

    std::deque<std::function<void()>> posted;
    std::vector<std::string> shellCommands;
    std::vector<std::string> opened;
    int closeRequests = 0;
};

class FuzzLink : public DocumentLink {
public:
    FuzzLink(const std::uint8_t* data, std::size_t size)
        : protocol_(std::make_unique<fuzz::FuzzStream>(data, size), 0)
    {
    }
    ConnectionState state() const override { return ConnectionState::ProgramAccess; }
    ComProtocol* protocol() const override { return const_cast<TerminalProtocol*>(&protocol_); }
    void contact(CCorvaneDoc&) override {}
    void logOffAfterSave(CCorvaneDoc&) override {}
    void releaseProtocol() override {}

private:
    TerminalProtocol protocol_;
};

// Runs an input inside the scratch folder and comes back to where it was.
class InScratchFolder {
public:
    InScratchFolder()
    {
        if (!::getcwd(home_, sizeof home_) || ::chdir(fuzz::ScratchFolder::get().path().c_str()) != 0) {
            std::perror("scratch folder");
            std::abort();
        }
    }
    ~InScratchFolder()
    {
        fuzz::ScratchFolder::get().clear();
        if (::chdir(home_) != 0)
            std::abort();
    }

private:
    char home_[4096] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t* end = data + size;
    const std::uint8_t* nul = std::find(data, end, std::uint8_t{0});
    std::string macro(reinterpret_cast<const char*>(data), static_cast<std::size_t>(nul - data));
    std::replace(macro.begin(), macro.end(), '/', '_');
    const std::uint8_t* replies = nul == end ? end : nul + 1;

    InScratchFolder inside;
    fuzz::WriteFileOrDie("FUZZ.MAC", reinterpret_cast<const std::uint8_t*>(macro.data()), macro.size());
    {
        SilentInteraction ui;
        RecordingHost host;
        CCorvaneDoc doc;
        doc.setLink(std::make_unique<FuzzLink>(replies, static_cast<std::size_t>(end - replies)));
        TerminalSession session(doc, ui, host);
        session.ExecuteLine("PLAY FUZZ.MAC");
        // A macro may loop for as long as its author wants; a person ends it
        // with Cancel. After a while the harness presses Cancel, and then the
        // macro must end within a few steps.
        constexpr int kStepsBeforeCancel = 2000;
        constexpr int kStepsAfterCancel = 50;
        int steps = 0;
        while (!host.posted.empty()) {
            if (++steps == kStepsBeforeCancel)
                session.cancelMacros();
            if (steps > kStepsBeforeCancel + kStepsAfterCancel) {
                std::fprintf(stderr, "a macro goes on after Cancel\n");
                std::abort();
            }
            auto work = std::move(host.posted.front());
            host.posted.pop_front();
            work();
        }
        if (session.runningMacro() && host.closeRequests == 0) {
            std::fprintf(stderr, "a macro is still running with nothing left to run it\n");
            std::abort();
        }
    }
    return 0;
}
