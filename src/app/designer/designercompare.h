#pragma once
// A designer document compared with the controller: its side is the document
// saved to a temporary file (its content as its editor keeps it), and taking
// the controller's side replaces the document with the controller's file,
// decoded as a read decodes it.

#include "common/fileresult.h"
#include "common/progress.h"
#include "controllerfiles/controllerreview.h"
#include "controllerfiles/snapshotlayout.h"
#include "transfer/controllerfile.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace corvane::app {

template <class Doc, FileResult (*Write)(Doc&, const std::string&)>
class DesignerCompareSubject : public CompareSubject {
public:
    // `doc` gives the document as it is now: a replaced one may be a new object.
    using Current = std::function<Doc&()>;
    using Replace = std::function<void(std::unique_ptr<Doc>)>;
    DesignerCompareSubject(const ControllerFile<Doc>& file, Current doc, Replace replace)
        : file_(file), doc_(std::move(doc)), replace_(std::move(replace))
    {
    }

    SnapshotPart part() const override { return PartOfFile(file_.id).part; }

    OutcomeWith<Snapshot> documentSide(Interaction&) override
    {
        OutcomeWith<Snapshot> side;
        if (!scratch_.isValid()) {
            side.outcome = Outcome::Failed("Cannot create temporary file");
            return side;
        }
        const std::string path = scratch_.filePath(QString::fromLatin1(PartInfo(part()).documentFile)).toStdString();
        // Saving marks the document saved; it is not.
        Doc& doc = doc_();
        const bool modified = doc.isModified();
        const FileResult written = Write(doc, path);
        doc.setModified(modified);
        if (!written.ok()) {
            side.outcome = Outcome::Failed("Unable to write " + path);
            return side;
        }
        side.value.parts.add(part());
        side.value.files.push_back({file_.id, true, {}, path, {}, {}});
        return side;
    }

    Outcome take(const Snapshot& controller, std::span<const Difference> ticked, Interaction& ui) override
    {
        if (ticked.empty())
            return Outcome::Completed();
        const SnapshotFile* file = controller.file(file_.id);
        if (!file || !file->present)
            return Outcome::Refused(std::string("The controller has no ") + file_.remoteName + ".");
        std::unique_ptr<Doc> read = file_.make();
        NullProgress quiet;
        if (const Outcome decoded = DecodeImage(file_, file->image, *read, ui, quiet); !decoded.completed())
            return decoded;
        replace_(std::move(read));
        return Outcome::Completed();
    }

private:
    const ControllerFile<Doc>& file_;
    Current doc_;
    Replace replace_;
    QTemporaryDir scratch_;
};

} // namespace corvane::app
