#pragma once
// "Enter Access Code": the controller access code, typed masked. The code is
// handed out once and the field cleared. On request it is kept for the rest
// of the program's run, in memory only: never in the settings or a file.

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace corvane::app {

class CPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit CPasswordDialog(QWidget* parent = nullptr);
    ~CPasswordDialog() override;

    // The typed code; the field is emptied.
    std::string takeAccessCode();
    QLineEdit* accessCodeField() const { return field_; }
    // "Remember for this session", off when the dialog opens.
    QCheckBox* rememberBox() const { return remember_; }

private:
    QLineEdit* field_;
    QCheckBox* remember_;
};

// The code kept for this session; none unless the person asked for it.
std::optional<std::string> SessionAccessCode();
void ForgetSessionAccessCode();

// The kept code, else the dialog over `owner`; none when cancelled. A code
// typed with "Remember for this session" ticked is kept.
std::optional<std::string> AskAccessCode(QWidget* owner);

// Forgets the kept code when `message` says the controller refused it, so
// that the next transfer asks again.
void ForgetSessionAccessCodeIfRefused(const std::string& message);

} // namespace corvane::app
