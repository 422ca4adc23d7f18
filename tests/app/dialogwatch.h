#pragma once
// Watches the transfer progress windows of the whole application.

#include "transfer/progressdlg.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>

namespace corvane::app {

// Sees each transfer dialog that appears and every title it takes, with the
// first line at that moment.
class DialogWatch : public QObject {
public:
    int shown = 0;
    QWidget* parent = nullptr;
    QStringList titles;
    QString lastFirstLine;

    DialogWatch() { qApp->installEventFilter(this); }
    ~DialogWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* dialog = qobject_cast<CProgressDlg*>(watched)) {
            if (event->type() == QEvent::Show) {
                ++shown;
                parent = dialog->parentWidget();
            } else if (event->type() == QEvent::WindowTitleChange) {
                titles << dialog->windowTitle();
                lastFirstLine = dialog->line(0);
            }
        }
        return false;
    }
};

} // namespace corvane::app
