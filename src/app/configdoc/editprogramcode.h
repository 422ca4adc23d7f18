#pragma once
// Editing one program code from the parameter list: its editor dialog, then
// the value stored offline or sent to the controller online.

#include <QFont>

class QWidget;

namespace corvane {
class CCorvaneDoc;
class ControllerLink;
class DBParam;
class Interaction;
class Settings;
} // namespace corvane

namespace corvane::app {

// True when the code changed (value stored, has-value set, document modified).
bool EditProgramCode(QWidget* parent, CCorvaneDoc& doc, ControllerLink& link, DBParam& code, Settings& settings,
                     Interaction& interaction);

// The font of text program codes for a "TextCharSet" value; asked for by
// family, so that a missing controller font falls back to the system's.
QFont TextCodeFont(int charSet);

} // namespace corvane::app
