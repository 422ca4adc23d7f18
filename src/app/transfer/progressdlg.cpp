/*
 * A transfer job's progress window with a direction arrow, two text lines, a bar and a Cancel
 * button. Each setter first records its value in state_ and then mirrors it into the widgets, and
 * setPosition takes the window title back from state_. ProgressDlgFactory gives the job a factory
 * that creates and shows the dialog and wraps it in a DialogHandle. The handle forwards calls only
 * while the dialog still exists and deletes it when the job drops the handle. Cancel sets the
 * job's cancelEvent, and a second press on a restoring upload sets abandonRestore.
 */
#include "transfer/progressdlg.h"

#include "device/titlewidth.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane::app {

CProgressDlg::CProgressDlg(CTransferThread& job, QWidget* parent) : QDialog(parent), job_(job)
{
    setObjectName(QStringLiteral("transferProgress"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumWidth(390);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("transferDirection"));
    const QStyle::StandardPixmap icon =
        job.direction() == TransferDirection::Download ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp;
    picture->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    for (int i = 0; i < 2; ++i) {
        lines_[i] = new QLabel(this);
        lines_[i]->setObjectName(QStringLiteral("transferLine%1").arg(i));
        lines_[i]->setTextFormat(Qt::PlainText);
        lines_[i]->setMinimumWidth(320);
        text->addWidget(lines_[i]);
    }
    top->addLayout(text, 1);
    layout->addLayout(top);

    bar_ = new QProgressBar(this);
    // The bar starts on state_'s default range, so widget and state agree until setRange is
    // called.
    bar_->setRange(state_.lower, state_.upper);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);

    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("transferCancel"));
    connect(cancel_, &QPushButton::clicked, this, &CProgressDlg::reject);
    row->addWidget(cancel_);
    row->addStretch();
    layout->addLayout(row);
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::setCaption(const QString& caption)
{
    state_.setCaption(caption.toStdString());
    setWindowTitle(caption);
    KeepTitleWhole(*this);
}

void CProgressDlg::setLine(int line, const QString& text)
{
    state_.setLine(line, text.toStdString());
    // Any line number other than 0 goes to the second label, and line() reads back the same way,
    // so index 5 reads label 1.
    lines_[line == 0 ? 0 : 1]->setText(text);
}

void CProgressDlg::setRange(int lower, int upper)
{
    state_.setRange(lower, upper);
    bar_->setRange(lower, upper);
}

void CProgressDlg::setPosition(int position)
{
    state_.setPosition(position);
    // A file longer than announced runs past the end of the bar.
    bar_->setValue(std::clamp(position, bar_->minimum(), bar_->maximum()));
    // The title is read from state_ after it took the new position.
    setWindowTitle(QString::fromStdString(state_.title));
    KeepTitleWhole(*this);
}

QString CProgressDlg::line(int index) const { return lines_[index == 0 ? 0 : 1]->text(); }

void CProgressDlg::reject()
{
    // An upload that keeps the controller's file puts it back after a cancel;
    // a second press gives that up, and the message then names the kept copy.
    const bool restores = job_.direction() == TransferDirection::Upload && !job_.backupFolder.empty();
    // This branch is a press after cancelEvent was already set. It gives up the restore and
    // disables the button, so no further press is possible.
    if (job_.cancelEvent.isSet()) {
        job_.abandonRestore = true;
        cancel_->setEnabled(false);
        return;
    }
    job_.cancelEvent.set();
    // On a first press, a restoring upload keeps the button enabled under a new label so that a
    // second press can abandon the restore. Any other job disables the button at once.
    if (restores)
        cancel_->setText(QStringLiteral("Stop Restoring"));
    else
        cancel_->setEnabled(false);
}

namespace {

// The job owns its dialog through this; a dialog that went with its parent
// window is not deleted twice.
class DialogHandle : public TransferDialog {
public:
    // The QPointer becomes null when the dialog is deleted along with its parent. After that every
    // forwarding method does nothing, and the destructor deletes a null pointer, which is a no-op.
    explicit DialogHandle(CProgressDlg* dialog) : dialog_(dialog) {}
    ~DialogHandle() override { delete dialog_.data(); }

    void setCaption(const std::string& caption) override
    {
        if (dialog_)
            dialog_->setCaption(QString::fromStdString(caption));
    }
    void setLine(int line, const std::string& text) override
    {
        if (dialog_)
            dialog_->setLine(line, QString::fromStdString(text));
    }
    void setRange(int lower, int upper) override
    {
        if (dialog_)
            dialog_->setRange(lower, upper);
    }
    void setPosition(int position) override
    {
        if (dialog_)
            dialog_->setPosition(position);
    }

private:
    QPointer<CProgressDlg> dialog_;
};

} // namespace

TransferDialogFactory ProgressDlgFactory(QWidget* parent)
{
    // Held as a QPointer so that, if the parent is destroyed before the job asks for its window,
    // the dialog is created without a parent instead of on a dangling pointer.
    QPointer<QWidget> owner(parent);
    return [owner](CTransferThread& job) -> std::unique_ptr<TransferDialog> {
        auto* dialog = new CProgressDlg(job, owner.data());
        // show() opens the dialog modeless instead of running it with exec(), so control returns
        // to the job at once.
        dialog->show();
        return std::make_unique<DialogHandle>(dialog);
    };
}

} // namespace corvane::app
