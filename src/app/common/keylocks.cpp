/*
 * Tracks Caps Lock and Num Lock from the keys the application receives, since there is no portable
 * way to ask for them. The one instance is made on first use and filters every key press sent to a
 * window. It works out new lock states from the key and passes them to set, which emits changed
 * only when a state really differs. Panes registered through showCapsLock and showNumLock follow
 * that signal.
 */
#include "common/keylocks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWindow>

namespace corvane::app {

KeyLocks& KeyLocks::instance()
{
    static KeyLocks* locks = new KeyLocks; // lives as long as the application
    return *locks;
}

KeyLocks::KeyLocks()
{
    // Filtering the application object means every object's events pass through eventFilter, so
    // watching starts when instance() is first called.
    qApp->installEventFilter(this);
}

void KeyLocks::reset()
{
    set(false, false);
}

void KeyLocks::set(bool caps, bool num)
{
    // The filter calls set on every key press, so this check keeps changed for real changes only.
    if (caps == caps_ && num == num_)
        return;
    caps_ = caps;
    num_ = num;
    emit changed();
}

void KeyLocks::showCapsLock(QLabel* pane)
{
    pane->setEnabled(caps_);
    // The pane is the connection's context, so the connection ends when the pane is destroyed.
    connect(this, &KeyLocks::changed, pane, [this, pane] { pane->setEnabled(caps_); });
}

void KeyLocks::showNumLock(QLabel* pane)
{
    pane->setEnabled(num_);
    connect(this, &KeyLocks::changed, pane, [this, pane] { pane->setEnabled(num_); });
}

bool KeyLocks::eventFilter(QObject* watched, QEvent* event)
{
    // A key reaches its window once, then each widget it is passed on to: the window's copy counts.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    bool caps = caps_;
    bool num = num_;
    const int k = key->key();
    if (k == Qt::Key_CapsLock)
        caps = !caps;
    else if (k == Qt::Key_NumLock)
        num = !num;
    else if (k >= Qt::Key_A && k <= Qt::Key_Z && key->text().size() == 1 && key->text()[0].isLetter() &&
             !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        // A letter shows Caps Lock when its case disagrees with Shift: with Shift off, text "A"
        // gives caps on; with Shift on, "A" gives caps off.
        caps = key->text()[0].isUpper() != shift;
    } else if (key->modifiers() & Qt::KeypadModifier) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            num = true;
        else if (k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Left || k == Qt::Key_Right ||
                 k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown ||
                 k == Qt::Key_Insert)
            num = false;
    }
    set(caps, num);
    // The key is never consumed; it goes on to its window as usual.
    return false;
}

} // namespace corvane::app
