// pellion-sim as a bad line: its seeded faults seen from a raw line, with
// hand-made frames over a loopback socket or the simulator's pseudo terminal.

#include "comm/testlines.h"
#include "common/cformat.h"
#include "support/simprocess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <termios.h>

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ReadFd;
using testing::SimProcess;
using testing::WriteFd;

// Framing bytes of the minicomputer frames: STX opens a frame and ETX closes the checked body, so
// the LRC covers everything from the address digits through ETX but not STX.
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

// XOR of every byte, 0 for an empty view; for the body "01" the result is 0x30 ^ 0x31 = 0x01.
std::uint8_t Lrc(std::string_view bytes)
{
    std::uint8_t lrc = 0;
    for (char c : bytes)
        lrc ^= static_cast<std::uint8_t>(c);
    return lrc;
}

// Terminal framing is '*', the address as two digits, the text and CR LF, so address 1 with "GP"
// gives "*01GP\r\n", 7 bytes. Minicomputer framing is STX, the checked body, its LRC, 0x7F and a
// NUL. For the request "GP" that is 10 bytes.
std::string RequestFrame(bool mini, int address, std::string_view text)
{
    const std::string digits = CFormat("%02d", address);
    if (!mini)
        return "*" + digits + std::string(text) + "\r\n";
    const std::string body = digits + std::string(text) + kEtx;
    return kStx + body + static_cast<char>(Lrc(body)) + '\x7F' + '\0';
}

// Replies always carry address 01. A minicomputer reply ends at the 0x7F pad without the NUL that
// requests carry, as MiniReply in testlines.h builds it when lrcFlip is 0.
std::string ReplyFrame(bool mini, std::string_view text)
{
    if (!mini)
        return "*01" + std::string(text) + "\r\n";
    const std::string body = "01" + std::string(text) + kEtx;
    return kStx + body + static_cast<char>(Lrc(body)) + '\x7F';
}

// Line ends are stripped. A file that is missing or not yet written gives an empty vector, so the
// waits below keep polling instead of failing.
std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Waits until the request log at `path` holds `count` requests: their faults
// are in the fault log by then.
bool WaitForRequests(const std::string& path, std::size_t count)
{
    // Re-reads the whole file every 10 ms, using poll with no descriptors as a sleep, and gives up
    // with false after 10 s.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Lines(path).size() < count) {
        if (Clock::now() > deadline)
            return false;
        ::poll(nullptr, 0, 10);
    }
    return true;
}

bool WaitForRequests(const SimProcess& sim, std::size_t count)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Same loop as the file version, but counts the requests the SimProcess reports.
    while (sim.requests().size() < count) {
        if (Clock::now() > deadline)
            return false;
        ::poll(nullptr, 0, 10);
    }
    return true;
}

long long MsSince(Clock::time_point start)
{
    // Whole milliseconds, truncated toward zero.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The test's end of the line: a loopback connection or the simulator's pty.
class RawLine {
public:
    RawLine() = default;
    RawLine(const RawLine&) = delete;
    RawLine& operator=(const RawLine&) = delete;
    // Closes only a descriptor that was actually opened; fd_ stays -1 when socket() or open()
    // failed.
    ~RawLine()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // A nonzero TCP port means the simulator was started with --tcp. Otherwise the test talks to
    // its pseudo-terminal device.
    bool open(const SimProcess& sim) { return sim.tcpPort() != 0 ? openTcp(sim.tcpPort()) : openPty(sim.devicePath()); }
    bool openTcp(std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // If connect fails, fd_ still holds the socket, and it is closed by the destructor.
        return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    bool openPty(const std::string& path)
    {
        // O_NOCTTY keeps the pty from becoming this process's controlling terminal.
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0)
            return false;
        ::cfmakeraw(&t);
        return ::tcsetattr(fd_, TCSANOW, &t) == 0;
    }
    void send(std::string_view bytes) const { WriteFd(fd_, bytes); }
    // Returns whatever arrived within `ms`, which may be fewer than `count` bytes. The 3000 ms
    // default here is longer than ReadFd's own.
    std::string receive(std::size_t count, int ms = 3000) const { return ReadFd(fd_, count, ms); }

private:
    int fd_ = -1;
};

// A simulator with its fault log, and the line to it.
class SimFaults : public ::testing::Test {
protected:
    // The line options are put in front of the test's own options and --fault-log is appended
    // last. TCP uses port 0, so the simulator picks a free port and tcpPort() reports it. The
    // `mini` flag only matters over the pty; over TCP no framing option is passed.
    void start(std::vector<std::string> args, bool pty = false, bool mini = false)
    {
        std::vector<std::string> line = pty ? std::vector<std::string>{"--pty", "--framing", mini ? "mini" : "terminal"}
                                            : std::vector<std::string>{"--tcp", "0"};
        args.insert(args.begin(), line.begin(), line.end());
        args.insert(args.end(), {"--fault-log", faultLog()});
        ASSERT_TRUE(sim.start(args)) << sim.error();
        ASSERT_TRUE(raw.open(sim));
    }
    // Each test gets a fresh fixture, and with it its own temporary folder and fault log.
    std::string faultLog() const { return dir.filePath("faults.log").toStdString(); }
    std::vector<std::string> faults() const { return Lines(faultLog()); }

    // Members are destroyed in reverse order, so `raw` closes first, then `sim` goes, and the
    // temporary folder is removed last.
    QTemporaryDir dir;
    SimProcess sim;
    RawLine raw;
};

TEST_F(SimFaults, LateReplyArrivesAfterTheNextRequestsReply)
{
    // Both frames are sent back to back. The log line shows that request 1 (ES) was held for 300
    // ms, so TS, sent second, is answered first.
    start({"--late-reply", "1:300"});
    const auto sent = Clock::now();
    raw.send(RequestFrame(false, 1, "ES") + RequestFrame(false, 1, "TS"));
    // "*01TS 3\r\n" is 9 bytes: "*01", "TS 3" and CR LF.
    EXPECT_EQ(raw.receive(9), "*01TS 3\r\n");
    EXPECT_EQ(raw.receive(9), "*01ES 5\r\n");
    EXPECT_GE(MsSince(sent), 300);
    EXPECT_EQ(faults(), std::vector<std::string>{"fault 1 late-reply 300ms: ES"});
}

TEST_F(SimFaults, DroppedReplyIsExecutedButNotAnswered)
{
    const std::string file = dir.filePath("values.mlb").toStdString();
    // With the echo, the echo of a frame to another address marks where a reply would have been.
    start({"--drop-reply", "1", "--echo", "--file", file});
    // The write reaches the controller but its reply is dropped. The marker frame goes to address
    // 2, which gets no reply, so only echoes should come back.
    const std::string write = RequestFrame(false, 1, "PC SY 112 7");
    const std::string marker = RequestFrame(false, 2, "GP");
    raw.send(write + marker);
    // Reading exactly both echoes, with no reply bytes between them, shows that nothing answered
    // the write.
    EXPECT_EQ(raw.receive(write.size() + marker.size()), write + marker);
    EXPECT_EQ(sim.requests(), std::vector<std::string>{"PC SY 112 7"});
    EXPECT_EQ(faults(), std::vector<std::string>{"fault 1 drop-reply: PC SY 112 7"});
    ASSERT_EQ(sim.stop(), 0); // saves the values

    // A second simulator loads the saved file. Reading back 7 proves the dropped-reply write was
    // still executed. "*01PV SY 112 7\r\n" is 16 bytes.
    SimProcess later;
    ASSERT_TRUE(later.start({"--tcp", "0", "--file", file})) << later.error();
    RawLine line;
    ASSERT_TRUE(line.open(later));
    line.send(RequestFrame(false, 1, "PV SY 112"));
    EXPECT_EQ(line.receive(16), "*01PV SY 112 7\r\n");
}

TEST_F(SimFaults, UnpluggedLineLosesRequestsThenAnswersAgain)
{
    start({"--unplug", "2:300", "--echo"});
    const std::string request = RequestFrame(false, 1, "GP");
    const std::string reply = ReplyFrame(false, "GP DF69BBA8");
    const std::string marker = RequestFrame(false, 2, "GP");
    // True when `request` was answered ahead of the marker's echo.
    const auto exchange = [&] {
        raw.send(request + marker);
        EXPECT_EQ(raw.receive(request.size()), request);
        const std::string next = raw.receive(marker.size());
        if (next == marker)
            return false;
        // When the reply comes, `next` holds only its first 7 bytes (the marker's size). The
        // remaining 16 - 7 = 9 bytes of "*01GP DF69BBA8\r\n" are read before the marker's echo.
        EXPECT_EQ(next + raw.receive(reply.size() - next.size()), reply);
        EXPECT_EQ(raw.receive(marker.size()), marker);
        return true;
    };
    // The first request is answered, so the line is plugged before the unplug fault begins.
    ASSERT_TRUE(exchange());
    const auto unplugged = Clock::now();
    int lost = 0;
    // Attempts every 50 ms until one is answered again, for at most 5 s. Each unanswered attempt
    // counts as one lost request.
    while (!exchange() && MsSince(unplugged) < 5000) {
        ++lost;
        ::poll(nullptr, 0, 50); // the next attempt a while later
    }
    EXPECT_GE(MsSince(unplugged), 300);
    ASSERT_GE(lost, 1);
    // Only the first GP and the one answered after the line came back appear in the controller's
    // request log.
    EXPECT_EQ(sim.requests(), (std::vector<std::string>{"GP", "GP"})) << "lost requests never reached the controller";
    std::vector<std::string> expected;
    // Fault numbers start at 2, with one "unplugged" line per lost attempt, in order.
    for (int n = 2; n < 2 + lost; ++n)
        expected.push_back(CFormat("fault %d unplugged: GP", n));
    EXPECT_EQ(faults(), expected);
}

TEST_F(SimFaults, SplitReplyComesWholeAfterItsPauses)
{
    // With seed 5, each reply is split. The fault log gives the piece count and the pause before
    // each later piece.
    start({"--split-reply", "--seed", "5"});
    const std::string reply = ReplyFrame(false, "GP DF69BBA8");
    for (int n = 1; n <= 3; ++n) {
        const auto sent = Clock::now();
        raw.send(RequestFrame(false, 1, "GP"));
        EXPECT_EQ(raw.receive(reply.size()), reply);
        const long long ms = MsSince(sent);
        // The log is read only after the whole reply has arrived, so the n-th exchange's line is
        // already there.
        const std::string line = faults().at(static_cast<std::size_t>(n - 1));
        // Group 1 is the piece count, 2 to 4. Group 2 is the list of pauses, such as " 12ms 7ms"
        // for three pieces.
        const QRegularExpression form(QStringLiteral("^fault %1 split-reply ([234]) pieces((?: \\d+ms)+): GP$").arg(n));
        const auto match = form.match(QString::fromStdString(line));
        ASSERT_TRUE(match.hasMatch()) << line;
        // Splitting " 12ms 7ms" on "ms" and dropping empty parts gives " 12" and " 7". That is one
        // pause fewer than pieces, and each pause is trimmed to 12 and 7 before it is checked
        // against 3..50.
        const QStringList pauses = match.captured(2).split(QStringLiteral("ms"), Qt::SkipEmptyParts);
        EXPECT_EQ(pauses.size(), match.captured(1).toInt() - 1) << line;
        long long total = 0;
        for (const QString& pause : pauses) {
            EXPECT_GE(pause.trimmed().toInt(), 3) << line;
            EXPECT_LE(pause.trimmed().toInt(), 50) << line;
            total += pause.trimmed().toInt();
        }
        // The reply cannot come faster than its pauses add up to, e.g. 19 ms for the example
        // above.
        EXPECT_GE(ms, total) << line;
    }
}

TEST_F(SimFaults, GarbageGoesOutAheadOfTheReply)
{
    start({"--garbage", "1", "--seed", "3"});
    const std::string reply = ReplyFrame(false, "GP DF69BBA8");
    raw.send(RequestFrame(false, 1, "GP"));
    // Waiting until the controller has logged the request means its garbage line is in the fault
    // log before it is read.
    ASSERT_TRUE(WaitForRequests(sim, 1));
    const std::string line = faults().at(0);
    unsigned count = 0;
    // sscanf returns 1 only when the whole fixed text up to the count matched and the count was
    // read.
    ASSERT_EQ(std::sscanf(line.c_str(), "fault 1 garbage %u bytes: GP", &count), 1) << line;
    EXPECT_GE(count, 1u);
    EXPECT_LE(count, 16u);
    // The garbage comes first, so the reply is whatever follows the first `count` bytes.
    const std::string got = raw.receive(count + reply.size());
    ASSERT_EQ(got.size(), count + reply.size());
    EXPECT_EQ(got.substr(count), reply);
}

// The same seed and the same requests give the same faults, and the seed a
// run draws for itself is told on stderr, so that the run can be replayed.
class SimFaultsReplay : public ::testing::Test {
protected:
    // Three faults are drawn with probability 0.3 each. The split-reply and late-reply options are
    // passed as well, so one seed decides them all.
    const std::vector<std::string> kFaults{"--drop-reply",  "0.3", "--corrupt-reply", "0.3", "--garbage",
                                           "0.3",           "--split-reply", "--late-reply", "4:20"};
    static constexpr std::size_t kRequests = 24;

    // The texts cycle "ER 1" to "ER 5": i = 0 gives "ER 1", i = 4 gives "ER 5", and i = 5 starts
    // over at "ER 1".
    static std::string Requests()
    {
        std::string frames;
        for (std::size_t i = 0; i < kRequests; ++i)
            frames += RequestFrame(false, 1, CFormat("ER %zu", i % 5 + 1));
        return frames;
    }
    // The fault log of a run with the `seed` options.
    std::vector<std::string> run(const std::vector<std::string>& seed, const std::string& log)
    {
        SimProcess sim;
        std::vector<std::string> args{"--tcp", "0", "--fault-log", log};
        args.insert(args.end(), kFaults.begin(), kFaults.end());
        args.insert(args.end(), seed.begin(), seed.end());
        EXPECT_TRUE(sim.start(args)) << sim.error();
        RawLine line;
        EXPECT_TRUE(line.open(sim));
        line.send(Requests());
        // EXPECT rather than ASSERT: a failure still returns the log, which then fails the
        // comparison in the caller.
        EXPECT_TRUE(WaitForRequests(sim, kRequests));
        return Lines(log);
    }

    QTemporaryDir dir;
};

TEST_F(SimFaultsReplay, SameSeedGivesTheSameFaults)
{
    const auto first = run({"--seed", "42"}, dir.filePath("a.log").toStdString());
    const auto second = run({"--seed", "42"}, dir.filePath("b.log").toStdString());
    const auto other = run({"--seed", "43"}, dir.filePath("c.log").toStdString());
    EXPECT_EQ(first, second);
    // Seed 43 must give a different log, so that matching logs are not merely the result of no
    // faults at all.
    EXPECT_NE(first, other);
    // Each of the four drawn fault kinds appears in seed 42's log, so the equality check covers
    // all of them.
    for (const char* kind : {" drop-reply: ", " corrupt-reply byte ", " garbage ", " split-reply "}) {
        EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                                [&](const std::string& line) { return line.find(kind) != std::string::npos; }))
            << kind;
    }
}

TEST_F(SimFaultsReplay, DrawnSeedIsToldAndReplays)
{
    // A run without --seed, started by hand to see its stderr.
    QProcess drawn;
    // No SimProcess here, because the test has to read stderr itself. The --log file takes the
    // place of sim.requests() for the wait below.
    QStringList args{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--exit-with-parent"),
                     QStringLiteral("--log"), dir.filePath(QStringLiteral("requests.log")),
                     QStringLiteral("--fault-log"), dir.filePath(QStringLiteral("drawn.log"))};
    for (const std::string& a : kFaults)
        args << QString::fromStdString(a);
    drawn.start(QStringLiteral(CORVANE_SIM), args);
    QByteArray out;
    QByteArray err;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Reads until stdout and stderr each hold a full line, or 10 s pass.
    while ((!out.contains('\n') || !err.contains('\n')) && Clock::now() < deadline) {
        drawn.waitForReadyRead(100);
        out += drawn.readAllStandardOutput();
        err += drawn.readAllStandardError();
    }
    // Anchored at both ends, so stderr must hold the seed line and nothing else.
    const QRegularExpression seedLine(QStringLiteral("^pellion-sim: seed (\\d+)\n$"));
    const QRegularExpression listening(QStringLiteral("^listening tcp 127.0.0.1:(\\d+)\n"));
    const auto seed = seedLine.match(QString::fromLatin1(err));
    ASSERT_TRUE(seed.hasMatch()) << err.toStdString();
    const auto port = listening.match(QString::fromLatin1(out));
    ASSERT_TRUE(port.hasMatch()) << out.toStdString();
    {
        RawLine line;
        ASSERT_TRUE(line.openTcp(static_cast<std::uint16_t>(port.captured(1).toUInt())));
        line.send(Requests());
        EXPECT_TRUE(WaitForRequests(dir.filePath(QStringLiteral("requests.log")).toStdString(), kRequests));
    }
    drawn.terminate();
    drawn.waitForFinished(5000);

    const auto faults = Lines(dir.filePath(QStringLiteral("drawn.log")).toStdString());
    EXPECT_FALSE(faults.empty());
    // Replaying the seed that was printed must reproduce the drawn run's fault log line for line.
    EXPECT_EQ(run({"--seed", seed.captured(1).toStdString()}, dir.filePath("replay.log").toStdString()), faults);
}

// The faults that act on the bytes of a frame, in both framings.
struct LineKind {
    const char* name;
    bool pty;
    bool mini;
};

// Lets gtest print a parameter by its name.
void PrintTo(const LineKind& kind, std::ostream* os) { *os << kind.name; }

class SimFaultsFraming : public SimFaults, public ::testing::WithParamInterface<LineKind> {
protected:
    // Hides the base start so that every framing test runs on its parameter's line and framing.
    void start(std::vector<std::string> args) { SimFaults::start(std::move(args), GetParam().pty, GetParam().mini); }
    bool mini() const { return GetParam().mini; }
};

TEST_P(SimFaultsFraming, EchoSendsEveryFrameBackAheadOfItsReply)
{
    start({"--echo"});
    // The frame to address 2 is echoed but never answered. The frame to address 1 is echoed and
    // then answered, so the controller sees one request.
    const std::string other = RequestFrame(mini(), 2, "GP");
    const std::string own = RequestFrame(mini(), 1, "GP");
    const std::string reply = ReplyFrame(mini(), "GP DF69BBA8");
    raw.send(other + own);
    EXPECT_EQ(raw.receive(other.size() + own.size() + reply.size()), other + own + reply);
    EXPECT_EQ(sim.requests(), std::vector<std::string>{"GP"});
}

// With probability 1 every reply is corrupted; seed 11 picks the byte and its new value.
TEST_P(SimFaultsFraming, CorruptReplyChangesExactlyOneByte)
{
    start({"--corrupt-reply", "1", "--seed", "11"});
    const std::string expected = ReplyFrame(mini(), "GP DF69BBA8");
    for (unsigned n = 1; n <= 8; ++n) {
        raw.send(RequestFrame(mini(), 1, "GP"));
        const std::string got = raw.receive(expected.size());
        ASSERT_EQ(got.size(), expected.size());
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i])
                changed.push_back(i);
        // Exactly one byte must differ from the frame that ReplyFrame builds.
        ASSERT_EQ(changed.size(), 1u) << n;
        const std::size_t at = changed[0];
        // The log gives the byte's index and its old and new values in hex.
        EXPECT_EQ(faults().at(n - 1), CFormat("fault %u corrupt-reply byte %zu 0x%02x->0x%02x: GP", n, at,
                                              static_cast<std::uint8_t>(expected[at]),
                                              static_cast<std::uint8_t>(got[at])));
    }
}

TEST_P(SimFaultsFraming, BaudMakesAnExchangeTakeItsBytesTime)
{
    start({"--baud", "1200"});
    const std::string request = RequestFrame(mini(), 1, "GP");
    const std::string reply = ReplyFrame(mini(), "GP DF69BBA8");
    const auto sent = Clock::now();
    raw.send(request);
    EXPECT_EQ(raw.receive(reply.size()), reply);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count();
    // 10 bits a byte at 1200 baud, the request's and the reply's.
    EXPECT_GE(us, static_cast<long long>((request.size() + reply.size()) * 10 * 1'000'000 / 1200));
}

// The first case is terminal framing over TCP and the second minicomputer framing over the pty.
// The name lambda adds each case's name to its test names.
INSTANTIATE_TEST_SUITE_P(SimLines, SimFaultsFraming,
                         ::testing::Values(LineKind{"TerminalOverTcp", false, false},
                                           LineKind{"MiniOverPty", true, true}),
                         [](const ::testing::TestParamInfo<LineKind>& param) { return param.param.name; });

TEST(SimFaultOptions, BadValuesExitWithTheirReason)
{
    const std::vector<std::vector<const char*>> cases{
        {"--seed", "-1"},          {"--seed", "18446744073709551616"}, {"--late-reply", "3"},
        {"--late-reply", "0:100"}, {"--unplug", "2:"},                 {"--unplug", "2:600001"},
        {"--drop-reply", "1.5"},   {"--corrupt-reply", "-0.1"},        {"--garbage", "nan"},
        {"--baud", "1199"},        {"--baud", "230400"},               {"--echo=1"},
        {"--fault-log"},
    };
    // Each case runs its own simulator, and each must exit with status 2.
    for (const auto& c : cases) {
        QStringList args{QStringLiteral("--tcp"), QStringLiteral("0")};
        for (const char* a : c)
            args << QString::fromLatin1(a);
        QProcess sim;
        sim.start(QStringLiteral(CORVANE_SIM), args);
        ASSERT_TRUE(sim.waitForFinished(10000));
        EXPECT_EQ(sim.exitCode(), 2) << args.join(' ').toStdString();
        // The text before any '=' is the option name, so "--echo=1" is checked as "--echo";
        // options without '=' are kept whole.
        const std::string name = std::string(c[0]).substr(0, std::string(c[0]).find('='));
        EXPECT_TRUE(sim.readAllStandardError().startsWith(QByteArray("pellion-sim: ") + name.c_str()))
            << args.join(' ').toStdString();
    }
}

} // namespace
} // namespace corvane
