// For the desktop tests: a small window that drags the files named on its command line, as a
// file manager does, when a button is pressed in it. xdotool presses there, moves the pointer
// over the program and lets go.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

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
        drag->exec(Qt::CopyAction);
    }

  private:
    QList<QUrl> urls;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; i++)
        urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    DragSource w(urls);
    w.move(880, 660); // clear of the program, which stands at the top left
    w.show();
    return app.exec();
}
