/*
 * Turns raw program text into console lines. Add joins surrogate pairs and passes each character
 * to Put, which writes at column or ends the line. Ended lines wait until TakeEnded empties the
 * list, while TakeChanged reports and clears the flag that writing sets.
 */
#include "frontend/qt/console_lines.h"

void ConsoleLines::EndLine() {
    ended.append(QString::fromUcs4(line.data(), (qsizetype)line.size()));
    line.clear();
    column = 0;
    changed = true;
}

void ConsoleLines::Put(char32_t c) {
    switch (c) {
    case U'\n':
        EndLine();
        return;
    case U'\r':
        column = 0;
        return;
    case U'\b':
        if (column > 0) column--;
        return;
    default:
        break;
    }
    // Only appending to a full line cuts it; after a carriage return the same line is overwritten
    // in place.
    if (column == line.size() && line.size() >= LONGEST) {
        line.push_back(CUT_MARK);
        EndLine();
    }
    if (column < line.size())
        line[column] = c;
    else
        line.push_back(c);
    column++;
    changed = true;
}

void ConsoleLines::Add(QStringView text) {
    for (qsizetype i = 0; i < text.size(); i++) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            Put(QChar::surrogateToUcs4(c, text[i + 1]));
            i++;
        } else {
            Put(c.unicode());
        }
    }
}

void ConsoleLines::AddNote(const QString& note) {
    if (!line.empty()) EndLine();
    ended.append(note);
    changed = true;
}

QStringList ConsoleLines::TakeEnded(qsizetype keep) {
    QStringList out;
    out.swap(ended);
    // With five lines and keep at 3, the first two go.
    if (out.size() > keep) out.erase(out.begin(), out.end() - keep);
    return out;
}

bool ConsoleLines::TakeChanged() {
    const bool was = changed;
    changed = false;
    return was;
}
