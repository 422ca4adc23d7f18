#pragma once
// `CSearchBox`: the search text of the find dialog with its history. Enter
// puts the text at the top of the history (15 entries at most) and goes no
// further: it presses no button of the dialog.

#include "common/textsearch.h"

#include <QComboBox>

namespace corvane::app {

class CSearchBox : public QComboBox {
    Q_OBJECT
public:
    explicit CSearchBox(QWidget* parent = nullptr);

    QString text() const { return currentText(); }
    const SearchHistory& history() const { return history_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Handles Enter; false for every other key.
    bool takeEnter(QKeyEvent* event);
    void addCurrentText();

    SearchHistory history_;
};

} // namespace corvane::app
