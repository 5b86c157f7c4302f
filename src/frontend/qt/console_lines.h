#pragma once
// What the console shows of the text the program writes, as a terminal shows it: a line feed ends
// the line, a carriage return starts the current line again (what follows is written over it), a
// backspace steps back one character; a line that reaches LONGEST characters is ended with a mark
// and goes on in the next, so that no line grows without end.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string>

class ConsoleLines {
  public:
    static constexpr size_t LONGEST = 4000;
    // Ends a line cut at LONGEST characters.
    static constexpr char16_t CUT_MARK = u'\u2026';

    void Add(QStringView text);
    // A line of the console's own (lines lost at this place): the current line is ended first.
    void AddNote(const QString& line);
    // The lines ended since the last take, without their line feeds; at most `keep` of them,
    // the newest (older ones would only be shown and dropped again).
    QStringList TakeEnded(qsizetype keep);
    // The line not yet ended, and whether it changed since the last call.
    QString Current() const { return QString::fromUcs4(line.data(), (qsizetype)line.size()); }
    bool TakeChanged();

  private:
    void Put(char32_t c);
    void EndLine();

    std::u32string line;
    size_t column = 0;
    QStringList ended;
    bool changed = false;
};
