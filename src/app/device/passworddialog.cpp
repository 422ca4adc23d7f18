/*
 * Asks for the controller access code and keeps an optional session copy in a function-local
 * static. AskAccessCode returns the kept copy without showing the dialog. Otherwise it shows the
 * dialog and keeps the typed code if the box is ticked. The copy is overwritten with zero bytes
 * before it is dropped, either on request or when a transfer's message contains the
 * incorrect-password text.
 */
#include "device/passworddialog.h"

#include "device/titlewidth.h"
#include "transfer/ftpclient.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane::app {
namespace {

std::optional<std::string>& KeptCode()
{
    // Empty until a person ticks the remember box; there is one copy per process, shared by all
    // windows.
    static std::optional<std::string> code;
    return code;
}

} // namespace

CPasswordDialog::CPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Enter Access Code"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("You must log in with the access code for the highest security level "
                                           "configured to perform this function."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* label = new QLabel(QStringLiteral("&Access Code:"), this);
    field_ = new QLineEdit(this);
    field_->setEchoMode(QLineEdit::Password);
    field_->setObjectName(QStringLiteral("accessCode"));
    label->setBuddy(field_);
    layout->addWidget(label);
    layout->addWidget(field_);
    remember_ = new QCheckBox(QStringLiteral("&Remember for this session"), this);
    remember_->setObjectName(QStringLiteral("rememberForSession"));
    remember_->setToolTip(QStringLiteral("Kept in memory until Corvane ends or the controller refuses it; "
                                         "never written to disk."));
    layout->addWidget(remember_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    KeepTitleWhole(*this);
}

CPasswordDialog::~CPasswordDialog()
{
    // Clears the field even when takeAccessCode was never called, for example after Cancel.
    field_->clear();
}

std::string CPasswordDialog::takeAccessCode()
{
    std::string code = field_->text().toStdString();
    field_->clear();
    return code;
}

std::optional<std::string> SessionAccessCode()
{
    return KeptCode();
}

void ForgetSessionAccessCode()
{
    if (std::optional<std::string>& kept = KeptCode()) {
        // Zeroing before the reset overwrites the characters in the string's buffer rather than
        // only dropping the optional.
        std::fill(kept->begin(), kept->end(), '\0');
        kept.reset();
    }
}

std::optional<std::string> AskAccessCode(QWidget* owner)
{
    // A kept code skips the dialog, so a wrong kept code is reused until
    // ForgetSessionAccessCodeIfRefused drops it.
    if (KeptCode())
        return KeptCode();
    CPasswordDialog dialog(owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::string code = dialog.takeAccessCode();
    if (dialog.rememberBox()->isChecked())
        KeptCode() = code;
    return code;
}

void ForgetSessionAccessCodeIfRefused(const std::string& message)
{
    // Matches by substring against the FTP client's incorrect-password text; any other failure
    // keeps the code.
    if (KeptCode() && message.find(InternetErrorText(kInternetIncorrectPassword)) != std::string::npos)
        ForgetSessionAccessCode();
}

} // namespace corvane::app
