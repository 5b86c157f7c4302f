#pragma once
// The key-capture control: point at it and press the wanted key (or move the wanted pad input);
// it shows the binding on the colour that warns about double bindings and reserved keys. The
// hotkey kind also takes the held modifiers, and binds Shift, Ctrl or Alt alone when one is
// pressed and released by itself.
#include <QWidget>
#include <functional>
#include "frontend/qt/key_code.h"
#include "types.h"

class QTimer;

class KeyCaptureControl final : public QWidget {
    Q_OBJECT
  public:
    enum Kind { PAD, HOTKEY };
    explicit KeyCaptureControl(Kind kind, QWidget* parent = nullptr);
    // Shows a binding: its text on the state colour (0x00BBGGRR); grey while disabled.
    void ShowBinding(const QString& text, u32 colour);
    QString Text() const { return text; }
    u32 Colour() const { return colour; }
    // Polled every 125 ms while the control has the focus; a code that is not empty counts as chosen.
    void SetPadCapture(std::function<KeyCode()> capture) { padCapture = std::move(capture); }
    // One capture scan (the timer's work while the control has the focus).
    void PollPadCapture();
    QSize sizeHint() const override { return QSize(120, 20); }

  signals:
    // code: the binding; modifiers: the held Alt, Ctrl and Shift for a hotkey.
    void KeyChosen(KeyCode code, Qt::KeyboardModifiers modifiers);
    void FocusLost();

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    void Choose(KeyCode code, Qt::KeyboardModifiers modifiers);
    Kind kind;
    QString text;
    u32 colour = 0xFFFFFF;
    bool combinationCaptured = false;
    int keysDown = 0;
    QTimer* timer;
    std::function<KeyCode()> padCapture;
};
