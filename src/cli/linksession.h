#pragma once
// One controller command's working set: the settings, the stderr interaction,
// the link, the progress and the loaded data file with its link options.

#include "args.h"
#include "command.h"
#include "linkoptions.h"

#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "device/connection.h"
#include "device/controllerlock.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace corvane::cli {

// Everything one controller command works with. The document owns its link
// (and the link its port); both go before the settings and the interaction
// the link uses.
struct Session {
    explicit Session(const LinkOptions& linkOptions)
        : options(linkOptions), ui(linkOptions.onError), progress(ui), doc(std::make_unique<CCorvaneDoc>()),
          link(InstallLink(*doc, settings, ui))
    {
    }

    // Held by a command that writes to the controller; declared first so that
    // it goes last, after the link has closed.
    ControllerLock controllerLock;
    LinkOptions options; // of the command line, applied once the data file is loaded
    Settings settings;
    LinkInteraction ui;
    QuietProgress progress;
    std::unique_ptr<CCorvaneDoc> doc;
    ControllerLink& link;
    StoredLink stored;
    NoShell shell;
};

// --create: start from a new data file when there is none.
inline constexpr Option kCreateOption{"create", "", OptionType::Flag,
                                      "start from a new data file when FILE.mlb does not exist"};

// The session of one command with these link options; its --deadline starts now.
std::unique_ptr<Session> BeginSession(const LinkOptions& options);

// Parses the arguments of a command that joins the link set and begins its
// session; the data file is not loaded yet. Returns the exit code when the
// command is to stop here (after --help or a bad argument).
std::optional<int> BeginLinkCommand(const Command& command, std::span<const std::string> args,
                                    std::size_t positionals, ParsedArgs& parsed, std::unique_ptr<Session>& session);

// Loads the data file `path` into the session's document (with --create a
// new one when there is none) and applies the link options. With
// `forRewrite` a file that did not load completely is refused: the command
// saves it again. Refused with the line to show.
Checked LoadSessionFile(Session& s, const ParsedArgs& parsed, const std::string& path, bool forRewrite);

// BeginLinkCommand, then LoadSessionFile of positional `fileIndex`, for a
// command that does not write the file. Returns the exit code when the
// command is to stop here.
std::optional<int> Open(const Command& command, std::span<const std::string> args, std::size_t positionals,
                        std::size_t fileIndex, ParsedArgs& parsed, std::unique_ptr<Session>& session);

// Locks the controller for the write of `command` (LockController in
// changelock.h), before the first contact; false (and the line printed) when
// another writer holds it.
bool HoldController(Session& s, const ParsedArgs& a, const std::string& command);

// The first contact, as after loading the file; false (and the line printed)
// when the controller does not answer.
bool Reach(Session& s, bool skipAccessTest);

} // namespace corvane::cli
