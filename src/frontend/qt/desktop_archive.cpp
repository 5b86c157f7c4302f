#include "frontend/qt/desktop_archive.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "system/archives.h"

namespace {

// The member chooser: one line a candidate, the first selected; OK or a double click takes the
// selected line, Cancel or closing takes none.
int ChooseMember(QWidget* parent, const ArchiveFile& file, const ArchiveMemberList& list) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QString("Choose File in %1 Archive").arg(file.DisplayName()));
    dialog.setMinimumSize(281, 117);
    auto* lines = new QListWidget(&dialog);
    for (const ArchiveMemberChoice& e : list.entries)
        lines->addItem(QString::fromStdString(e.displayName));
    lines->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton("&OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(lines, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(lines);
    layout->addWidget(buttons);
    dialog.resize(364, 226);
    if (parent) dialog.move(parent->mapToGlobal(QPoint(0, 0)));
    if (dialog.exec() != QDialog::Accepted) return -1;
    const int row = lines->currentRow();
    return row >= 0 && row < (int)list.entries.size() ? list.entries[(size_t)row].memberIndex : -1;
}

} // namespace

void DesktopArchive_Start() {
    Archives_StartTemporaryFiles();
}

namespace {
// What the worker that opens and extracts an archive shares with the window's thread; held by
// both, so that a worker left behind at a quit still has it.
struct Resolution {
    std::string given, logical, physical, why;
    bool ok = false, cancelled = false;
    std::atomic<bool> done{false};
    // The member chooser: the worker asks and waits; the window's thread answers. Under `lock`.
    std::mutex lock;
    std::condition_variable answered;
    const ArchiveFile* askFile = nullptr; // a question waiting (the worker's, alive while it waits)
    const ArchiveMemberList* askList = nullptr;
    bool hasAnswer = false;
    int answer = -1;
};
std::atomic<int> busyWorkers{0};
} // namespace

bool DesktopArchive_Resolve(QWidget* parent, const std::string& given, std::string& logical,
                            std::string& physical, std::string& why, const std::function<bool()>& quitting) {
    // A large member takes seconds to extract: off the window's thread, which keeps drawing and
    // answering (a quit signal among them) while it waits.
    auto r = std::make_shared<Resolution>();
    r->given = given;
    QPointer<QWidget> owner(parent);
    QEventLoop wait;
    busyWorkers++;
    std::thread([r] {
        // The member chooser runs on the window's thread; this one waits for the answer.
        const ArchiveChooser chooser = [&](const ArchiveFile& file, const ArchiveMemberList& list) {
            std::unique_lock<std::mutex> hold(r->lock);
            r->askFile = &file;
            r->askList = &list;
            r->hasAnswer = false;
            r->answered.wait(hold, [&] { return r->hasAnswer; });
            r->cancelled = r->answer < 0;
            return r->answer;
        };
        r->ok = Archives_ResolveGame(r->given, r->logical, r->physical, chooser, r->why);
        r->done = true;
        busyWorkers--;
    }).detach();
    // The window's thread looks for the worker's question and its end itself: nothing of the
    // worker's crosses Qt's event queue, whose locks the thread sanitizer cannot see.
    QTimer poll;
    bool choosing = false; // the chooser's own event loop runs this timer too
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const ArchiveFile* file = nullptr;
        const ArchiveMemberList* list = nullptr;
        if (!choosing) {
            std::lock_guard<std::mutex> hold(r->lock);
            std::swap(file, r->askFile);
            std::swap(list, r->askList);
        }
        if (file && list) {
            choosing = true;
            const int chosen = ChooseMember(owner, *file, *list);
            choosing = false;
            std::lock_guard<std::mutex> hold(r->lock);
            r->answer = chosen;
            r->hasAnswer = true;
            r->answered.notify_one();
        }
        if (r->done || (quitting && quitting())) wait.quit();
    });
    poll.start(10);
    if (!r->done) wait.exec();
    if (!r->done) {
        // Quitting: the worker is left to finish; the program ends without waiting for it.
        why = "the program is quitting";
        return false;
    }
    if (r->ok) {
        logical = r->logical;
        physical = r->physical;
        return true;
    }
    // A chooser left without a choice is the user's decision, not a fault to report.
    why = r->cancelled ? std::string() : r->why;
    return false;
}

bool DesktopArchive_Busy() {
    return busyWorkers.load() > 0;
}
