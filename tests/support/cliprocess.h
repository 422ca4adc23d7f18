#pragma once
// Runs the real corvane-cli as a separate process and keeps what it printed.

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace corvane::testing {

struct CliRun {
    int exit = -1; // -1 when it did not end normally
    std::string out;
    std::string err;
};

struct CliOptions {
    QString workingDirectory{};
    // A settings store of the test's own (XDG_CONFIG_HOME), so that the user's settings play no
    // part; the same folder holds the state (XDG_STATE_HOME: kept copies of controller files).
    QString configHome{};
    std::string input{};       // written to stdin, which is then closed
    int interruptAfterMs = -1; // SIGINT after this long, when not ended by then
    QString standardOutputFile{}; // stdout goes there ("/dev/full") instead of into CliRun::out
    int timeoutMs = 60000;
    // SIGINT as soon as this holds (looked at every few ms), when not ended by then.
    std::function<bool()> interruptWhen{};
};

CliRun RunCli(const std::vector<std::string>& args, const CliOptions& options);

// Where the corvane-cli under test is, for programs that run it themselves.
QString CliProgram();

// Starts every command before waiting for any, so that they run at the same
// time; what each printed, in the order given. Input and interrupts are not
// used.
std::vector<CliRun> RunCliTogether(const std::vector<std::vector<std::string>>& commands, const CliOptions& options);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace corvane::testing
