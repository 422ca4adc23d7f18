/*
 * Loads a macro file as lines and steps through it, handling directive lines itself and returning
 * other lines to the caller. Load finds the file through ResolvePathIgnoringCase, trying ".MAC"
 * when the name has no dot, and splits it into lines. Start rewinds a loaded macro. NextLine then
 * moves past directive lines, at most kDirectivesPerFetch per call, and sets fetchPending when it
 * stops early. errorCode and macroState carry the outcome between these calls.
 */
#include "terminal/macro.h"

#include "common/atomicfile.h"
#include "terminal/keywords.h"
#include "terminal/pathcase.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 10> kErrorTexts = {
    "No error",      "Out of memory",         "Command argument out of range",
    "Cannot perform operation while macro running", "Cannot perform operation while recording",
    "File not found", "Unable to create file", "Label not defined", "End of file", "LAST ERROR"};

bool Exists(const std::string& path)
{
    struct stat st {};
    // A directory of that name does not count as an existing file.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}


} // namespace

std::string_view MacroErrorText(int code)
{
    // Any code outside the table, e.g. -1 or 10, reads as the last entry.
    if (code < 0 || code >= static_cast<int>(kErrorTexts.size()))
        return kErrorTexts.back();
    return kErrorTexts[static_cast<std::size_t>(code)];
}

bool CMacro::Load(const std::string& name)
{
    std::string path = ResolvePathIgnoringCase(name);
    if (!Exists(path)) {
        // A name with a dot is taken only as given; without one, "START" is tried and then
        // "START.MAC".
        if (name.find('.') != std::string::npos) {
            errorCode = MacroFileNotFound;
            return false;
        }
        path = ResolvePathIgnoringCase(name + ".MAC");
        if (!Exists(path)) {
            errorCode = MacroFileNotFound;
            return false;
        }
    }
    std::vector<std::uint8_t> bytes;
    // A failed read leaves the lines, state and errorCode as they were and records the reason in
    // readError_.
    if (const FileResult read = ReadWholeFile(path, bytes, kLargestMacroFile); !read.ok()) {
        readError_ = read.detail;
        return false;
    }
    lines.clear();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Lines split on LF with a trailing CR removed, so CRLF and LF files read the same, and a
        // final newline adds no empty last line.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    fileName = path;
    macroState = MacroLoaded;
    return true;
}

void CMacro::Start()
{
    if (macroState == MacroNotLoaded) {
        // File-not-found is set only when no other error, including a read failure, has been
        // recorded.
        if (errorCode == MacroNoError && readError_.empty())
            errorCode = MacroFileNotFound;
        return;
    }
    // An ended macro is not rewound here; only a new Load makes it startable again.
    if (macroState == MacroEnded) {
        errorCode = MacroEndOfFile;
        return;
    }
    lineIndex = 0;
    macroState = MacroRunning;
}

std::string CMacro::ErrorText() const
{
    return std::string(MacroErrorText(errorCode));
}

std::string CMacro::NextLine(const MacroDirectiveHost& host)
{
    fetchPending = false;
    for (int directives = 0;; ++directives) {
        // After kDirectivesPerFetch directive lines in one call, an empty line is returned with
        // fetchPending set, so a GOTO loop returns control to the caller between batches.
        if (directives == kDirectivesPerFetch) {
            fetchPending = true;
            return {};
        }
        if (lineIndex >= lines.size()) {
            errorCode = MacroEndOfFile;
            macroState = MacroEnded;
            return {};
        }
        std::string line = lines[lineIndex++];
        const int directive = Directive(line, host);
        // Directive gives 1 for a handled directive (move on), -1 for one that failed, and 0 for
        // an ordinary line, which is returned.
        if (directive == 1 && host.cancelled && host.cancelled()) {
            // Cancel during a directive (a SHELL command): the caller stops
            // the macro before its next line, the last line's end included.
            fetchPending = true;
            return {};
        }
        if (directive == 1)
            continue;
        // On -1 an empty line is returned; Goto sets errorCode and ends the macro, while a failed
        // LOG changes neither.
        if (directive == -1)
            return {};
        return line;
    }
}

int CMacro::Goto(const std::string& line)
{
    // The label is the text after "GOTO " with ':' added and is compared exactly: "GOTO LOOP"
    // looks for a line "LOOP:".
    const std::string label = (line.size() > 5 ? line.substr(5) : std::string()) + ":";
    // A label on the last line is never a target: nothing would follow it.
    auto search = [&](std::size_t from, std::size_t to) -> bool {
        for (std::size_t i = from; i < to; ++i) {
            if (lines[i] == label && i + 1 < lines.size()) {
                lineIndex = i + 1;
                return true;
            }
        }
        return false;
    };
    // The search runs from the line after the GOTO to the end, then wraps round from the first
    // line.
    const std::size_t here = lineIndex;
    if (search(here, lines.size()) || search(0, here))
        return 1;
    errorCode = MacroLabelNotDefined;
    macroState = MacroEnded;
    return -1;
}

int CMacro::Directive(const std::string& line, const MacroDirectiveHost& host)
{
    if (StartsWithKeyword(line, "GOTO"))
        return Goto(line);
    if (StartsWithKeyword(line, "LOG")) {
        // The name after "LOG" loses its surrounding spaces; without a toggleLog hook the
        // directive fails.
        const std::string name(Trimmed(std::string_view(line).substr(3), " "));
        const bool ok = host.toggleLog ? host.toggleLog(name) : false;
        return ok ? 1 : -1;
    }
    if (StartsWithKeyword(line, "SHELL")) {
        if (host.logLine)
            host.logLine(line + "\r\n");
        if (host.runShell)
            host.runShell(line.size() > 6 ? line.substr(6) : std::string());
        return 1;
    }
    // IF, LET and ENDIF lines are consumed without effect and never reach the caller.
    if (StartsWithKeyword(line, "IF") || StartsWithKeyword(line, "LET") || StartsWithKeyword(line, "ENDIF"))
        return 1;
    return 0;
}

} // namespace corvane
