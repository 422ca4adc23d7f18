/*
 * Sets up the working session for a command that talks to a controller. BeginLinkCommand parses
 * the arguments and the link options, then BeginSession builds the Session and starts any
 * deadline. LoadSessionFile then fills the session's document and applies those link options to
 * it, and Open chains the two for a command that does not write the file. HoldController and Reach
 * come after loading, each printing its own reason when it fails.
 */
#include "linksession.h"

#include "changelock.h"
#include "clidoc.h"
#include "interrupt.h"

#include <QFileInfo>

#include <cstdio>

namespace corvane::cli {

std::unique_ptr<Session> BeginSession(const LinkOptions& options)
{
    auto session = std::make_unique<Session>(options);
    // The deadline is optional and starts only after argument parsing, so loading the file and all
    // controller work count against it.
    if (options.deadlineSeconds)
        StartDeadline(*options.deadlineSeconds);
    return session;
}

std::optional<int> BeginLinkCommand(const Command& command, std::span<const std::string> args,
                                    std::size_t positionals, ParsedArgs& parsed, std::unique_ptr<Session>& session)
{
    // When parsing stops here (help shown or a bad argument), `session` is left untouched and no
    // deadline starts.
    if (auto exit = BeginCommand(command, args, positionals, positionals, parsed))
        return exit;
    LinkOptions options;
    if (const Checked checked = ParseLinkOptions(parsed, options); !checked.ok()) {
        PrintError(checked.message);
        // A link option that fails its check is a usage error, and no session is begun.
        return kExitUsage;
    }
    session = BeginSession(options);
    return std::nullopt;
}

Checked LoadSessionFile(Session& s, const ParsedArgs& parsed, const std::string& path, bool forRewrite)
{
    // --create only matters when the path does not exist; an existing file is loaded as usual even
    // with the flag.
    if (parsed.has(kCreateOption) && !QFileInfo::exists(QString::fromStdString(path))) {
        // A new data file's settings; no contact runs before the link options are applied.
        s.doc->clearValues();
        // A new file starts at port 1 and address 1; ApplyLinkOptions below runs on this same
        // document afterwards.
        s.doc->commPort = 1;
        s.doc->controllerAddress = 1;
    } else if (const Checked loaded = forRewrite ? LoadFileForRewrite(path, *s.doc) : LoadFile(path, *s.doc);
               !loaded.ok()) {
        return loaded;
    }
    // Set after the load, so the viewer character set from the settings overrides whatever the
    // file held.
    s.doc->textCharSet = s.settings.value(settings::ViewTextCharSet);
    return ApplyLinkOptions(s.options, *s.doc, s.link, s.stored);
}

std::optional<int> Open(const Command& command, std::span<const std::string> args, std::size_t positionals,
                        std::size_t fileIndex, ParsedArgs& parsed, std::unique_ptr<Session>& session)
{
    if (auto exit = BeginLinkCommand(command, args, positionals, parsed, session))
        return exit;
    // `fileIndex` must index a positional that BeginCommand accepted; a failed load ends the
    // command through Fail with the load's message.
    if (const Checked loaded = LoadSessionFile(*session, parsed, parsed.positional[fileIndex], false); !loaded.ok())
        return Fail(loaded.message);
    return std::nullopt;
}

bool HoldController(Session& s, const ParsedArgs& a, const std::string& command)
{
    // The lock is kept in s.controllerLock, so it stays held for the rest of the session's life.
    const Checked locked = LockController(a, *s.doc, s.link, command, s.controllerLock);
    if (!locked.ok())
        PrintError(locked.message);
    return locked.ok();
}

// The first contact, as after loading the file; false (and the reason printed)
// when the controller does not answer.
bool Reach(Session& s, bool skipAccessTest)
{
    const Outcome contacted = s.link.Contact(*s.doc, skipAccessTest);
    if (!contacted.completed())
        PrintFailure(contacted.message);
    return contacted.completed();
}

} // namespace corvane::cli
