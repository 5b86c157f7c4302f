/*
 * Key presses and polled pad inputs become a KeyChosen signal while the control has the focus. The
 * control does not store the choice: its owner updates the binding and hands the new text and
 * colour back through ShowBinding(). Two fields, keysDown and combinationCaptured, tell a modifier
 * tapped alone from one held for a combination, and focusInEvent() resets them. The poll timer
 * runs from gaining the focus to losing it.
 */
#include "frontend/qt/dialogs/key_capture.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "frontend/qt/ini_keys.h"
#include "frontend/qt/key_events.h"

namespace {
// Red is in the low byte: 0x0000FF is red and 0xFF0000 is blue.
QColor FromColourRef(u32 c) {
    return QColor((int)(c & 0xFF), (int)((c >> 8) & 0xFF), (int)((c >> 16) & 0xFF));
}
} // namespace

KeyCaptureControl::KeyCaptureControl(Kind k, QWidget* parent) : QWidget(parent), kind(k) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(98, 18);
    timer = new QTimer(this);
    timer->setInterval(125);
    connect(timer, &QTimer::timeout, this, [this] {
        if (hasFocus()) PollPadCapture();
    });
}

void KeyCaptureControl::PollPadCapture() {
    if (!padCapture) return;
    // Modifiers held on the keyboard are not combined with a pad input.
    if (const KeyCode code = padCapture(); !code.IsNone()) Choose(code, {});
}

void KeyCaptureControl::ShowBinding(const QString& t, u32 c) {
    text = t;
    colour = c;
    update();
}

bool KeyCaptureControl::event(QEvent* e) {
    // A pad binding takes no system key (Alt held): those stay the dialog's, such as Alt+O for OK.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) && kind == PAD &&
        (static_cast<QKeyEvent*>(e)->modifiers() & Qt::AltModifier))
        return QWidget::event(e);
    // Tab and Backtab are keys to bind here, not focus moves.
    if (e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as a normal press instead of firing a
        // shortcut bound to it.
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

void KeyCaptureControl::Choose(KeyCode code, Qt::KeyboardModifiers modifiers) {
    emit KeyChosen(code, modifiers);
}

void KeyCaptureControl::keyPressEvent(QKeyEvent* e) {
    e->accept();
    // Repeats of a held key would raise keysDown several times for a single release.
    if (e->isAutoRepeat()) return;
    // Only keys the settings file can hold are bound.
    const KeyCode key = KeyCodeOf(e);
    if (!IniStoresKey(key)) return;
    // event() sends Alt combinations through QWidget::event(), which calls this handler; ignoring
    // them lets the dialog have them.
    if (kind == PAD && (e->modifiers() & Qt::AltModifier)) return e->ignore();
    keysDown++;
    if (kind == PAD) return Choose(key, {});
    if (key.IsModifierKey()) {
        // A modifier alone binds at its release, unless another key came meanwhile.
        if (keysDown <= 1) combinationCaptured = false;
        return;
    }
    // For Ctrl+S, Ctrl raises keysDown to 1 and waits, then S is chosen with Ctrl and sets this
    // flag, so that letting go of Ctrl does not bind Ctrl as well.
    combinationCaptured = true;
    Choose(key, HotkeyModifiersOf(e->modifiers()));
}

void KeyCaptureControl::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    if (e->isAutoRepeat()) return;
    const KeyCode key = KeyCodeOf(e);
    // Stops at zero, because a key pressed before the control had the focus can be released here.
    if (keysDown > 0) keysDown--;
    // After a combination the flag stays set until the last counted key is up.
    if (kind != HOTKEY || combinationCaptured) {
        if (keysDown == 0) combinationCaptured = false;
        return;
    }
    // Either side's key binds the modifier itself.
    if (key.IsModifierKey()) Choose(key.AnySide(), {});
}

void KeyCaptureControl::focusInEvent(QFocusEvent* e) {
    // Releases that went to another widget were not counted, so counting starts afresh.
    keysDown = 0;
    combinationCaptured = false;
    timer->start();
    update();
    QWidget::focusInEvent(e);
}

void KeyCaptureControl::focusOutEvent(QFocusEvent* e) {
    timer->stop();
    update();
    QWidget::focusOutEvent(e);
    emit FocusLost();
}

void KeyCaptureControl::mousePressEvent(QMouseEvent*) {
    setFocus(Qt::MouseFocusReason);
}

void KeyCaptureControl::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(e);
}

void KeyCaptureControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor back, fore;
    if (!isEnabled()) {
        back = FromColourRef(0xC0C0C0);
        fore = FromColourRef(0x3F3F3F);
    } else if (hasFocus()) {
        // The control that listens: magenta on green.
        back = FromColourRef(0x00FF00);
        fore = FromColourRef(0xFF00FF);
    } else {
        back = FromColourRef(colour);
        // Inverting the colour keeps the text readable: black on white, yellow on blue. The mask
        // drops the unused top byte.
        fore = FromColourRef(~colour & 0xFFFFFF);
    }
    p.fillRect(rect(), back);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so it is
    // shrunk to stay inside the control.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(fore);
    p.drawText(rect(), Qt::AlignCenter, text);
}
