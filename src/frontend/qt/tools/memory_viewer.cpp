/*
 * Builds the memory viewer's window and its view box around one MemoryViewModel. Keys, clicks, the
 * wheel, the scroll bar and the lists at the top change the model first; Sync() then copies its
 * state back into the widgets and asks for a repaint, and the paint reads the page from memory
 * anew. The watch lists and the first entry shown in each are shared by all viewers, while the
 * address history sits in each window's own combo box from LoadHistory() to SaveHistory(). The
 * model must be opened before the controls are built, and the controls must exist before the
 * history is loaded or Sync() runs.
 */
#include "frontend/qt/tools/memory_viewer.h"
#include "frontend/qt/ini_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "debug/memory_view.h"
#include "frontend/qt/ini_file.h"
#include "frontend/qt/tools/memory_dumps.h"
#include "frontend/qt/tools/memory_regions.h"

namespace {
constexpr int HISTORY_SIZE = 20;
const char* const HISTORY_SECTION = "Tools.MemoryViewer";
// The first entry shown in each watch column, shared by every viewer (read, write).
int watchTop[2] = {0, 0};

// Returns the debugger's own list by reference, so an entry pushed or erased here changes the list
// itself and not a copy.
std::vector<u32>& WatchList(bool write) {
    return Debug_WatchList(write);
}

// Column titles by display mode. They are drawn from column 8 of the grid, so a character at index
// i stands in column 8 + i: in bytes mode the first "0" (index 3) is in column 11, above the low
// digit of the first cell, and the text titles (index 52) start in column 60.
const char* const HEADERS[3] = {
    "   0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F   0123456789ABCDEF",
    "       0 1  2 3  4 5  6 7  8 9  A B  C D  E F       0123456789ABCDEF",
    "         0 1 2 3  4 5 6 7  8 9 A B  C D E F         0123456789ABCDEF",
};

// Pads with zeros to at least the given number of digits and does not cut longer values: Hex(0x1F,
// 8) gives "0000001F".
QString Hex(u32 v, int digits) {
    return QString("%1").arg(v, digits, 16, QChar('0')).toUpper();
}

// True when the exact address is in the read or the write list. In words mode a cell is therefore
// marked by a watch on its first byte, not by one on the three bytes after it.
bool Watched(u32 address) {
    for (const std::vector<u32>* list : {&Debug_WatchList(false), &Debug_WatchList(true)})
        if (std::find(list->begin(), list->end(), address) != list->end()) return true;
    return false;
}

const ToolCommand
    open109({.id = 109, .name = "memory_viewer", .text = QT_TRANSLATE_NOOP("Commands", "メモリビューア(&M)")},
            [] { OpenMemoryViewer(MEMREGION_ARM9, 0xFFFFFFFF); });
} // namespace

// Each call makes a further window; nothing here looks for one that is already open.
MemoryViewWindow* OpenMemoryViewer(u32 region, u32 address) {
    auto* w = new MemoryViewWindow(region, address);
    w->show();
    return w;
}

// ---- the view box

MemoryViewBox::MemoryViewBox(MemoryViewWindow* owner, MemoryViewModel& model)
    : QWidget(owner), owner(owner), model(model) {
    // The grid relies on a fixed-width font: one character's width stands for all of them.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Whole pixels at least as wide as a character, so that computed columns never overlap.
    const QFontMetricsF fm(font());
    // The lower bound of 1 keeps both cell sizes nonzero for the code that places or finds cells
    // with them.
    cx = std::max(1, (int)std::ceil(fm.horizontalAdvance('0')));
    cy = std::max(1, (int)std::ceil(fm.height()));
    rawFont = QRawFont::fromFont(font());
    QChar latin1[256];
    // The first 256 Unicode code points are Latin-1, so the character code is its own index into
    // glyphOf.
    for (int c = 0; c < 256; c++)
        latin1[c] = QChar((char16_t)c);
    // Goes in as the room in glyphOf and comes back as the number of glyphs written.
    int count = 256;
    if (!rawFont.isValid() || !rawFont.glyphIndexesForChars(latin1, 256, glyphOf, &count))
        std::fill(std::begin(glyphOf), std::end(glyphOf), 0u);
    // Glyph positions refer to the baseline, while the painting code works with the top of a cell;
    // Put() adds this to get from one to the other.
    ascent = QFontMetricsF(font()).ascent();
    setFocusPolicy(Qt::StrongFocus);
    // The whole box is painted every time: no erase before (no flicker at a repaint a frame).
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Needs cx and cy, so it has to come after the font was measured.
    setMinimumSize(sizeHint());
}

// The text column ends at 60 + 16 = 76 cells plus 5 pixels, and the title row plus 16 rows make 17
// lines; the rest is margin.
QSize MemoryViewBox::sizeHint() const {
    return QSize(77 * cx + 10, 17 * cy + 8);
}

// Queues one character with its cell's top left corner at (x, y). Blanks have nothing to draw and
// are dropped, which keeps the run short.
void MemoryViewBox::Put(Run& run, int x, int y, char16_t c) const {
    if (c == u' ') return;
    run.glyphs.append(glyphOf[c & 0xFF]);
    run.positions.append(QPointF(x, y + ascent));
}

// Draws with the painter's current pen, so the caller sets the colour first. The positions are
// already widget coordinates, hence the origin (0, 0).
void MemoryViewBox::Draw(QPainter& p, Run& run) {
    if (run.glyphs.isEmpty()) return;
    QGlyphRun glyphs;
    glyphs.setRawFont(rawFont);
    glyphs.setGlyphIndexes(run.glyphs);
    glyphs.setPositions(run.positions);
    p.drawGlyphRun(QPointF(0, 0), glyphs);
}

// Backgrounds are filled while the cells are walked, but characters are only collected into two
// runs, one for each text colour, and drawn at the end. Drawing them last keeps a later fill from
// covering them.
void MemoryViewBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Qt does not erase this widget, so without the fill the last paint's pixels would stay.
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    p.drawLine(8 * cx + 2, 0, 8 * cx + 2, height());
    p.drawLine(0, cy + 1, width(), cy + 1);
    // The runs are members and still hold the last paint's characters; without clearing they would
    // grow with every repaint.
    plain.Clear();
    selected.Clear();
    // Character by character, on the same grid as the cells below.
    auto text = [&](Run& run, int x, int y, const char* s, int n) {
        // The step through u8 keeps a char above 0x7F from being sign-extended on platforms where
        // char is signed.
        for (int i = 0; i < n; i++)
            Put(run, x + i * cx, y, (char16_t)(u8)s[i]);
    };
    const char* header = HEADERS[model.mode];
    text(plain, 8 * cx + 5, 0, header, (int)std::strlen(header));

    // One read covers all 16 rows, and both the cells and the text column are taken from this
    // copy.
    u8 page[256];
    MemRegion_Read(page, model.region, model.view, sizeof(page));
    const QColor selBack = palette().color(QPalette::Highlight),
                 selText = palette().color(QPalette::HighlightedText);
    const u32 unit = model.Unit();
    // Cells start in column 10, 14 or 16 and are one blank wider than their 2, 4 or 8 digits. The
    // last cell's step ends at column 58, 54 or 52, before the text column at 60. The header
    // strings are laid out for these numbers and must change with them.
    const int cellX0 = model.mode == 0 ? 10 * cx + 5 : (model.mode == 1 ? 14 * cx + 5 : 16 * cx + 5);
    const int cellStep = model.mode == 0 ? 3 * cx : (model.mode == 1 ? 5 * cx : 9 * cx);
    const u32 limit = owner->FullAscii() ? 0xFF : 0x7F;
    // Control codes and bytes above the limit become a dot: 0x41 shows as "A", 0x0A as ".", and
    // 0xE9 as its Latin-1 letter only with full ASCII on.
    auto character = [&](u8 b) { return b >= 0x20 && b <= limit ? (char16_t)b : u'.'; };
    static const char HEX_DIGITS[] = "0123456789ABCDEF";
    // One buffer serves every hex() call and gets no terminator. Callers pass the length, and
    // text() takes the characters over before the next call overwrites them.
    char digits[9];
    auto hex = [&](u32 v, u32 n) {
        // Highest digit first: 0x1A3 with n = 4 is shifted by 12, 8, 4 and 0 and gives "01A3".
        for (u32 i = 0; i < n; i++)
            digits[i] = HEX_DIGITS[(v >> (4 * (n - 1 - i))) & 0xF];
        return digits;
    };
    const int unitDigits = (int)model.UnitDigits();
    for (u32 r = 0; r < 16; r++) {
        const int y = cy + 3 + (int)r * cy;
        const u32 rowAddress = model.view + 16 * r;
        text(plain, 0, y, hex(rowAddress, 8), 8);
        for (u32 k = 0; k < 16 / unit; k++) {
            // Index into the page copy; the matching memory address is computed separately below.
            const u32 offset = 16 * r + k * unit;
            u32 value = 0;
            // Memory is little-endian: the bytes 78 56 34 12 become the word 0x12345678.
            for (u32 i = 0; i < unit; i++)
                value |= (u32)page[offset + i] << (8 * i);
            // Turns the value round so that the digits read in memory order: 0x12345678 becomes
            // 0x78563412. A single byte has no order to change.
            if (owner->BigEndian() && unit > 1) {
                u32 reversed = 0;
                for (u32 i = 0; i < unit; i++)
                    reversed |= ((value >> (8 * i)) & 0xFF) << (8 * (unit - 1 - i));
                value = reversed;
            }
            const u32 address = rowAddress + k * unit;
            const int x = cellX0 + (int)k * cellStep;
            const int w = unitDigits * cx;
            // The cursor is tested before the watches, so a watched cell under the cursor shows
            // the selection colour and not red.
            if (model.cursorActive && model.cursor == address) {
                p.fillRect(x, y, w, cy, selBack);
                // Digits being typed are shown in place of the value in memory until the model
                // ends the entry.
                if (model.digits) {
                    const std::string pending = model.PendingText();
                    text(selected, x, y, pending.c_str(), (int)pending.size());
                } else {
                    text(selected, x, y, hex(value, (u32)unitDigits), unitDigits);
                }
            } else {
                if (Watched(address)) p.fillRect(x, y, w, cy, Qt::red);
                text(plain, x, y, hex(value, (u32)unitDigits), unitDigits);
            }
        }
        const int asciiX = 60 * cx + 5;
        // Clearing the low four bits gives the start of the cursor's line, which can match only
        // rows that start at a multiple of 16.
        const bool cursorRow = model.cursorActive && (model.cursor & ~0xFu) == rowAddress;
        const u32 first = model.cursor & 0xF;
        for (u32 i = 0; i < 16; i++) {
            const int x = asciiX + (int)i * cx;
            // The whole unit is marked in the text column too: in words mode a cursor at an
            // address ending in 8 marks characters 8 to 11.
            if (cursorRow && i >= first && i < first + unit) {
                p.fillRect(x, y, cx, cy, selBack);
                Put(selected, x, y, character(page[16 * r + i]));
            } else {
                Put(plain, x, y, character(page[16 * r + i]));
            }
        }
    }
    p.setPen(Qt::black);
    Draw(p, plain);
    p.setPen(selText);
    Draw(p, selected);
}

// Tries the navigation keys first, then typed characters; what neither takes goes to QWidget,
// which ignores it so that the parent window can have it.
void MemoryViewBox::keyPressEvent(QKeyEvent* e) {
    static const struct {
        int qt;
        MemoryViewModel::Key key;
    } KEYS[] = {
        {Qt::Key_PageUp, MemoryViewModel::KEY_PAGE_UP}, {Qt::Key_PageDown, MemoryViewModel::KEY_PAGE_DOWN},
        {Qt::Key_Up, MemoryViewModel::KEY_UP},          {Qt::Key_Down, MemoryViewModel::KEY_DOWN},
        {Qt::Key_Left, MemoryViewModel::KEY_LEFT},      {Qt::Key_Right, MemoryViewModel::KEY_RIGHT},
        {Qt::Key_Home, MemoryViewModel::KEY_HOME},      {Qt::Key_End, MemoryViewModel::KEY_END}};
    for (const auto& k : KEYS)
        if (e->key() == k.qt) {
            // A navigation key ends here even when the model reports no change; that only saves
            // the Sync().
            if (model.PressKey(k.key, (e->modifiers() & Qt::ControlModifier) != 0)) owner->Sync();
            return;
        }
    // Keys such as Shift give an empty text. The length and range tests also make the cast to char
    // below lossless.
    const QString t = e->text();
    if (t.size() == 1 && t[0].unicode() < 0x80) {
        if (model.TypeChar((char)t[0].unicode()) == MemoryViewModel::CHAR_NOT_EDITABLE)
            return QWidget::keyPressEvent(e);
        owner->Sync();
        return;
    }
    QWidget::keyPressEvent(e);
}

void MemoryViewBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const QPoint at = e->position().toPoint();
    // The model knows no fonts, so it gets the cell size to turn pixels into a row and column.
    model.Click(at.x(), at.y(), cx, cy);
    setFocus();
    owner->Sync();
}

void MemoryViewBox::wheelEvent(QWheelEvent* e) {
    // Qt reports 120 for one notch of an ordinary wheel, positive away from the user: 240 scrolls
    // two lines up, -120 one line down.
    const int notches = e->angleDelta().y() / 120;
    for (int i = 0; i < std::abs(notches); i++)
        model.ScrollBy(notches > 0 ? MemoryViewModel::SCROLL_LINE_UP : MemoryViewModel::SCROLL_LINE_DOWN);
    owner->Sync();
}

// ---- the window

MemoryViewWindow::MemoryViewWindow(u32 region, u32 address) : ToolWindow("Memory viewer") {
    // Comes first because BuildTopRow() already reads the model's region.
    model.Open(region, address);
    BuildControls();
    LoadHistory();
    // Must follow LoadHistory(): the first item added to an empty combo box becomes current and
    // puts its text into the field, which would replace the start address.
    addressBox->setEditText(Hex(address == 0xFFFFFFFF ? model.RegionStart() : address, 8));
    Sync();
    box->setFocus();
}

MemoryViewWindow::~MemoryViewWindow() {
    // The child widgets are deleted later, by the base class, so the address box can still be read
    // here.
    SaveHistory();
}

void MemoryViewWindow::BuildControls() {
    QHBoxLayout* top = BuildTopRow();
    // Made before the bottom row's check boxes, which is why BigEndian() and FullAscii() allow for
    // null pointers.
    box = new MemoryViewBox(this, model);
    scroll = new QScrollBar(Qt::Vertical, this);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(box, 1);
    middle->addWidget(scroll);
    middle->addSpacing(8);
    middle->addLayout(BuildWatches());
    QHBoxLayout* bottom = BuildBottomRow();

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(middle, 1);
    all->addLayout(bottom);
    // actionTriggered reports what the user does to the bar and is not sent by setValue(). Qt
    // takes over the slider's position as its value after this handler returns, so a direct Sync()
    // would be overwritten; the queued one runs afterwards and has the last word.
    connect(scroll, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            model.ScrollBy(MemoryViewModel::SCROLL_LINE_UP);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            model.ScrollBy(MemoryViewModel::SCROLL_LINE_DOWN);
            break;
        case QAbstractSlider::SliderPageStepSub:
            model.ScrollBy(MemoryViewModel::SCROLL_PAGE_UP);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            model.ScrollBy(MemoryViewModel::SCROLL_PAGE_DOWN);
            break;
        case QAbstractSlider::SliderMove:
            // While the signal is handled, value() is still the old position; sliderPosition()
            // already holds the new one.
            model.ScrollBy(MemoryViewModel::SCROLL_TRACK, (u32)scroll->sliderPosition());
            break;
        default:
            return;
        }
        // The bar shows the model's position, not the one Qt would step to.
        QMetaObject::invokeMethod(
            this, [this] { Sync(); }, Qt::QueuedConnection);
    });
    resize(sizeHint());
}

// The region, the view mode, the address to go to and the dumps.
QHBoxLayout* MemoryViewWindow::BuildTopRow() {
    auto* top = new QHBoxLayout;
    // Puts up to three widgets side by side in a titled frame and skips the null ones.
    auto group = [&](const char* title, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr) {
        auto* g = new QGroupBox(title, this);
        auto* row = new QHBoxLayout(g);
        for (QWidget* w : {a, b, c})
            if (w) row->addWidget(w);
        top->addWidget(g);
    };
    regionList = new QComboBox(this);
    // The position in this list is used as the region index, both here and in Sync(), so the order
    // of MemoryRegionList() must be kept.
    for (const MemoryRegion& r : MemoryRegionList())
        regionList->addItem(r.shortName);
    regionList->setCurrentIndex((int)model.region);
    modeList = new QComboBox(this);
    // The item order is the model's mode number: 0, 1, 2.
    modeList->addItems({"Bytes", "Halfwords", "Words"});
    addressBox = new QComboBox(this);
    addressBox->setEditable(true);
    // GoTo() manages the entries itself; otherwise Qt would add the text on Return, valid or not.
    addressBox->setInsertPolicy(QComboBox::NoInsert);
    addressBox->setMinimumContentsLength(10);
    auto* go = new QPushButton("Go", this);
    auto* textDump = new QPushButton("Text dump", this);
    auto* rawDump = new QPushButton("Raw dump", this);
    auto* dumpAll = new QPushButton("Dump All", this);
    group("Region", regionList);
    group("View mode", modeList);
    group("Address", addressBox, go);
    group("Dump view", textDump, rawDump, dumpAll);

    // activated comes from a choice by the user and not from setCurrentIndex(), so Sync() can set
    // the list without ending up here again.
    connect(regionList, &QComboBox::activated, this, [this](int i) {
        model.SelectRegion((u32)i);
        setWindowTitle(MemRegion_Get(model.region).longName);
        Sync();
        box->setFocus();
    });
    connect(modeList, &QComboBox::activated, this, [this](int i) {
        model.SelectMode((u32)i);
        Sync();
        box->setFocus();
    });
    connect(go, &QPushButton::clicked, this, [this] { GoTo(addressBox->currentText()); });
    connect(addressBox->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { GoTo(addressBox->currentText()); });
    // textEdited is not sent by setText(), so this does not call itself. setText() moves the
    // cursor to the end; putting it back allows typing in the middle of the address.
    connect(addressBox->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        const int at = addressBox->lineEdit()->cursorPosition();
        addressBox->lineEdit()->setText(t.toUpper());
        addressBox->lineEdit()->setCursorPosition(at);
    });
    connect(textDump, &QPushButton::clicked, this, [this] { DumpText(); });
    connect(rawDump, &QPushButton::clicked, this, [this] { DumpRaw(); });
    connect(dumpAll, &QPushButton::clicked, this, [this] { DumpAll(); });
    return top;
}

// The watch lists: an address field, add, the two columns of eight with their arrows, delete.
QGridLayout* MemoryViewWindow::BuildWatches() {
    // Grid columns 0 and 2 hold the read and write addresses, 1 and 3 their arrows and position.
    // Rows 2 to 9 are the eight entries, so the delete buttons go in row 10 and row 11 takes the
    // spare height.
    auto* watches = new QGridLayout;
    watchEdit = new QLineEdit(this);
    watchEdit->setMaxLength(15);
    watches->addWidget(watchEdit, 0, 0, 1, 4);
    auto* addRead = new QPushButton("Add Read Breakpoint", this);
    auto* addWrite = new QPushButton("Add Write Breakpoint", this);
    watches->addWidget(addRead, 1, 0, 1, 2);
    watches->addWidget(addWrite, 1, 2, 1, 2);
    // w is 0 for read and 1 for write, the same index as in watchTop.
    for (int w = 0; w < 2; w++) {
        for (int k = 0; k < 8; k++) {
            watchLabels[w][k] = new QLabel("00000000", this);
            watches->addWidget(watchLabels[w][k], 2 + k, 2 * w);
        }
        auto* up = new QPushButton("^", this);
        auto* down = new QPushButton("v", this);
        up->setFixedWidth(24);
        down->setFixedWidth(24);
        topLabels[w] = new QLabel("00", this);
        watches->addWidget(up, 2, 2 * w + 1);
        watches->addWidget(down, 3, 2 * w + 1);
        watches->addWidget(topLabels[w], 4, 2 * w + 1);
        // w is captured by value, since the loop variable is gone when the button is clicked.
        connect(up, &QPushButton::clicked, this, [this, w] { MoveWatchTop(w != 0, -1); });
        connect(down, &QPushButton::clicked, this, [this, w] { MoveWatchTop(w != 0, 1); });
    }
    auto* delRead = new QPushButton("Del Read Breakpoint", this);
    auto* delWrite = new QPushButton("Del Write Breakpoint", this);
    watches->addWidget(delRead, 10, 0, 1, 2);
    watches->addWidget(delWrite, 10, 2, 1, 2);
    watches->setRowStretch(11, 1);
    connect(addRead, &QPushButton::clicked, this, [this] { AddWatch(false, watchEdit->text()); });
    connect(addWrite, &QPushButton::clicked, this, [this] { AddWatch(true, watchEdit->text()); });
    connect(delRead, &QPushButton::clicked, this, [this] { DeleteWatch(false); });
    connect(delWrite, &QPushButton::clicked, this, [this] { DeleteWatch(true); });
    return watches;
}

// The cursor's address, its value as a 20.12 fixed-point number, the text and byte order switches.
QHBoxLayout* MemoryViewWindow::BuildBottomRow() {
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Address:", this));
    cursorBox = new QLineEdit(this);
    cursorBox->setReadOnly(true);
    cursorBox->setMaximumWidth(110);
    bottom->addWidget(cursorBox);
    bottom->addWidget(new QLabel("float (20.12):", this));
    floatLabel = new QLabel(this);
    floatLabel->setMinimumWidth(100);
    bottom->addWidget(floatLabel);
    fullAscii = new QCheckBox("full ASCII", this);
    // Set before the signals are connected below, so building the row does not trigger a Sync().
    fullAscii->setChecked(true);
    bigEndian = new QCheckBox("big endian", this);
    bottom->addWidget(fullAscii);
    bottom->addWidget(bigEndian);
    bottom->addStretch(1);
    auto* close = new QPushButton("Close", this);
    bottom->addWidget(close);

    connect(fullAscii, &QCheckBox::toggled, this, [this] { Sync(); });
    connect(bigEndian, &QCheckBox::toggled, this, [this] { Sync(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    return bottom;
}

bool MemoryViewWindow::BigEndian() const {
    return bigEndian && bigEndian->isChecked();
}
bool MemoryViewWindow::FullAscii() const {
    // Without the check box the answer is true, the same as its starting state.
    return !fullAscii || fullAscii->isChecked();
}

// Run after every change to the model. It changes widgets only, so calling it once too often costs
// time but moves nothing.
void MemoryViewWindow::Sync() {
    const QSignalBlocker block(scroll);
    // The range is set before the value because setValue() clamps to it. The unit is a row of 16
    // bytes: a region of 0x1000 bytes gives a maximum of 255.
    scroll->setRange(0, (int)std::min<u32>(model.ScrollMaximum(), 0x7FFFFFFF));
    // One page is 16 rows.
    scroll->setPageStep(16);
    scroll->setValue((int)model.ScrollPosition());
    regionList->setCurrentIndex((int)model.region);
    modeList->setCurrentIndex((int)model.mode);
    cursorBox->setText(CursorAddressText());
    QString f;
    // The fixed-point number needs a whole 32-bit unit; in the other modes f stays empty and
    // clears the label.
    if (model.mode == 2) {
        u8 b[4];
        MemRegion_Read(b, model.region, model.cursor, 4);
        // Put together as little-endian whatever the byte order switch says; that switch affects
        // the cells only.
        const s32 v = (s32)((u32)b[0] | (u32)b[1] << 8 | (u32)b[2] << 16 | (u32)b[3] << 24);
        char text[64];
        // The factor is 1/4096, for 12 fraction bits: 0x1800 is 6144 and shows 1.500000,
        // 0xFFFFF000 is -4096 and shows -1.000000.
        std::snprintf(text, sizeof(text), "%f", (double)((float)v * 0.000244140625f));
        f = text;
    }
    floatLabel->setText(f);
    UpdateWatchLabels();
    box->update();
}

// Another viewer may have changed the shared lists, so the watch labels are refreshed too. In
// words mode the float label depends on memory as well, which calls for the full Sync().
void MemoryViewWindow::FrameRefresh() {
    UpdateWatchLabels();
    if (model.mode == 2) return Sync();
    box->update();
}

QString MemoryViewWindow::CursorAddressText() const {
    return Hex(model.cursor, 8) + "h";
}

void MemoryViewWindow::GoTo(const QString& typed) {
    // Eight hex digits are the most a 32-bit address can have; longer input is cut, not refused.
    const QString text = typed.left(8);
    if (!model.Go(text.toStdString())) {
        QMessageBox::critical(
            this, "VexLora", "Error:\nInvalid address specified.\nThe address must be an hexadecimal value.");
        addressBox->setEditText("");
        return;
    }
    // The history: newest first, no duplicates, at most 20; an empty box adds no entry.
    if (!text.isEmpty()) {
        // Runs backwards so that a removal does not shift the entries still to be looked at.
        for (int i = addressBox->count() - 1; i >= 0; i--)
            if (addressBox->itemText(i) == text) addressBox->removeItem(i);
        // Leaves at most 19 entries, so the insertion below makes 20.
        while (addressBox->count() >= HISTORY_SIZE)
            addressBox->removeItem(addressBox->count() - 1);
        addressBox->insertItem(0, text);
        addressBox->setCurrentIndex(0);
    }
    Sync();
    box->setFocus();
}

QStringList MemoryViewWindow::History() const {
    QStringList list;
    for (int i = 0; i < addressBox->count(); i++)
        list << addressBox->itemText(i);
    return list;
}

// Reads addr000, addr001 and so on up to addr019 and stops at the first empty one, so the stored
// entries have to be consecutive. Appending keeps the saved order, newest first.
void MemoryViewWindow::LoadHistory() {
    ToolHost* host = Tools_Host();
    if (!host) return;
    char key[16];
    for (int i = 0; i < HISTORY_SIZE; i++) {
        std::snprintf(key, sizeof(key), "addr%03d", i);
        const std::string v = host->Ini().Get(Setting::MEMORY_VIEWER_ADDRESS, key);
        if (v.empty()) break;
        addressBox->addItem(QString::fromStdString(v));
    }
}

void MemoryViewWindow::SaveHistory() {
    ToolHost* host = Tools_Host();
    if (!host) return;
    IniFile& ini = host->Ini();
    // With automatic saving off, up to 20 changes are followed by one explicit save.
    ini.SetAutoSave(false);
    char key[16];
    for (int i = 0; i < addressBox->count(); i++) {
        std::snprintf(key, sizeof(key), "addr%03d", i);
        ini.Set(Setting::MEMORY_VIEWER_ADDRESS, addressBox->itemText(i).toStdString(), key);
    }
    ini.SetAutoSave(true);
    ini.Save();
}

void MemoryViewWindow::AddWatch(bool write, const QString& text) {
    // Duplicates are kept: an address added twice stays marked until both entries are deleted.
    WatchList(write).push_back(ParseWatchAddress(text.left(15).toStdString()));
    Sync();
}

// Deletes the entry on the column's first line: with the top at 3 that is list[3]. When the top is
// past the end, nothing is removed.
void MemoryViewWindow::DeleteWatch(bool write) {
    std::vector<u32>& list = WatchList(write);
    const int top = watchTop[write ? 1 : 0];
    if (top < (int)list.size()) list.erase(list.begin() + top);
    Sync();
}

void MemoryViewWindow::MoveWatchTop(bool write, int by) {
    int& top = watchTop[write ? 1 : 0];
    // Stops at 0 but has no upper bound; lines past the end of the list show zeros.
    top = std::max(0, top + by);
    Sync();
}

// k is the line on screen, 0 to 7, not the index in the list.
QString MemoryViewWindow::WatchLabel(bool write, int k) const {
    return watchLabels[write ? 1 : 0][k]->text();
}

void MemoryViewWindow::UpdateWatchLabels() {
    for (int w = 0; w < 2; w++) {
        const std::vector<u32>& list = WatchList(w != 0);
        for (int k = 0; k < 8; k++) {
            const size_t i = (size_t)watchTop[w] + (size_t)k;
            watchLabels[w][k]->setText(Hex(i < list.size() ? list[i] : 0, 8));
        }
        topLabels[w]->setText(QString("%1").arg(watchTop[w], 2, 10, QChar('0')));
    }
}

namespace {
// A dump is appended to its file: never to one the program keeps or reads.
bool DumpAllowed(const QString& path) {
    ToolHost* host = Tools_Host();
    // Without a host there is nobody to ask, and the dump goes ahead.
    return !host || host->OutputAllowed("the memory dump", path.toStdString());
}
} // namespace

void MemoryViewWindow::DumpText() {
    const QString name =
        QFileDialog::getSaveFileName(this, QString(), QString(), "Text file (*.txt);;Any file (*.*)");
    if (name.isEmpty()) return;
    QString path = name;
    // A name without a suffix gets one, "dump" becoming "dump.txt", while "dump.log" is kept. This
    // precedes DumpAllowed() so that the path checked is the path written.
    if (QFileInfo(path).suffix().isEmpty()) path += ".txt";
    if (!DumpAllowed(path)) return;
    std::string why;
    if (!MemDump_AppendText(path.toStdString(), model.region, model.view, model.mode, why))
        QMessageBox::warning(this, "VexLora", QString::fromStdString("Text dump: " + why));
}

// Same steps as DumpText(), but the display mode is not passed on, as raw bytes do not depend on
// it.
void MemoryViewWindow::DumpRaw() {
    const QString name =
        QFileDialog::getSaveFileName(this, QString(), QString(), "Binary file (*.bin);;Any file (*.*)");
    if (name.isEmpty()) return;
    QString path = name;
    if (QFileInfo(path).suffix().isEmpty()) path += ".bin";
    if (!DumpAllowed(path)) return;
    std::string why;
    if (!MemDump_AppendRaw(path.toStdString(), model.region, model.view, why))
        QMessageBox::warning(this, "VexLora", QString::fromStdString("Raw dump: " + why));
}

void MemoryViewWindow::DumpAll() {
    // 64 bits wide because the full address space, 0x100000000 bytes, does not fit in 32. A size
    // of 0 means there is nothing to dump.
    const u64 size = MemDump_AllSize(model.region);
    if (size == 0) {
        QMessageBox::warning(this, "VexLora", "Dump All: no game is loaded");
        return;
    }
    // The whole address space is 4 GB read byte by byte: the user is asked first.
    if (model.region == MEMREGION_FULL &&
        QMessageBox::question(this, "VexLora",
                              QString("Dump the whole address space (%1 bytes)? This takes long and needs as "
                                      "much disk space.")
                                  .arg(size)) != QMessageBox::Yes)
        return;
    const QString name =
        QFileDialog::getSaveFileName(this, QString(), QString(), "Binary file (*.bin);;Any file (*.*)");
    if (name.isEmpty()) return;
    QString path = name;
    if (QFileInfo(path).suffix().isEmpty()) path += ".bin";
    // As in the other dumps, the check comes after the suffix was added and before the file is
    // touched.
    if (!DumpAllowed(path)) return;
    std::string why;
    if (!MemDump_All(path.toStdString(), model.region, why))
        QMessageBox::warning(this, "VexLora", QString::fromStdString("Dump All: " + why));
}
