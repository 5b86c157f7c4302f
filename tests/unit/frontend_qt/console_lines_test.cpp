/*
 * Feeds text to ConsoleLines in pieces and compares the lines that come out with what a terminal
 * would show. Text goes in through Add or AddNote; finished lines come out through TakeEnded,
 * while the unfinished one stays readable through Current. Where a piece is split must not matter,
 * since the write position carries over from one Add to the next.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "frontend/qt/console_lines.h"

namespace {

// Everything the console shows after the pieces: the ended lines, then the current one.
QStringList Shown(ConsoleLines& lines) {
    // The limit is far above the line counts here, so no ended line is dropped. Taking removes the
    // ended lines, so a second call would give only the current one.
    QStringList out = lines.TakeEnded(1 << 30);
    out.append(lines.Current());
    return out;
}

// The last entry of shown is the current line, so it is "" when the pieces end in a line feed.
struct Case {
    const char* what;
    QStringList pieces;
    QStringList shown;
};

TEST(ConsoleLinesTest, LinesAreShownAsATerminalShowsThem) {
    // In the "azY" case two backspaces move from column 3 to 1, XY gives "aXY", two more return to
    // 1 and z replaces only the X.
    const Case cases[] = {
        {"a line feed ends the line", {"one\ntwo\n"}, {"one", "two", ""}},
        {"a line in pieces is one line", {"on", "e\n", "tw", "o"}, {"one", "two"}},
        {"a carriage return starts the line again", {"frame 1\rframe 2\rframe 3"}, {"frame 3"}},
        {"one write a frame", {"\rframe 1", "\rframe 2", "\rframe 3"}, {"frame 3"}},
        {"what follows is written over the line", {"progress 100%\rdone"}, {"doneress 100%"}},
        {"a carriage return and line feed end the line whole", {"one\r\ntwo\r\n"}, {"one", "two", ""}},
        {"a carriage return in another piece", {"12345\r", "ab\n"}, {"ab345", ""}},
        {"a backspace steps back", {"abc\b\bXY\b\bz"}, {"azY"}},
        {"a backspace at the start stays there", {"\b\bab"}, {"ab"}},
        {"a character beyond 16 bits counts as one", {"\xF0\x9F\x98\x80x\rab"}, {"ab"}},
        {"Japanese is overwritten by characters", {"進行中 50%\r完了"}, {"完了中 50%"}},
    };
    for (const Case& c : cases) {
        ConsoleLines lines;
        for (const QString& p : c.pieces)
            lines.Add(p);
        EXPECT_EQ(Shown(lines), c.shown) << c.what;
    }
}

TEST(ConsoleLinesTest, ALongLineIsEndedWithAMarkAndGoesOnInTheNext) {
    ConsoleLines lines;
    const QString longLine(ConsoleLines::LONGEST * 2 + 10, 'x');
    // In pieces of a thousand, as the capture hands them on.
    for (qsizetype at = 0; at < longLine.size(); at += 1000)
        lines.Add(QStringView(longLine).mid(at, 1000));
    lines.Add(u"\nafter");
    const QString cut = QString(ConsoleLines::LONGEST, 'x') + QChar(ConsoleLines::CUT_MARK);
    // The ten characters past the second cut stay current until the line feed ends them.
    EXPECT_EQ(Shown(lines), (QStringList{cut, cut, QString(10, 'x'), "after"}));
    // A line of exactly the longest length is not cut.
    ConsoleLines exact;
    exact.Add(QString(ConsoleLines::LONGEST, 'y') + "\n");
    EXPECT_EQ(Shown(exact), (QStringList{QString(ConsoleLines::LONGEST, 'y'), ""}));
}

TEST(ConsoleLinesTest, AProgressLineNeverGrows) {
    ConsoleLines lines;
    for (int frame = 0; frame < 100000; frame++)
        lines.Add(QString("\rframe %1").arg(frame));
    EXPECT_TRUE(lines.TakeEnded(1 << 30).isEmpty());
    // A later number is never shorter than the one before, so no old digits remain behind it.
    EXPECT_EQ(lines.Current(), "frame 99999");
}

TEST(ConsoleLinesTest, ANoteEndsTheCurrentLineAndStandsWhereItWasAdded) {
    ConsoleLines lines;
    lines.Add(u"one\ntw");
    lines.AddNote("(5 lines lost)");
    lines.Add(u"six\n");
    EXPECT_EQ(Shown(lines), (QStringList{"one", "tw", "(5 lines lost)", "six", ""}));
    // After a line feed there is nothing to end.
    ConsoleLines whole;
    whole.Add(u"one\n");
    whole.AddNote("(1 lines lost)");
    EXPECT_EQ(Shown(whole), (QStringList{"one", "(1 lines lost)", ""}));
}

TEST(ConsoleLinesTest, ChangesAreSeenOnceAndATakeKeepsTheNewest) {
    ConsoleLines lines;
    EXPECT_FALSE(lines.TakeChanged());
    lines.Add(u"a");
    EXPECT_TRUE(lines.TakeChanged());
    EXPECT_FALSE(lines.TakeChanged());
    lines.Add(u"\r");
    EXPECT_FALSE(lines.TakeChanged()) << "only the place to write moved";
    for (int i = 0; i < 10; i++)
        lines.Add(QString("%1\n").arg(i));
    EXPECT_TRUE(lines.TakeChanged());
    // The carriage return left the position at 0, so "0" overwrote the "a" and ten lines ended.
    // Taking three discards the older seven as well, which the empty second take shows.
    EXPECT_EQ(lines.TakeEnded(3), (QStringList{"7", "8", "9"}));
    EXPECT_TRUE(lines.TakeEnded(3).isEmpty());
}

} // namespace
