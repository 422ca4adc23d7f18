#pragma once
// What the windows and documents ask of the running application: its
// settings, recent files, shell and help, opening documents, the open frames
// and the commands that belong to no single document. The application
// implements it; a frame or part reaches it through its host.

#include "common/documenttypes.h"

#include <functional>
#include <string>

class QObject;
class QString;
class QWidget;

namespace corvane {
class CCorvaneDoc;
class InternetSession;
class RecentFiles;
class Settings;
class Shell;
} // namespace corvane

namespace corvane::app {

class CDocumentWindow;
class DocumentParts;

class AppServices {
public:
    virtual ~AppServices() = default;

    virtual Settings& settings() = 0;
    virtual Shell& shell() = 0;
    virtual RecentFiles& recentFiles() = 0;
    // The shared internet connection; null when it could not be made.
    virtual InternetSession* internet() const = 0;
    // The designer documents this program provides.
    virtual const DocumentParts& parts() const = 0;

    // A new, empty document in a frame of its own, titled `title` or, with
    // an empty one, by its type and number; null when the type is not available.
    virtual CDocumentWindow* newDocument(DocumentKind kind, const std::string& title) = 0;
    // Opens a file, or brings its frame to the front; null when it could not
    // be loaded (the reason was shown).
    virtual CDocumentWindow* openDocument(const QString& path) = 0;
    // The configuration document another document talks to; null when none
    // is open or the person chose none.
    virtual CCorvaneDoc* SelectConfigurationDocument() = 0;
    virtual bool hasConfigurationDocument() const = 0;
    // The frame created or activated last.
    virtual CDocumentWindow* mainFrame() const = 0;
    // Closes every frame, each asking to save; false when one refused.
    virtual bool closeAllFrames() = 0;

    virtual void showGeneralOptions(QWidget* parent) = 0;
    // The help window at a page of the manual ("terminal.html#cmd-PV").
    virtual void showHelpPage(const QString& page) = 0;
    // Whether "&Check for Updates..." may run now.
    virtual bool updateCheckFlag() const = 0;
    virtual void checkForUpdates(CDocumentWindow& frame) = 0;

    // Called by the frames.
    virtual void frameActivated(CDocumentWindow* frame) = 0;
    virtual void frameClosed(CDocumentWindow* frame) = 0;
    // Calls `call` whenever a frame opened or closed, for as long as `receiver` lives.
    virtual void onFramesChanged(QObject* receiver, std::function<void()> call) = 0;
};

} // namespace corvane::app
