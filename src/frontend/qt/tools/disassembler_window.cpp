/*
 * Builds a window around one DisassemblerModel and keeps its widgets in step with it. Button
 * handlers change the model; most then call Refresh, which copies registers, flags and breakpoints
 * into the widgets and schedules a repaint of the listing. The listing asks the model for its rows
 * only while painting, so the text reflects memory at that moment. Breakpoint hits arrive through
 * a listener that looks up the open window for the processor, and the notify state decides how
 * much of it reacts. The scroll bar only mirrors topIndex; it never holds the position itself.
 */
#include "frontend/qt/tools/disassembler_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "frontend/qt/tools/auto_refresh.h"

namespace {
// Slot 0 is the ARM9 window, slot 1 the ARM7 window. QPointer turns null when its window is
// destroyed, so a stale window is never reached through it.
QPointer<DisassemblerWindow> windows[2];

const ToolCommand
    open110({.id = 110, .name = "disassembler", .text = QT_TRANSLATE_NOOP("Commands", "逆アセンブラ(&D)")},
            [] {
                DisassemblerWindow::Open(1);
                DisassemblerWindow::Open(0);
            });
// A hit on a processor whose window is not open is dropped here.
const ToolBreakpointListener onHit([](int proc, u32 address) {
    if (DisassemblerWindow* w = DisassemblerWindow::Find(proc)) w->OnBreakpoint(address);
});

// Upper case matters beyond looks: register fields are read back by ParseDisasmHex, which skips
// 'a' to 'f'. 0x1A0 becomes "000001A0".
QString Hex8(u32 v) {
    return QString("%1").arg(v, 8, 16, QChar('0')).toUpper();
}

// An edit that turns typed letters into upper case, since the model's parser ignores lower-case
// hex digits. textEdited fires for user input only, so the setText inside the handler does not
// call it again.
QLineEdit* UpperEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        // setText moves the cursor to the end; saving and restoring it lets the user type in the
        // middle of a field.
        const int at = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(at);
    });
    return e;
}
} // namespace

// ---- the listing

DisassemblyListing::DisassemblyListing(DisassemblerModel& model, QWidget* parent)
    : QWidget(parent), model(model) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // At least 1, because VisibleRows divides by it.
    rowHeight = std::max(1, QFontMetrics(font()).height());
    // Qt no longer clears the background before painting, so paintEvent must fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(QFontMetrics(font()).horizontalAdvance('0') * 56, rowHeight * 8);
}

// Counts whole rows only: a height of 100 with 16-pixel rows gives 6, and the strip left at the
// bottom stays white.
int DisassemblyListing::VisibleRows() const {
    return height() / rowHeight;
}

void DisassemblyListing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setFont(font());
    const int ascent = QFontMetrics(font()).ascent();
    // Fetched at every paint, and kept so that LastRows can report what was last drawn. With
    // auto-update on in Thumb rows, this call also moves the model's topIndex.
    lastRows = model.Rows(VisibleRows());
    for (size_t r = 0; r < lastRows.size(); r++) {
        const int y = (int)r * rowHeight;
        const int textWidth =
            QFontMetrics(font()).horizontalAdvance(QString::fromStdString(lastRows[r].text));
        // Breakpoint and current-address marks cover just the text; the yellow bar of the
        // executing instruction spans the full width.
        switch (lastRows[r].background) {
        case DisassemblerModel::RED:
            p.fillRect(0, y, textWidth, rowHeight, QColor(255, 0, 0));
            break;
        case DisassemblerModel::GREEN:
            p.fillRect(0, y, textWidth, rowHeight, QColor(0, 255, 0));
            break;
        case DisassemblerModel::YELLOW:
            p.fillRect(0, y, width(), rowHeight, QColor(255, 255, 0));
            break;
        default:
            break;
        }
        p.setPen(Qt::black);
        p.drawText(0, y + ascent, QString::fromStdString(lastRows[r].text));
    }
}

// ---- the window

DisassemblerWindow* DisassemblerWindow::Open(int procNum) {
    return Tools_OpenSingle(windows[procNum ? 1 : 0], procNum ? 1 : 0);
}

DisassemblerWindow* DisassemblerWindow::Find(int procNum) {
    return windows[procNum ? 1 : 0];
}

DisassemblerWindow::DisassemblerWindow(int procNum)
    : ToolWindow(procNum ? "ARM7 Disassembler" : "ARM9 Disassembler", OWN_REFRESH), model(procNum) {
    auto* all = new QHBoxLayout(this);
    all->addLayout(BuildListingControls(), 1);
    auto* right = new QGridLayout;
    BuildRegisterControls(right);
    BuildBreakpointControls(right);
    // The controls occupy grid rows 0 to 19; the empty row 20 takes up spare height, so they stay
    // packed at the top.
    right->setRowStretch(20, 1);
    all->addLayout(right);
    resize(900, 560);
    // The listing opens where the processor is.
    model.BreakpointHit(model.Cpu().instructionAddress);
    // Has to come after all three Build calls, because it writes to widgets that each of them
    // creates.
    Refresh();
}

// Left: display mode, Go, auto-update, the listing and its scroll bar.
QVBoxLayout* DisassemblerWindow::BuildListingControls() {
    auto* left = new QVBoxLayout;
    auto* modeRow = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    const char* modeNames[3] = {"Auto ", "ARM", "Thumb"};
    for (int i = 0; i < 3; i++) {
        modes[i] = new QRadioButton(modeNames[i], this);
        // The button ids 0, 1 and 2 are the model's displayMode values, and idClicked passes them
        // straight on.
        group->addButton(modes[i], i);
        modeRow->addWidget(modes[i]);
    }
    modes[0]->setChecked(true);
    modeRow->addWidget(new QLabel("Go to:", this));
    goEdit = UpperEdit(this);
    modeRow->addWidget(goEdit);
    auto* go = new QPushButton("&GO", this);
    modeRow->addWidget(go);
    left->addLayout(modeRow);
    refresh = new AutoRefreshControls(this);
    auto* refreshRow = new QHBoxLayout;
    refreshRow->addWidget(refresh);
    auto* refreshButton = new QPushButton("&Refresh", this);
    refreshRow->addWidget(refreshButton);
    left->addLayout(refreshRow);
    listing = new DisassemblyListing(model, this);
    scroll = new QScrollBar(Qt::Vertical, this);
    // The highest ARM row that ScrollBy allows. Thumb rows can go further, and SyncScrollBar then
    // holds the bar at its end.
    scroll->setRange(0, 0x3FFFFF7);
    auto* listRow = new QHBoxLayout;
    listRow->setSpacing(0);
    listRow->addWidget(listing, 1);
    listRow->addWidget(scroll);
    left->addLayout(listRow, 1);
    auto* close = new QPushButton("&Close", this);
    left->addWidget(close, 0, Qt::AlignLeft);

    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        model.SetDisplayMode((u16)id);
        SyncScrollBar();
        listing->update();
    });
    connect(go, &QPushButton::clicked, this, [this] { GoTo(goEdit->text()); });
    connect(goEdit, &QLineEdit::returnPressed, this, [this] { GoTo(goEdit->text()); });
    connect(refresh, &AutoRefreshControls::Refresh, this, [this] { Refresh(); });
    // Auto-update and "Autoupd asm" exclude each other: turning this on disables the other box,
    // and ToggleListingNotify does the reverse. That box is created later, by
    // BuildRegisterControls, so it is reached through this when the signal arrives.
    connect(refresh, &AutoRefreshControls::AutoUpdateChanged, this, [this](bool on) {
        model.autoUpdate = on;
        listingNotify->setEnabled(!on);
    });
    connect(refreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(scroll, &QScrollBar::actionTriggered, this, [this](int action) {
        const int rows = listing->VisibleRows();
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            model.ScrollBy(DisassemblerModel::LINE_UP, rows);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            model.ScrollBy(DisassemblerModel::LINE_DOWN, rows);
            break;
        case QAbstractSlider::SliderPageStepSub:
            model.ScrollBy(DisassemblerModel::PAGE_UP, rows);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            model.ScrollBy(DisassemblerModel::PAGE_DOWN, rows);
            break;
        default:
            break; // dragging the thumb changes nothing
        }
        // actionTriggered is emitted before the bar takes over its own new value. Queuing the sync
        // lets that happen first and then replaces it with the model's position; a direct call
        // would be overwritten. This also sends a dragged bar back.
        QMetaObject::invokeMethod(
            this, [this] { SyncScrollBar(); }, Qt::QueuedConnection);
        listing->update();
    });
    return left;
}

// Right: the registers, flags and mode, the step buttons.
void DisassemblerWindow::BuildRegisterControls(QGridLayout* right) {
    static const char* const NAMES[16] = {
        "R0   :", "R1   :", "R2   :", "R3   :", "R4   :", "R5   :", "R6   :", "R7   :",
        "R8   :", "R9   :", "R10 :",  "R11 :",  "R12 :",  "SP :",   "LR :",   "PC :"};
    for (int r = 0; r < 16; r++) {
        regs[r] = UpperEdit(this);
        // Matches the 15 characters ParseDisasmHex reads, so no typed character is silently cut
        // off.
        regs[r]->setMaxLength(15);
        // Two blocks of eight, each a label column and an edit column: R9 lands in row 1, columns
        // 2 and 3.
        right->addWidget(new QLabel(NAMES[r], this), r % 8, (r / 8) * 2);
        right->addWidget(regs[r], r % 8, (r / 8) * 2 + 1);
    }
    flags = new QLabel(this);
    flags->setTextFormat(Qt::RichText);
    right->addWidget(flags, 8, 0, 1, 2);
    right->addWidget(new QLabel("Mode :", this), 9, 0);
    modeLabel = new QLabel(this);
    right->addWidget(modeLabel, 9, 1);
    right->addWidget(new QLabel("SPSR :", this), 9, 2);
    spsrLabel = new QLabel(this);
    right->addWidget(spsrLabel, 9, 3);
    auto* update = new QPushButton("&Update Registers", this);
    right->addWidget(update, 10, 0, 1, 4);
    auto* step = new QPushButton("&Step", this);
    auto* cont = new QPushButton("&Cont", this);
    auto* stepOver = new QPushButton("&Step Over", this);
    auto* runToReturn = new QPushButton("&Run To Return", this);
    right->addWidget(step, 11, 0, 1, 2);
    right->addWidget(cont, 11, 2, 1, 2);
    right->addWidget(stepOver, 12, 0, 1, 2);
    right->addWidget(runToReturn, 12, 2, 1, 2);
    listingNotify = new QCheckBox("Autoupd asm", this);
    right->addWidget(listingNotify, 13, 0, 1, 4);

    connect(update, &QPushButton::clicked, this, [this] { UpdateRegisters(); });
    connect(step, &QPushButton::clicked, this, [this] { Step(); });
    connect(cont, &QPushButton::clicked, this, [this] { Continue(); });
    connect(stepOver, &QPushButton::clicked, this, [this] { StepOver(); });
    connect(runToReturn, &QPushButton::clicked, this, [this] { RunToReturn(); });
    connect(listingNotify, &QCheckBox::clicked, this, [this] { ToggleListingNotify(); });
}

// The breakpoints: eight shown at a time, moved up and down, deleted and added.
void DisassemblerWindow::BuildBreakpointControls(QGridLayout* right) {
    for (int k = 0; k < 8; k++) {
        bpLabels[k] = new QLabel("00000000", this);
        // Fills downwards, four to a column: place 5 goes to grid row 15, column 1.
        right->addWidget(bpLabels[k], 14 + k % 4, k / 4);
    }
    auto* up = new QPushButton("&^", this);
    auto* down = new QPushButton("&v", this);
    bpIndex = new QLabel("00", this);
    right->addWidget(up, 14, 2);
    right->addWidget(down, 15, 2);
    right->addWidget(bpIndex, 16, 2);
    auto* del = new QPushButton("&Delete Breakpoint", this);
    right->addWidget(del, 18, 0, 1, 4);
    bpEdit = UpperEdit(this);
    auto* add = new QPushButton("&Add Breakpoint", this);
    right->addWidget(add, 19, 0, 1, 2);
    right->addWidget(bpEdit, 19, 2, 1, 2);

    connect(up, &QPushButton::clicked, this, [this] {
        model.MoveBreakpointPanel(-1);
        Refresh();
    });
    connect(down, &QPushButton::clicked, this, [this] {
        model.MoveBreakpointPanel(1);
        Refresh();
    });
    // Deletes the entry shown in the first place, the one bpIndex numbers; past the end of the
    // list nothing is removed.
    connect(del, &QPushButton::clicked, this, [this] { DeleteBreakpoint(); });
    connect(add, &QPushButton::clicked, this, [this] { AddBreakpoint(bpEdit->text()); });
}

void DisassemblerWindow::SyncScrollBar() {
    const QSignalBlocker block(scroll);
    // Clamped while still unsigned, so a large topIndex can't turn into a negative int: Thumb row
    // 0x5000000 shows as 0x3FFFFF7.
    scroll->setValue((int)std::min<u32>(model.topIndex, 0x3FFFFF7));
}

QString DisassemblerWindow::FlagsHtml() const {
    const u32 cpsr = model.Cpu().CPSR;
    const struct {
        const char* letter;
        bool red;
    } f[6] = {{"N", ((cpsr >> 31) & 1) != 0}, {"Z", ((cpsr >> 30) & 1) != 0}, {"C", ((cpsr >> 29) & 1) != 0},
              {"V", ((cpsr >> 28) & 1) != 0}, {"Q", ((cpsr >> 27) & 1) != 0}, {"I", ((cpsr >> 7) & 1) == 0}};
    QString html;
    for (const auto& x : f)
        html += QString("<span style='color:%1'>%2</span> ").arg(x.red ? "#ff0000" : "#464646", x.letter);
    return html;
}

// Overwrites all sixteen register edits, so values typed but not yet applied with Update Registers
// are lost. The Go and breakpoint edits keep their text.
void DisassemblerWindow::Refresh() {
    const ArmCpu& cpu = model.Cpu();
    for (int r = 0; r < 16; r++)
        regs[r]->setText(Hex8(cpu.R[r]));
    flags->setText(FlagsHtml());
    // The low five bits of CPSR are the processor mode, shown in hex: 13 is Supervisor, 1F is
    // System.
    modeLabel->setText(QString("%1").arg(cpu.CPSR & 0x1F, 2, 16, QChar('0')).toUpper());
    // The saved status register of the current mode (zero in User and System mode).
    spsrLabel->setText(Hex8(cpu.SPSR));
    const std::array<u32, 8> panel = model.BreakpointPanel();
    for (int k = 0; k < 8; k++)
        bpLabels[k]->setText(Hex8(panel[(size_t)k]));
    bpIndex->setText(QString("%1").arg(model.breakpointIndex, 2, 10, QChar('0')));
    SyncScrollBar();
    listing->update();
}

// NOTIFY_WINDOW moves the listing to the hit and refreshes everything, NOTIFY_LISTING repaints the
// listing where it stands, and NOTIFY_NONE ignores the hit.
void DisassemblerWindow::OnBreakpoint(u32 address) {
    if (notify == NOTIFY_WINDOW) {
        model.BreakpointHit(address);
        Refresh();
    } else if (notify == NOTIFY_LISTING) {
        listing->update();
    }
}

QString DisassemblerWindow::RegisterField(int r) const {
    return regs[r]->text();
}

void DisassemblerWindow::Step() {
    model.Step(Tools_Host());
    // Shows the row the model may just have advanced by. The other three run buttons leave the
    // display as it is until the next refresh or repaint.
    Refresh();
}
void DisassemblerWindow::Continue() {
    model.Continue(Tools_Host());
}
void DisassemblerWindow::StepOver() {
    model.StepOver(Tools_Host());
}
void DisassemblerWindow::RunToReturn() {
    model.RunToReturn(Tools_Host());
}

// Writes R0 to R14 whether edited or not, taking the values as the fields show them; an emptied
// field writes 0.
void DisassemblerWindow::UpdateRegisters() {
    std::array<std::string, 15> fields;
    for (int r = 0; r < 15; r++)
        fields[(size_t)r] = regs[r]->text().toStdString();
    model.UpdateRegisters(fields);
}

void DisassemblerWindow::GoTo(const QString& text) {
    model.GoTo(text.toStdString());
    Refresh();
}

void DisassemblerWindow::AddBreakpoint(const QString& text) {
    model.AddBreakpoint(text.toStdString());
    Refresh();
}

void DisassemblerWindow::DeleteBreakpoint() {
    model.DeleteBreakpoint();
    Refresh();
}

// Leaves either reporting state for NOTIFY_NONE, and NOTIFY_NONE for NOTIFY_LISTING. NOTIFY_WINDOW
// is only the starting state; no click leads back to it.
void DisassemblerWindow::ToggleListingNotify() {
    if (notify != NOTIFY_NONE) {
        notify = NOTIFY_NONE;
        refresh->CheckBox()->setEnabled(true);
    } else {
        notify = NOTIFY_LISTING;
        refresh->CheckBox()->setEnabled(false);
    }
    // Sets the box from the state, whatever the click did to it. setChecked does not emit clicked,
    // so this handler is not entered again.
    listingNotify->setChecked(notify == NOTIFY_LISTING);
}

void DisassemblerWindow::wheelEvent(QWheelEvent* e) {
    model.Wheel(e->angleDelta().y());
    Refresh();
}
