// The soak: Read All, dump and apply through corvane-cli against a pellion-sim
// whose line is faulty in seeded, reproducible ways (late, lost, garbled,
// split, echoed replies, bytes between frames, an unplugged line), over TCP
// and over a pseudo-terminal in both framings. After every run:
// - exit 0 is true: a read equals the controller, a dump or apply leaves the
//   controller equal to its source;
// - any other end is exit 1 or 3, and exit 3 names every code that differs;
// - the controller received no command that was not planned;
// - a dump or apply stopped after writing (some runs get a Ctrl+C) ends with
//   LO, or says that the controller stays in program mode.
//
// The fixed seeds run in the test suite; SOAK_SECONDS=N (make soak) draws
// random seeds until N seconds have passed. A failure prints its seed.

#include "common/cformat.h"
#include "common/interaction.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "dictionary/directories.h"
#include "support/cliprocess.h"
#include "support/simprocess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>

namespace corvane {
namespace {

using testing::CliRun;
using testing::Has;
using testing::SimProcess;

enum class Op { Read, Dump, Apply };
const char* OpName(Op op) { return op == Op::Read ? "read" : op == Op::Dump ? "dump" : "apply"; }

struct SoakLine {
    const char* name;
    bool pty;
    bool mini;
    std::vector<std::string> faults; // pellion-sim options
};

// The lines and their faults. The terminal framing has no check byte, so a
// changed value byte cannot be told from a real one: garbling runs on the
// minicomputer framing, whose LRC catches it.
const std::vector<SoakLine>& Lines()
{
    static const std::vector<SoakLine> lines{
        {"tcp terminal", false, false,
         {"--drop-reply", "0.005", "--late-reply", "40:1500", "--split-reply=0.05", "--garbage", "0.01"}},
        {"pty terminal", true, false,
         {"--drop-reply", "0.01", "--split-reply=0.05", "--garbage", "0.01", "--echo", "--unplug", "120:700"}},
        {"pty minicomputer", true, true,
         {"--drop-reply", "0.01", "--corrupt-reply", "0.01", "--echo", "--garbage", "0.01", "--late-reply",
          "60:500"}},
    };
    return lines;
}

bool IsClock(const DBParam& p) { return p.directory() == 5 && (p.CommandCode() == 101 || p.CommandCode() == 102); }
bool SkippedByMeterRule(const DBParam& p)
{
    return (p.directory() == kBlendMeterDirectory && p.isWildOnly()) ||
           (p.directory() == kWildMeterDirectory && p.isBlendOnly());
}
// Codes apply leaves as they are.
bool IsIdentity(const DBParam& p)
{
    const int c = p.CommandCode();
    return p.directory() != kBlendMeterDirectory && p.directory() != kWildMeterDirectory &&
           (c == 121 || c == 721 || c == 722 || c == 723);
}
// Levels are read and written for the first two instances of an entry.
bool HasLevel(const DBParam& p) { return p.hasSecurityLevel() && p.instance() <= 1; }

// Every code a value of its own, varied by `shift`; levels 0 to 3.
void FillOwnValues(CCorvaneDoc& doc, int shift, bool writableOnly)
{
    int n = shift;
    for (DBParam& p : doc.chain().all()) {
        ++n;
        if (writableOnly && (p.isReadOnly() || IsClock(p) || SkippedByMeterRule(p)))
            continue;
        const DBEntry& e = p.entry();
        std::string text;
        if (e.type == ValueType::Text) {
            text = CFormat("V%d", n).substr(0, static_cast<std::size_t>(e.maximum));
        } else if (e.hasOptions() || e.type == ValueType::Flag) {
            text = std::to_string(n % (static_cast<int>(e.maximum) + 1));
        } else {
            const double span = static_cast<double>(e.maximum) - static_cast<double>(e.minimum);
            const double v = static_cast<double>(e.minimum) + span * ((n % 89) + 1) / 97.0;
            text = e.type == ValueType::Float32 || e.type == ValueType::Float64 ? CFormat("%.3f", v)
                                                                                 : CFormat("%.0f", std::floor(v));
        }
        if (!doc.setValue(p, text, (p.CommandCode() + shift) % 4))
            ADD_FAILURE() << "cannot give " << e.description << " the value " << text;
    }
}

std::unique_ptr<CCorvaneDoc> Load(const std::string& file)
{
    auto doc = std::make_unique<CCorvaneDoc>();
    SilentInteraction silent;
    if (!LoadDataFile(*doc, file, silent).ok())
        ADD_FAILURE() << "cannot load " << file;
    return doc;
}

std::string Bytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "mn ccc" of a code as the commands name it.
std::string Ref(const DBParam& p) { return CFormat("%s %03d", std::string(p.DirectoryMnemonic()).c_str(), p.CommandCode()); }

// What differs between the controller and what it should hold, one line a code.
struct Difference {
    std::string description;
    std::string line;
};
// `levels`: every level (a read), or the levels a write can set, 1 to 3 (a dump or apply).
enum class Levels { All, Writable };
std::vector<Difference> Differences(const CCorvaneDoc& expected, const CCorvaneDoc& actual,
                                    const std::function<bool(const DBParam&)>& compared, Levels levels)
{
    std::vector<Difference> out;
    auto e = expected.chain().all();
    auto a = actual.chain().all();
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (!compared(e[i]))
            continue;
        const std::string want = expected.valueText(e[i]), got = actual.valueText(a[i]);
        if (want != got)
            out.push_back({std::string(e[i].description()), Ref(e[i]) + ": " + got + " instead of " + want});
        const int wantLevel = expected.securityLevel(e[i]);
        const bool levelCompared = HasLevel(e[i]) && (levels == Levels::All || wantLevel != 0);
        if (levelCompared && wantLevel != actual.securityLevel(a[i]))
            out.push_back({std::string(e[i].description()),
                           CFormat("%s: level %d instead of %d", Ref(e[i]).c_str(), actual.securityLevel(a[i]), wantLevel)});
    }
    return out;
}

struct SoakCase {
    const SoakLine* line;
    Op op;
    std::uint64_t seed;
    int interruptAfterMs = -1; // Ctrl+C this long after the start, when it has not ended by then
};

struct SoakOutcome {
    int exit = -1;
    std::string figures; // the CLI's "Line: ..." line, when it printed one
    std::string said;    // the last lines of its stderr when it did not exit 0
    std::vector<std::string> problems;
};

class Soak {
public:
    explicit Soak(const SoakCase& c) : c_(c) {}

    SoakOutcome run()
    {
        SoakOutcome out;
        const std::string controllerFile = path("controller.mlb");
        const std::string local = path("local.mlb");
        CCorvaneDoc source;
        {
            CCorvaneDoc controller;
            FillOwnValues(controller, c_.op == Op::Read ? 0 : 1, false);
            (void)SaveDataFile(controller, controllerFile);
            if (c_.op == Op::Read)
                source.OnNewDocument();
            else
                FillOwnValues(source, 0, true);
            (void)SaveDataFile(source, local);
        }
        const std::string before = Bytes(local);

        std::vector<std::string> simArgs;
        if (c_.line->pty)
            simArgs = {"--pty", "--framing", c_.line->mini ? "mini" : "terminal"};
        else
            simArgs = {"--tcp", "0"};
        simArgs.insert(simArgs.end(), {"--file", controllerFile, "--seed", std::to_string(c_.seed), "--fault-log",
                                       path("faults.log")});
        simArgs.insert(simArgs.end(), c_.line->faults.begin(), c_.line->faults.end());
        if (!sim_.start(simArgs)) {
            out.problems.push_back("pellion-sim did not start: " + sim_.error());
            return out;
        }

        std::vector<std::string> args{OpName(c_.op), local, "--on-error", "retry"};
        if (c_.op == Op::Apply)
            args.push_back("--backup"), args.push_back(path("backup"));
        if (c_.line->pty)
            args.insert(args.end(), {"--device", sim_.devicePath(), c_.line->mini ? "--mini" : "--terminal",
                                     "--line", "38400,N,8,1", "--timeout", "300"});
        else
            args.insert(args.end(), {"--tcp", CFormat("127.0.0.1:%u", sim_.tcpPort()), "--timeout", "0"});
        const CliRun r = testing::RunCli(args, {.workingDirectory = dir_.path(), .configHome = dir_.path(),
                                                .interruptAfterMs = c_.interruptAfterMs, .timeoutMs = 240000});
        out.exit = r.exit;
        const std::vector<std::string> said = testing::Lines(r.err);
        for (const std::string& l : said)
            if (l.starts_with("Line: "))
                out.figures = l;
        if (r.exit != 0)
            for (std::size_t i = said.size() > 4 ? said.size() - 4 : 0; i < said.size(); ++i)
                out.said += "\n    " + said[i];
        const std::vector<std::string> requests = sim_.requests();
        sim_.stop(); // the simulator saves its values
        auto problem = [&](const std::string& text) { out.problems.push_back(text); };

        if (r.exit != 0 && r.exit != 1 && r.exit != 3)
            problem(CFormat("exit %d: %s", r.exit, r.err.c_str()));
        checkRequests(requests, source, problem);
        // A write that stopped on the way leaves program mode, or says it could not.
        const bool wrote = std::any_of(requests.begin(), requests.end(), [](const std::string& q) {
            return (q.starts_with("PC ") || q.starts_with("XC ")) && !(q.starts_with("PC SY 111 ") && q.size() == 11);
        });
        if (c_.op != Op::Read && r.exit == 1 && wrote && requests.back() != "LO" &&
            !Has(r.err, "stays in program mode"))
            problem("stopped after writing, without LO and without saying the controller stays in program mode");

        const auto controller = Load(controllerFile);
        std::vector<Difference> differences;
        if (c_.op == Op::Read) {
            if (r.exit == 1 && Bytes(local) != before)
                problem("a read that failed changed the data file");
            if (r.exit == 0 || r.exit == 3)
                differences = Differences(*controller, *Load(local),
                                          [](const DBParam& p) { return !IsClock(p) && !SkippedByMeterRule(p); },
                                          Levels::All);
        } else {
            if (Bytes(local) != before)
                problem(std::string(OpName(c_.op)) + " changed the data file");
            if (r.exit == 0 || r.exit == 3)
                differences = Differences(source, *controller,
                                          [&](const DBParam& p) {
                                              return p.hasValue() && (c_.op != Op::Apply || !IsIdentity(p));
                                          },
                                          Levels::Writable);
        }
        for (const Difference& d : differences) {
            if (r.exit == 0)
                problem("exit 0, but " + d.line);
            else if (!Has(r.err, d.description))
                problem("exit 3 without naming " + d.line);
        }
        if (!out.problems.empty())
            out.problems.push_back("stderr:\n" + r.err + "\nfaults:\n" + Bytes(path("faults.log")));
        return out;
    }

private:
    std::string path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }

    // Every request the controller executed was one the operation planned: reads
    // of codes, writes of the source's own values and levels, the contact's
    // program-mode test, GP and LO; after LO no write before a new contact.
    template <class Problem>
    void checkRequests(const std::vector<std::string>& requests, const CCorvaneDoc& source, Problem&& problem) const
    {
        std::map<std::string, std::string> values;
        std::map<std::string, int> levels;
        std::set<std::string> codes;
        for (const DBParam& p : source.chain().all()) {
            codes.insert(Ref(p));
            if (p.hasValue()) {
                values[Ref(p)] = source.valueText(p);
                if (HasLevel(p))
                    levels[Ref(p)] = source.securityLevel(p);
            }
        }
        bool loggedOff = false;
        for (const std::string& q : requests) {
            const std::string verb = q.substr(0, 3);
            const std::string ref = q.size() >= 9 ? q.substr(3, 6) : std::string();
            bool planned = false;
            if (q == "GP" || q == "LO") {
                planned = true;
            } else if ((verb == "PV " || verb == "XV ") && q.size() == 9 && codes.count(ref)) {
                planned = true;
                if (q == "PV SY 111")
                    loggedOff = false; // a new contact
            } else if (verb == "PC " && ref == "SY 111" && q.size() == 11) {
                planned = !loggedOff; // the contact's program-mode test
            } else if (verb == "PC " && q.size() >= 10 && values.count(ref)) {
                // A dump sends the value as listed; an apply sends a text without the listing's padding.
                std::string value = values.at(ref);
                const std::string sent = q.substr(10);
                planned = c_.op != Op::Read && !loggedOff &&
                          (sent == value || sent == value.erase(value.find_last_not_of(' ') + 1));
            } else if (verb == "XC " && levels.count(ref)) {
                planned = c_.op != Op::Read && !loggedOff && q == CFormat("XC %s %d", ref.c_str(), levels.at(ref));
            }
            if (!planned)
                problem("the controller received an unplanned command: \"" + q + "\"");
            if (q == "LO")
                loggedOff = true;
        }
    }

    const SoakCase& c_;
    QTemporaryDir dir_;
    SimProcess sim_;
};

std::string Describe(const SoakCase& c)
{
    std::string faults;
    for (const std::string& f : c.line->faults)
        faults += " " + f;
    const std::string interrupt =
        c.interruptAfterMs < 0 ? std::string() : CFormat(", Ctrl+C after %d ms", c.interruptAfterMs);
    return CFormat("%s over %s, seed %llu (pellion-sim --seed %llu%s)%s", OpName(c.op), c.line->name,
                   static_cast<unsigned long long>(c.seed), static_cast<unsigned long long>(c.seed), faults.c_str(),
                   interrupt.c_str());
}

void Check(const SoakCase& c)
{
    const auto start = std::chrono::steady_clock::now();
    const SoakOutcome out = Soak(c).run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[soak] %s: exit %d in %.1f s; %s%s\n", Describe(c).c_str(), out.exit, seconds,
                out.figures.empty() ? "clean line" : out.figures.c_str(), out.said.c_str());
    for (const std::string& p : out.problems)
        ADD_FAILURE() << Describe(c) << ": " << p;
}

// A controller that answers in 30 ms, one reply held back 2.7 s by the line,
// and a reply wait of 2 s: the read times out on that code and retries; the
// late reply is never taken for another command's answer.
TEST(LineReproductions, ALateReplyIsNeverTakenForTheNextCommand)
{
    QTemporaryDir dir;
    const std::string controllerFile = dir.filePath("controller.mlb").toStdString();
    const std::string local = dir.filePath("local.mlb").toStdString();
    CCorvaneDoc controller, empty;
    FillOwnValues(controller, 0, false);
    empty.OnNewDocument();
    ASSERT_TRUE(SaveDataFile(controller, controllerFile).ok());
    ASSERT_TRUE(SaveDataFile(empty, local).ok());
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp", "0", "--file", controllerFile, "--delay-ms", "30", "--late-reply", "20:2700",
                           "--fault-log", dir.filePath("faults.log").toStdString()}))
        << sim.error();
    const CliRun r = testing::RunCli({"read", local, "--dir", "General Purpose", "--tcp",
                                      CFormat("127.0.0.1:%u", sim.tcpPort()), "--timeout", "1000", "--on-error", "retry"},
                                     {.workingDirectory = dir.path(), .configHome = dir.path()});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "1 time-out")) << r.err;
    const auto differences = Differences(controller, *Load(local),
                                         [](const DBParam& p) { return p.directory() == 5 && !IsClock(p); },
                                         Levels::All);
    for (const Difference& d : differences)
        ADD_FAILURE() << d.line;
}

// A data file written elsewhere may hold a text the tool would refuse: a
// dump or apply names the code and sends nothing, not even a contact.
TEST(LineReproductions, AStoredControlCharacterIsRefusedAtDumpAndApplyWithNothingSent)
{
    QTemporaryDir dir;
    const std::string local = dir.filePath("local.mlb").toStdString();
    CCorvaneDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.setValue(*doc.chain().find(5, 122), "OK\n*01XC SY 111 3"));
    ASSERT_TRUE(SaveDataFile(doc, local).ok());
    const std::string before = Bytes(local);
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--tcp", "0"})) << sim.error();
    for (const char* op : {"dump", "apply"}) {
        const CliRun r = testing::RunCli({op, local, "--tcp", CFormat("127.0.0.1:%u", sim.tcpPort())},
                                         {.workingDirectory = dir.path(), .configHome = dir.path()});
        EXPECT_EQ(r.exit, 1) << op << ": " << r.err;
        EXPECT_TRUE(Has(r.err, "122 Ready Message holds the control character LF (0x0A)")) << op << ": " << r.err;
        EXPECT_TRUE(Has(r.err, "Nothing was sent to the controller.")) << op << ": " << r.err;
    }
    EXPECT_EQ(Bytes(local), before);
    EXPECT_TRUE(sim.requests().empty()) << sim.requests().front();
}

struct FixedSeed {
    std::size_t line;
    Op op;
    std::uint64_t seed;
    int interruptAfterMs = -1;
};

class LineSoak : public ::testing::TestWithParam<FixedSeed> {};

TEST_P(LineSoak, FixedSeed)
{
    if (std::getenv("SOAK_SECONDS"))
        GTEST_SKIP() << "random seeds instead";
    Check({&Lines()[GetParam().line], GetParam().op, GetParam().seed, GetParam().interruptAfterMs});
}

std::string SeedName(const ::testing::TestParamInfo<FixedSeed>& seed)
{
    static const char* const kLines[] = {"Tcp", "PtyTerminal", "PtyMini"};
    return std::string(OpName(seed.param.op)) + kLines[seed.param.line] +
           (seed.param.interruptAfterMs < 0 ? "" : "CtrlC");
}

INSTANTIATE_TEST_SUITE_P(Seeds, LineSoak,
                         ::testing::Values(FixedSeed{0, Op::Read, 11}, FixedSeed{1, Op::Read, 12},
                                           FixedSeed{2, Op::Read, 13}, FixedSeed{0, Op::Dump, 21},
                                           FixedSeed{1, Op::Dump, 22}, FixedSeed{2, Op::Dump, 23},
                                           FixedSeed{1, Op::Apply, 32}, FixedSeed{2, Op::Apply, 33},
                                           FixedSeed{2, Op::Dump, 24, 1500}, FixedSeed{1, Op::Apply, 34, 6500}),
                         SeedName);

TEST(LineSoakRandom, Seeds)
{
    const char* seconds = std::getenv("SOAK_SECONDS");
    if (!seconds)
        GTEST_SKIP() << "make soak SOAK_SECONDS=N";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(seconds));
    std::random_device device;
    std::mt19937_64 pick((static_cast<std::uint64_t>(device()) << 32) | device());
    const auto& lines = Lines();
    while (std::chrono::steady_clock::now() < until) {
        SoakCase c{&lines[pick() % lines.size()], static_cast<Op>(pick() % 3), pick() % 1000000};
        if (c.op != Op::Read && pick() % 3 == 0)
            c.interruptAfterMs = static_cast<int>(300 + pick() % 6000);
        Check(c);
    }
}

} // namespace
} // namespace corvane
