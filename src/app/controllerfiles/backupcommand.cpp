/*
 * Backs up the controller of a document's link into a new snapshot folder. DefaultSnapshotFolder
 * proposes a free folder name next to the data file. RunBackUpController asks for the folder,
 * checks it, reads the snapshot, saves it and reports the result in one message. Each step stops
 * at its first failure with a warning, so a read that stops early writes nothing. Codes the
 * controller did not give and images that could not be decoded are listed after the success line.
 */
#include "controllerfiles/backupcommand.h"

#include "common/cformat.h"
#include "common/interaction.h"
#include "common/shownlist.h"
#include "configdoc/corvanedoc.h"
#include "controllerfiles/controllerreview.h"
#include "controllerfiles/snapshotfolder.h"

#include <QDir>
#include <QFileInfo>

namespace corvane::app {
namespace {

constexpr const char* kCaption = "Back Up Controller";

// Appends a blank line, the heading and the lines ShownList yields. An empty list adds nothing, so
// the heading never appears alone.
void AddListed(std::string& text, const std::string& heading, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    text += "\n\n" + heading;
    for (const std::string& line : ShownList(lines.size(), [&](std::size_t i) { return lines[i]; }))
        text += "\n" + line;
}

} // namespace

std::string DefaultSnapshotFolder(const CCorvaneDoc& doc)
{
    // A document with no path uses its title as the base name and the working folder as its place;
    // e.g. path "/data/plant.cfg" gives "/data/plant-snapshot-<time>".
    const QFileInfo file(QString::fromStdString(doc.pathName().empty() ? doc.title() : doc.pathName()));
    const QString folder = doc.pathName().empty() ? QDir::currentPath() : file.absolutePath();
    const QString base = folder + QLatin1Char('/') + file.completeBaseName() + QStringLiteral("-snapshot-") +
                         QString::fromStdString(CompactSnapshotTime());
    QString chosen = base;
    // A name already taken gets "-2", "-3", … appended until one is free; if base and base-2
    // exist, base-3 is chosen.
    for (int n = 2; QFileInfo::exists(chosen); ++n)
        chosen = base + QLatin1Char('-') + QString::number(n);
    return chosen.toStdString();
}

void RunBackUpController(QWidget* frame, const CCorvaneDoc& doc, const Settings& settings, Interaction& ui)
{
    FileDialogRequest request;
    request.title = "Back Up Controller to a New Folder";
    request.defaultName = DefaultSnapshotFolder(doc);
    request.save = true;
    const std::optional<std::string> chosen = ui.askFile(request);
    if (!chosen)
        return;
    const std::string dir = *chosen;
    // The target is checked before the controller is read, so an unusable folder stops here with
    // the check's own message.
    if (const Checked free = CheckSnapshotTarget(dir); !free.ok()) {
        ui.showMessage(free.message, kCaption, MessageIcon::Warning);
        return;
    }

    // The controller files travel by FTP: a serial link keeps the configuration alone.
    SnapshotParts parts = SnapshotParts::All();
    // A nonzero commPort is a serial link: the part set is emptied and only the configuration is
    // added back.
    if (doc.commPort != 0) {
        parts = SnapshotParts::None();
        parts.add(SnapshotPart::Config);
    }
    TakenSnapshot taken = ReadControllerSnapshot(frame, doc, parts, std::nullopt, settings, ui);
    if (!taken.completed()) {
        // A plain cancel with no message stays silent; any other stop warns that the folder was
        // left unwritten.
        if (!taken.outcome.cancelled() || !taken.outcome.message.empty())
            ui.showMessage((taken.outcome.message.empty() ? std::string() : taken.outcome.message + "\n") +
                               "The snapshot stopped before its end; nothing was written to " + dir + ".",
                           kCaption, MessageIcon::Warning);
        return;
    }
    SavedSnapshot saved = SaveSnapshotFolder(taken.value, dir, ui);
    if (!saved.completed()) {
        ui.showMessage(saved.message, kCaption, MessageIcon::Warning);
        return;
    }
    std::string text = "Snapshot written to " + dir + ".";
    if (doc.commPort != 0)
        text += "\n\nThe controller files need a TCP/IP link; this one kept the configuration alone.";
    AddListed(text, CFormat("The controller did not give %zu code(s):", taken.exceptions.size()), taken.exceptions);
    AddListed(text,
              CFormat("%zu image(s) could not be turned into documents; the images are kept:",
                      saved.decodeProblems.size()),
              saved.decodeProblems);
    // The report is an information message only when every code was read and every image decoded;
    // otherwise the same text is a warning.
    const bool whole = taken.exceptions.empty() && saved.decodeProblems.empty();
    ui.showMessage(text, kCaption, whole ? MessageIcon::Information : MessageIcon::Warning);
}

} // namespace corvane::app
