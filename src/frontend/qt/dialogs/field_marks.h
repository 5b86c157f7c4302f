#pragma once
// The one way a dialog shows a field whose value it refused: a red frame and tint, the tool tip
// saying what the field takes, the focus on it with its text selected, and the property "refused"
// (read by the tests' window dump). The mark goes when the field is edited or taken again.
#include <QString>

class QWidget;

void MarkField(QWidget* field, const QString& allowed);
void ClearFieldMark(QWidget* field);
// Marks the field and, unless quiet, says why in a message box over the dialog.
void RefuseField(QWidget* dialog, QWidget* field, const QString& allowed, bool quiet);
