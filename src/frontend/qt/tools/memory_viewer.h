#pragma once
// The memory viewer: one page of a region in its view box, the region and display mode, Go with
// an address history kept in the settings file ("Tools.MemoryViewer"), the dumps, and the core's
// read and write watch lists, whose hits stop the emulation. Any number can be open; each follows
// memory frame by frame.
#include <QGlyphRun>
#include <QRawFont>
#include <QWidget>
#include <vector>

#include "frontend/qt/tools/memory_view_model.h"
#include "frontend/qt/tools/tool_window.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class MemoryViewWindow;

// The page: 16 rows of 16 bytes as bytes, halfwords or words, with an ASCII column.
class MemoryViewBox final : public QWidget {
    Q_OBJECT
  public:
    MemoryViewBox(MemoryViewWindow* owner, MemoryViewModel& model);
    QSize sizeHint() const override;
    int CellWidth() const { return cx; }
    int CellHeight() const { return cy; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    // The characters drawn this paint in one colour, each at its cell: one glyph run, drawn at
    // once (a text drawn on its own is shaped first, and ~600 of them a refresh cost the game
    // most of its frames).
    struct Run {
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
        void Clear() {
            glyphs.clear();
            positions.clear();
        }
    };
    void Put(Run& run, int x, int y, char16_t c) const;
    void Draw(QPainter& p, Run& run);
    MemoryViewWindow* owner;
    MemoryViewModel& model;
    int cx = 8, cy = 16;
    QRawFont rawFont;
    quint32 glyphOf[256] = {}; // of each Latin-1 character
    qreal ascent = 0;
    Run plain, selected;
};

class MemoryViewWindow final : public ToolWindow {
    Q_OBJECT
  public:
    // address 0xFFFFFFFF: the region's start.
    MemoryViewWindow(u32 region, u32 address);
    ~MemoryViewWindow() override;
    void FrameRefresh() override;

    MemoryViewModel& Model() { return model; }
    bool BigEndian() const;
    bool FullAscii() const;
    // After the model moved: scroll bar, cursor address, float display, repaint.
    void Sync();
    // The buttons and fields, for the window's own commands and the tests.
    void GoTo(const QString& text);
    void AddWatch(bool write, const QString& text);
    void DeleteWatch(bool write);
    void MoveWatchTop(bool write, int by);
    QStringList History() const;
    QString CursorAddressText() const;
    QString WatchLabel(bool write, int k) const;

  private:
    void BuildControls();
    QHBoxLayout* BuildTopRow();
    QGridLayout* BuildWatches();
    QHBoxLayout* BuildBottomRow();
    void LoadHistory();
    void SaveHistory();
    void UpdateWatchLabels();
    void DumpText();
    void DumpRaw();
    void DumpAll();

    MemoryViewModel model;
    MemoryViewBox* box = nullptr;
    QScrollBar* scroll = nullptr;
    QComboBox* regionList = nullptr;
    QComboBox* modeList = nullptr;
    QComboBox* addressBox = nullptr;
    QCheckBox* fullAscii = nullptr;
    QCheckBox* bigEndian = nullptr;
    QLabel* floatLabel = nullptr;
    QLineEdit* cursorBox = nullptr;
    QLineEdit* watchEdit = nullptr;
    QLabel* watchLabels[2][8] = {};
    QLabel* topLabels[2] = {};
};

MemoryViewWindow* OpenMemoryViewer(u32 region, u32 address);
