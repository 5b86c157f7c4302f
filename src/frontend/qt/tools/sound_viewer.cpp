/*
 * Shows the state of the sound channels in a window and lets the user mute them. A hook calls
 * UpdateView, which copies the registers under the emulation lock, formats what changed since the
 * last showing, and writes it into labels, check boxes and two small painted bars. What was last
 * shown is held at file level by channel number, while the widgets are indexed by row, so the
 * page's first channel links the two. Mute switches travel the other way: core settings are
 * copied, edited and applied again.
 */
#include "frontend/qt/tools/sound_viewer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

#include "debug/memory_peek.h"
#include "inspect/sound_view.h"
#include "system/console_settings.h"
#include "utils/threads.h"

namespace {
// The QPointer goes back to null by itself when the window is destroyed, so the hook and Open can
// test it without a dangling pointer.
QPointer<SoundViewWindow> current;
// What each row and group last showed; kept while the view is closed.
SoundViewChannelKey channelShown[16];
// Indexed by channel, not by row. False makes the next UpdateView write the channel's row even if
// its key matches the stored one.
bool channelValid[16] = {};
SpuCaptureUnit captureShown[2];
bool captureValid[2] = {};
u16 controlShown = 0xFFFF;
// The bar levels by channel, written by UpdateView and read back through Level() when a bar
// paints.
int levels[16] = {};

const ToolCommand
    open40016({.id = 40016, .name = "sound_view", .text = QT_TRANSLATE_NOOP("Commands", "サウンド状態(&S)")},
              [] { SoundViewWindow::Open(); });
const ToolHook afterFrame(TOOL_HOOK_SOUND_VIEW, [] {
    if (current) current->UpdateView(false);
});

// Compares the nine fields that SoundView_Capture reads. A field added to that display must be
// added here too, or its group would keep an old text while the other fields stand still.
bool SameCapture(const SpuCaptureUnit& a, const SpuCaptureUnit& b) {
    return a.add == b.add && a.channelSource == b.channelSource && a.oneShot == b.oneShot &&
           a.pcm8 == b.pcm8 && a.start == b.start && a.destination == b.destination && a.length == b.length &&
           a.active == b.active && a.writePointer == b.writePointer;
}

// The level bar: green up to the level, grey after it.
class VolumeBar final : public QWidget {
  public:
    VolumeBar(int row, SoundViewWindow* view) : QWidget(view), row(row), view(view) { setFixedSize(130, 10); }

  protected:
    // The level is fetched at paint time through the view, so the same bar follows a page switch.
    // At level 64 the green covers x 0 to 63 and the grey x 65 to 128, with column 64 left as a
    // gap.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int level = view->Level(row);
        p.fillRect(0, 0, level, height(), QColor(0, 255, 0));
        p.fillRect(level + 1, 0, 128 - level, height(), QColor(90, 90, 90));
    }

  private:
    int row;
    SoundViewWindow* view;
};

// The pan: a grey centre line (unless the pan is the centre) and a red line at the pan.
class PanBox final : public QWidget {
  public:
    explicit PanBox(QWidget* parent) : QWidget(parent) { setFixedSize(130, 10); }
    u8 pan = 64;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        if (pan != 64) {
            p.setPen(QColor(200, 200, 200));
            p.drawLine(64, 0, 64, height());
        }
        p.setPen(QColor(255, 0, 0));
        p.drawLine(pan, 0, pan, height());
    }
};

QCheckBox* DisplayCheck(const char* text, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    // Clicks pass through and the keyboard cannot focus the box, but setChecked from UpdateView
    // still works.
    c->setAttribute(Qt::WA_TransparentForMouseEvents); // shows, never changes anything
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}
} // namespace

SoundViewWindow* SoundViewWindow::Open() {
    if (current) {
        current->show();
        current->raise();
        return current;
    }
    // The stored keys outlive the window, while a new window's labels start empty. The
    // constructor's forced update may return early when there is no sound state; with the flags
    // cleared, a later unforced update still fills the rows.
    for (bool& v : channelValid)
        v = false;
    return Tools_OpenSingle(current);
}

SoundViewWindow* SoundViewWindow::Current() {
    return current;
}

SoundViewWindow::SoundViewWindow() : ToolWindow(tr("サウンドビューア"), OWN_REFRESH) {
    auto* top = new QHBoxLayout;
    auto* volumeMode = new QPushButton("Vol.Mode", this);
    volumeMode->setCheckable(true);
    pageButton = new QPushButton("V", this);
    pageButton->setFixedWidth(30);
    auto* unmute = new QPushButton("Unmute All", this);
    auto* analyze = new QPushButton("Analyze Cap", this);
    captureMuted = new QCheckBox("Capture muted channels", this);
    top->addWidget(volumeMode);
    top->addWidget(pageButton);
    top->addStretch(1);
    top->addWidget(unmute);
    top->addWidget(analyze);
    top->addWidget(captureMuted);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(1);
    const char* headings[2][5] = {{"Volume", "Hold", "Repeat Mode", "Source Addr", "Timer Value"},
                                  {"Pan", "Busy", "Format", "Loop Start", "Sound Pos / Len"}};
    // Column 0 holds the channel labels and column 2 the volume and pan texts, neither with a
    // heading, so the headings go to columns 1, 3, 4, 5 and 6.
    for (int line = 0; line < 2; line++)
        for (int c = 0; c < 5; c++)
            grid->addWidget(new QLabel(headings[line][c], this), line, c == 0 ? 1 : c + 2);
    for (int r = 0; r < 8; r++) {
        for (int f = 0; f < F_COUNT; f++)
            fields[r][f] = new QLabel(this);
        fields[r][F_LABEL]->setMinimumWidth(30);
        const int y = 2 + 2 * r;
        volumeBars[r] = new VolumeBar(r, this);
        panBoxes[r] = new PanBox(this);
        muteBoxes[r] = new QCheckBox(this);
        grid->addWidget(fields[r][F_LABEL], y, 0);
        grid->addWidget(muteBoxes[r], y + 1, 0);
        grid->addWidget(volumeBars[r], y, 1);
        grid->addWidget(panBoxes[r], y + 1, 1);
        grid->addWidget(fields[r][F_VOLUME], y, 2);
        grid->addWidget(fields[r][F_PAN], y + 1, 2);
        grid->addWidget(fields[r][F_HOLD], y, 3);
        grid->addWidget(fields[r][F_BUSY], y + 1, 3);
        grid->addWidget(fields[r][F_REPEAT], y, 4);
        grid->addWidget(fields[r][F_FORMAT], y + 1, 4);
        grid->addWidget(fields[r][F_SOURCE], y, 5);
        grid->addWidget(fields[r][F_LOOP], y + 1, 5);
        grid->addWidget(fields[r][F_TIMER], y, 6);
        grid->addWidget(fields[r][F_POSITION], y + 1, 6);
        // The clicked signal is not sent by setChecked, so WritePageControls can fill the boxes
        // one by one without ReadMuteBoxes storing a half-written page.
        connect(muteBoxes[r], &QCheckBox::clicked, this, [this] { ReadMuteBoxes(); });
    }
    grid->setRowStretch(18, 1); // the rows stay together at the top
    grid->setColumnMinimumWidth(4, 150);
    grid->setColumnMinimumWidth(6, 170);

    // The master control and the capture units, display only.
    auto* side = new QVBoxLayout;
    auto* master = new QGroupBox("Sound Control (500 Ctrl, 504 Bias)", this);
    auto* mg = new QGridLayout(master);
    const char* masterNames[3] = {"b15 Enable", "b12 ch1 nomix", "b13 ch3 nomix"};
    for (int i = 0; i < 3; i++) {
        masterChecks[i] = DisplayCheck(masterNames[i], master);
        mg->addWidget(masterChecks[i], 3 + i, 0, 1, 2);
    }
    const char* masterLabelNames[7] = {"Ctrl", "Volume", "Bias", "Left", "", "Right", ""};
    for (int i = 0; i < 7; i++) {
        masterLabels[i] = new QLabel(master);
        // Labels 4 and 6 have an empty heading because they hold the source names, placed in
        // column 2 beside the digits of labels 3 and 5.
        if (masterLabelNames[i][0])
            mg->addWidget(new QLabel(masterLabelNames[i], master), i < 3 ? i : (i < 5 ? 6 : 7), 0);
    }
    mg->addWidget(masterLabels[0], 0, 1);
    mg->addWidget(masterLabels[1], 1, 1);
    mg->addWidget(masterLabels[2], 2, 1);
    mg->addWidget(masterLabels[3], 6, 1);
    mg->addWidget(masterLabels[4], 6, 2);
    mg->addWidget(masterLabels[5], 7, 1);
    mg->addWidget(masterLabels[6], 7, 2);
    side->addWidget(master);
    for (int k = 0; k < 2; k++) {
        auto* g = new QGroupBox(
            k ? "Capture 1 (509 ctrl, 518 DAD, 51C LEN)" : "Capture 0 (508 ctrl, 510 DAD, 514 LEN)", this);
        auto* cg = new QGridLayout(g);
        const char* names[6] = {k ? "b0 AddCh3toCh2" : "b0 AddCh1toCh0",
                                "b1 Src",
                                "b2 One-Shot",
                                "b3 Typ",
                                "b7 Active",
                                "Running"};
        for (int i = 0; i < 6; i++) {
            captureChecks[k][i] = DisplayCheck(names[i], g);
            cg->addWidget(captureChecks[k][i], i % 3, i / 3);
        }
        const char* labelNames[6] = {"Ctrl", "Src", "Format", "DAD", "LEN", "Current"};
        for (int i = 0; i < 6; i++) {
            captureLabels[k][i] = new QLabel(g);
            cg->addWidget(new QLabel(labelNames[i], g), 3 + i % 3, (i / 3) * 2);
            cg->addWidget(captureLabels[k][i], 3 + i % 3, (i / 3) * 2 + 1);
        }
        side->addWidget(g);
    }
    side->addStretch(1);

    auto* body = new QHBoxLayout;
    body->addLayout(grid, 1);
    body->addLayout(side);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(body, 1);

    connect(volumeMode, &QPushButton::toggled, this, [this](bool on) { SetVolumeMode(on); });
    connect(pageButton, &QPushButton::clicked, this, [this] { SwitchPage(); });
    connect(unmute, &QPushButton::clicked, this, [this] { UnmuteAll(); });
    connect(analyze, &QPushButton::clicked, this, [this] { AnalyzeCapture(); });
    connect(captureMuted, &QCheckBox::clicked, this, [](bool on) {
        CoreSettings s = ConsoleSettings_Core();
        s.spuCaptureMutedChannels = on;
        ConsoleSettings_ApplyCore(s);
    });

    // This comes last because both calls write into widgets created above. The remembered master
    // and capture state belongs to an earlier window, so it is dropped here as Open does for the
    // channels.
    WritePageControls();
    controlShown = 0xFFFF;
    for (bool& v : captureValid)
        v = false;
    UpdateView(true);
}

void SoundViewWindow::WritePageControls() {
    pageButton->setText(firstChannel == 0 ? "V" : "^");
    const CoreSettings s = ConsoleSettings_Core();
    for (int r = 0; r < 8; r++) {
        // Two digits padded with zero, so the second page starts at "#08".
        fields[r][F_LABEL]->setText(QString("#%1").arg(firstChannel + r, 2, 10, QChar('0')));
        muteBoxes[r]->setChecked(s.spuChannelMuted[firstChannel + r]);
    }
    captureMuted->setChecked(s.spuCaptureMutedChannels);
}

void SoundViewWindow::SwitchPage() {
    // The page must change first, as both calls below work from firstChannel. The update is forced
    // because the new page's channels may match their stored keys while the labels still hold the
    // other page's texts.
    firstChannel = firstChannel == 0 ? 8 : 0;
    WritePageControls();
    UpdateView(true);
}

void SoundViewWindow::ReadMuteBoxes() {
    // Starting from a fresh copy of the settings keeps the eight channels of the other page as
    // they are. On the second page, row 3 writes channel 11.
    CoreSettings s = ConsoleSettings_Core();
    for (int r = 0; r < 8; r++)
        s.spuChannelMuted[firstChannel + r] = muteBoxes[r]->isChecked();
    ConsoleSettings_ApplyCore(s);
}

void SoundViewWindow::ClickMuteBox(int row) {
    // click() sends the clicked signal as a user's click does, so the change reaches the settings;
    // setChecked would alter just the box.
    muteBoxes[row]->click();
}

void SoundViewWindow::AnalyzeCapture() {
    CoreSettings s = ConsoleSettings_Core();
    // True means muted: channels 1 and 3 stay audible and the other fourteen are silenced. Muted
    // channels are also let into the capture, and WritePageControls then brings the boxes in line
    // with the new settings.
    for (int c = 0; c < 16; c++)
        s.spuChannelMuted[c] = c != 1 && c != 3;
    s.spuCaptureMutedChannels = true;
    ConsoleSettings_ApplyCore(s);
    WritePageControls();
}

void SoundViewWindow::UnmuteAll() {
    // Clears the mutes of both pages, not just the visible one, and leaves the capture setting
    // alone.
    CoreSettings s = ConsoleSettings_Core();
    for (bool& m : s.spuChannelMuted)
        m = false;
    ConsoleSettings_ApplyCore(s);
    WritePageControls();
}

void SoundViewWindow::SetVolumeMode(bool raw) {
    rawVolume = raw;
}

void SoundViewWindow::UpdateView(bool force) {
    // The output thread mixes under the emulation lock: the registers are copied under it.
    SpuRegisterState s;
    u16 control;
    {
        // The lock covers just the copying, so formatting and widget work do not hold up
        // emulation. Registers and control word are read under one hold and so belong to the same
        // moment.
        std::lock_guard<EmulationLock> hold(emulationLock);
        // Without a sound state the old texts and the remembered keys stay untouched.
        if (!Inspect_SoundState(s)) return;
        control = Debug_Peek16(1, 0x04000500);
    }
    for (int r = 0; r < 8; r++) {
        const int c = firstChannel + r;
        const SpuChannel& ch = s.channels[c];
        const SoundViewChannelKey key = SoundView_Key(ch);
        // The key includes the position, so a channel whose position moves is rewritten, while an
        // idle one costs a comparison.
        if (!force && channelValid[c] && key == channelShown[c]) continue;
        const SoundViewRow row = SoundView_ChannelRow(ch, c, rawVolume);
        levels[c] = row.level;
        // The cast relies on the constructor having put a PanBox in each of these slots. A stopped
        // channel is drawn at the centre, and the mask keeps the line within x 0 to 127.
        static_cast<PanBox*>(panBoxes[r])->pan = ch.status ? (u8)(ch.pan & 0x7F) : 64;
        // The order follows the Field enum from F_VOLUME on. F_LABEL is field 0 and belongs to
        // WritePageControls, hence the shift by one in the loop.
        const std::string* texts[F_COUNT - 1] = {&row.volume, &row.pan,     &row.hold,   &row.busy,
                                                 &row.repeat, &row.format,  &row.source, &row.loopStart,
                                                 &row.timer,  &row.position};
        for (int f = 1; f < F_COUNT; f++)
            fields[r][f]->setText(QString::fromStdString(*texts[f - 1]));
        // update() only schedules a paint, which reads the level and pan stored above.
        volumeBars[r]->update();
        panBoxes[r]->update();
        channelShown[c] = key;
        channelValid[c] = true;
    }
    if (force || control != controlShown) {
        const SoundViewMaster m = SoundView_Master(control, s);
        masterChecks[0]->setChecked(m.enable);
        masterChecks[1]->setChecked(m.ch1NoMix);
        masterChecks[2]->setChecked(m.ch3NoMix);
        const std::string* texts[7] = {&m.control,  &m.volume, &m.bias,     &m.left,
                                       &m.leftName, &m.right,  &m.rightName};
        for (int i = 0; i < 7; i++)
            masterLabels[i]->setText(QString::fromStdString(*texts[i]));
        controlShown = control;
    }
    for (int k = 0; k < 2; k++) {
        if (!force && captureValid[k] && SameCapture(s.captures[k], captureShown[k])) continue;
        const SoundViewCapture v = SoundView_Capture(k, s.captures[k]);
        const bool checks[6] = {v.add, v.source, v.oneShot, v.pcm8, v.active, v.running};
        for (int i = 0; i < 6; i++)
            captureChecks[k][i]->setChecked(checks[i]);
        const std::string* texts[6] = {&v.control,     &v.sourceName, &v.formatName,
                                       &v.destination, &v.length,     &v.current};
        for (int i = 0; i < 6; i++)
            captureLabels[k][i]->setText(QString::fromStdString(*texts[i]));
        captureShown[k] = s.captures[k];
        captureValid[k] = true;
    }
}

QString SoundViewWindow::RowText(int row, int field) const {
    return fields[row][field]->text();
}
int SoundViewWindow::Level(int row) const {
    // The row is 0 to 7 on the current page, so row 2 of the second page reads channel 10.
    return levels[firstChannel + row];
}
bool SoundViewWindow::MuteBox(int row) const {
    return muteBoxes[row]->isChecked();
}
QString SoundViewWindow::MasterText(int field) const {
    return masterLabels[field]->text();
}

void SoundViewWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Keys other than Escape keep the base window's handling.
    ToolWindow::keyPressEvent(e);
}
