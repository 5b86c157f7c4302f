/*
 * Builds the row of controls and keeps the check box, the spin box and the timer in step with the
 * on state and the period. User input and callers go through the same setters, whose early return
 * on an unchanged value ends the signal loop between widget and setter.
 */
#include "frontend/qt/tools/auto_refresh.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace {
constexpr int FRAME_MS = 20;
}

AutoRefreshControls::AutoRefreshControls(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    check = new QCheckBox("&Auto-update", this);
    spin = new QSpinBox(this);
    spin->setRange(1, 99);
    spin->setValue(frames);
    spin->setEnabled(false);
    row->addWidget(check);
    row->addWidget(spin);
    row->addWidget(new QLabel("frames", this));
    row->addStretch(1);
    connect(check, &QCheckBox::toggled, this, [this](bool on) { SetAutoUpdate(on); });
    connect(spin, &QSpinBox::valueChanged, this, [this](int n) { SetRefreshFrames(n); });
    connect(&timer, &QTimer::timeout, this, &AutoRefreshControls::Refresh);
}

void AutoRefreshControls::SetAutoUpdate(bool on) {
    if (on == autoUpdate) return;
    autoUpdate = on;
    spin->setEnabled(on);
    if (check->isChecked() != on) check->setChecked(on);
    if (on)
        timer.start(frames * FRAME_MS);
    else
        timer.stop();
    emit AutoUpdateChanged(on);
}

void AutoRefreshControls::SetRefreshFrames(int n) {
    if (n < 1) n = 1; // a period of zero would spin the GUI thread
    if (n == frames) return;
    frames = n;
    if (spin->value() != n) spin->setValue(n);
    // Starting a running timer again applies the new period at once.
    if (autoUpdate) timer.start(frames * FRAME_MS);
}
