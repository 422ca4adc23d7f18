#pragma once
// The description of one kind of controller file ("CONFIG/NAME" on the
// controller, the image of one document kind): its words, its names, its
// document and snapshot part, how a returned image is checked, the checks
// before a dump, how an image is built from a document and decoded into one,
// and how the document is loaded, saved and shown as content. The read and
// dump pipeline (transfer/controllerfile.h) runs every kind from its
// description; the registry (controllerfiles/registry.h) lists the kinds and
// whatever walks over them (snapshots, titles, textconv) asks it.

#include "common/checked.h"
#include "common/documentcontent.h"
#include "common/fileresult.h"
#include "common/outcome.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class Interaction;
class Progress;

enum class ControllerFileId { Equation, TransactionReport, ProveReport, UserDisplay, Language, CardData };

// How the bytes of a read are checked before they are decoded.
enum class ImageCheck {
    TrailerCrc, // at most the read limit is taken; the last four bytes are the big-endian CRC of the rest
    InDecoder,  // the decoder finds and verifies the CRC in its own layout
    None,       // the image's CRC is not verified
};

// When a read draws its temporary file name.
enum class TemporaryNameStep {
    BeforeAccessCode, // the network check, the name, then the access code
    AfterAccessCode,  // the access code and the first look at Cancel, then the name
};

inline constexpr const char* kDefaultUploadText = "Downloading image to Pellion.net...";
inline constexpr const char* kReadMemoryMessage = "Unable to allocate sufficient memory for this operation!";

// The texts of one kind; the equation set's are the examples.
struct ControllerFileWords {
    const char* readTitle;          // "Reading Equations..."
    const char* readErrorCaption;   // "Error retrieving equation set"
    const char* crcMessage;         // "CRC of returned equation set does not match expected value."
    const char* temporaryFileError; // shown when the downloaded file cannot be opened
    const char* emptyMessage;       // "No Entries Defined. Nothing to download."
    const char* dumpTitle;          // "Downloading Equation..."
    const char* dumpText;           // "Sending..."
    const char* uploadText = kDefaultUploadText;
    const char* sendErrorCaption;   // "Error sending equation set"
    const char* sendDoneMessage;    // "Equation set transfer to Pellion.net complete."
    const char* statusName;         // "equation file", as in "%s transfer status: %s"
    // Shown when a dump needs the tool's revision and the controller has another.
    const char* revisionMessage = nullptr;
};

// What every kind has, whatever its document.
struct ControllerFileKind {
    ControllerFileId id;
    const char* remoteName; // "EQUATION.CFG": the controller's file under "CONFIG/"
    const char* localName;  // the image's file in the working folder
    const char* documentName;      // "Equation Set": what a window read from a controller is called
    const char* documentExtension; // "eqb": the extension of its document files, without the dot
    const char* contentName;       // "equations": the word that heads its content as text
    const char* partName;          // "equations": its part of a snapshot, the --only word
    const char* partFile;          // "equations.eqb": its document's file in a snapshot folder
    // Whether a file holds a document of the kind by what it reads as; none
    // when the kind's documents are known by their extension.
    bool (*readsAs)(const std::string& path) = nullptr;
    ControllerFileWords words;
    std::size_t readLimit;  // the most bytes of a returned image that are looked at
    ImageCheck check;
    TemporaryNameStep temporaryName = TemporaryNameStep::BeforeAccessCode;
    bool checksRevision = false; // a dump needs the controller at this tool's revision

    std::string remotePath() const { return std::string("CONFIG/") + remoteName; }
};

// A kind with its document's steps.
template <class Doc>
struct ControllerFile : ControllerFileKind {
    // A new document of the kind.
    std::function<std::unique_ptr<Doc>()> make;
    // Nothing to send: the dump stops with the empty message.
    std::function<bool(const Doc&)> isEmpty;
    // Further reasons a document cannot be sent, checked before the access
    // code is asked for; none when the kind has none.
    std::function<Checked(const Doc&)> checkDump;
    // The whole image, CRC trailer included; refused with the reason.
    std::function<OutcomeWith<std::vector<std::uint8_t>>(const Doc&, Progress&)> build;
    // Takes checked bytes into the document (the body without its trailer for
    // TrailerCrc, the bytes as read otherwise); its messages go to the interaction.
    std::function<Outcome(std::span<const std::uint8_t>, Doc&, Interaction&, Progress&)> decode;
    // Where the document keeps the name of its read's temporary file.
    std::string Doc::*temporaryFile = nullptr;
    // The document file, as its editor loads and saves it.
    std::function<FileResult(Doc&, const std::string&, Interaction&)> load;
    std::function<FileResult(Doc&, const std::string&)> save;
    // The document as keyed lines (controllerfiles/content.h).
    std::function<DocumentContent(const Doc&)> content;
};

} // namespace corvane
