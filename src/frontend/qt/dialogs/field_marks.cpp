/*
 * Puts a refusal mark on a widget and takes it off again, with its state kept in dynamic
 * properties of the widget itself, so there is no table of marked fields to maintain. MarkField
 * saves the tool tip and starts the watch; a user's edit of a line edit or combo box then leads to
 * ClearFieldMark, which puts the tip back.
 */
#include "frontend/qt/dialogs/field_marks.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>

namespace {
const char* const REFUSED = "refused";
const char* const TIP_BEFORE = "refusedTipBefore";
const char* const WATCHED = "refusedWatched";

// The mark goes with the first edit after it.
void ClearOnEdit(QWidget* field) {
    // A field can be refused many times, but the connection must be made just once.
    if (field->property(WATCHED).toBool()) return;
    field->setProperty(WATCHED, true);
    if (auto* e = qobject_cast<QLineEdit*>(field))
        QObject::connect(e, &QLineEdit::textEdited, field, [field] { ClearFieldMark(field); });
    else if (auto* c = qobject_cast<QComboBox*>(field))
        QObject::connect(c, &QComboBox::activated, field, [field] { ClearFieldMark(field); });
}
} // namespace

void MarkField(QWidget* field, const QString& allowed) {
    if (!field) return;
    // Saved only while unmarked; otherwise a second refusal would store the first one's text as
    // the original tip.
    if (!field->property(REFUSED).toBool()) field->setProperty(TIP_BEFORE, field->toolTip());
    field->setProperty(REFUSED, true);
    field->setStyleSheet("border: 2px solid #d01010; background-color: #ffe4e4;");
    field->setToolTip(allowed);
    ClearOnEdit(field);
    field->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(field)) e->selectAll();
}

void ClearFieldMark(QWidget* field) {
    if (!field || !field->property(REFUSED).toBool()) return;
    field->setProperty(REFUSED, false);
    field->setStyleSheet(QString());
    field->setToolTip(field->property(TIP_BEFORE).toString());
}

void RefuseField(QWidget* dialog, QWidget* field, const QString& allowed, bool quiet) {
    MarkField(field, allowed);
    if (!quiet) QMessageBox::warning(dialog, "VexLora", allowed);
    // Back on the field once the message is closed.
    if (field) field->setFocus(Qt::OtherFocusReason);
}
