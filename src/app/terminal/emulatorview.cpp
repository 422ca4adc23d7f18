/*
 * A terminal view with a disabled arm selector, a read-only fixed-pitch output box and a
 * three-line input box, all driving one TerminalSession. Every edit of the input box and every
 * Return is handed to the session, and show() writes the session's reply back into the box only
 * when the line was replaced or executed. settingText_ marks those writes so they are not fed back
 * as new input. refreshOutput() redraws the whole transcript from the session each time it is
 * called.
 */
#include "terminal/emulatorview.h"

#include "common/fixedfont.h"
#include "common/help.h"
#include "common/helptopics.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace corvane::app {

void TerminalInputEdit::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter never insert a newline into the box. Instead the whole text goes out with
    // "\r\n" at the caret, so "ab|c" is sent as "ab\r\nc", and the key press is consumed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QString text = toPlainText();
        const int caret = textCursor().position();
        emit lineCompleted(text.left(caret) + QStringLiteral("\r\n") + text.mid(caret));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

CEmulatorView::CEmulatorView(CCorvaneDoc& doc, Interaction& interaction, TerminalHost& host, QWidget* parent)
    : QWidget(parent), session_(std::make_unique<TerminalSession>(doc, interaction, host))
{
    const QFont fixed = FixedPitchFont();
    auto* layout = new QVBoxLayout(this);
    arms_ = new QComboBox(this);
    arms_->addItem(QString::asprintf("Arm %d", 1));
    arms_->setEnabled(false);
    layout->addWidget(arms_);

    output_ = new QPlainTextEdit(this);
    output_->setObjectName(QStringLiteral("outputBox"));
    output_->setReadOnly(true);
    output_->setFont(fixed);
    output_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(output_, 1);

    input_ = new TerminalInputEdit(this);
    input_->setObjectName(QStringLiteral("inputBox"));
    input_->setFont(fixed);
    // The height fits three text lines plus a fixed 12 pixels.
    input_->setFixedHeight(input_->fontMetrics().lineSpacing() * 3 + 12);
    layout->addWidget(input_);

    // textChanged also fires when show() rewrites the box, and settingText_ skips exactly those
    // writes.
    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText_)
            handleInput(input_->toPlainText());
    });
    connect(input_, &TerminalInputEdit::lineCompleted, this, &CEmulatorView::handleInput);
    setFocusProxy(input_);
    SetHelpPage(this, QString::fromStdString(TerminalHelpPage({})));
}

void CEmulatorView::handleInput(const QString& text)
{
    // toLatin1 turns characters outside Latin-1 into '?' before the session sees them.
    show(session_->inputChanged(text.toLatin1().toStdString()));
}

void CEmulatorView::runMenuItem(int id)
{
    // Focus goes back to the input box so typing can continue after a menu command.
    input_->setFocus();
    show(session_->menuItem(id));
}

void CEmulatorView::show(const TerminalSession::InputResult& result)
{
    // F1 and "Help Topics" follow the command being typed.
    SetHelpPage(this, QString::fromStdString(TerminalHelpPage(session_->helpCommand())));
    // When the result was neither replaced nor executed, the user's text and caret stay as they
    // are. After a rewrite the caret goes to the end.
    if (result.replaced || result.executed) {
        settingText_ = true;
        input_->setPlainText(QString::fromLatin1(result.text));
        input_->moveCursor(QTextCursor::End);
        settingText_ = false;
    }
}

void CEmulatorView::refreshOutput()
{
    QString text = QString::fromLatin1(session_->outputText());
    // Carriage returns are dropped so each "\r\n" shows as one line break. A single trailing
    // newline is cut so the box has no empty last line, and then the box is scrolled to the
    // bottom.
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    output_->setPlainText(text);
    output_->moveCursor(QTextCursor::End);
    output_->verticalScrollBar()->setValue(output_->verticalScrollBar()->maximum());
}

} // namespace corvane::app
