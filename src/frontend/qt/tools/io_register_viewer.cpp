/*
 * Shows the register tables in a window and keeps its two lists, the panel and the scroll bar in
 * step. Choosing a processor refills the entry list and selects its first entry; choosing an entry
 * hands processor and index to the panel and recomputes the scroll range. The panel stores no
 * register values: paintEvent calls IoReg_Lines every time, so a refresh is just a repaint. A row
 * of the entry list is also the index into the table, and the two must stay equal.
 */
#include "frontend/qt/tools/io_register_viewer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {
const ToolCommand open115({.id = 115,
                           .name = "register_viewer",
                           .text = QT_TRANSLATE_NOOP("Commands", "レジスタビューア(&R)")},
                          [] { (new IoRegViewWindow)->show(); });
const QColor LINE_COLOUR(210, 230, 255);
} // namespace

IoRegPanel::IoRegPanel(QWidget* parent) : QWidget(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The scroll range is computed from this height, so paintEvent has to use it up per line. A
    // row advances by cy + 1 + 2, and title, value and header together by 3 * (cy + 3), though
    // singly they differ.
    lineHeight = QFontMetrics(font()).height() + 3;
    // Qt no longer clears the background with this attribute, so paintEvent must fill the whole
    // panel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void IoRegPanel::Show(int c, int e) {
    cpu = c;
    entry = e;
    update();
}

void IoRegPanel::SetScrollOffset(int pixels) {
    scrollOffset = pixels;
    update();
}

void IoRegPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int W = width(), H = height();
    p.fillRect(rect(), Qt::white);
    p.setFont(font());
    const QFontMetrics fm(font());
    // Rounding up leaves room for eight characters in the left column, enough for an address or
    // Bit27-29. With cx 8 and a width of 400, divider1 is at 74, the middle column at 80 with
    // width 240, divider2 at 325 and the right column at 331.
    const int cx = (int)std::ceil(QFontMetricsF(font()).horizontalAdvance('0')), cy = fm.height();
    const int leftX = 5, leftW = 8 * cx + 4, midX = 8 * cx + 16, midW = std::max(0, W - 16 * cx - 32);
    const int rightX = 8 * cx + midW + 27, rightW = std::max(8 * cx, W - rightX - 1);
    const int divider1 = 8 * cx + 10, divider2 = 8 * cx + midW + 21;
    auto line = [&](int y) {
        p.setPen(LINE_COLOUR);
        p.drawLine(0, y, W, y);
        p.setPen(Qt::black);
    };
    auto cell = [&](int x, int y, int w, const std::string& s, bool right = false) {
        const QString t = fm.elidedText(QString::fromStdString(s), Qt::ElideRight, std::max(w, 1));
        p.drawText(QRect(x, y, w, cy), (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, t);
    };
    p.setPen(Qt::black);
    // The offset is zero or negative, so scrolling down moves the lines up; those above the top
    // edge are still laid out and get clipped.
    int y = scrollOffset + 1;
    for (const IoRegLine& l : IoReg_Lines(cpu, entry)) {
        switch (l.kind) {
        case IoRegLine::TITLE:
            cell(5, y, W - 5, l.left);
            y += cy;
            line(y + 1);
            break;
        case IoRegLine::VALUE:
            cell(5, y + 3, W - 5, l.left);
            y += 3 + cy;
            line(y + 1);
            break;
        case IoRegLine::HEADER: {
            const int top = y + 2;
            cell(leftX, top + 1, leftW, l.left);
            cell(midX, top + 1, midW, l.middle);
            cell(rightX, top + 1, rightW, l.right, true);
            // The dividers are drawn once, from the header to the bottom edge, and so continue
            // below the last row.
            p.setPen(LINE_COLOUR);
            p.drawLine(divider1, top, divider1, H);
            p.drawLine(divider2, top, divider2, H);
            p.setPen(Qt::black);
            y = top + cy;
            line(y + 2);
            y += 4;
            break;
        }
        case IoRegLine::ROW:
            cell(leftX, y, leftW, l.left);
            cell(midX, y, midW, l.middle);
            cell(rightX, y, rightW, l.right, true);
            y += cy + 1;
            // Everything further down would be outside the panel.
            if (y >= H) return;
            line(y);
            y += 2;
            break;
        }
    }
}

IoRegViewWindow::IoRegViewWindow() : ToolWindow("I/O registers") {
    cpuList = new QComboBox(this);
    cpuList->addItems({"ARM9", "ARM7"});
    entryList = new QComboBox(this);
    entryList->setMinimumContentsLength(24);
    entryList->view()->setMinimumWidth(300);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel("CPU: ", this));
    bar->addWidget(cpuList);
    bar->addWidget(new QLabel("Registers: ", this));
    bar->addWidget(entryList, 1);
    panel = new IoRegPanel(this);
    scroll = new QScrollBar(Qt::Vertical, this);
    scroll->setEnabled(false);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(panel, 1);
    body->addWidget(scroll);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addLayout(bar);
    all->addLayout(body, 1);
    // The activated signal reports only the user's choices, so the setCurrentIndex calls in
    // SelectCpu and SelectEntry do not come back here. Picking the current processor again is
    // ignored, as SelectCpu would return to the first entry.
    connect(cpuList, &QComboBox::activated, this, [this](int i) {
        if (i != cpu) SelectCpu(i);
    });
    connect(entryList, &QComboBox::activated, this, [this](int i) {
        if (i != entry) SelectEntry(i);
    });
    connect(scroll, &QScrollBar::valueChanged, this, [this](int v) { panel->SetScrollOffset(-v); });
    // Line steps are one pixel, page steps one line.
    scroll->setSingleStep(1);
    scroll->setPageStep(panel->LineHeight());
    // Has to follow the creation of the lists, the panel and the scroll bar, all of which it uses.
    SelectCpu(0);
    resize(400, 400);
}

void IoRegViewWindow::SelectCpu(int c) {
    cpu = c ? 1 : 0;
    const QSignalBlocker block(entryList);
    entryList->clear();
    for (const IoRegEntry& e : IoRegTable(cpu)) {
        if (e.kind == IOREG_END) break;
        entryList->addItem(QString::fromStdString(IoReg_ListText(e)));
    }
    cpuList->setCurrentIndex(cpu);
    SelectEntry(0);
}

void IoRegViewWindow::SelectEntry(int index) {
    entry = index;
    entryList->setCurrentIndex(index);
    panel->Show(cpu, entry);
    UpdateScrollBar();
}

QStringList IoRegViewWindow::EntryTexts() const {
    QStringList list;
    for (int i = 0; i < entryList->count(); i++)
        list << entryList->itemText(i);
    return list;
}

bool IoRegViewWindow::ScrollBarEnabled() const {
    return scroll->isEnabled();
}

// Needs a valid entry, which it uses as an unchecked index. With a line height of 19 and a panel
// height of 361, 19 lines fit; the 95 lines of the ARM9's first entry give a maximum of 19 * 95 -
// 361 = 1444 pixels.
void IoRegViewWindow::UpdateScrollBar() {
    const IoRegEntry& e = IoRegTable(cpu)[(size_t)entry];
    const int lineHeight = panel->LineHeight();
    const int lines = IoReg_EntryLines(e), visible = panel->height() / lineHeight;
    if (visible >= lines) {
        scroll->setEnabled(false);
        scroll->setRange(0, 0);
        panel->SetScrollOffset(0);
        return;
    }
    const int max = lineHeight * lines - panel->height();
    const bool wasEnabled = scroll->isEnabled();
    scroll->setEnabled(true);
    scroll->setRange(0, max);
    if (!wasEnabled) scroll->setValue(0);
    // setRange clamps the old position, so scrolling carries over between long entries. The offset
    // is passed on explicitly because valueChanged stays silent when the value is unchanged.
    panel->SetScrollOffset(-scroll->value());
}

void IoRegViewWindow::resizeEvent(QResizeEvent* e) {
    ToolWindow::resizeEvent(e);
    UpdateScrollBar();
}

void IoRegViewWindow::FrameRefresh() {
    panel->update();
}
