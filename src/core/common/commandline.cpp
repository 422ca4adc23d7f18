/*
 * Turns the program's arguments into a CommandLine and carries a second start's request to the
 * running instance as one escaped line. ParseCommandLine reads the options in order and then
 * checks how they combine. RequestFor turns the result into an InstanceRequest with an absolute
 * path; EncodeInstanceRequest writes it, and DecodeInstanceRequest reads it back through
 * SplitFields, the inverse of Escape. InstanceServerName gives the local-socket name that both
 * sides meet on.
 */
#include "common/commandline.h"

#include "common/ipv4.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace corvane {

namespace {

// Relative paths are resolved against `workingDirectory` and absolute ones are kept; cleanPath
// removes "." and ".." parts. An empty path stays empty because it stands for a new document.
std::string Absolute(const std::string& path, const std::string& workingDirectory)
{
    if (path.empty())
        return path;
    QFileInfo info(QDir(QString::fromStdString(workingDirectory)), QString::fromStdString(path));
    return QDir::cleanPath(info.absoluteFilePath()).toStdString();
}

// The backslash is escaped as well, so that SplitFields can tell a literal backslash followed by t
// in a path from an escaped tab.
std::string Escape(const std::string& field)
{
    std::string out;
    for (char c : field) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::vector<std::string>> SplitFields(const std::string& line)
{
    // Starts with one field, so the result is never empty and a line without tabs is one field.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\') {
            // A backslash at the very end, an unknown escape, or a raw CR or LF makes the whole
            // line invalid.
            if (++i == line.size())
                return std::nullopt;
            switch (line[i]) {
            case '\\': fields.back() += '\\'; break;
            case 't': fields.back() += '\t'; break;
            case 'n': fields.back() += '\n'; break;
            case 'r': fields.back() += '\r'; break;
            default: return std::nullopt;
            }
        } else if (c == '\n' || c == '\r') {
            return std::nullopt;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

} // namespace

CommandLineResult ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLineResult result;
    CommandLine& cl = result.commandLine;
    // Only one of Open, Print, PrintTo and NewTcp may be chosen; setAction reports the second one.
    bool actionSet = false;
    std::string newTcpText;

    auto setAction = [&](CommandLine::Action action) {
        if (actionSet) {
            result.error = "only one file, --print, --print-to or --new-tcp may be given";
            return false;
        }
        actionSet = true;
        cl.action = action;
        return true;
    };
    // Checks that `count` arguments follow position i. Example: "--print-to a" has i = 0 and size
    // 2, and 0 + 2 >= 2 is refused.
    auto need = [&](std::size_t& i, std::size_t count, const std::string& option) {
        if (i + count >= arguments.size()) {
            result.error = option + " needs " + (count == 1 ? "an argument" : std::to_string(count) + " arguments");
            return false;
        }
        return true;
    };

    // Parsing stops at the first error, so any argument after a mistake is never seen.
    for (std::size_t i = 0; i < arguments.size() && result.ok(); ++i) {
        const std::string& a = arguments[i];
        // Help and version return at once and drop everything else, but only if no earlier
        // argument has failed.
        if (a == "--help" || a == "-h") {
            cl.action = CommandLine::Action::Help;
            return result;
        } else if (a == "--version") {
            cl.action = CommandLine::Action::Version;
            return result;
        } else if (a == "--settings") {
            if (need(i, 1, a))
                cl.settingsFile = arguments[++i];
        } else if (a == "--print") {
            if (need(i, 1, a) && setAction(CommandLine::Action::Print))
                cl.file = arguments[++i];
        } else if (a == "--print-to") {
            if (need(i, 2, a) && setAction(CommandLine::Action::PrintTo)) {
                cl.file = arguments[++i];
                cl.printer = arguments[++i];
            }
        } else if (a == "--new-tcp") {
            if (need(i, 1, a) && setAction(CommandLine::Action::NewTcp))
                newTcpText = arguments[++i];
        } else if (a == "--save-as") {
            if (need(i, 1, a))
                cl.saveAs = arguments[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            result.error = "unknown option " + a;
        } else if (setAction(CommandLine::Action::Open)) {
            cl.file = a;
        }
    }
    if (!result.ok())
        return result;

    // The address is parsed only after the loop, so it is checked once, wherever --new-tcp stood.
    if (cl.action == CommandLine::Action::NewTcp) {
        auto address = ParseIPAddress(newTcpText);
        if (!address) {
            result.error = "--new-tcp needs an IPv4 address, not \"" + newTcpText + "\"";
            return result;
        }
        cl.tcpAddress = *address;
    }
    // These checks run in turn, and a later one replaces an earlier message. Example: "--print-to
    // '' ''" ends with "no printer named".
    if (!cl.saveAs.empty() && cl.action != CommandLine::Action::NewTcp)
        result.error = "--save-as goes with --new-tcp";
    if ((cl.action == CommandLine::Action::Print || cl.action == CommandLine::Action::PrintTo) && cl.file.empty())
        result.error = "no file to print";
    if (cl.action == CommandLine::Action::PrintTo && cl.printer.empty())
        result.error = "no printer named";
    return result;
}

std::string CommandLineUsage()
{
    return "Usage: corvane [--settings FILE.ini] [FILE.mlb]\n"
           "       corvane [--settings FILE.ini] --print FILE.mlb\n"
           "       corvane [--settings FILE.ini] --print-to FILE.mlb PRINTER\n"
           "       corvane [--settings FILE.ini] --new-tcp ADDRESS [--save-as FILE.mlb]\n"
           "\n"
           "A second start hands its file or print request to the running program.\n"
           "  --settings FILE.ini  keep the settings in FILE.ini instead of the user's store\n"
           "  --print FILE         print FILE's parameter listing on the default printer\n"
           "  --print-to FILE PRN  the same on printer PRN\n"
           "  --new-tcp ADDRESS    a new configuration document on TCP/IP at ADDRESS;\n"
           "                       with --save-as it is written to a file and no window opens\n"
           "  --help, --version    this text, or the program's version; neither needs a display\n";
}

std::optional<InstanceRequest> RequestFor(const CommandLine& cl, const std::string& workingDirectory)
{
    InstanceRequest r;
    switch (cl.action) {
    // A new document is handed over as Open with an empty file, and Absolute is skipped.
    case CommandLine::Action::New:
        r.kind = InstanceRequest::Kind::Open;
        return r;
    case CommandLine::Action::Open:
        r.kind = InstanceRequest::Kind::Open;
        break;
    case CommandLine::Action::Print:
        r.kind = InstanceRequest::Kind::Print;
        break;
    case CommandLine::Action::PrintTo:
        r.kind = InstanceRequest::Kind::PrintTo;
        r.printer = cl.printer;
        break;
    case CommandLine::Action::NewTcp:
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        return std::nullopt;
    }
    r.file = Absolute(cl.file, workingDirectory);
    return r;
}

std::string EncodeInstanceRequest(const InstanceRequest& r)
{
    switch (r.kind) {
    case InstanceRequest::Kind::Open: return "open\t" + Escape(r.file) + "\n";
    case InstanceRequest::Kind::Print: return "print\t" + Escape(r.file) + "\n";
    case InstanceRequest::Kind::PrintTo:
        return "printto\t" + Escape(r.file) + "\t" + Escape(r.printer) + "\n";
    }
    return {};
}

std::optional<InstanceRequest> DecodeInstanceRequest(const std::string& text)
{
    std::string line = text;
    // Only one trailing newline is removed; any other line end makes SplitFields refuse the line.
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    auto fields = SplitFields(line);
    if (!fields)
        return std::nullopt;
    const auto& f = *fields;
    InstanceRequest r;
    // f[0] always exists. An open request may have an empty file, meaning a new document, but
    // print and printto need a file, and printto also needs a printer.
    if (f[0] == "open" && f.size() == 2) {
        r.kind = InstanceRequest::Kind::Open;
    } else if (f[0] == "print" && f.size() == 2 && !f[1].empty()) {
        r.kind = InstanceRequest::Kind::Print;
    } else if (f[0] == "printto" && f.size() == 3 && !f[1].empty() && !f[2].empty()) {
        r.kind = InstanceRequest::Kind::PrintTo;
        r.printer = f[2];
    } else {
        return std::nullopt;
    }
    r.file = f[1];
    return r;
}

std::string InstanceServerName(const std::string& settingsFile)
{
    // The name is per user through the user id, so different users' instances do not meet.
    std::string name = "Corvane.net-" + std::to_string(::getuid());
    if (!settingsFile.empty()) {
        // The absolute clean path is hashed, so two spellings of the same settings file lead to
        // the same instance; 12 hex digits of the SHA-1 are kept.
        QByteArray path =
            QDir::cleanPath(QFileInfo(QString::fromStdString(settingsFile)).absoluteFilePath()).toUtf8();
        name += "-" + QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(12).toStdString();
    }
    return name;
}

} // namespace corvane
