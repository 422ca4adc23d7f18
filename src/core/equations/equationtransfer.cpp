/*
 * Describes the controller's equation set file to the shared controller-file pipeline and sends a
 * returned image through that pipeline's decoder. EquationFile fills one descriptor with the
 * remote and local names, the user messages, the CRC-trailer check and the document hooks the
 * pipeline calls (make, isEmpty, build, decode, load, save, content). ProcessReturnedImage hands
 * that same descriptor to DecodeImage, so a returned image is checked and decoded by the same
 * rules as a normal read.
 */
#include "equations/equationtransfer.h"

#include "equations/equationcontent.h"
#include "transfer/controllerfile.h"

namespace corvane {

const ControllerFile<CEquationDoc>& EquationFile()
{
    // The lambda runs once, on the first call, because it initializes a function-local static;
    // every later call returns the same descriptor.
    static const ControllerFile<CEquationDoc> file = [] {
        ControllerFile<CEquationDoc> f;
        f.id = ControllerFileId::Equation;
        f.remoteName = "EQUATION.CFG";
        f.localName = "EQUATION.CFG";
        f.documentName = "Equation Set";
        f.documentExtension = "eqb";
        f.contentName = "equations";
        f.partName = "equations";
        f.partFile = "equations.eqb";
        f.words = {
            .readTitle = kEquationReadTitle,
            .readErrorCaption = "Error retrieving equation set",
            .crcMessage = kEquationCrcMessage,
            .temporaryFileError = kEquationCrcMessage,
            .emptyMessage = kNoEntriesMessage,
            .dumpTitle = kEquationDumpTitle,
            .dumpText = kEquationDumpText,
            .sendErrorCaption = "Error sending equation set",
            .sendDoneMessage = "Equation set transfer to Pellion.net complete.",
            .statusName = "equation file",
        };
        f.readLimit = kReadBackLimit;
        f.check = ImageCheck::TrailerCrc;
        f.make = [] { return std::make_unique<CEquationDoc>(); };
        // An equation set counts as empty exactly when it holds no lines.
        f.isEmpty = [](const CEquationDoc& doc) { return doc.lines().empty(); };
        f.build = BuildEquationImage;
        f.decode = DecodeEquationImage;
        // This is a member-function pointer, so the pipeline calls it on a given document.
        f.temporaryFile = &CEquationDoc::temporaryFile;
        // The wrapper drops the Interaction argument so that LoadEquationFile's two-parameter form
        // fits the pipeline's load signature.
        f.load = [](CEquationDoc& doc, const std::string& path, Interaction&) { return LoadEquationFile(doc, path); };
        f.save = SaveEquationFile;
        f.content = EquationContent;
        return f;
    }();
    return file;
}

Outcome ProcessReturnedImage(std::span<const std::uint8_t> image, CEquationDoc& doc, Interaction& ui,
                             Progress& progress)
{
    return DecodeImage(EquationFile(), image, doc, ui, progress);
}

} // namespace corvane
