/*
 * Answers the core's questions with Qt dialogs: message boxes, file choosers, an access-code
 * prompt and a radio-button choice. Each method runs its dialog modally under owner(), which is
 * the active modal window when there is one and the stored parent otherwise. An ArrowCursor on the
 * stack swaps any wait cursor for an arrow while the dialog runs and restores it afterwards. The
 * small converters at the top map the core's enums to Qt's values and back.
 */
#include "common/guiinteraction.h"

#include "device/passworddialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QRadioButton>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane::app {

namespace {

QMessageBox::Icon ToIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel:
    // OkCancelDefaultCancel shows the same buttons as OkCancel; ask() then makes Cancel the
    // default.
    case Buttons::OkCancelDefaultCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    // Reached only for a value outside the enum; it falls back to a single OK.
    return QMessageBox::Ok;
}

Answer ToAnswer(int button)
{
    switch (button) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Retry: return Answer::Retry;
    case QMessageBox::Abort: return Answer::Abort;
    case QMessageBox::Ignore: return Answer::Ignore;
    // Any other result counts as Cancel.
    default: return Answer::Cancel;
    }
}

// While a message is up, the arrow replaces a wait cursor of the operation that asks.
struct ArrowCursor {
    // An arrow is pushed only when some override cursor is already set, so a message with no wait
    // cursor leaves the cursor stack untouched; the destructor pops exactly what the constructor
    // pushed.
    bool pushed = QApplication::overrideCursor() != nullptr;
    ArrowCursor()
    {
        if (pushed)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowCursor()
    {
        if (pushed)
            QApplication::restoreOverrideCursor();
    }
    ArrowCursor(const ArrowCursor&) = delete;
    ArrowCursor& operator=(const ArrowCursor&) = delete;
};

// Qt's own file dialog sizes its detail columns for short texts, and cuts
// "942 bytes": once shown, the size, type and date columns fit what each
// folder it reads holds. The desktop's own dialog has no such view.
void FitFileDialogColumns(QFileDialog& dialog)
{
    // Deferred to the event loop, so it runs once exec() has shown the dialog and its child views
    // exist.
    QTimer::singleShot(0, &dialog, [&dialog] {
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* model = dialog.findChild<QFileSystemModel*>();
        // A dialog without these children gets no column fitting.
        if (!view || !model)
            return;
        auto fit = [view] {
            QHeaderView* header = view->header();
            const QAbstractItemView* cells = view;
            // Column 0 is left alone. Each other visible column only grows, to the widest of its
            // current size, its cells' hint and its header's hint.
            for (int c = 1; c < header->count(); ++c)
                if (!header->isSectionHidden(c))
                    header->resizeSection(c, std::max({header->sectionSize(c), cells->sizeHintForColumn(c),
                                                       header->sectionSizeHint(c)}));
        };
        // Each model change refits the columns on a later pass, after the view has taken in the
        // new rows.
        auto later = [view, fit] { QTimer::singleShot(0, view, fit); };
        QObject::connect(model, &QFileSystemModel::directoryLoaded, view, later);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, view, later);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, view, later);
        fit();
    });
}

} // namespace

QWidget* GuiInteraction::owner() const
{
    // A progress window that locks the others owns the questions asked under it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return parent_;
}

QString MessageCaption(const std::string& caption)
{
    return caption.empty() ? QStringLiteral("Corvane") : QString::fromStdString(caption);
}

QString QtFileFilter(const std::string& filter)
{
    // Pairs of "description|pattern", ending in "||".
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList filters;
    // Walks the parts two at a time and drops a trailing description that has no pattern. For
    // example, "Text files (*.txt)|*.txt|All files (*.*)|*.*||" splits into four parts once empty
    // ones are skipped, and it gives "Text files (*.txt);;All files (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already holds a parenthesis is kept as it is; otherwise the patterns
        // are appended, so "Logs|*.log;*.txt" becomes "Logs (*.log *.txt)".
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + patterns + QLatin1Char(')');
        filters << description;
    }
    return filters.join(QStringLiteral(";;"));
}

void GuiInteraction::showMessage(const std::string& text, const std::string& caption, MessageIcon icon)
{
    ForgetSessionAccessCodeIfRefused(text);
    ArrowCursor arrow;
    QMessageBox box(ToIcon(icon), MessageCaption(caption), QString::fromStdString(text), QMessageBox::Ok, owner());
    box.exec();
}

Answer GuiInteraction::ask(const std::string& text, const std::string& caption, Buttons buttons, MessageIcon icon)
{
    ForgetSessionAccessCodeIfRefused(text);
    ArrowCursor arrow;
    QMessageBox box(ToIcon(icon), MessageCaption(caption), QString::fromStdString(text), ToButtons(buttons), owner());
    if (buttons == Buttons::OkCancelDefaultCancel)
        box.setDefaultButton(QMessageBox::Cancel);
    return ToAnswer(box.exec());
}

std::optional<std::string> GuiInteraction::askFileName(const std::string& title, const std::string& filter, bool save)
{
    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.save = save;
    return askFile(request);
}

std::optional<std::string> GuiInteraction::askFile(const FileDialogRequest& request)
{
    ArrowCursor arrow;
    QFileDialog dialog(owner(), QString::fromStdString(request.title));
    dialog.setNameFilter(QtFileFilter(request.filter));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension).remove(0, 1));
    if (!request.defaultName.empty())
        dialog.selectFile(QString::fromStdString(request.defaultName));
    FitFileDialogColumns(dialog);
    // Cancel, or an accepted dialog with no selection, gives no name; otherwise only the first
    // selected file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> GuiInteraction::askAccessCode()
{
    ArrowCursor arrow;
    return AskAccessCode(owner());
}

std::optional<int> GuiInteraction::askChoice(const ChoiceRequest& request)
{
    ArrowCursor arrow;
    QDialog dialog(owner());
    dialog.setObjectName(QStringLiteral("choiceDialog"));
    dialog.setWindowTitle(QString::fromStdString(request.title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QButtonGroup(&dialog);
    for (std::size_t i = 0; i < request.choices.size(); ++i) {
        auto* choice = new QRadioButton(QString::fromStdString(request.choices[i]), &dialog);
        group->addButton(choice, static_cast<int>(i));
        layout->addWidget(choice);
        // A preselect outside the range checks nothing, and then OK pressed without a choice still
        // returns no value.
        if (static_cast<int>(i) == request.preselect)
            choice->setChecked(true);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // checkedId is -1 when no button is checked, which is treated like Cancel.
    if (dialog.exec() != QDialog::Accepted || group->checkedId() < 0)
        return std::nullopt;
    return group->checkedId();
}

} // namespace corvane::app
