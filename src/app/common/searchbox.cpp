/*
 * Runs the find dialog's search field as an editable combo box backed by a SearchHistory. Enter is
 * caught both in the combo box and, through an event filter, in its line edit. It adds the text to
 * the history and is accepted there, so it never reaches the dialog. The item list is then rebuilt
 * from the history without sending change signals.
 */
#include "common/searchbox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace corvane::app {

CSearchBox::CSearchBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The drop-down can show the whole history without scrolling.
    setMaxVisibleItems(static_cast<int>(kSearchHistorySize));
    setMinimumContentsLength(24);
    // Key presses reach the line edit first, so Enter has to be caught there too.
    lineEdit()->installEventFilter(this);
}

bool CSearchBox::takeEnter(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // A held-down Enter is still swallowed but adds the text only once.
    if (!event->isAutoRepeat())
        addCurrentText();
    event->accept();
    return true;
}

void CSearchBox::keyPressEvent(QKeyEvent* event)
{
    if (!takeEnter(event))
        QComboBox::keyPressEvent(event);
}

bool CSearchBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress && takeEnter(static_cast<QKeyEvent*>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

void CSearchBox::addCurrentText()
{
    const QString current = currentText();
    history_.add(current.toStdString());
    // The text stays as it is: no change is reported while the list is rebuilt.
    const QSignalBlocker block(this);
    clear();
    for (const std::string& entry : history_.entries())
        addItem(QString::fromStdString(entry));
    // After the rebuild, item 0 is the text just added. An empty text instead leaves the edit
    // field empty rather than showing the top entry.
    if (count() > 0 && !current.isEmpty())
        setCurrentIndex(0);
    else
        setEditText(current);
}

} // namespace corvane::app
