/*
 * Describes the translation as one controller file for the shared transfer pipeline: one
 * ControllerFile<CTranslation> record holding the remote and local names (both LANGUAGE.CFG), the
 * document and part names, the texts shown while reading and sending, and the functions that make,
 * test, build, decode, load, save and list a translation. Callers get the same record on every
 * call, and the pipeline reaches the translation code only through these hooks.
 */
#include "translation/translationtransfer.h"

#include "translation/translationcontent.h"

namespace corvane {

const ControllerFile<CTranslation>& TranslationFile()
{
    // Built by the lambda on the first call only. C++ makes this static initialisation
    // thread-safe, so every later call returns a reference to this same object.
    static const ControllerFile<CTranslation> file = [] {
        ControllerFile<CTranslation> f;
        f.id = ControllerFileId::Language;
        f.remoteName = "LANGUAGE.CFG";
        f.localName = "LANGUAGE.CFG";
        f.documentName = "Translation";
        f.documentExtension = "lgb";
        f.contentName = "translation";
        f.partName = "translation";
        f.partFile = "translation.lgb";
        f.words = {
            .readTitle = kTranslationReadTitle,
            .readErrorCaption = "Error retrieving translation",
            .crcMessage = kTranslationCrcMessage,
            .temporaryFileError = kTranslationTempFileMessage,
            .emptyMessage = kTranslationEmptyMessage,
            .dumpTitle = kTranslationDumpTitle,
            .dumpText = kTranslationDumpText,
            .uploadText = "Transferring translation image to Pellion.net...",
            .sendErrorCaption = "Error sending translation",
            .sendDoneMessage = "Translation transfer to Pellion.net complete.",
            .statusName = "translation file",
            .revisionMessage = kTranslationRevisionMessage,
        };
        // The longest image a dump builds; the decoder tells a longer one.
        f.readLimit = kMaxTranslationImage;
        f.check = ImageCheck::InDecoder;
        f.temporaryName = TemporaryNameStep::AfterAccessCode;
        f.checksRevision = true;
        // Each call gives a fresh, empty document that the caller owns through the unique_ptr.
        f.make = [] { return std::make_unique<CTranslation>(); };
        f.isEmpty = AllTextsEmpty;
        f.build = BuildTranslationImage;
        f.decode = ProcessReturnedImage;
        f.temporaryFile = &CTranslation::temporaryFile;
        f.load = LoadTranslationFile;
        f.save = SaveTranslationFile;
        f.content = TranslationContent;
        return f;
    }();
    return file;
}

} // namespace corvane
