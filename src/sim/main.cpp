// pellion-sim: a controller at firmware revision 0.03 on a TCP port, a pseudo
// terminal or a serial device.

#include "common/interaction.h"
#include "common/revision.h"
#include "configdoc/datafile.h"
#include "simcontroller.h"
#include "simftp.h"
#include "simresponder.h"
#include "simtransport.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

using namespace corvane;
using namespace corvane::sim;

namespace {

// Printed whole by --help and nothing else. The defaults it names (port 7734, address 1, terminal
// framing) are the ones the Options members and parsing below set, so a change to either side
// needs the other.
constexpr const char* kUsage = R"(usage: pellion-sim [options]
A Pellion.net controller at firmware revision 0.03, for tests and demonstrations.

Line (one of; default --tcp 7734):
  --tcp PORT            listen on 127.0.0.1:PORT, terminal framing; 0 picks a free port
  --pty                 open a pseudo terminal and serve its master side
  --device PATH         serve a serial device
  --framing terminal|mini
                        framing on a pty or device (default terminal)
  --line SETTINGS       speed,parity,data bits,stop bits (default 38400,N,8,1)
  --address N           controller address 0-99 (default 1); other addresses get no reply

Controller:
  --file FILE.mlb       values loaded from FILE when it exists, saved at every LO and at exit
                        (without it: a sample site, "NORTH RACK BAY 3", recipes E10-B20)
  --crc HEX             firmware CRC answered to GP (default DF69BBA8)
  --events N            latest event number (default 5)
  --audits N            latest audit number (default 5)
  --transactions N      latest transaction number (default 3)
  --batches N           batches per transaction, 0-9 (default 2)
  --no-user-data        TU answers NO37
  --status LIST         successive EQ replies, comma-separated, six flag characters
                        each (0x40 plus the flag bits, e.g. @@@@@@,A@@@@@); the last
                        one repeats (default @@@@@@). RS names the flags set.
  --report TEXT         the report sent after an accepted PT ("\f" and "\n" stand
                        for a form feed and CR LF; default a short transaction report)
  --refuse-program      every PC and XC answers NO95
  --reject RULE         answer NO14; RULE is MN:CODE or MN:* (PV and PC of codes,
                        e.g. SY:111, P2:301), CMD:* (every request, e.g. XV:*) or
                        CMD:N (requests whose first argument is N, e.g. ER:2); repeatable

FTP side:
  --ftp-root DIR        serve DIR (created, with CONFIG/) by FTP on 127.0.0.1 to the
                        user "Corvane"; a second line "listening ftp 127.0.0.1:PORT".
                        CONFIG/ gets a sample of each controller file that is missing:
                        EQUATION.CFG (equation set), TRANSRPT.CFG and PROVERPT.CFG
                        (reports), USERDISP.CFG (user display), LANGUAGE.CFG
                        (translation) and CARDDATA.CFG (card database)
  --ftp-port PORT       FTP control port (default 0: a free one)
  --access-code CODE    the password of "Corvane" (default 0000)
  --ftpd-script PATH    the FTP server script (default share/corvane/sim-ftpd.py beside
                        the program, else scripts/sim-ftpd.py of the sources)
  --ftp-log PATH        append "LOGIN USER", "RETR CONFIG/NAME" and "STOR CONFIG/NAME"
                        for every FTP login, completed download and completed upload
  --ftp-drop-upload-after BYTES
                        test fault: an upload that reaches BYTES bytes breaks off there
                        (data and control connection closed without a reply)
  --ftp-stall-upload-after BYTES
                        test fault: an upload that reaches BYTES bytes is read no further
  --ram-executive       start in the RAM executive, as after "UF": no replies until
                        APPINFO.DAT and ULOAD.BIN arrived whole and agree in length and
                        CRC; then GP answers the new image's CRC

Faults:
  --delay-ms N          wait N ms before every reply
  --silent-every N      no reply to requests N, 2N, 3N...
  --silent-after N      answer the first N requests, then nothing
  --noise               junk bytes before every reply frame
  --bad-lrc             minicomputer replies carry a wrong LRC
  --flood CMD           answer command CMD with 5000 bytes and no frame end
  --seed N              seed (0-18446744073709551615) of every random choice below;
                        default one from the clock. Printed on stderr at start as
                        "pellion-sim: seed N": the same seed and the same requests
                        give the same faults
  --late-reply N:MS     the reply to request N (requests to this address, counted
                        from 1) goes out MS ms late; later replies pass it; repeatable
  --drop-reply P        each reply is lost with probability P (0-1); the request is executed
  --corrupt-reply P     with probability P one byte of the reply frame (any position,
                        start, end and LRC included) is replaced by another value
  --split-reply[=P]     every reply frame (or each with chance P) goes out in 2-4
                        pieces, 3-50 ms apart
  --echo                every received byte goes back as it came (frames to other
                        addresses too), each frame's ahead of its reply
  --garbage P           with probability P, 1-16 random bytes go out before a reply
  --unplug N:MS         from request N on the line is dead for MS ms: requests then are
                        neither logged nor executed nor answered, though counted; repeatable
  --baud N              pace the line at N baud (1200-115200, 10 bits a byte): a request
                        counts as received after its bytes' time, then --delay-ms, then
                        the reply goes out byte by byte
  --fault-log PATH      append the faults there instead of stderr, one line each:
                        "fault N KIND[ DETAILS]: REQUEST" (N as in --late-reply; KIND
                        late-reply, drop-reply, corrupt-reply, garbage, split-reply or
                        unplugged; corrupt-reply counts frame bytes from 0)
  --exit-with-parent    end when the process that started the simulator ends
  --log PATH            append every request text addressed to this controller, one a line

At start one line goes to stdout: "listening tcp 127.0.0.1:PORT", "listening pty PATH"
or "listening device PATH", followed by "listening ftp 127.0.0.1:PORT" with --ftp-root. SIGTERM or SIGINT ends the simulator (exit 0).
Bad options exit 2, line failures exit 1. --version prints the simulator's version.
)";

// Which one of the three lines is served. ParseOptions counts each line option it meets, so only
// one kind can be chosen.
enum class LineKind { Tcp, Pty, Device };

// Filled by ParseOptions and then read by main. Each member starts at the default the usage text
// gives, so an option left out keeps that default.
struct Options {
    LineKind line = LineKind::Tcp;
    bool exitWithParent = false;
    int tcpPort = 7734;
    std::string device;
    Framing framing = Framing::Terminal;
    bool framingGiven = false;
    LineSettings settings;
    int address = 1;
    std::string file;
    std::string logPath;
    std::string faultLogPath;
    // Empty unless --seed was given. main then takes the seed from the clock.
    std::optional<std::uint64_t> seed;
    SimConfig config;
    Misbehaviour faults;
    FtpOptions ftp;
    bool ramExecutive = false;
};

// Accepts only a whole string of digits in `base`, with no sign or spaces, up to `max`. In base 16
// a leading 0x or 0X is dropped first, so "0x1F" gives 31, while "0x" alone becomes empty and is
// refused. "12a" in base 10 leaves "a" unread and is refused, and "-1" fails in from_chars for an
// unsigned value.
std::optional<unsigned long long> ParseNumber(std::string_view text, unsigned long long max, int base = 10)
{
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X")))
        text.remove_prefix(2);
    unsigned long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

// The range test is written as !(value >= 0 && value <= 1) so that NaN, which from_chars reads
// from "nan", fails it as well. "0.25" passes, while "1.5" and "0.5x" are refused.
std::optional<double> ParseProbability(std::string_view text)
{
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(value >= 0 && value <= 1))
        return std::nullopt;
    return value;
}

// "N:MS": a request number from 1 and milliseconds.
std::optional<std::pair<unsigned, int>> ParseRequestSpell(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    // The request number fits an unsigned 32-bit value and the milliseconds are capped at 600000.
    // "3:250" gives {3, 250}, while "0:250", "3:" and "3" (no colon) are refused.
    const auto n = ParseNumber(text.substr(0, colon), 0xFFFFFFFFull);
    const auto ms = ParseNumber(text.substr(colon + 1), 600000);
    if (!n || *n == 0 || !ms)
        return std::nullopt;
    return std::pair{static_cast<unsigned>(*n), static_cast<int>(*ms)};
}

// Fills `options`; an error text when the command line is bad.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& o, bool& help)
{
    // Counts every line option, a repeated one included, so "--tcp 1 --tcp 2" is refused after the
    // loop just like "--tcp 1 --pty".
    int lines = 0;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::optional<std::string> inlineValue;
        // Only an argument that starts with "--" is split at its first "=". "--seed=5" becomes the
        // name "--seed" with the value "5", and "--log=" gives an empty value, which the options
        // that need a non-empty one refuse.
        if (auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        std::string value;
        // A value given after "=" wins. Otherwise the next argument is consumed, whatever it looks
        // like, and `i` moves past it so the loop does not read it as an option. This returns
        // false only when no argument is left.
        auto takeValue = [&]() -> bool {
            if (inlineValue) {
                value = *inlineValue;
                return true;
            }
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };
        // Always reads in base 10. --crc calls ParseNumber itself to read hexadecimal.
        auto number = [&](unsigned long long max) -> std::optional<unsigned long long> {
            if (!takeValue())
                return std::nullopt;
            return ParseNumber(value, max);
        };
        auto bad = [&](const char* what) { return name + ": " + what; };

        // Returns at once, so arguments after --help are not checked. An error before it has
        // already returned.
        if (name == "--help" || name == "-h") {
            help = true;
            return std::nullopt;
        }
        // Options that take no value refuse "=value". --split-reply is left out of this list
        // because its probability can only come after "=".
        const bool flag = name == "--pty" || name == "--no-user-data" || name == "--refuse-program" ||
                          name == "--noise" || name == "--bad-lrc" || name == "--ram-executive" ||
                          name == "--exit-with-parent" || name == "--echo";
        if (flag && inlineValue)
            return bad("takes no value");
        if (name == "--tcp") {
            auto n = number(65535);
            if (!n)
                return bad("needs a port number 0-65535");
            o.line = LineKind::Tcp;
            o.tcpPort = static_cast<int>(*n);
            ++lines;
        } else if (name == "--pty") {
            o.line = LineKind::Pty;
            ++lines;
        } else if (name == "--device") {
            if (!takeValue() || value.empty())
                return bad("needs a device path");
            o.line = LineKind::Device;
            o.device = value;
            ++lines;
        } else if (name == "--framing") {
            if (!takeValue() || (value != "terminal" && value != "mini"))
                return bad("needs terminal or mini");
            o.framing = value == "mini" ? Framing::Mini : Framing::Terminal;
            o.framingGiven = true;
        } else if (name == "--line") {
            std::optional<LineSettings> s;
            if (takeValue())
                s = ParseLineSettings(value);
            if (!s)
                return bad("needs speed,parity,bits,stop bits such as 38400,N,8,1");
            o.settings = *s;
        } else if (name == "--address") {
            auto n = number(99);
            if (!n)
                return bad("needs an address 0-99");
            o.address = static_cast<int>(*n);
        } else if (name == "--file") {
            if (!takeValue() || value.empty())
                return bad("needs a file name");
            o.file = value;
        } else if (name == "--log") {
            if (!takeValue() || value.empty())
                return bad("needs a file name");
            o.logPath = value;
        } else if (name == "--crc") {
            std::optional<unsigned long long> n;
            if (takeValue())
                n = ParseNumber(value, 0xFFFFFFFFull, 16);
            if (!n)
                return bad("needs up to 8 hexadecimal digits");
            o.config.firmwareCrc = static_cast<std::uint32_t>(*n);
        } else if (name == "--events" || name == "--audits" || name == "--transactions") {
            auto n = number(0xFFFFFFFFull);
            if (!n)
                return bad("needs a number");
            (name == "--events" ? o.config.events : name == "--audits" ? o.config.audits : o.config.transactions) =
                static_cast<unsigned>(*n);
        } else if (name == "--status") {
            if (!takeValue())
                return bad("needs a list of replies");
            // Replaces the defaults and any earlier --status. Empty pieces are kept as they are,
            // so "A@@@@@,,B@@@@@" gives three replies, the middle one empty, and an empty list
            // gives one empty reply.
            o.config.statusReplies.clear();
            const std::string list = value;
            for (std::size_t start = 0;;) {
                const std::size_t comma = list.find(',', start);
                o.config.statusReplies.push_back(list.substr(start, comma - start));
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (name == "--report") {
            if (!takeValue())
                return bad("needs the report text");
            std::string text;
            // Only \f and \n are replaced. Any other backslash, a trailing one included, is copied
            // as it is. "A\\nB" on the command line becomes A, CR, LF, B.
            for (std::size_t k = 0; k < value.size(); ++k) {
                if (value[k] == '\\' && k + 1 < value.size() && (value[k + 1] == 'f' || value[k + 1] == 'n'))
                    text += value[++k] == 'f' ? std::string("\f") : std::string("\r\n");
                else
                    text += value[k];
            }
            o.config.report = text;
        } else if (name == "--batches") {
            auto n = number(kMaxBatches);
            if (!n)
                return bad("needs a number 0-9");
            o.config.batches = static_cast<unsigned>(*n);
        } else if (name == "--no-user-data") {
            o.config.userData = false;
        } else if (name == "--exit-with-parent") {
            o.exitWithParent = true;
        } else if (name == "--refuse-program") {
            o.config.refuseProgram = true;
        } else if (name == "--reject") {
            std::optional<RejectRule> rule;
            if (takeValue())
                rule = ParseRejectRule(value);
            if (!rule)
                return bad("needs MN:CODE, MN:*, CMD:* or CMD:N");
            // Each --reject adds a rule, so several can be in force at once.
            o.config.rejects.push_back(*rule);
        } else if (name == "--delay-ms") {
            auto n = number(600000);
            if (!n)
                return bad("needs milliseconds");
            o.faults.delayMs = static_cast<int>(*n);
        } else if (name == "--silent-every") {
            auto n = number(0xFFFFFFFFull);
            // 0 is refused, since "every 0th request" has no meaning.
            if (!n || *n == 0)
                return bad("needs a number above 0");
            o.faults.silentEvery = static_cast<unsigned>(*n);
        } else if (name == "--silent-after") {
            auto n = number(0xFFFFFFFFull);
            if (!n)
                return bad("needs a number");
            // 0 is accepted and means that no request gets an answer.
            o.faults.silentAfter = static_cast<unsigned>(*n);
        } else if (name == "--ftp-root") {
            if (!takeValue() || value.empty())
                return bad("needs a folder");
            o.ftp.root = value;
        } else if (name == "--ftp-port") {
            auto n = number(65535);
            if (!n)
                return bad("needs a port number 0-65535");
            o.ftp.port = static_cast<int>(*n);
        } else if (name == "--access-code") {
            if (!takeValue() || value.empty())
                return bad("needs the access code");
            o.ftp.accessCode = value;
        } else if (name == "--ftpd-script") {
            if (!takeValue() || value.empty())
                return bad("needs a file name");
            o.ftp.script = value;
        } else if (name == "--ftp-log") {
            if (!takeValue() || value.empty())
                return bad("needs a file name");
            o.ftp.commandLog = value;
        } else if (name == "--ftp-drop-upload-after" || name == "--ftp-stall-upload-after") {
            auto n = number(0xFFFFFFFFull);
            if (!n)
                return bad("needs a byte count");
            (name == "--ftp-drop-upload-after" ? o.ftp.dropUploadAfter : o.ftp.stallUploadAfter) =
                static_cast<long long>(*n);
        } else if (name == "--ram-executive") {
            o.ramExecutive = true;
        } else if (name == "--noise") {
            o.faults.noise = true;
        } else if (name == "--bad-lrc") {
            o.faults.badLrc = true;
        } else if (name == "--seed") {
            auto n = number(0xFFFFFFFFFFFFFFFFull);
            if (!n)
                return bad("needs a number 0-18446744073709551615");
            o.seed = *n;
        } else if (name == "--late-reply" || name == "--unplug") {
            std::optional<std::pair<unsigned, int>> spell;
            if (takeValue())
                spell = ParseRequestSpell(value);
            if (!spell)
                return bad("needs N:MS, a request number from 1 and milliseconds 0-600000");
            (name == "--late-reply" ? o.faults.line.lateReplyMs : o.faults.line.unplugMs)[spell->first] =
                spell->second;
        } else if (name == "--drop-reply" || name == "--corrupt-reply" || name == "--garbage") {
            std::optional<double> p;
            if (takeValue())
                p = ParseProbability(value);
            if (!p)
                return bad("needs a probability 0-1");
            (name == "--drop-reply" ? o.faults.line.dropReply
             : name == "--corrupt-reply" ? o.faults.line.corruptReply
                                         : o.faults.line.garbage) = *p;
        } else if (name == "--split-reply") {
            // Takes a value only in the "=P" form. Bare --split-reply means 1.0, so every frame is
            // split, and "--split-reply 0.5" leaves "0.5" to be read as the next option, which
            // then fails as unknown.
            const std::optional<double> p = inlineValue ? ParseProbability(*inlineValue) : std::optional<double>(1.0);
            if (!p)
                return bad("takes a probability 0-1 after \"=\"");
            o.faults.line.splitReply = *p;
        } else if (name == "--echo") {
            o.faults.echo = true;
        } else if (name == "--baud") {
            auto n = number(115200);
            // Bounded on both sides: the maximum is passed to ParseNumber, and anything below 1200
            // is refused here.
            if (!n || *n < 1200)
                return bad("needs a speed 1200-115200");
            o.faults.baud = static_cast<unsigned>(*n);
        } else if (name == "--fault-log") {
            if (!takeValue() || value.empty())
                return bad("needs a file name");
            o.faultLogPath = value;
        } else if (name == "--flood") {
            // Needs exactly two characters, the length of a command code. Their case or letters
            // are not checked.
            if (!takeValue() || value.size() != 2)
                return bad("needs a two-letter command code");
            o.faults.floodCommand = value;
        } else {
            // Bare arguments that are not options also end up here, and so does --version when
            // other arguments come with it.
            return name + ": unknown option (see --help)";
        }
    }
    // Checked only after all arguments are read, because the line and the framing can be given in
    // either order.
    if (lines > 1)
        return std::string("--tcp, --pty and --device exclude each other");
    // Tests the final line kind, so "--framing mini --tcp 9000" is refused just like the other
    // order.
    if (o.line == LineKind::Tcp && o.framing == Framing::Mini)
        return std::string("--framing mini needs --pty or --device (TCP uses terminal framing)");
    return std::nullopt;
}

// Read and write ends of the stop pipe (-1 until main creates it). The signal handler writes into
// it, and Serve watches the read end, so a signal stops the serving loop without work being done
// inside the handler.
int gStopPipe[2] = {-1, -1};

void OnSignal(int)
{
    // Does nothing but write(), which may be called from a signal handler. The pipe is
    // non-blocking, so if it is full the write fails instead of blocking, and the byte already
    // waiting is enough to stop Serve.
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(gStopPipe[1], &byte, 1);
}

// One line in one write, so that it is out at once and whole.
void AppendLine(int fd, std::string_view text)
{
    // A short or failed write is ignored. Logging never stops the simulator.
    std::string line(text);
    line += '\n';
    [[maybe_unused]] ssize_t n = write(fd, line.data(), line.size());
}

bool SaveValues(SimController& controller, const std::string& path)
{
    // On failure the message, the path and the detail go to stderr. The result lets main decide
    // the exit code at the end.
    FileResult result = SaveDataFile(controller.doc(), path);
    if (!result.ok())
        std::fprintf(stderr, "pellion-sim: %s %s %s\n", result.message.c_str(), path.c_str(), result.detail.c_str());
    return result.ok();
}

} // namespace

int main(int argc, char** argv)
{
    // Recognised only as the sole argument, before any parsing.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("pellion-sim %s\n", kToolVersion);
        return 0;
    }
    Options o;
    bool help = false;
    // Any bad option ends the run with code 2 before anything is opened.
    if (auto error = ParseOptions(argc, argv, o, help)) {
        std::fprintf(stderr, "pellion-sim: %s\n", error->c_str());
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    // Told first, so that a run that goes wrong can be replayed.
    o.faults.line.seed = o.seed.value_or(static_cast<std::uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    // Flushed now so the seed is on stderr even if the run ends abnormally later.
    std::fprintf(stderr, "pellion-sim: seed %llu\n", static_cast<unsigned long long>(o.faults.line.seed));
    std::fflush(stderr);

    SimController controller(o.config);
    if (!o.file.empty()) {
        struct stat st {};
        // A missing file is not an error: the controller keeps the sample values from
        // SimController. An existing file that fails to load ends the run with code 1, before any
        // line is opened.
        if (stat(o.file.c_str(), &st) == 0) {
            // Loading must not ask questions, because no one is there to answer them.
            SilentInteraction silent;
            FileResult result = LoadDataFile(controller.doc(), o.file, silent);
            if (!result.ok()) {
                std::fprintf(stderr, "pellion-sim: %s %s\n", result.message.c_str(), o.file.c_str());
                return 1;
            }
        }
        // Saves at each log-off. The lambda holds references to `controller` and `o`, which live
        // until main returns.
        controller.onLogOff = [&] { SaveValues(controller, o.file); };
    }

    int logFd = -1;
    if (!o.logPath.empty()) {
        // Appends, creating the file with mode 0644 if needed. O_CLOEXEC keeps this descriptor out
        // of any program the simulator executes later.
        logFd = open(o.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (logFd < 0) {
            std::fprintf(stderr, "pellion-sim: %s: %s\n", o.logPath.c_str(), std::strerror(errno));
            return 1;
        }
    }

    // Without --fault-log, faults go to stderr. In either case the onFault hook below is set, so
    // faults are always written somewhere.
    int faultFd = STDERR_FILENO;
    if (!o.faultLogPath.empty()) {
        faultFd = open(o.faultLogPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (faultFd < 0) {
            std::fprintf(stderr, "pellion-sim: %s: %s\n", o.faultLogPath.c_str(), std::strerror(errno));
            return 1;
        }
    }

    SimResponder responder(controller, o.framing, o.address, o.faults);
    if (logFd >= 0)
        responder.onRequest = [logFd](std::string_view command) { AppendLine(logFd, command); };
    // Every fault line goes to faultFd through AppendLine, one whole line per write.
    responder.faults().onFault = [faultFd](std::string_view line) { AppendLine(faultFd, line); };

    // Created after the files are opened and before the handlers are installed, so a handler never
    // writes to descriptor -1.
    if (pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("pellion-sim: pipe");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // Both SIGTERM and SIGINT only signal the pipe. Serve returns, and the values file is still
    // saved at the end of main.
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Writing to a peer that has gone away then returns an error (EPIPE) instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    // A test that crashes must not leave its simulator behind.
    if (o.exitWithParent) {
        // The parent may already have ended before prctl ran, and then no signal would ever come.
        // In that case the process has been handed to PID 1, so it exits at once with 0.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() == 1)
            return 0;
    }

    std::string error;
    int listenFd = -1;
    int lineFd = -1;
    // Kept open for the whole serving loop, so the pty stays alive while its master is served.
    std::optional<PtyPair> pty;
    switch (o.line) {
    case LineKind::Tcp: {
        int port = 0;
        // With port 0 the system picks a free port. ListenTcp returns the real port through
        // `port`, and that number is what is printed.
        listenFd = ListenTcp(o.tcpPort, &port, &error);
        if (listenFd < 0)
            break;
        std::printf("listening tcp 127.0.0.1:%d\n", port);
        break;
    }
    case LineKind::Pty:
        pty = OpenPty(o.settings, &error);
        if (!pty)
            break;
        lineFd = pty->master;
        std::printf("listening pty %s\n", pty->path.c_str());
        break;
    case LineKind::Device:
        lineFd = OpenSerialDevice(o.device, o.settings, &error);
        if (lineFd < 0)
            break;
        std::printf("listening device %s\n", o.device.c_str());
        break;
    }
    // Only one of the three cases ran, so `error` holds the message from the opener that failed.
    if (listenFd < 0 && lineFd < 0) {
        std::fprintf(stderr, "pellion-sim: %s\n", error.c_str());
        return 1;
    }
    // Lives until main returns, so the two hooks below, which capture it by reference, stay valid
    // while Serve runs.
    SimFtpServer ftp;
    if (!o.ftp.root.empty()) {
        if (!ftp.start(o.ftp, &error)) {
            std::fprintf(stderr, "pellion-sim: %s\n", error.c_str());
            return 1;
        }
        std::printf("listening ftp 127.0.0.1:%d\n", ftp.port());
        controller.onUpgradeStart = [&ftp] { ftp.clearReceived(); };
        controller.newImage = [&ftp] { return ftp.newImage(); };
    }
    // Answered through the controller as if the request had arrived, and only after the FTP hooks
    // are set, so onUpgradeStart can clear the FTP server's earlier uploads.
    if (o.ramExecutive)
        controller.answer("UF");
    // When stdout is a pipe, the "listening" lines would otherwise wait in the buffer. A reader
    // waiting for the port would then hang while Serve blocks.
    std::fflush(stdout);

    // Blocks until a byte arrives on the stop pipe or serving fails. A non-zero rc comes with a
    // message in `error`.
    const int rc = Serve(responder, listenFd, lineFd, gStopPipe[0], &error);
    if (rc != 0)
        std::fprintf(stderr, "pellion-sim: %s\n", error.c_str());
    // Saves even after a failed Serve. A failed save turns the exit code into 1, whatever rc was.
    if (!o.file.empty() && !SaveValues(controller, o.file))
        return 1;
    return rc;
}
