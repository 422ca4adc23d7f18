// The whole controller from a local pellion-sim with its FTP side: a
// snapshot against what it stands on (Read All, then the six files downloaded
// one after another over one FTP login), and compare of two snapshot folders.
// Targets: the snapshot no slower than that baseline; compare of two folders
// in memory under 50 ms.

#include "common/interaction.h"
#include "common/ipv4.h"
#include "common/progress.h"
#include "common/settings.h"
#include "configdoc/corvanedoc.h"
#include "controllerfiles/compare.h"
#include "controllerfiles/registry.h"
#include "controllerfiles/snapshotfolder.h"
#include "device/connection.h"
#include "device/readdump.h"
#include "transfer/curlftpclient.h"

#include "benchsimulator.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>


#include <string>
#include <vector>

namespace corvane {
namespace {

constexpr const char* kCode = "4711";

// One simulator with its FTP side for the whole run, stopped at exit.
class Simulator {
public:
    static BenchSimulator& instance()
    {
        static Simulator sim;
        return sim.process_;
    }

private:
    QTemporaryDir root_;
    BenchSimulator process_{{"--tcp", "0", "--ftp-root", root_.path().toStdString(), "--access-code", kCode}, 2};
};

class CodeInteraction : public SilentInteraction {
public:
    std::optional<std::string> askAccessCode() override { return std::string(kCode); }
};

// A document on the simulator's link.
struct Site {
    Settings settings{"/dev/null"};
    CodeInteraction ui;
    CCorvaneDoc doc;
    ControllerLink& link = InstallLink(doc, settings, ui);
    NullProgress progress;

    Site()
    {
        link.overrides.tcpPort = Simulator::instance().port();
        doc.commPort = 0;
        doc.controllerAddress = 0x7F000001;
    }
};

void BM_ReadAllThenSixDownloadsOneLogin(benchmark::State& state)
{
    Site site;
    for (auto _ : state) {
        if (!ReadAll(site.doc, site.link, site.progress).completed()) {
            state.SkipWithError("Read All failed");
            return;
        }
        auto ftp = MakeCurlFtpClient();
        if (ftp->connect({"127.0.0.1", Simulator::instance().ftpPort(), "Corvane", kCode, false}) != 0 ||
            ftp->setCurrentDirectory("CONFIG") != 0) {
            state.SkipWithError("FTP login failed");
            return;
        }
        // Into memory, as a snapshot holds them before it writes its folder.
        std::vector<char> block(64 * 1024);
        for (const ControllerFileEntry& entry : ControllerFiles()) {
            std::vector<char> bytes;
            if (ftp->openFile(entry.kind.remoteName, FtpOpenMode::Read) != 0) {
                state.SkipWithError("download failed");
                return;
            }
            for (long n; (n = ftp->read(block.data(), block.size())) > 0;)
                bytes.insert(bytes.end(), block.begin(), block.begin() + n);
            if (ftp->closeFile() != 0) {
                state.SkipWithError("download failed");
                return;
            }
            benchmark::DoNotOptimize(bytes.data());
        }
        ftp->disconnect();
    }
}
BENCHMARK(BM_ReadAllThenSixDownloadsOneLogin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TakeSnapshot(benchmark::State& state)
{
    Site site;
    for (auto _ : state) {
        TakenSnapshot taken = TakeSnapshot(site.doc, site.link,
                                           {SnapshotParts::All(), Simulator::instance().ftpPort(), {}, std::nullopt},
                                           site.ui, site.progress);
        if (!taken.completed()) {
            state.SkipWithError(taken.outcome.message.c_str());
            return;
        }
        benchmark::DoNotOptimize(taken.value.files.size());
    }
}
BENCHMARK(BM_TakeSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

// What "corvane-cli snapshot" does: taken, decoded and written as a folder.
void BM_SnapshotIntoAFolder(benchmark::State& state)
{
    Site site;
    QTemporaryDir scratch;
    int n = 0;
    for (auto _ : state) {
        TakenSnapshot taken = TakeSnapshot(site.doc, site.link,
                                           {SnapshotParts::All(), Simulator::instance().ftpPort(), {}, std::nullopt},
                                           site.ui, site.progress);
        if (!taken.completed() ||
            !SaveSnapshotFolder(taken.value, scratch.filePath(QString::number(++n)).toStdString(), site.ui)
                 .completed()) {
            state.SkipWithError("snapshot failed");
            return;
        }
    }
}
BENCHMARK(BM_SnapshotIntoAFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two folders of the same controller. With `byContent` every document of the
// second one counts as edited (its manifest forgets their CRCs), so each of
// the six files is compared line by line, a document against an image.
struct TwoFolders {
    QTemporaryDir scratch;
    std::string a, b;

    explicit TwoFolders(bool byContent)
    {
        Site site;
        a = scratch.filePath("a").toStdString();
        b = scratch.filePath("b").toStdString();
        for (const std::string& folder : {a, b}) {
            TakenSnapshot taken = TakeSnapshot(
                site.doc, site.link, {SnapshotParts::All(), Simulator::instance().ftpPort(), {}, std::nullopt}, site.ui,
                site.progress);
            if (!taken.completed() || !SaveSnapshotFolder(taken.value, folder, site.ui).completed())
                std::abort();
        }
        if (!byContent)
            return;
        const QString manifest = QString::fromStdString(b) + "/manifest.json";
        QFile file(manifest);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray files = object["files"].toArray();
        for (int i = 1; i < files.size(); ++i) {
            QJsonObject entry = files[i].toObject();
            entry["crc32"] = "00000000";
            files[i] = entry;
        }
        object["files"] = files;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(QJsonDocument(object).toJson());
    }
};

void CompareFolders(benchmark::State& state, bool byContent)
{
    TwoFolders folders(byContent);
    SilentInteraction ui;
    for (auto _ : state) {
        auto left = LoadSnapshotSource(folders.a, "", ui);
        auto right = LoadSnapshotSource(folders.b, "", ui);
        const Comparison c = CompareSnapshots(left.value, right.value, {}, ui);
        if (!c.problems.empty()) {
            state.SkipWithError(c.problems.front().c_str());
            return;
        }
        benchmark::DoNotOptimize(c.equalCount);
        state.counters["differences"] = static_cast<double>(c.differences.size());
    }
}

void BM_CompareTwoFolders(benchmark::State& state) { CompareFolders(state, false); }
BENCHMARK(BM_CompareTwoFolders)->Unit(benchmark::kMillisecond);

void BM_CompareTwoFoldersByContent(benchmark::State& state) { CompareFolders(state, true); }
BENCHMARK(BM_CompareTwoFoldersByContent)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvane
