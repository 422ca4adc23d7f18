#pragma once
// The user manual behind "&Help Topics" and F1, and the About box.

#include <QDialog>
#include <QString>

#include <functional>

class QDialogButtonBox;
class QLabel;
class QWidget;

namespace corvane {
class Shell;
}

namespace corvane::app {

// A widget names its help topic with this property (an int); F1 opens the
// topic of the focused widget or of its nearest parent that names one.
inline constexpr const char* kHelpTopicProperty = "helpTopic";

void SetHelpTopic(QWidget* widget, int topic);
// The topic F1 opens for a widget; 100 when neither it nor a parent names one.
int HelpTopicFor(const QWidget* widget);

// A widget may name a page of the manual instead ("terminal.html#cmd-PV");
// the nearest widget that names a page or a topic decides.
inline constexpr const char* kHelpPageProperty = "helpPage";
void SetHelpPage(QWidget* widget, const QString& page);
// The page F1 opens for a widget: "page.html#anchor".
QString HelpPageFor(const QWidget* widget);

// The folder of the manual's pages: the installed copy beside the program
// (../share/corvane/manual), else the one in the source tree.
QString ManualFolder();

// Where the program shows a page of the manual (its help window); windows
// that cannot reach the application call ShowHelpPage.
void SetHelpPageHandler(std::function<void(const QString& page)> handler);
void ShowHelpPage(const QString& page);

// What the editors' Help button opens: a help topic by number. F1 finds the
// same topic in the dialog's help-topic property.
void SetEditorHelpHandler(std::function<void(QWidget* dialog, int topic)> handler);
const std::function<void(QWidget*, int)>& EditorHelpHandler();

// A dialog's "OK" (the default), "Cancel" and "&Help" buttons; Help opens
// `topic` through the editors' help handler.
QDialogButtonBox* OkCancelHelpButtons(QDialog* dialog, int topic);

// "About Corvane".
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    QLabel* revisionLabel() const { return revision_; }

private:
    QLabel* revision_;
};

// "Corvane Revision %02.2f" of this program's revision.
QString RevisionText();

} // namespace corvane::app
