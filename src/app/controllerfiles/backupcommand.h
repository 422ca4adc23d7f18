#pragma once
// "Back Up Controller...": the whole controller of a configuration document's
// link kept in a new snapshot folder the person names.

#include <string>

class QWidget;

namespace corvane {
class CCorvaneDoc;
class Interaction;
class Settings;
} // namespace corvane

namespace corvane::app {

// "<title>-snapshot-<time>" beside the data file (in the working folder for
// a document not yet saved).
std::string DefaultSnapshotFolder(const CCorvaneDoc& doc);

// Asks for the new folder, takes the snapshot under one progress window and
// saves the folder whole; says how it ended. `doc` is not changed. On a serial
// link only the configuration is kept: the controller files need TCP/IP.
void RunBackUpController(QWidget* frame, const CCorvaneDoc& doc, const Settings& settings, Interaction& ui);

} // namespace corvane::app
