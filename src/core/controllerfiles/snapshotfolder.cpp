/*
 * Saves a Snapshot as a folder and loads one back; a lone data file, document or controller file
 * can also load as a one-part snapshot. A save builds everything in a hidden temporary folder:
 * config.mlb, each present image under kSnapshotImages, each image decoded to its document and
 * built back to detect loss, and last a manifest giving each file's size and CRC-32. That folder
 * is then renamed into place, or its entries are moved into an existing empty folder. A load reads
 * the manifest, checks that parts and files agree and that each file matches its size and CRC-32,
 * and lets a document edited since stand for its image. ContentOfImage and ContentOfDocument check
 * that bytes really are the kind they claim to be.
 */
#include "controllerfiles/snapshotfolder.h"

#include "common/atomicfile.h"
#include "common/cformat.h"
#include "common/crc32.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "configdoc/corvanedoc.h"
#include "configdoc/datafile.h"
#include "controllerfiles/content.h"
#include "controllerfiles/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

// Written into every manifest and required of every one a load accepts; any other format text is
// refused.
constexpr const char* kManifestFormat = "corvane-snapshot 1";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The CRC-32 as eight upper-case hex digits, the form stored in the manifest and compared with it.
std::string CrcText(std::span<const std::uint8_t> bytes)
{
    ImageCrc crc;
    return CFormat("%08X", crc.add(bytes));
}

// "file", "size" and "crc32" of a file written into the folder.
bool Describe(QJsonObject& object, const QString& folder, const std::string& relative)
{
    // Reads back what was just written, so the size and CRC describe the file on disk. On a read
    // failure nothing is added and the entry has no size or crc32, which a later load takes with a
    // warning.
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile((folder + "/" + Q(relative)).toStdString(), bytes).ok())
        return false;
    object.insert("file", Q(relative));
    object.insert("size", static_cast<qint64>(bytes.size()));
    object.insert("crc32", Q(CrcText(bytes)));
    return true;
}

// Lowers each byte with std::tolower, so that names and extensions below compare without case.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A JSON value as written, for a message: "[]", "\"config\"", "7".
std::string JsonText(const QJsonValue& value)
{
    // Wraps the value in a one-element array so that any JSON value, scalars included, can be
    // serialised, then strips the brackets; [7] becomes 7. An absent key gives the word missing.
    if (value.isUndefined())
        return "missing";
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2).toStdString();
}

// Why an image cannot be read as the kind's; empty when it can.
std::string ImageProblem(ControllerFileId id, std::span<const std::uint8_t> image)
{
    // Messages go nowhere but the last one is kept, so the reason comes from the outcome first,
    // then from the last message the decode tried to show, then a fixed text.
    SilentInteraction quiet;
    TrackingInteraction shown(quiet);
    const auto content = ContentOfImage(id, image, shown);
    if (content.completed())
        return {};
    if (!content.outcome.message.empty())
        return content.outcome.message;
    return shown.lastMessage().empty() ? "it does not decode" : shown.lastMessage();
}

// How a decoded document builds back to its image.
struct BuildBack {
    std::string difference; // the first, in words; empty when byte for byte the same
    bool losesContent = false; // the difference is in the content, in the editor's terms
};

// The first place where the image `rebuilt` parts from `image`: a content
// line when their content differs, else a byte offset (a header field the
// read does not keep, such as an equation set's name).
BuildBack FirstDifference(ControllerFileId id, std::span<const std::uint8_t> image,
                          std::span<const std::uint8_t> rebuilt)
{
    SilentInteraction quiet;
    const auto before = ContentOfImage(id, image, quiet);
    const auto after = ContentOfImage(id, rebuilt, quiet);
    if (!before.completed() || !after.completed())
        return {"the document builds an image that cannot be read", true};
    // Every key of the image must appear in the rebuild with the same text, and any key left over
    // in built is one the document adds. All of these lose content.
    std::map<std::string, std::string> built;
    for (const ContentLine& line : after.value)
        built.emplace(line.key, line.text);
    for (const ContentLine& line : before.value) {
        const auto found = built.find(line.key);
        if (found == built.end())
            return {line.key + ": the image has " + line.text + ", the document nothing", true};
        if (found->second != line.text)
            return {line.key + ": the image has " + line.text + ", the document " + found->second, true};
        built.erase(found);
    }
    for (const ContentLine& line : after.value)
        if (built.contains(line.key))
            return {line.key + ": the document adds " + line.text, true};
    // Content agrees, so only the first differing byte or a size difference is reported, and
    // losesContent stays false. For example, images of 10 and 12 bytes that agree over their first
    // 10 give "the image is 10 bytes, the document builds 12".
    const std::size_t common = std::min(image.size(), rebuilt.size());
    const auto parted = std::mismatch(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(common),
                                      rebuilt.begin());
    const std::size_t offset = static_cast<std::size_t>(parted.first - image.begin());
    if (offset == common)
        return {CFormat("the image is %zu bytes, the document builds %zu", image.size(), rebuilt.size())};
    return {CFormat("byte offset %zu: the image has 0x%02X, the document builds 0x%02X", offset, *parted.first,
                    *parted.second)};
}

// How the document at `documentPath` builds back to `image`.
BuildBack BuildBackOf(const ControllerFileEntry& registered, std::span<const std::uint8_t> image,
                      const std::string& documentPath)
{
    SilentInteraction quiet;
    TrackingInteraction shown(quiet);
    NullProgress progress;
    // Builds the saved document the way a write would. A document that does not build counts as
    // losing content, with the outcome's reason or else the last message shown.
    const auto built = registered.buildFromDocument(documentPath, shown, progress);
    if (!built.completed()) {
        const std::string why = built.outcome.message.empty() ? shown.lastMessage() : built.outcome.message;
        return {"it does not build" + (why.empty() ? std::string() : ": " + why), true};
    }
    // The same length and the same bytes give an empty difference, with nothing lost.
    if (std::equal(built.value.begin(), built.value.end(), image.begin(), image.end()))
        return {};
    return FirstDifference(registered.kind.id, image, built.value);
}

// A folder marked read-only, or one this process cannot write into. The
// mode is asked as well, so that a read-only mark holds for root too.
// The link as used: "port" and "address" as the data file names them, then
// the ports (TCP/IP) or the COM port and framed address (serial), so that a
// snapshot can be put back over the same link.
QJsonObject LinkJson(const Snapshot& snapshot)
{
    // Only recorded values are written. Ports of 0 and a frame address below 0 are left out, so
    // ReadLink's defaults bring them back as not recorded.
    QJsonObject link{{"port", Q(snapshot.linkPort)}, {"address", Q(snapshot.linkAddress)}};
    if (snapshot.linkTcpPort != 0)
        link.insert("tcpPort", snapshot.linkTcpPort);
    if (snapshot.linkFtpPort != 0)
        link.insert("ftpPort", snapshot.linkFtpPort);
    if (snapshot.linkComPort != 0)
        link.insert("comPort", snapshot.linkComPort);
    if (snapshot.linkFrameAddress >= 0)
        link.insert("controllerAddress", snapshot.linkFrameAddress);
    return link;
}

// Ports outside their range are taken as not recorded.
void ReadLink(const QJsonObject& link, Snapshot& snapshot)
{
    snapshot.linkPort = link.value("port").toString().toStdString();
    snapshot.linkAddress = link.value("address").toString().toStdString();
    // A missing or non-integer key gives absent through toInt's default, and so does a number
    // outside low..high. For example, tcpPort 70000 reads as 0 and controllerAddress 300 as -1.
    const auto number = [&](const char* key, int low, int high, int absent) {
        const int n = link.value(key).toInt(absent);
        return n >= low && n <= high ? n : absent;
    };
    snapshot.linkTcpPort = static_cast<std::uint16_t>(number("tcpPort", 1, 65535, 0));
    snapshot.linkFtpPort = static_cast<std::uint16_t>(number("ftpPort", 1, 65535, 0));
    // COM ports 1 to 99 and framed addresses 0 to 255 are the ranges accepted.
    snapshot.linkComPort = number("comPort", 1, 99, 0);
    snapshot.linkFrameAddress = number("controllerAddress", 0, 255, -1);
}

// A failed stat counts as not read-only. Otherwise the folder is read-only when its mode has no
// write bit at all, or when access() denies write and search.
bool ReadOnlyFolder(const std::string& dir)
{
    const QByteArray name = QFile::encodeName(Q(dir));
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name.constData(), W_OK | X_OK) != 0;
}

// Moves every entry of `from` into `into`, the manifest last; on a failure
// the entries moved so far go back, and the reason is returned.
std::string MoveEntries(const QString& from, const QString& into)
{
    // Hidden and system entries are included so that nothing from the temporary folder is left
    // out. The manifest is moved to the end, so it reaches the target only after every file it
    // describes.
    QStringList names = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(kSnapshotManifest);
    names.append(kSnapshotManifest);
    QStringList moved;
    for (const QString& name : names) {
        const QByteArray source = QFile::encodeName(from + "/" + name);
        const QByteArray target = QFile::encodeName(into + "/" + name);
        // On the first failed rename, the entries already moved are renamed back, with their
        // errors ignored, and the failing name is returned with strerror's text.
        if (std::rename(source.constData(), target.constData()) != 0) {
            const std::string reason = std::strerror(errno);
            for (const QString& back : moved)
                (void)std::rename(QFile::encodeName(into + "/" + back).constData(),
                                  QFile::encodeName(from + "/" + back).constData());
            return name.toStdString() + ": " + reason;
        }
        moved.append(name);
    }
    return {};
}

} // namespace

// Any directory counts here; whether it holds a manifest is checked only when it is loaded.
bool IsSnapshotFolder(const std::string& path) { return QFileInfo(Q(path)).isDir(); }

Checked CheckSnapshotTarget(const std::string& dir)
{
    const QFileInfo target(Q(dir));
    // An existing path is allowed only as a directory that is empty, hidden and system entries
    // included; a file, or a directory with anything in it, is refused.
    if (target.exists() && !(target.isDir() && QDir(Q(dir)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                     QDir::Hidden | QDir::System)))
        return Checked::refuse(dir + " already exists; give a new folder for the snapshot.");
    // Refused here, so that no partial folder is built inside a target that the final moves could
    // not write into.
    if (target.exists() && ReadOnlyFolder(dir))
        return Checked::refuse(dir + " is a read-only folder; give a new folder for the snapshot, or an empty one "
                                     "that can be written to.");
    return Checked::pass();
}

SavedSnapshot SaveSnapshotFolder(Snapshot& snapshot, const std::string& dir, Interaction& ui)
{
    SavedSnapshot saved;
    // Refuses before anything is written, with the same check a caller can run ahead of time.
    if (const Checked free = CheckSnapshotTarget(dir); !free.ok()) {
        static_cast<Outcome&>(saved) = Outcome::Refused(free.message);
        return saved;
    }
    const QFileInfo target(Q(dir));
    // An empty folder that is there is kept (its permissions and owner): the
    // snapshot is built inside it and its entries moved up. Otherwise it is
    // built beside and renamed into place.
    const bool existing = target.exists();
    // For an existing target the temporary folder goes inside it; otherwise it goes into the new
    // folder's parent, which mkpath creates together with any missing ancestors. Either way the
    // final rename or moves stay within that parent.
    const QString parent = existing ? target.absoluteFilePath() : target.absolutePath();
    if (!existing && !QDir().mkpath(parent)) {
        static_cast<Outcome&>(saved) = Outcome::Failed("Cannot create the folder " + parent.toStdString() + ".");
        return saved;
    }
    // A dot-prefixed name whose XXXXXX QTemporaryDir fills in; a target named snap gets
    // .snap.partial-XXXXXX beside it. QTemporaryDir removes the folder on scope exit unless
    // auto-remove is turned off, so each failure return removes what was built.
    QTemporaryDir building(existing ? parent + "/.snapshot.partial-XXXXXX"
                                    : parent + "/." + target.fileName() + ".partial-XXXXXX");
    if (!building.isValid()) {
        static_cast<Outcome&>(saved) =
            Outcome::Failed("Cannot create a folder in " + parent.toStdString() + ": " + building.errorString().toStdString());
        return saved;
    }
    const QString root = building.path();
    // Sets the failure on saved's Outcome base and returns saved with any problems gathered so
    // far.
    const auto fail = [&](const std::string& text) {
        static_cast<Outcome&>(saved) = Outcome::Failed(text);
        return saved;
    };
    // Each file is written atomically into the building folder, but a failure message names its
    // final place under dir.
    const auto write = [&](const std::string& relative, std::span<const std::uint8_t> bytes) {
        const FileResult written = WriteFileAtomic((root + "/" + Q(relative)).toStdString(), bytes);
        return written.ok() ? std::string() : "Unable to write " + dir + "/" + relative + ": " + written.detail;
    };

    // The parts are listed by name in kSnapshotParts order.
    QJsonArray parts;
    for (const SnapshotPartInfo& info : kSnapshotParts)
        if (snapshot.parts.has(info.part))
            parts.append(info.name);
    QJsonArray files;
    // config.mlb is written only when the snapshot holds a configuration document. Its entry has
    // no present flag.
    if (snapshot.config) {
        if (const std::string problem = write("config.mlb", EncodeDataFile(*snapshot.config)); !problem.empty())
            return fail(problem);
        QJsonObject entry{{"document", "config"}};
        Describe(entry, root, "config.mlb");
        files.append(entry);
    }
    // The images folder is made whenever there are file entries, even if none of them is present.
    if (!snapshot.files.empty() && !QDir(root).mkdir(kSnapshotImages))
        return fail("Unable to create " + dir + "/" + kSnapshotImages);
    // Every file gets an entry with its remote name and presence. Only a present file gets an
    // image, a decoded document and a build-back check.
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
            // TrackingInteraction passes messages on to ui, so the person sees decode messages and
            // the last one is kept for decodeProblem.
            TrackingInteraction shown(ui);
            const Outcome decoded =
                registered.decodeToDocument(file.image, (root + "/" + info.documentFile).toStdString(), shown, quiet);
            if (decoded.completed()) {
                // The decoded document's size and CRC go on the file's own entry. A load compares
                // against them to tell whether the document was edited since.
                Describe(entry, root, info.documentFile);
                const BuildBack back =
                    BuildBackOf(registered, file.image, (root + "/" + info.documentFile).toStdString());
                // buildsBack is true only when the rebuild is byte for byte the image.
                // buildDifference and buildLosesContent are added only when it is not.
                entry.insert("buildsBack", back.difference.empty());
                if (!back.difference.empty()) {
                    entry.insert("buildDifference", Q(back.difference));
                    entry.insert("buildLosesContent", back.losesContent);
                }
                // Only a content loss is set on the file and reported to the caller; a difference
                // in bytes alone stays in the manifest only.
                if (back.losesContent) {
                    file.buildLoss = back.difference;
                    saved.buildLosses.push_back(std::string(registered.kind.remoteName) + ": " + info.documentFile +
                                                " does not build back to the image; " + back.difference);
                }
            } else {
                // The reason comes from the outcome, else the last message shown, else a fixed
                // text, so decodeProblem is never empty.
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
        {"link", LinkJson(snapshot)},
        {"firmwareCrc", Q(snapshot.firmwareCrc)},
        {"parts", parts},
        {"files", files},
    };
    // The manifest is written after every file it describes, as indented JSON.
    const QByteArray json = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    if (const std::string problem = write(kSnapshotManifest, std::span(reinterpret_cast<const std::uint8_t*>(json.data()),
                                                                        static_cast<std::size_t>(json.size())));
        !problem.empty())
        return fail(problem);

    // An existing empty target keeps its permissions and owner. The entries move into it, and the
    // emptied temporary folder is removed on return.
    if (existing) {
        if (const std::string problem = MoveEntries(root, target.absoluteFilePath()); !problem.empty())
            return fail("Unable to move the snapshot into " + dir + ": " + problem);
        return saved;
    }
    // A new target: the whole building folder is renamed to dir. Auto-remove is turned off only
    // after the rename has succeeded, so the destructor leaves the temporary path alone.
    if (std::rename(root.toLocal8Bit().constData(), QFile::encodeName(Q(dir)).constData()) != 0)
        return fail("Unable to move the snapshot into " + dir + ": " + std::strerror(errno));
    building.setAutoRemove(false);
    // Gives the renamed folder rwxr-xr-x: the owner may write, while group and others may only
    // read and enter.
    QFile::setPermissions(Q(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
    return saved;
}

// Decides which part a single file belongs to. It tries, in order: a controller file name, the
// .mlb extension, then the kinds' document extensions or the names a snapshot gives its documents.
std::optional<SnapshotPart> PartOfDocumentFile(const std::string& path, const std::string& reportType,
                                               std::string& error)
{
    const std::string name = Lower(QFileInfo(Q(path)).fileName().toStdString());
    const std::string suffix = Lower(QFileInfo(Q(path)).suffix().toStdString());
    // name is lower case, but FindControllerFile compares without case, so controller file names
    // still match.
    if (const ControllerFileEntry* image = FindControllerFile(name))
        return PartOfFile(image->kind.id).part;
    if (suffix == "mlb")
        return SnapshotPart::Config;
    // The parts whose documents the file may hold: by extension, or by the
    // name a snapshot gives the document.
    std::vector<const SnapshotPartInfo*> candidates;
    std::string documents;
    for (const ControllerFileEntry& entry : ControllerFiles()) {
        const SnapshotPartInfo& info = PartOfFile(entry.kind.id);
        if (suffix == entry.kind.documentExtension || name == info.documentFile)
            candidates.push_back(&info);
        // Builds the list for the error message, each item once: the snapshot's document name for
        // kinds with readsAs set, else the extension with its dot.
        const std::string shown =
            entry.kind.readsAs ? info.documentFile : "." + std::string(entry.kind.documentExtension);
        if (documents.find(shown) == std::string::npos)
            documents += ", " + shown;
    }
    if (candidates.size() == 1)
        return candidates.front()->part;
    // With more than one candidate, --type chooses. Without it, the candidates are tried from last
    // to first for a part name that appears in the file name. A name holding both prove and
    // display therefore picks display, which comes later in registry order.
    if (candidates.size() > 1) {
        // A layout more than one part takes: the one --type names, or the one its name says.
        std::string type = reportType;
        for (auto it = candidates.rbegin(); type.empty() && it != candidates.rend(); ++it)
            if (name.find((*it)->name) != std::string::npos)
                type = (*it)->name;
        std::string types;
        for (const SnapshotPartInfo* candidate : candidates) {
            // A --type that names none of the candidates falls through to the error, which lists
            // the choices, such as "give --type transaction or --type prove".
            if (type == candidate->name)
                return candidate->part;
            types += std::string(types.empty() ? "" : " or ") + "--type " + candidate->name;
        }
        error = path + " is a report layout: give " + types + ".";
        return std::nullopt;
    }
    // substr(2) drops the ", " added before the first document.
    error = path + " is not a snapshot folder, a data file (.mlb), a document (" + documents.substr(2) +
            ") or a controller file (" + ControllerFiles().front().kind.remoteName + " ...).";
    return std::nullopt;
}

OutcomeWith<Snapshot> LoadSnapshotSource(const std::string& path, const std::string& reportType, Interaction& ui)
{
    OutcomeWith<Snapshot> loaded;
    Snapshot& snapshot = loaded.value;
    // Sets Refused and moves the result out; every early return of the load goes through here.
    const auto refuse = [&](const std::string& text) {
        loaded.outcome = Outcome::Refused(text);
        return std::move(loaded);
    };
    // Loads a data file, capped at kLargestDataFile, into a new configuration document. It returns
    // the failure text, or an empty string on success.
    const auto loadConfig = [&](const std::string& file) -> std::string {
        std::vector<std::uint8_t> bytes;
        if (const FileResult read = ReadWholeFile(file, bytes, kLargestDataFile); !read.ok())
            return LoadFailureText(read, file);
        snapshot.config = std::make_unique<CCorvaneDoc>();
        if (const FileResult decoded = DecodeDataFile(bytes, *snapshot.config, ui); !decoded.ok())
            return LoadFailureText(decoded, file);
        return {};
    };

    // A path that is not a directory is taken as one file and becomes a snapshot of exactly one
    // part.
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
        // A single file is always taken as present.
        SnapshotFile file{*info.fileId, true, {}, {}, {}, {}};
        // Checks the file name in its original case. A controller file name is read as an image
        // that must decode; anything else is a document that must load, and then stands for the
        // file.
        if (FindControllerFile(QFileInfo(Q(path)).fileName().toStdString())) {
            if (const FileResult read = ReadWholeFile(path, file.image); !read.ok())
                return refuse(LoadFailureText(read, path));
            if (const std::string problem = ImageProblem(file.id, file.image); !problem.empty())
                return refuse(path + " cannot be read: " + problem);
        } else {
            SilentInteraction quiet;
            TrackingInteraction shown(quiet);
            const auto content = ContentOfDocument(file.id, path, shown);
            if (!content.completed())
                return refuse(content.outcome.message.empty() ? path + " cannot be read: " + shown.lastMessage()
                                                              : content.outcome.message);
            file.documentPath = path;
        }
        snapshot.files.push_back(std::move(file));
        return loaded;
    }

    const QString root = Q(path);
    const std::string folder = QDir::cleanPath(root).toStdString();
    std::vector<std::uint8_t> manifestBytes;
    const std::string manifestPath = folder + "/" + kSnapshotManifest;
    // The manifest is read with a 1 MiB cap.
    if (!ReadWholeFile(manifestPath, manifestBytes, 1u << 20).ok())
        return refuse(path + " is not a snapshot folder: it has no readable " + kSnapshotManifest + ".");
    QJsonParseError parseError{};
    const QJsonDocument json = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(manifestBytes.data()), static_cast<qsizetype>(manifestBytes.size())),
        &parseError);
    const QJsonObject manifest = json.object();
    // A parse failure gives a null document, which is refused here together with a non-object and
    // a wrong format.
    if (json.isNull() || !json.isObject() || manifest.value("format").toString() != kManifestFormat)
        return refuse(manifestPath + " is not a snapshot manifest.");
    snapshot.time = manifest.value("time").toString().toStdString();
    snapshot.toolRevision = manifest.value("toolRevision").toString().toStdString();
    snapshot.firmwareCrc = manifest.value("firmwareCrc").toString().toStdString();
    ReadLink(manifest.value("link").toObject(), snapshot);

    // "parts" and "files" must agree: every part listed has its entry, and
    // every entry is of a part listed.
    const QJsonValue partsValue = manifest.value("parts");
    // An empty or non-array parts list is refused, showing what was found through JsonText.
    if (!partsValue.isArray() || partsValue.toArray().isEmpty())
        return refuse(manifestPath + " does not list the parts of the snapshot: \"parts\" must be a list of config, "
                                     "equations, transaction, prove, display, translation or cards, and it is " +
                      JsonText(partsValue) + ".");
    for (const QJsonValue& value : partsValue.toArray()) {
        const auto part = value.isString() ? PartNamed(value.toString().toStdString()) : std::nullopt;
        if (!part)
            return refuse(manifestPath + " names an unknown part " + JsonText(value) + " in \"parts\".");
        snapshot.parts.add(*part);
    }
    if (!manifest.value("files").isArray())
        return refuse(manifestPath + " has no list of \"files\".");
    // Keyed by part, so a second entry for the same part is caught and the lookups below go
    // straight to the part.
    std::map<SnapshotPart, QJsonObject> entries;
    for (const QJsonValue& value : manifest.value("files").toArray()) {
        const QJsonValue document = value.toObject().value("document");
        const auto part = document.isString() ? PartNamed(document.toString().toStdString()) : std::nullopt;
        if (!part)
            return refuse(manifestPath + " has an entry in \"files\" of no known part: " + JsonText(value) + ".");
        if (!snapshot.parts.has(*part))
            return refuse(manifestPath + " has an entry in \"files\" for " + PartInfo(*part).name +
                          ", a part \"parts\" does not list.");
        if (!entries.emplace(*part, value.toObject()).second)
            return refuse(manifestPath + " has two entries in \"files\" for " + PartInfo(*part).name + ".");
    }
    // The reverse check: every listed part must have an entry in files.
    for (const SnapshotPartInfo& info : kSnapshotParts)
        if (snapshot.parts.has(info.part) && !entries.contains(info.part))
            return refuse(manifestPath + " lists the part " + info.name + " but has no entry for it in \"files\".");

    // A file the manifest describes must be as described; one it gives no
    // size and CRC-32 for (an older manifest) is taken with a warning and
    // rests on its own checks.
    const auto verify = [&](const std::string& relative, std::span<const std::uint8_t> bytes,
                            const QJsonObject& described) -> std::string {
        const std::string shown = folder + "/" + relative;
        // QJsonValue reports every JSON number as a double, so isDouble accepts an integer size.
        if (!described.value("crc32").isString() || !described.value("size").isDouble()) {
            ui.showMessage(manifestPath + " gives no size and CRC-32 for " + relative + "; it is taken as it is.",
                           "Corvane", MessageIcon::Warning);
            return {};
        }
        const std::string crc = CrcText(bytes);
        const qint64 size = static_cast<qint64>(bytes.size());
        // toInteger(-1) gives -1 for a size that is not a whole number, so such a size never
        // matches a real length.
        if (crc == described.value("crc32").toString().toStdString() && size == described.value("size").toInteger(-1))
            return {};
        return CFormat("%s is not the file the snapshot took: it is %lld bytes with CRC-32 %s, the manifest says "
                       "%lld bytes with CRC-32 %s. It was damaged or changed since.",
                       shown.c_str(), static_cast<long long>(size), crc.c_str(),
                       static_cast<long long>(described.value("size").toInteger(-1)),
                       described.value("crc32").toString().toStdString().c_str());
    };
    // True when the size or CRC differ. A missing crc32 reads as text that no CrcText result
    // equals, so it also counts as edited.
    const auto edited = [&](std::span<const std::uint8_t> bytes, const QJsonObject& described) {
        return CrcText(bytes) != described.value("crc32").toString().toStdString() ||
               static_cast<qint64>(bytes.size()) != described.value("size").toInteger(-1);
    };

    if (snapshot.parts.has(SnapshotPart::Config)) {
        // The configuration's document is edited in place (corvane-cli set), so a
        // changed config.mlb is an edit; it must then be a data file as Corvane
        // writes one: loaded whole and saved again to the same bytes.
        const QJsonObject& entry = entries[SnapshotPart::Config];
        const std::string relative = PartInfo(SnapshotPart::Config).documentFile;
        const std::string file = folder + "/" + relative;
        std::vector<std::uint8_t> bytes;
        if (!QFileInfo::exists(Q(file)))
            return refuse(path + " has lost " + relative + ", which the manifest lists.");
        if (const FileResult read = ReadWholeFile(file, bytes, kLargestDataFile); !read.ok())
            return refuse(LoadFailureText(read, file));
        // Only an entry with a crc32 can mark the config as changed. An unchanged one still goes
        // through verify, which warns and passes when the size and CRC are not given.
        const bool changed = entry.value("crc32").isString() && edited(bytes, entry);
        if (!changed)
            if (const std::string mismatch = verify(relative, bytes, entry); !mismatch.empty())
                return refuse(mismatch);
        snapshot.config = std::make_unique<CCorvaneDoc>();
        LoadReport report;
        if (const FileResult decoded = DecodeDataFile(bytes, *snapshot.config, ui, &report); !decoded.ok())
            return refuse(LoadFailureText(decoded, file));
        // whole means the load skipped, converted and dropped no record and found no value out of
        // range.
        const bool whole = report.recordsSkipped == 0 && report.recordsConverted == 0 && report.recordsDropped == 0 &&
                           report.valuesOutOfRange == 0;
        // A changed config.mlb is accepted only as a data file this program would save: it must
        // load whole and re-encode to the same bytes. Otherwise it is refused with verify's size
        // and CRC text.
        if (changed && (!whole || EncodeDataFile(*snapshot.config) != bytes))
            return refuse(verify(relative, bytes, entry) + " It is not a data file as Corvane saves one, so it is "
                                                          "taken as damaged.");
    }

    // Files load in registry order, one for each listed part, and each entry must state present as
    // a boolean.
    for (const ControllerFileEntry& registered : ControllerFiles()) {
        const SnapshotPartInfo& info = PartOfFile(registered.kind.id);
        if (!snapshot.parts.has(info.part))
            continue;
        const QJsonObject& entry = entries[info.part];
        const std::string remote = registered.kind.remoteName;
        if (!entry.value("present").isBool())
            return refuse(manifestPath + " does not say whether the controller has " + remote + ".");
        SnapshotFile file{registered.kind.id, entry.value("present").toBool(), {}, {}, {}, {}};
        const std::string imageRelative = std::string(kSnapshotImages) + "/" + remote;
        const std::string imagePath = folder + "/" + imageRelative;
        const std::string documentPath = folder + "/" + info.documentFile;
        if (file.present) {
            if (!QFileInfo::exists(Q(imagePath)))
                return refuse(path + " has lost " + imageRelative + ", which the manifest lists.");
            if (const FileResult read = ReadWholeFile(imagePath, file.image); !read.ok())
                return refuse(LoadFailureText(read, imagePath));
            // A present image must match the size and CRC stored under its entry's image, and must
            // decode as its kind.
            if (const std::string mismatch = verify(imageRelative, file.image, entry.value("image").toObject());
                !mismatch.empty())
                return refuse(mismatch);
            if (const std::string problem = ImageProblem(registered.kind.id, file.image); !problem.empty())
                return refuse(imagePath + " cannot be read: " + problem);
        }
        // The document stands for the file when it was edited since, or when the
        // controller had no such file and a document was made for it.
        if (QFileInfo::exists(Q(documentPath))) {
            std::vector<std::uint8_t> document;
            if (const FileResult read = ReadWholeFile(documentPath, document); !read.ok())
                return refuse(LoadFailureText(read, documentPath));
            // The document is checked against the size and crc32 on the entry itself, which the
            // save recorded for the decoded document. A present image with an unedited document
            // keeps the image as the file.
            if (!file.present || edited(document, entry)) {
                SilentInteraction quiet;
                TrackingInteraction shown(quiet);
                const auto content = ContentOfDocument(registered.kind.id, documentPath, shown);
                if (!content.completed())
                    return refuse(content.outcome.message.empty() ? documentPath + " cannot be read: " + shown.lastMessage()
                                                                  : content.outcome.message);
                file.documentPath = documentPath;
                // A document made for a file the controller did not have makes the file present.
                file.present = true;
                // A recorded content loss carries over only when buildsBack is false and
                // buildLosesContent is not explicitly false, since the document now stands for the
                // file. A missing buildDifference reads as "it does not build back".
                if (entry.value("buildsBack") == QJsonValue(false) && entry.value("buildLosesContent") != QJsonValue(false))
                    file.buildLoss = entry.value("buildDifference").toString("it does not build back").toStdString();
            }
        }
        snapshot.files.push_back(std::move(file));
    }
    return loaded;
}

} // namespace corvane
