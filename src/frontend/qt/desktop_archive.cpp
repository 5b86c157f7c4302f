#include "frontend/qt/desktop_archive.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "archive/open_archived.h"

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
    Archive_StartTemporaryFiles();
}

bool DesktopArchive_Resolve(QWidget* parent, const std::string& given, std::string& logical,
                            std::string& physical, std::string& why) {
    bool cancelled = false;
    const ArchiveChooser chooser = [&](const ArchiveFile& file, const ArchiveMemberList& list) {
        const int chosen = ChooseMember(parent, file, list);
        cancelled = chosen < 0;
        return chosen;
    };
    if (Archive_ResolveGame(given, logical, physical, chooser, why)) return true;
    // A chooser left without a choice is the user's decision, not a fault to report.
    if (cancelled) why.clear();
    return false;
}
