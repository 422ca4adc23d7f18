// A snapshot folder's manifest, as compare and apply read a folder someone
// may have edited or damaged. A folder that reads must compare equal to itself.

#include "common/interaction.h"
#include "controllerfiles/compare.h"
#include "controllerfiles/snapshotfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    QFile manifest(folder.filePath(QStringLiteral("manifest.json")));
    if (!manifest.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    manifest.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    manifest.close();

    SilentInteraction ui;
    auto loaded = LoadSnapshotSource(folder.path().toStdString(), "", ui);
    if (!loaded.completed()) {
        if (loaded.outcome.message.empty()) {
            std::fprintf(stderr, "a refused folder has no message\n");
            std::abort();
        }
        return 0;
    }
    const Comparison self = CompareSnapshots(loaded.value, loaded.value, {}, ui);
    if (!self.differences.empty()) {
        std::fprintf(stderr, "a snapshot differs from itself\n");
        std::abort();
    }
    return 0;
}
