// The apply's promise, under random edits of its source and random faults of
// the controller. A snapshot of pellion-sim is taken, edited (values of every
// type, decimals past a code's precision, texts up to their limits, levels 0
// to 3, an equation line more, now and then a damaged image), and applied to
// the simulator under one seeded fault: a dropped upload, a refused code, no
// program-mode access, Ctrl+C at a random moment, a second apply at once, a
// troubled line. After each run:
// - exit 0: the controller holds the source (identity and read-only codes
//   aside), and a second apply writes nothing;
// - exit 1: the controller is as it was, or the message names where its
//   previous state is kept and every controller file left changed;
// - exit 3: every difference left is named;
// - the controller received only planned commands, and nothing at all from
//   a damaged source.
//
// The fixed seeds run in the test suite; SOAK_SECONDS=N (make soak) draws
// random seeds until N seconds have passed. A failure prints its seed.

#include "common/cformat.h"
#include "common/interaction.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "controllerfiles/compare.h"
#include "dictionary/dbentry.h"
#include "dictionary/dbparam.h"
#include "support/cliprocess.h"
#include "support/simprocess.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace corvane {
namespace {

using testing::CliRun;
using testing::Has;
using testing::SimProcess;

// The same code is given to the simulator through --access-code and written into code.txt for the
// CLI's --access-code-file, so every link this test opens logs in with it.
constexpr const char* kAccessCode = "4711";
// The controller files compared on both sides: in the FTP root's CONFIG folder for the controller
// and in a source's images folder. A damaged source spoils one of them, and an exit 1 must name
// each of them it left changed.
const char* const kImages[] = {"EQUATION.CFG", "TRANSRPT.CFG", "PROVERPT.CFG",
                               "USERDISP.CFG", "LANGUAGE.CFG", "CARDDATA.CFG"};

enum class Fault { None, DropUpload, RejectCode, NoProgramAccess, Interrupt, SecondWriter, DamagedSource, Line };
// Every enumerator, in declaration order. The fixed-seed suite is instantiated from this list, and
// the random test draws its fault from it.
constexpr Fault kFaults[] = {Fault::None,         Fault::DropUpload,   Fault::RejectCode,    Fault::NoProgramAccess,
                             Fault::Interrupt,    Fault::SecondWriter, Fault::DamagedSource, Fault::Line};
// The texts serve both the printed case description and the test names. Stripped to letters and
// digits, "a dropped upload" becomes "adroppedupload" and "Ctrl+C" becomes "CtrlC", so they must
// stay distinct after stripping.
const char* FaultName(Fault f)
{
    switch (f) {
    case Fault::None: return "no fault";
    case Fault::DropUpload: return "a dropped upload";
    case Fault::RejectCode: return "a refused code";
    case Fault::NoProgramAccess: return "no program access";
    case Fault::Interrupt: return "Ctrl+C";
    case Fault::SecondWriter: return "a second apply at once";
    case Fault::DamagedSource: return "a damaged source";
    case Fault::Line: return "a troubled line";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// A code as its mnemonic plus a three-digit, zero-padded number, so mnemonic "SY" with code 7
// gives "SY 007". checkRequests matches this against the six characters after a request's verb, so
// it only lines up when the result is six characters long.
std::string Ref(const DBParam& p)
{
    return CFormat("%s %03d", std::string(p.DirectoryMnemonic()).c_str(), p.CommandCode());
}
// Only trailing spaces go. An all-space text comes out empty, because npos + 1 wraps to 0 and
// everything is erased.
std::string Trimmed(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
// Levels are edited and compared only for codes that carry one and whose instance is 0 or 1.
bool HasLevel(const DBParam& p) { return p.hasSecurityLevel() && p.instance() <= 1; }
// The codes an apply is bound to make equal: not the controller's state, not its identity.
bool Applied(const DBParam& p) { return p.hasValue() && !IsStateCode(p) && !IsIdentityCode(p); }

// A failed load adds a test failure but still returns the document, so the caller goes on with
// whatever it holds.
std::unique_ptr<CCorvaneDoc> LoadConfig(const std::string& file)
{
    auto doc = std::make_unique<CCorvaneDoc>();
    SilentInteraction silent;
    if (!LoadDataFile(*doc, file, silent).ok())
        ADD_FAILURE() << "cannot load " << file;
    return doc;
}

// Copies recursively, hidden entries included, recreating directories with mkpath. QFile::copy
// does not overwrite, so the target is expected to be a new folder.
void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

// What the controller holds: its values and levels, and its files.
struct ControllerState {
    std::unique_ptr<CCorvaneDoc> config;
    // Keyed by image name and holding the file's bytes. A file absent on the controller has no
    // entry, so presence itself is compared.
    std::map<std::string, std::string> files; // present files only
};

struct Case {
    // Seeds the one generator that drives every random choice of the run.
    std::uint64_t seed;
    Fault fault;
};

// Printed for each run and prefixed to each failure, so a failing seed and fault can be run again.
std::string Describe(const Case& c)
{
    return CFormat("apply with %s, seed %llu", FaultName(c.fault), static_cast<unsigned long long>(c.seed));
}

// One instance performs one run: it builds a base controller, snapshots it, edits sources, applies
// them under the case's fault and collects the broken promises as text.
class ApplySoak {
public:
    // Seeding pick_ from the case makes the edits, delays and fault timings repeat exactly for the
    // same seed.
    explicit ApplySoak(const Case& c) : c_(c), pick_(c.seed) {}

    std::vector<std::string> run()
    {
        // Everything lives in the temporary directory, so runs never share files.
        controllerFile_ = path("controller.mlb");
        ftpRoot_ = path("ftp");
        write("code.txt", std::string(kAccessCode) + "\n");
        {
            // The unit file is a fresh, unedited document. The controller file gets 40 random
            // edits, so the base differs from the defaults.
            CCorvaneDoc unit;
            unit.OnNewDocument();
            (void)SaveDataFile(unit, path("unit.mlb"));
            CCorvaneDoc controller;
            controller.OnNewDocument();
            editValues(controller, 40);
            (void)SaveDataFile(controller, controllerFile_);
        }
        // The snapshot runs on a line without faults.
        if (!startSim({}))
            return problems_;
        const CliRun snap = remote({"snapshot", "unit.mlb", "base"});
        // Exit 3 still leaves a usable snapshot in "base"; any other nonzero exit ends the run.
        if (snap.exit != 0 && snap.exit != 3)
            return fail("the snapshot of the base failed: " + snap.err);
        // Stopping saves the controller's values to controllerFile_, which is what state() reads.
        sim_.stop();

        const std::string source = makeSource("source");
        std::string second;
        // The second source is drawn after the first. Changing this order changes what every seed
        // produces.
        if (c_.fault == Fault::SecondWriter)
            second = makeSource("second");
        // Read while the simulator is stopped, after its values were saved.
        const ControllerState before = state();

        // The case seed also goes to the simulator. Each reply is delayed by a draw from 0 to 2
        // ms.
        std::vector<std::string> faults{"--seed", std::to_string(c_.seed), "--delay-ms",
                                        std::to_string(pick_() % 3)};
        int interruptAfterMs = -1;
        switch (c_.fault) {
        case Fault::DropUpload:
            // The upload is dropped after a count drawn from 16 to 1515.
            faults.insert(faults.end(), {"--ftp-drop-upload-after", std::to_string(16 + pick_() % 1500)});
            break;
        case Fault::RejectCode:
            // rejected_ was set by makeSource, or keeps its default when no code qualified.
            faults.insert(faults.end(), {"--reject", rejected_});
            break;
        case Fault::NoProgramAccess: faults.push_back("--refuse-program"); break;
        // The CLI is interrupted 20 to 2519 ms after it starts.
        case Fault::Interrupt: interruptAfterMs = static_cast<int>(20 + pick_() % 2500); break;
        case Fault::Line:
            // Replies are dropped, split and garbled at the given rates.
            faults.insert(faults.end(), {"--drop-reply", "0.01", "--split-reply=0.1", "--garbage", "0.01"});
            break;
        default: break;
        }
        // The applies themselves run on the faulty line.
        if (!startSim(faults))
            return problems_;
        std::vector<CliRun> runs;
        // Both applies start together, each with its own backup folder, so an exit 1 can name
        // which one it means.
        if (c_.fault == Fault::SecondWriter)
            runs = testing::RunCliTogether({applyArgs(source, "backup"), applyArgs(second, "backup2")}, options());
        else
            runs.push_back(testing::RunCli(applyArgs(source, "backup"), options(interruptAfterMs)));
        // The request log is taken before stop, while the simulator is still running.
        const std::vector<std::string> requests = sim_.requests();
        // Only program-mode writes and LO are kept, for the failure report.
        for (const std::string& q : requests)
            if (q.starts_with("PC ") || q.starts_with("XC ") || q == "LO")
                writes_ += "  " + q + "\n";
        sim_.stop(); // saves the controller's values
        const ControllerState after = state();
        // Lists the uploads logged during this simulator start, because startSim removed the
        // previous log.
        const std::vector<std::string> stored = storedFiles();

        const CliRun& r = runs.front();
        said_ = r.err;
        // A damaged source must exit 1 and reach nothing: not one request, not even a read, and no
        // upload.
        if (c_.fault == Fault::DamagedSource) {
            if (r.exit != 1)
                problem(CFormat("a damaged source exits %d, not 1", r.exit));
            if (!requests.empty() || !stored.empty())
                problem("a damaged source sent something: " + (requests.empty() ? stored.front() : requests.front()));
            checkUnchanged(before, after, "a damaged source");
            return finish();
        }
        if (c_.fault == Fault::NoProgramAccess && !stored.empty())
            problem("without program access it uploaded " + stored.front());
        // Every fault from here on is checked for unplanned commands and uploads.
        checkRequests(requests, stored, before);

        // With two applies, each may exit 0, 1 or 3. If either exited 0, the controller must match
        // one of the sources.
        if (c_.fault == Fault::SecondWriter) {
            const bool firstOk = runs[0].exit == 0, secondOk = runs[1].exit == 0;
            said_ = runs[0].err + "\n--- the second apply:\n" + runs[1].err;
            for (const CliRun& run : runs)
                if (run.exit != 0 && run.exit != 1 && run.exit != 3)
                    problem(CFormat("exit %d", run.exit));
            const bool matchesFirst = differences(source, after).empty();
            const bool matchesSecond = differences(second, after).empty();
            if ((firstOk || secondOk) && !matchesFirst && !matchesSecond)
                problem("an apply exited 0, and the controller holds neither source");
            // If the first apply succeeded and the second exited 1 without naming backup2, the
            // second claims it left nothing changed, so the first source must stand.
            if (firstOk && !secondOk && !matchesFirst && runs[1].exit == 1 && !Has(runs[1].err, "backup2"))
                problem("the first apply exited 0 and the controller does not hold its source");
            return finish();
        }

        const std::vector<std::string> left = differences(source, after);
        switch (r.exit) {
        case 0:
            // Exit 0 promises that no difference remains.
            for (const std::string& d : left)
                problem("exit 0, but " + d);
            // The settle check runs only when the first apply really matched, so its failures are
            // not piled onto one already reported.
            if (left.empty())
                checkSettled(source);
            break;
        case 3:
            // Only the text before the colon must appear in stderr: the description for a code,
            // the name for a file. For example, "EQUATION.CFG: not the source's" must name
            // "EQUATION.CFG".
            for (const std::string& d : left)
                if (!Has(r.err, d.substr(0, d.find(':'))))
                    problem("exit 3 without naming " + d);
            break;
        case 1:
            // An unchanged controller satisfies exit 1 on its own. A changed one requires the
            // backup path and every changed image to be named.
            if (!differences(before, after).empty() || before.files != after.files) {
                if (!Has(r.err, path("backup")))
                    problem("exit 1 left the controller changed without naming where its state is kept");
                for (const char* name : kImages) {
                    const auto b = before.files.find(name), a = after.files.find(name);
                    // A file counts as changed if it appeared or vanished, or if it is present on
                    // both sides with different bytes.
                    const bool changed = (b == before.files.end()) != (a == after.files.end()) ||
                                         (b != before.files.end() && b->second != a->second);
                    if (changed && !Has(r.err, name))
                        problem(std::string("exit 1 left ") + name + " changed without naming it");
                }
            }
            break;
        default: problem(CFormat("exit %d", r.exit));
        }
        return finish();
    }

private:
    // Resolves a name inside the temporary directory.
    std::string path(const std::string& name) const
    {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    void write(const std::string& name, const std::string& content) const
    {
        testing::WriteBytes(QString::fromStdString(path(name)), content);
    }
    // Unlike write, this takes a full path, not a name in the directory.
    std::string bytes(const std::string& name) const { return testing::ReadBytes(QString::fromStdString(name)); }
    void problem(const std::string& text) { problems_.push_back(text); }
    std::vector<std::string> fail(const std::string& text)
    {
        problem(text);
        return problems_;
    }
    // Stderr, edits and writes are appended once, and only when something failed. The vector is
    // moved out, so this is the run's last call.
    std::vector<std::string> finish()
    {
        if (!problems_.empty())
            problems_.push_back("stderr:\n" + said_ + "\nedits:\n" + edits_ + "writes:\n" + writes_);
        return std::move(problems_);
    }

    testing::CliOptions options(int interruptAfterMs = -1) const
    {
        // The CLI runs with the temporary directory as both its working and configuration
        // directory, and is killed after 120000 ms.
        return {.workingDirectory = dir_.path(), .configHome = dir_.path(), .interruptAfterMs = interruptAfterMs,
                .timeoutMs = 120000};
    }
    std::vector<std::string> link(std::vector<std::string> args) const
    {
        // Points the CLI at the simulator's current TCP and FTP ports and at the shared access
        // code file. It must be called after startSim, since the ports are read from the running
        // simulator.
        args.insert(args.end(), {"--tcp", CFormat("127.0.0.1:%u", sim_.tcpPort()), "--ftp-port",
                                 std::to_string(sim_.ftpPort()), "--timeout", "300", "--access-code-file",
                                 path("code.txt")});
        return args;
    }
    CliRun remote(const std::vector<std::string>& args) const { return testing::RunCli(link(args), options()); }
    // The backup folder sits in the temporary directory, and an exit 1 is checked for naming that
    // path.
    std::vector<std::string> applyArgs(const std::string& source, const std::string& backup) const
    {
        return link({"apply", source, "--backup", path(backup)});
    }

    bool startSim(std::vector<std::string> extra)
    {
        // The TCP port is given as 0 and the real one is read back with tcpPort() in link.
        std::vector<std::string> args{"--tcp",         "0",        "--file",    controllerFile_,
                                      "--ftp-root",    ftpRoot_,   "--access-code", kAccessCode,
                                      "--ftp-log",     path("ftp.log")};
        args.insert(args.end(), extra.begin(), extra.end());
        // Removes the old FTP log so that storedFiles only sees this start's uploads.
        std::remove(path("ftp.log").c_str());
        if (sim_.start(args))
            return true;
        problem("pellion-sim did not start: " + sim_.error());
        return false;
    }

    // Random values for `count` codes of `doc` (levels 0 to 3 where a code has one),
    // the decimals of a number past its code's precision.
    void editValues(CCorvaneDoc& doc, int count)
    {
        // State codes and wild-only or blend-only codes are never edited.
        std::vector<DBParam*> codes;
        for (DBParam& p : doc.chain().all())
            if (!IsStateCode(p) && !(p.isWildOnly() || p.isBlendOnly()))
                codes.push_back(&p);
        // Draws with replacement, so one code may be set twice and the later value stays. An empty
        // candidate list makes no edits.
        for (int n = 0; n < count && !codes.empty(); ++n) {
            DBParam& p = *codes[pick_() % codes.size()];
            const DBEntry& e = p.entry();
            std::string text;
            if (e.type == ValueType::Text) {
                // The length ranges from 0 up to the code's maximum inclusive, and each character
                // is printable ASCII from 0x20 to 0x7E.
                const std::size_t length = pick_() % (static_cast<std::size_t>(e.maximum) + 1);
                for (std::size_t i = 0; i < length; ++i)
                    text += static_cast<char>(0x20 + pick_() % 0x5F);
            } else if (e.hasOptions() || e.type == ValueType::Flag) {
                // Options and flags take an integer from 0 up to the maximum.
                text = std::to_string(pick_() % (static_cast<std::uint64_t>(e.maximum) + 1));
            } else {
                const double span = static_cast<double>(e.maximum) - static_cast<double>(e.minimum);
                // The value falls on one of 10001 steps across the range: with minimum 0, maximum
                // 100 and a draw of 2500, v is 25.0.
                const double v = static_cast<double>(e.minimum) + span * static_cast<double>(pick_() % 10001) / 10000.0;
                // Floats get three decimals, past the code's precision. Integers are floored and
                // printed with no decimals.
                text = e.type == ValueType::Float32 || e.type == ValueType::Float64 ? CFormat("%.3f", v)
                                                                                     : CFormat("%.0f", std::floor(v));
            }
            const int level = HasLevel(p) ? static_cast<int>(pick_() % 4) : 0;
            // Only edits that setValue accepts are logged.
            if (doc.setValue(p, text, level))
                edits_ += CFormat("  %s = \"%s\", level %d\n", Ref(p).c_str(), text.c_str(), level);
        }
    }

    // A copy of the base snapshot, edited: values, now and then an equation
    // line more, and with a damaged source one image spoiled.
    std::string makeSource(const std::string& name)
    {
        const std::string folder = path(name);
        // Each source starts as a full copy of the base snapshot.
        CopyFolder(QString::fromStdString(path("base")), QString::fromStdString(folder));
        const std::string config = folder + "/config.mlb";
        auto doc = LoadConfig(config);
        // Between 1 and 12 value edits.
        editValues(*doc, 1 + static_cast<int>(pick_() % 12));
        if (c_.fault == Fault::RejectCode) {
            // One edited code the controller refuses.
            for (DBParam& p : doc->chain().all())
                if (Applied(p) && p.entry().type != ValueType::Text && !p.entry().hasOptions() && HasLevel(p)) {
                    // The reference uses a colon and an unpadded number, unlike Ref's format,
                    // because it is the form passed to --reject.
                    rejected_ = std::string(p.DirectoryMnemonic()) + ":" + std::to_string(p.CommandCode());
                    break;
                }
        }
        if (!SaveDataFile(*doc, config).ok())
            problem("cannot save " + config);
        // In one run out of three, the CLI appends a TIMER2 line with a value from 0 to 99 to the
        // source's equations.
        if (pick_() % 3 == 0) {
            const CliRun added = testing::RunCli({"equations", "add", folder + "/equations.eqb", "TIMER2",
                                                  std::to_string(pick_() % 100)},
                                                 options());
            if (added.exit != 0)
                problem("equations add: " + added.err);
            edits_ += "  an equation line more\n";
        }
        if (c_.fault == Fault::DamagedSource) {
            // One image is emptied, halved or has a single bit flipped.
            const std::string image = folder + "/images/" + kImages[pick_() % std::size(kImages)];
            std::string content = bytes(image);
            switch (pick_() % 3) {
            case 0: content.clear(); break;
            case 1: content.resize(content.size() / 2); break;
            default:
                if (!content.empty())
                    content[pick_() % content.size()] ^= static_cast<char>(1 << (pick_() % 8));
            }
            testing::WriteBytes(QString::fromStdString(image), content);
            edits_ += "  " + image + " damaged\n";
        }
        return folder;
    }

    ControllerState state() const
    {
        ControllerState s;
        // The controller's values come from the file the simulator saved on stop, and its images
        // from the FTP root.
        s.config = LoadConfig(controllerFile_);
        for (const char* name : kImages)
            if (QFile::exists(QString::fromStdString(ftpRoot_ + "/CONFIG/" + name)))
                s.files[name] = bytes(ftpRoot_ + "/CONFIG/" + name);
        return s;
    }

    // "STOR CONFIG/NAME" lines of the FTP log: the uploads that completed.
    std::vector<std::string> storedFiles() const
    {
        std::vector<std::string> out;
        for (const std::string& line : testing::Lines(bytes(path("ftp.log"))))
            if (line.starts_with("STOR "))
                out.push_back(line);
        return out;
    }

    // What the controller should hold of a source: its files, built when edited.
    std::map<std::string, std::string> sourceFiles(const std::string& folder) const
    {
        // Only images present in the folder count.
        std::map<std::string, std::string> files;
        const std::string base = path("base");
        for (const char* name : kImages) {
            const std::string image = folder + "/images/" + name;
            if (!QFile::exists(QString::fromStdString(image)))
                continue;
            files[name] = bytes(image);
        }
        // An edited equation set goes as its build.
        if (bytes(folder + "/equations.eqb") != bytes(base + "/equations.eqb")) {
            const CliRun built = testing::RunCli(
                {"equations", "build", folder + "/equations.eqb", "-o", path("built.cfg")}, options());
            if (built.exit == 0)
                files["EQUATION.CFG"] = bytes(path("built.cfg"));
        }
        return files;
    }

    // Each code and file of `folder` the controller does not hold: "DESCRIPTION: ..." or "NAME: ...".
    std::vector<std::string> differences(const std::string& folder, const ControllerState& controller) const
    {
        std::vector<std::string> out;
        const auto source = LoadConfig(folder + "/config.mlb");
        const auto want = source->chain().all();
        const auto got = controller.config->chain().all();
        // Codes are paired by position in the chain, up to the shorter one. Values are compared
        // with trailing spaces removed, and levels only where HasLevel holds.
        for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
            const DBParam& p = want[i];
            if (!Applied(p))
                continue;
            const std::string description = Trimmed(std::string(p.description()));
            if (Trimmed(source->valueText(p)) != Trimmed(controller.config->valueText(got[i])))
                out.push_back(CFormat("%s: \"%s\" instead of \"%s\"", description.c_str(),
                                      controller.config->valueText(got[i]).c_str(), source->valueText(p).c_str()));
            if (HasLevel(p) && source->securityLevel(p) != controller.config->securityLevel(got[i]))
                out.push_back(CFormat("%s: level %d instead of %d", description.c_str(),
                                      controller.config->securityLevel(got[i]), source->securityLevel(p)));
        }
        // A source file missing from the controller, or held with other bytes, counts as a
        // difference.
        for (const auto& [name, content] : sourceFiles(folder)) {
            const auto held = controller.files.find(name);
            if (held == controller.files.end() || held->second != content)
                out.push_back(name + ": not the source's");
        }
        return out;
    }
    // Here every non-state code is compared, identity codes included, on its untrimmed value text
    // and level, and reported by Ref. Files are compared by the callers.
    std::vector<std::string> differences(const ControllerState& expected, const ControllerState& actual) const
    {
        std::vector<std::string> out;
        const auto want = expected.config->chain().all();
        const auto got = actual.config->chain().all();
        for (std::size_t i = 0; i < want.size() && i < got.size(); ++i)
            if (!IsStateCode(want[i]) && (expected.config->valueText(want[i]) != actual.config->valueText(got[i]) ||
                                          expected.config->securityLevel(want[i]) !=
                                              actual.config->securityLevel(got[i])))
                out.push_back(Ref(want[i]));
        return out;
    }

    void checkUnchanged(const ControllerState& before, const ControllerState& after, const std::string& what)
    {
        for (const std::string& code : differences(before, after))
            problem(what + " changed " + code);
        if (before.files != after.files)
            problem(what + " changed a controller file");
    }

    // Every request was planned: reads, the source's own values and levels 1-3,
    // LO; after LO no write; uploads only of files the source has otherwise.
    void checkRequests(const std::vector<std::string>& requests, const std::vector<std::string>& stored,
                       const ControllerState& before)
    {
        std::map<std::string, std::string> values;
        std::map<std::string, int> levels;
        std::set<std::string> codes;
        // With two applies, a command from either source counts as planned.
        const std::vector<std::string> sources =
            c_.fault == Fault::SecondWriter ? std::vector<std::string>{path("source"), path("second")}
                                            : std::vector<std::string>{path("source")};
        // Multimaps, so two sources may each allow their own value for the same code.
        std::multimap<std::string, std::string> allowed;
        std::multimap<std::string, int> allowedLevels;
        for (const std::string& folder : sources) {
            const auto source = LoadConfig(folder + "/config.mlb");
            for (const DBParam& p : source->chain().all()) {
                codes.insert(Ref(p));
                if (p.hasValue()) {
                    allowed.emplace(Ref(p), Trimmed(source->valueText(p)));
                    if (HasLevel(p))
                        allowedLevels.emplace(Ref(p), source->securityLevel(p));
                }
            }
        }
        const auto isAllowed = [](const auto& map, const std::string& key, const auto& value) {
            const auto [from, to] = map.equal_range(key);
            return std::any_of(from, to, [&](const auto& entry) { return entry.second == value; });
        };
        for (const std::string& q : requests) {
            // The verb is the first three characters, space included. The reference is the next
            // six, so "PC SY 007 12.5" gives "PC " and "SY 007".
            const std::string verb = q.substr(0, 3);
            const std::string ref = q.size() >= 9 ? q.substr(3, 6) : std::string();
            // The bare commands GP and LO are always planned.
            bool planned = q == "GP" || q == "LO";
            // A read must be exactly verb plus reference, of a code the source knows.
            if ((verb == "PV " || verb == "XV ") && q.size() == 9 && codes.count(ref))
                planned = true;
            else if (verb == "PC " && ref == "SY 111" && q.size() == 11)
                planned = true; // a contact's program-mode test
            else if (verb == "PC " && q.size() >= 10)
                planned = isAllowed(allowed, ref, Trimmed(q.substr(10)));
            else if (verb == "XC " && q.size() >= 11)
                planned = isAllowed(allowedLevels, ref, std::atoi(q.substr(10).c_str())) && q.substr(10) != "0";
            if (!planned)
                problem("the controller received an unplanned command: \"" + q + "\"");
        }
        // An upload is planned when the source's file differs from the
        // controller's, or puts a previous copy back.
        std::set<std::string> differing;
        // The planned uploads are the source files whose bytes differ from what the controller
        // held before the apply, or that it did not hold at all.
        for (const std::string& folder : sources)
            for (const auto& [name, content] : sourceFiles(folder)) {
                const auto held = before.files.find(name);
                if (held == before.files.end() || held->second != content)
                    differing.insert("STOR CONFIG/" + name);
            }
        for (const std::string& s : stored)
            if (!differing.count(s))
                problem("an unplanned upload: " + s);
    }

    // A second apply of the same source against a clean line writes nothing.
    void checkSettled(const std::string& source)
    {
        // Restarts without faults on the saved controller file, which already holds the first
        // apply's result.
        if (!startSim({}))
            return;
        const CliRun again = testing::RunCli(applyArgs(source, "backup-again"), options());
        const std::vector<std::string> requests = sim_.requests();
        sim_.stop();
        // A settled controller must make the second apply exit 0 and say "Nothing to write".
        if (again.exit != 0 || !Has(again.err, "Nothing to write"))
            problem(CFormat("a second apply exits %d without \"Nothing to write\": %s", again.exit, again.err.c_str()));
        // Any PC or XC counts as a write here, even with a value equal to the one already held.
        for (const std::string& q : requests)
            if (q.starts_with("PC ") || q.starts_with("XC "))
                problem("a second apply sent \"" + q + "\"");
        for (const std::string& s : storedFiles())
            problem("a second apply uploaded: " + s);
    }

    const Case c_;
    // The single generator for the run. Its order of draws defines what a seed produces.
    std::mt19937_64 pick_;
    // The directory and everything in it are removed when the run object is destroyed.
    QTemporaryDir dir_;
    SimProcess sim_;
    std::string controllerFile_, ftpRoot_;
    // Passed to --reject when no code of the source qualifies.
    std::string rejected_ = "SY:201";
    // Failure context: stderr of the apply, the logged edits and the writes sent.
    std::string said_, edits_, writes_;
    std::vector<std::string> problems_;
};

void Check(const Case& c)
{
    const auto start = std::chrono::steady_clock::now();
    // Each run gets a fresh object, and with it a fresh directory and simulator.
    const std::vector<std::string> problems = ApplySoak(c).run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[apply soak] %s: %s in %.1f s\n", Describe(c).c_str(), problems.empty() ? "held" : "FAILED", seconds);
    // Each problem becomes its own failure, prefixed with the case.
    for (const std::string& p : problems)
        ADD_FAILURE() << Describe(c) << ": " << p;
}

class ApplySoakSeeds : public ::testing::TestWithParam<Fault> {};

// Four seeds of each fault.
TEST_P(ApplySoakSeeds, Hold)
{
    if (std::getenv("SOAK_SECONDS"))
        GTEST_SKIP() << "random seeds instead";
    // Seeds are 1000 to 4000 plus the fault's enumerator value, so a dropped upload (value 1) runs
    // seeds 1001, 2001, 3001 and 4001, and no two faults share a seed.
    for (std::uint64_t seed = 1; seed <= 4; ++seed)
        Check({seed * 1000 + static_cast<std::uint64_t>(GetParam()), GetParam()});
}

// The name lambda keeps only letters and digits, since test names may not contain spaces or signs
// like "+".
INSTANTIATE_TEST_SUITE_P(Faults, ApplySoakSeeds, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& fault) {
                             std::string name;
                             for (const char ch : std::string(FaultName(fault.param)))
                                 if (std::isalnum(static_cast<unsigned char>(ch)))
                                     name += ch;
                             return name;
                         });

TEST(ApplySoakRandom, Seeds)
{
    const char* seconds = std::getenv("SOAK_SECONDS");
    if (!seconds)
        GTEST_SKIP() << "make soak SOAK_SECONDS=N";
    // A non-numeric SOAK_SECONDS reads as 0, so no run is made. A run begun before the deadline
    // still finishes after it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(seconds));
    std::random_device device;
    // Two random_device draws fill the seed, one shifted into the upper half.
    std::mt19937_64 pick((static_cast<std::uint64_t>(device()) << 32) | device());
    while (std::chrono::steady_clock::now() < until)
        Check({pick() % 1000000, kFaults[pick() % std::size(kFaults)]});
}

} // namespace
} // namespace corvane
