// For the desktop tests, another program on the same desktop:
//   desktop_peer FILE...          a small window that drags the files, as a file manager does, when
//                                 a button is pressed in it (xdotool presses there, moves the
//                                 pointer over the program and lets go); it prints "shown" once
//                                 its window is up, "dragging" as the drag starts and "dropped" or
//                                 "refused" when it has ended, so that the test waits for each;
//   desktop_peer --paste OUT.png  writes the clipboard's picture to OUT.png (exit 1 without one).
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {
class DragSource final : public QWidget {
  public:
    explicit DragSource(QList<QUrl> urls) : urls(std::move(urls)) {
        setWindowTitle("drag source");
        setFixedSize(120, 80);
    }

  protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls);
        drag->setMimeData(data);
        Say("dragging");
        Say(drag->exec(Qt::CopyAction) == Qt::IgnoreAction ? "refused" : "dropped");
    }

    void showEvent(QShowEvent*) override { Say("shown"); }

    static void Say(const char* what) {
        std::printf("%s\n", what);
        std::fflush(stdout);
    }

  private:
    QList<QUrl> urls;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && QString(argv[1]) == "--paste") {
        const QImage picture = QGuiApplication::clipboard()->image();
        return !picture.isNull() && picture.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    QList<QUrl> urls;
    for (int i = 1; i < argc; i++)
        urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    DragSource w(urls);
    w.move(880, 660); // clear of the program, which stands at the top left
    w.show();
    return app.exec();
}
