#include "translation/translationtransfer.h"

namespace corvane {

const ControllerFile<CTranslation>& TranslationFile()
{
    static const ControllerFile<CTranslation> file = [] {
        ControllerFile<CTranslation> f;
        f.id = ControllerFileId::Language;
        f.remoteName = "LANGUAGE.CFG";
        f.localName = "LANGUAGE.CFG";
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
        f.make = [] { return std::make_unique<CTranslation>(); };
        f.isEmpty = AllTextsEmpty;
        f.build = BuildTranslationImage;
        f.decode = ProcessReturnedImage;
        f.temporaryFile = &CTranslation::temporaryFile;
        return f;
    }();
    return file;
}

} // namespace corvane
