/*
 * Runs the editor dialog for one program code inside RunEditSequence, giving it the text character
 * set from the settings, and builds the font in which text codes are shown.
 */
#include "configdoc/editprogramcode.h"

#include "common/settings.h"
#include "configdoc/configview.h"
#include "configdoc/editsequence.h"
#include "configdoc/parameditdialogs.h"

#include <QWidget>

namespace corvane::app {

QFont TextCodeFont(int charSet)
{
    QFont font(QString::fromStdString(std::string(TextCodeFontFamily(charSet))));
    return font;
}

bool EditProgramCode(QWidget* parent, CCorvaneDoc& doc, ControllerLink& /*link*/, DBParam& code, Settings& settings,
                     Interaction& interaction)
{
    const int charSet = settings.value(settings::ViewTextCharSet);
    return RunEditSequence(doc, code, interaction, [&](const EditorSetup& setup) -> std::optional<EditResult> {
        std::unique_ptr<CGenParamEdit> editor = MakeParamEditor(code, setup, charSet, interaction, parent);
        // A cancelled dialog gives nullopt to RunEditSequence. An accepted one gives the editor's
        // validated result.
        if (editor->exec() != QDialog::Accepted)
            return std::nullopt;
        return editor->result();
    });
}

} // namespace corvane::app
