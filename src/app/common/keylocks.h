#pragma once
// Caps Lock and Num Lock for the status bar's "CAP" and "NUM" panes. No
// portable query for the lock states exists, so they are followed from the
// keys the windows receive: a press of a lock key toggles it, a letter typed
// without Shift in upper case (or with Shift in lower case) means Caps Lock is
// on, a digit from the keypad means Num Lock is on and a keypad arrow that it
// is off. Until a key says otherwise both count as off.

#include <QObject>

class QLabel;

namespace corvane::app {

class KeyLocks : public QObject {
    Q_OBJECT
public:
    // The one instance; it watches the application's key events from its first use.
    static KeyLocks& instance();

    bool capsLock() const { return caps_; }
    bool numLock() const { return num_; }
    // Forgets what was seen: both off (for tests).
    void reset();

    // Keeps a pane showing `text` enabled while the lock is on, greyed while off.
    void showCapsLock(QLabel* pane);
    void showNumLock(QLabel* pane);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyLocks();
    void set(bool caps, bool num);

    bool caps_ = false;
    bool num_ = false;
};

} // namespace corvane::app
