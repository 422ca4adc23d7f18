/*
 * A modal progress window with a text line, a bar and a Cancel button that also puts the percent
 * done into its title. setRange, setPosition and stepIt move the bar and go through updateCaption,
 * which retitles only when the whole percent changes. setTitle and setText show the window on
 * first use through appear. Before finish, Cancel only sets a cancelled flag and leaves the window
 * open. finish turns the button into Close and waits in a local event loop until the window is
 * closed; close hides the window and marks it finished so later calls do not show it again.
 */
#include "device/progresswnd.h"

#include "common/progresscaption.h"
#include "device/titlewidth.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane::app {

CProgressWnd::CProgressWnd(QWidget* parent, const QString& title) : QDialog(parent), title_(title)
{
    setObjectName(QStringLiteral("progressWindow"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumWidth(390);
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("progressText"));
    layout->addWidget(text_);
    bar_ = new QProgressBar(this);
    // The bar starts from the member defaults of lower_, upper_ and position_, so it matches what
    // updateCaption later computes from.
    bar_->setRange(lower_, upper_);
    bar_->setValue(position_);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    button_ = new QPushButton(QStringLiteral("Cancel"), this);
    button_->setObjectName(QStringLiteral("progressButton"));
    // The click goes through the overridden reject, so before finish it flags cancellation instead
    // of closing.
    connect(button_, &QPushButton::clicked, this, &CProgressWnd::reject);
    row->addWidget(button_);
    row->addStretch();
    layout->addLayout(row);
    setWindowTitle(title_);
}

CProgressWnd::~CProgressWnd() = default;

void CProgressWnd::appear()
{
    // A finished window is never shown again, and a visible one is not raised again on every text
    // or title change.
    if (isVisible() || finished_)
        return;
    show();
    raise();
    activateWindow();
    // Lets the window paint before the caller's work goes on.
    QCoreApplication::processEvents();
}

void CProgressWnd::setTitle(const std::string& title)
{
    title_ = QString::fromStdString(title);
    // The title is shown without a percent, and the current percent counts as already shown, so
    // the percent comes back only at its next change.
    percent_ = ProgressPercent(position_, lower_, upper_).value_or(0);
    setWindowTitle(title_);
    KeepTitleWhole(*this);
    appear();
}

void CProgressWnd::setText(const std::string& text)
{
    text_->setText(QString::fromStdString(text));
    appear();
}

QString CProgressWnd::text() const { return text_->text(); }

void CProgressWnd::setRange(int lower, int upper)
{
    lower_ = lower;
    upper_ = upper;
    bar_->setRange(lower, upper);
    // Equal bounds hide the bar.
    bar_->setVisible(lower != upper);
    updateCaption();
}

void CProgressWnd::setStep(int step) { step_ = step; }

void CProgressWnd::setPosition(int position)
{
    position_ = position;
    // position_ keeps the unclamped value for the percent; the bar gets it clamped, even with
    // lower above upper, e.g. range 0..100 and position 120 show a full bar.
    bar_->setValue(std::clamp(position, std::min(lower_, upper_), std::max(lower_, upper_)));
    updateCaption();
}

void CProgressWnd::stepIt() { setPosition(position_ + step_); }

void CProgressWnd::updateCaption()
{
    const auto percent = ProgressPercent(position_, lower_, upper_);
    // No percent, or the same whole percent, leaves the title alone, so small steps do not
    // relayout the window.
    if (!percent || *percent == percent_)
        return;
    percent_ = *percent;
    setWindowTitle(QString::fromStdString(ProgressCaption(title_.toStdString(), percent_)));
    KeepTitleWhole(*this);
}

void CProgressWnd::breathe()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CProgressWnd::reject()
{
    // After finish, Close or Escape close the dialog for real, and QDialog emits finished, which
    // ends the wait in finish.
    if (finished_) {
        QDialog::reject();
        return;
    }
    cancelled_ = true;
}

void CProgressWnd::finish(const std::string& text)
{
    text_->setText(QString::fromStdString(text));
    finished_ = true;
    button_->setText(QStringLiteral("&Close"));
    button_->setDefault(true);
    button_->setFocus();
    if (!isVisible())
        show();
    QApplication::beep();
    // Wait until the person closes the window.
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    // Waits only while shown; a hidden window would never emit finished to quit the loop.
    if (isVisible())
        loop.exec();
}

void CProgressWnd::close()
{
    // Marked finished so later setText or setTitle calls do not show it again.
    finished_ = true;
    hide();
}

} // namespace corvane::app
