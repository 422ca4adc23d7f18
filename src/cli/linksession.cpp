#include "linksession.h"

#include "changelock.h"
#include "clidoc.h"
#include "interrupt.h"

#include <QFileInfo>

#include <cstdio>

namespace corvane::cli {

namespace {

// Loads the data file of parsed arguments and applies their link options.
std::optional<int> OpenParsed(const ParsedArgs& parsed, std::size_t fileIndex, bool forRewrite,
                              std::unique_ptr<Session>& session)
{
    LinkOptions options;
    if (const Checked checked = ParseLinkOptions(parsed, options); !checked.ok()) {
        PrintError(checked.message);
        return kExitUsage;
    }
    session = BeginSession(options);
    const std::string& path = parsed.positional[fileIndex];
    if (forRewrite)
        if (const Checked locked = LockForChange(parsed, path, session->lock); !locked.ok())
            return Fail(locked.message);
    // --create starts from a new data file when there is none.
    if (parsed.has(kCreateOption) && !QFileInfo::exists(QString::fromStdString(path))) {
        // A new data file's settings; no contact runs before the link options are applied.
        session->doc->clearValues();
        session->doc->commPort = 1;
        session->doc->controllerAddress = 1;
    } else if (const Checked loaded =
                   forRewrite ? LoadFileForRewrite(path, *session->doc) : LoadFile(path, *session->doc);
               !loaded.ok()) {
        return Fail(loaded.message);
    }
    session->doc->textCharSet = session->settings.value(settings::ViewTextCharSet);
    if (const Checked applied = ApplyLinkOptions(options, *session->doc, session->link, session->stored);
        !applied.ok())
        return Fail(applied.message);
    return std::nullopt;
}

} // namespace

std::unique_ptr<Session> BeginSession(const LinkOptions& options)
{
    auto session = std::make_unique<Session>(options.onError);
    if (options.deadlineSeconds)
        StartDeadline(*options.deadlineSeconds);
    return session;
}

// Parses the arguments, loads the data file and applies the link options.
// Returns the exit code when the command is to stop here.
std::optional<int> Open(const Command& command, std::span<const std::string> args,
                        std::initializer_list<OptionDef> extra, std::size_t positionals, std::size_t fileIndex,
                        bool forRewrite, ParsedArgs& parsed, std::unique_ptr<Session>& session)
{
    const auto definitions = LinkOptionDefs(extra);
    if (auto exit = BeginCommand(command, args, definitions, positionals, positionals, parsed,
                                 LinkOptionsHelp(definitions)))
        return exit;
    return OpenParsed(parsed, fileIndex, forRewrite, session);
}

std::optional<int> Open(const Command& command, std::span<const std::string> args, std::size_t positionals,
                        std::size_t fileIndex, bool forRewrite, ParsedArgs& parsed, std::unique_ptr<Session>& session)
{
    if (auto exit = BeginCommand(command, args, positionals, positionals, parsed))
        return exit;
    return OpenParsed(parsed, fileIndex, forRewrite, session);
}

bool HoldController(Session& s, const ParsedArgs& a, const std::string& command)
{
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
