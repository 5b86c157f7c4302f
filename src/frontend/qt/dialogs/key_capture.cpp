#include "frontend/qt/dialogs/key_capture.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "frontend/qt/hotkeys.h"
#include "frontend/qt/key_events.h"

namespace {
QColor FromColourRef(u32 c) {
    return QColor((int)(c & 0xFF), (int)((c >> 8) & 0xFF), (int)((c >> 16) & 0xFF));
}
// The generic modifier code of a modifier key (left and right alike), else 0.
u16 ModifierKeyCode(u16 vk) {
    if (vk == 0x10 || vk == 0xA0 || vk == 0xA1) return 0x10;
    if (vk == 0x11 || vk == 0xA2 || vk == 0xA3) return 0x11;
    if (vk == 0x12 || vk == 0xA4 || vk == 0xA5) return 0x12;
    return 0;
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
    if (const u16 code = padCapture()) Choose(code, 0);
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
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

void KeyCaptureControl::Choose(u16 code, u16 modifiers) {
    emit KeyChosen(code, modifiers);
}

void KeyCaptureControl::keyPressEvent(QKeyEvent* e) {
    e->accept();
    if (e->isAutoRepeat()) return;
    const u16 vk = VirtualKeyOf(e);
    if (vk == 0) return;
    if (kind == PAD && (e->modifiers() & Qt::AltModifier)) return e->ignore();
    keysDown++;
    if (kind == PAD) return Choose(vk, 0);
    if (ModifierKeyCode(vk)) {
        // A modifier alone binds at its release, unless another key came meanwhile.
        if (keysDown <= 1) combinationCaptured = false;
        return;
    }
    u16 mods = ModifiersOf(e->modifiers());
    combinationCaptured = true;
    Choose(vk, mods);
}

void KeyCaptureControl::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    if (e->isAutoRepeat()) return;
    const u16 vk = VirtualKeyOf(e);
    if (keysDown > 0) keysDown--;
    if (kind != HOTKEY || combinationCaptured) {
        if (keysDown == 0) combinationCaptured = false;
        return;
    }
    if (const u16 m = ModifierKeyCode(vk)) Choose(m, 0);
}

void KeyCaptureControl::focusInEvent(QFocusEvent* e) {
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
        fore = FromColourRef(~colour & 0xFFFFFF);
    }
    p.fillRect(rect(), back);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(fore);
    p.drawText(rect(), Qt::AlignCenter, text);
}
