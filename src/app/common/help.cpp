/*
 * Holds the process-wide hooks through which dialogs reach the manual, and the lookups that find a
 * widget's help topic or page by walking up its parents. It also holds the manual folder and the
 * About box. The two handlers live in function-local statics that the application sets; until one
 * is set, Help buttons and ShowHelpPage do nothing. A topic number becomes a page through
 * HelpPage.
 */
#include "common/help.h"

#include "common/cformat.h"
#include "common/helptopics.h"
#include "common/revision.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace corvane::app {

namespace {

std::function<void(QWidget*, int)>& HelpHandler()
{
    // Created on first use and empty until SetEditorHelpHandler stores a handler.
    static std::function<void(QWidget*, int)> handler;
    return handler;
}

std::function<void(const QString&)>& PageHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

} // namespace

void SetEditorHelpHandler(std::function<void(QWidget*, int)> handler) { HelpHandler() = std::move(handler); }

const std::function<void(QWidget*, int)>& EditorHelpHandler() { return HelpHandler(); }

QDialogButtonBox* OkCancelHelpButtons(QDialog* dialog, int topic)
{
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    // Not auto-default, so Enter in the dialog still presses OK rather than Help.
    help->setAutoDefault(false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The topic is captured by value, and an unset handler makes the button do nothing.
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, dialog, [dialog, topic] {
        if (const auto& handler = EditorHelpHandler())
            handler(dialog, topic);
    });
    return buttons;
}

void SetHelpTopic(QWidget* widget, int topic)
{
    widget->setProperty(kHelpTopicProperty, topic);
}

int HelpTopicFor(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant topic = w->property(kHelpTopicProperty);
        bool ok = false;
        int n = topic.toInt(&ok);
        // A property that is missing, not a number, zero or negative is passed over, and the
        // parent is tried next.
        if (topic.isValid() && ok && n > 0)
            return n;
    }
    return helptopic::Default;
}

void SetHelpPage(QWidget* widget, const QString& page)
{
    widget->setProperty(kHelpPageProperty, page);
}

QString HelpPageFor(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString page = w->property(kHelpPageProperty).toString();
        if (!page.isEmpty())
            return page;
        bool ok = false;
        const int topic = w->property(kHelpTopicProperty).toInt(&ok);
        if (ok && topic > 0)
            return QString::fromStdString(HelpPage(topic));
    }
    return QString::fromStdString(HelpPage(helptopic::Default));
}

void SetHelpPageHandler(std::function<void(const QString&)> handler) { PageHandler() = std::move(handler); }

void ShowHelpPage(const QString& page)
{
    if (const auto& handler = PageHandler())
        handler(page);
}

QString ManualFolder()
{
    // Resolved relative to the executable, so a program in /opt/x/bin looks in
    // /opt/x/share/corvane/manual.
    const QString installed =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/corvane/manual"));
    // The installed copy counts only if its index.html exists; otherwise the build's source path
    // is used if one was defined, and the installed path is used if not.
    if (QFileInfo::exists(installed + QStringLiteral("/index.html")))
        return installed;
#ifdef CORVANE_SOURCE_MANUAL
    return QStringLiteral(CORVANE_SOURCE_MANUAL);
#else
    return installed;
#endif
}

QString RevisionText()
{
    // Formatted with two decimals, so a revision of 3.5 reads "3.50".
    return QString::fromStdString(CFormat("Corvane Revision %02.2f", static_cast<double>(TOOL_REVISION)));
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Corvane"));

    auto* icon = new QLabel(this);
    // Uses the dialog's window icon, falling back to the style's information icon when that icon
    // is null.
    icon->setPixmap(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32)
                                          : windowIcon().pixmap(32, 32));
    auto* name = new QLabel(QStringLiteral("Corvane for Pellion.net"), this);
    revision_ = new QLabel(RevisionText(), this);
    revision_->setObjectName(QStringLiteral("revision"));
    auto* maker = new QLabel(QStringLiteral("Halvard Meter"), this);

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(revision_);
    texts->addWidget(maker);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Fixed to its natural size, so the box cannot be resized.
    setFixedSize(sizeHint());
}

} // namespace corvane::app
