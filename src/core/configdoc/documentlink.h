#pragma once
// What a configuration document knows of its link to a controller. The
// document owns its link; the device area implements it (ControllerLink),
// keeps the protocol and the connection state, and is the only writer of
// that state.

#include <cstdint>

namespace corvane {

class CCorvaneDoc;
class ComProtocol;

// How far the last contact got. A document starts without any (not yet contacted).
enum class ConnectionState : std::int32_t {
    NoComm = 0,        // no link could be built
    Offline = 1,       // the controller did not answer
    ReadAccess = 2,    // it answers; values can be read
    ProgramAccess = 4, // and it takes new values
};

class DocumentLink {
public:
    virtual ~DocumentLink() = default;

    virtual ConnectionState state() const = 0;
    // The framing over the open port; none before a link was built.
    virtual ComProtocol* protocol() const = 0;

    // The contact routine: after new, after load, before device operations.
    virtual void contact(CCorvaneDoc& doc) = 0;
    // After a save in program mode: contact, then "LO".
    virtual void logOffAfterSave(CCorvaneDoc& doc) = 0;
    // The link of a loaded document is rebuilt from its stored settings.
    virtual void releaseProtocol() = 0;
    // A port that closed since it was opened (the controller restarted, a
    // cable was pulled) is opened afresh from the document's settings.
    virtual void reopenLostPort(const CCorvaneDoc&) {}
};

} // namespace corvane
