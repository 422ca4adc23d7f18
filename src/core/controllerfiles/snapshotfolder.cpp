#include "controllerfiles/snapshotfolder.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "controllerfiles/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace corvane {
namespace {

constexpr const char* kManifestFormat = "corvane-snapshot 1";

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string CrcText(std::span<const std::uint8_t> bytes)
{
    ImageCrc crc;
    return CFormat("%08X", crc.add(bytes));
}

// "file", "size" and "crc32" of a file written into the folder.
bool Describe(QJsonObject& object, const QString& folder, const std::string& relative)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile((folder + "/" + Q(relative)).toStdString(), bytes).ok())
        return false;
    object.insert("file", Q(relative));
    object.insert("size", static_cast<qint64>(bytes.size()));
    object.insert("crc32", Q(CrcText(bytes)));
    return true;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool IsSnapshotFolder(const std::string& path) { return QFileInfo(Q(path)).isDir(); }

Checked CheckSnapshotTarget(const std::string& dir)
{
    const QFileInfo target(Q(dir));
    if (target.exists() && !(target.isDir() && QDir(Q(dir)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                     QDir::Hidden | QDir::System)))
        return Checked::refuse(dir + " already exists; give a new folder for the snapshot.");
    return Checked::pass();
}

SavedSnapshot SaveSnapshotFolder(Snapshot& snapshot, const std::string& dir, Interaction& ui)
{
    SavedSnapshot saved;
    if (const Checked free = CheckSnapshotTarget(dir); !free.ok()) {
        static_cast<Outcome&>(saved) = Outcome::Refused(free.message);
        return saved;
    }
    const QFileInfo target(Q(dir));
    const QString parent = target.absolutePath();
    if (!QDir().mkpath(parent)) {
        static_cast<Outcome&>(saved) = Outcome::Failed("Cannot create the folder " + parent.toStdString() + ".");
        return saved;
    }
    QTemporaryDir building(parent + "/." + target.fileName() + ".partial-XXXXXX");
    if (!building.isValid()) {
        static_cast<Outcome&>(saved) =
            Outcome::Failed("Cannot create a folder in " + parent.toStdString() + ": " + building.errorString().toStdString());
        return saved;
    }
    const QString root = building.path();
    const auto fail = [&](const std::string& text) {
        static_cast<Outcome&>(saved) = Outcome::Failed(text);
        return saved;
    };
    const auto write = [&](const std::string& relative, std::span<const std::uint8_t> bytes) {
        const FileResult written = WriteFileAtomic((root + "/" + Q(relative)).toStdString(), bytes);
        return written.ok() ? std::string() : "Unable to write " + dir + "/" + relative + ": " + written.detail;
    };

    QJsonArray parts;
    for (const SnapshotPartInfo& info : kSnapshotParts)
        if (snapshot.parts.has(info.part))
            parts.append(info.name);
    QJsonArray files;
    if (snapshot.config) {
        if (const std::string problem = write("config.mlb", EncodeDataFile(*snapshot.config)); !problem.empty())
            return fail(problem);
        QJsonObject entry{{"document", "config"}};
        Describe(entry, root, "config.mlb");
        files.append(entry);
    }
    if (!snapshot.files.empty() && !QDir(root).mkdir(kSnapshotImages))
        return fail("Unable to create " + dir + "/" + kSnapshotImages);
    for (SnapshotFile& file : snapshot.files) {
        const ControllerFileEntry& registered = ControllerFileOf(file.id);
        const SnapshotPartInfo& info = PartOfFile(file.id);
        QJsonObject entry{{"document", info.name}, {"controllerFile", registered.kind.remoteName},
                          {"present", file.present}};
        if (file.present) {
            const std::string imagePath = std::string(kSnapshotImages) + "/" + registered.kind.remoteName;
            if (const std::string problem = write(imagePath, file.image); !problem.empty())
                return fail(problem);
            QJsonObject image;
            Describe(image, root, imagePath);
            entry.insert("image", image);
            NullProgress quiet;
            TrackingInteraction shown(ui);
            const Outcome decoded =
                registered.decodeToDocument(file.image, (root + "/" + info.documentFile).toStdString(), shown, quiet);
            if (decoded.completed()) {
                Describe(entry, root, info.documentFile);
            } else {
                file.decodeProblem = decoded.message.empty() ? shown.lastMessage() : decoded.message;
                if (file.decodeProblem.empty())
                    file.decodeProblem = "the image could not be decoded";
                entry.insert("decodeProblem", Q(file.decodeProblem));
                saved.decodeProblems.push_back(std::string(registered.kind.remoteName) + ": " + file.decodeProblem);
            }
        }
        files.append(entry);
    }
    const QJsonObject manifest{
        {"format", kManifestFormat},
        {"toolRevision", Q(snapshot.toolRevision)},
        {"time", Q(snapshot.time)},
        {"link", QJsonObject{{"port", Q(snapshot.linkPort)}, {"address", Q(snapshot.linkAddress)}}},
        {"firmwareCrc", Q(snapshot.firmwareCrc)},
        {"parts", parts},
        {"files", files},
    };
    const QByteArray json = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    if (const std::string problem = write(kSnapshotManifest, std::span(reinterpret_cast<const std::uint8_t*>(json.data()),
                                                                        static_cast<std::size_t>(json.size())));
        !problem.empty())
        return fail(problem);

    // Into place: an empty folder there gives way first.
    if (target.exists() && !QDir().rmdir(Q(dir)))
        return fail("Unable to replace the empty folder " + dir + ".");
    if (std::rename(root.toLocal8Bit().constData(), QFile::encodeName(Q(dir)).constData()) != 0)
        return fail("Unable to move the snapshot into " + dir + ": " + std::strerror(errno));
    building.setAutoRemove(false);
    QFile::setPermissions(Q(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
    return saved;
}

std::optional<SnapshotPart> PartOfDocumentFile(const std::string& path, const std::string& reportType,
                                               std::string& error)
{
    const std::string name = Lower(QFileInfo(Q(path)).fileName().toStdString());
    const std::string suffix = Lower(QFileInfo(Q(path)).suffix().toStdString());
    if (const ControllerFileEntry* image = FindControllerFile(name))
        return PartOfFile(image->kind.id).part;
    if (suffix == "mlb")
        return SnapshotPart::Config;
    if (suffix == "eqb")
        return SnapshotPart::Equations;
    if (suffix == "dpb")
        return SnapshotPart::Display;
    if (suffix == "lgb")
        return SnapshotPart::Translation;
    if (name == "cards.txt" || suffix == "crd")
        return SnapshotPart::Cards;
    if (suffix == "rpb") {
        std::string type = reportType;
        if (type.empty() && name.find("prove") != std::string::npos)
            type = "prove";
        else if (type.empty() && name.find("transaction") != std::string::npos)
            type = "transaction";
        if (type == "transaction")
            return SnapshotPart::Transaction;
        if (type == "prove")
            return SnapshotPart::Prove;
        error = path + " is a report layout: give --type transaction or --type prove.";
        return std::nullopt;
    }
    error = path + " is not a snapshot folder, a data file (.mlb), a document (.eqb, .rpb, .dpb, .lgb, "
                   "cards.txt) or a controller file (EQUATION.CFG ...).";
    return std::nullopt;
}

OutcomeWith<Snapshot> LoadSnapshotSource(const std::string& path, const std::string& reportType, Interaction& ui)
{
    OutcomeWith<Snapshot> loaded;
    Snapshot& snapshot = loaded.value;
    const auto refuse = [&](const std::string& text) {
        loaded.outcome = Outcome::Refused(text);
        return std::move(loaded);
    };
    const auto loadConfig = [&](const std::string& file) -> std::string {
        std::vector<std::uint8_t> bytes;
        if (const FileResult read = ReadWholeFile(file, bytes, kLargestDataFile); !read.ok())
            return LoadFailureText(read, file);
        snapshot.config = std::make_unique<CCorvaneDoc>();
        if (const FileResult decoded = DecodeDataFile(bytes, *snapshot.config, ui); !decoded.ok())
            return LoadFailureText(decoded, file);
        return {};
    };

    if (!IsSnapshotFolder(path)) {
        if (!QFileInfo::exists(Q(path)))
            return refuse(path + " does not exist.");
        std::string error;
        const auto part = PartOfDocumentFile(path, reportType, error);
        if (!part)
            return refuse(error);
        snapshot.parts.add(*part);
        if (*part == SnapshotPart::Config) {
            if (const std::string problem = loadConfig(path); !problem.empty())
                return refuse(problem);
            return loaded;
        }
        const SnapshotPartInfo& info = PartInfo(*part);
        SnapshotFile file{*info.fileId, true, {}, {}, {}};
        if (FindControllerFile(QFileInfo(Q(path)).fileName().toStdString())) {
            if (const FileResult read = ReadWholeFile(path, file.image); !read.ok())
                return refuse(LoadFailureText(read, path));
        } else {
            file.documentPath = path;
        }
        snapshot.files.push_back(std::move(file));
        return loaded;
    }

    const QString root = Q(path);
    std::vector<std::uint8_t> manifestBytes;
    const std::string manifestPath = (root + "/" + kSnapshotManifest).toStdString();
    if (!ReadWholeFile(manifestPath, manifestBytes, 1u << 20).ok())
        return refuse(path + " is not a snapshot folder: it has no readable " + kSnapshotManifest + ".");
    QJsonParseError parseError{};
    const QJsonDocument json = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(manifestBytes.data()), static_cast<qsizetype>(manifestBytes.size())),
        &parseError);
    const QJsonObject manifest = json.object();
    if (json.isNull() || !json.isObject() || manifest.value("format").toString() != kManifestFormat)
        return refuse(manifestPath + " is not a snapshot manifest.");
    snapshot.time = manifest.value("time").toString().toStdString();
    snapshot.toolRevision = manifest.value("toolRevision").toString().toStdString();
    snapshot.firmwareCrc = manifest.value("firmwareCrc").toString().toStdString();
    snapshot.linkPort = manifest.value("link").toObject().value("port").toString().toStdString();
    snapshot.linkAddress = manifest.value("link").toObject().value("address").toString().toStdString();
    for (const QJsonValue& value : manifest.value("parts").toArray()) {
        const auto part = PartNamed(value.toString().toStdString());
        if (!part)
            return refuse(manifestPath + " names an unknown part \"" + value.toString().toStdString() + "\".");
        snapshot.parts.add(*part);
    }
    QJsonObject entries;
    for (const QJsonValue& value : manifest.value("files").toArray())
        entries.insert(value.toObject().value("document").toString(), value);

    if (snapshot.parts.has(SnapshotPart::Config)) {
        if (const std::string problem = loadConfig((root + "/config.mlb").toStdString()); !problem.empty())
            return refuse(problem);
    }
    for (const ControllerFileEntry& registered : ControllerFiles()) {
        const SnapshotPartInfo& info = PartOfFile(registered.kind.id);
        if (!snapshot.parts.has(info.part))
            continue;
        const QJsonObject entry = entries.value(info.name).toObject();
        SnapshotFile file{registered.kind.id, entry.value("present").toBool(), {}, {}, {}};
        const std::string imagePath = (root + "/" + kSnapshotImages + "/" + registered.kind.remoteName).toStdString();
        const std::string documentPath = (root + "/" + info.documentFile).toStdString();
        const bool hasImage = file.present && QFileInfo::exists(Q(imagePath));
        if (hasImage) {
            if (const FileResult read = ReadWholeFile(imagePath, file.image); !read.ok())
                return refuse(LoadFailureText(read, imagePath));
        }
        // The document stands for the file when it was edited since, or is all there is.
        if (QFileInfo::exists(Q(documentPath))) {
            std::vector<std::uint8_t> document;
            if (const FileResult read = ReadWholeFile(documentPath, document); !read.ok())
                return refuse(LoadFailureText(read, documentPath));
            if (!hasImage || CrcText(document) != entry.value("crc32").toString().toStdString() ||
                static_cast<qint64>(document.size()) != entry.value("size").toInteger(-1)) {
                file.documentPath = documentPath;
                file.present = true;
            }
        } else if (file.present && !hasImage) {
            return refuse(path + " has lost " + registered.kind.remoteName + ": neither images/" +
                          registered.kind.remoteName + " nor " + info.documentFile + " is there.");
        }
        snapshot.files.push_back(std::move(file));
    }
    return loaded;
}

} // namespace corvane
