// The console window as the thread that runs the game fills it: the lines a frame writes, a
// progress line, a line without end, and the mark of lines lost where they were lost.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <string>

#include "frontend/qt/console_window.h"
#include "unit/frontend_qt_tools/qt_app.h"

namespace {

struct Console {
    ConsoleWindow window{nullptr, nullptr};
    QPlainTextEdit* text = window.findChild<QPlainTextEdit*>();
    Console() { text->clear(); }
    // The window's ticks until the ring is empty.
    QStringList Shown() {
        for (int i = 0; i < 1000; i++) {
            const int before = text->document()->characterCount();
            window.Drain();
            if (text->document()->characterCount() == before) break;
        }
        return text->toPlainText().split('\n');
    }
};

TEST(ConsoleWindow, AFramesThreeHundredLinesAreAllShown) {
    ToolTestApp();
    Console console;
    for (int i = 0; i < 300; i++)
        ConsoleLog_Push(("line " + std::to_string(i) + "\n").c_str());
    console.window.Drain(); // one tick
    const QStringList shown = console.text->toPlainText().split('\n');
    ASSERT_EQ(shown.size(), 301);
    for (int i = 0; i < 300; i++)
        EXPECT_EQ(shown[i], QString("line %1").arg(i));
    EXPECT_FALSE(console.text->toPlainText().contains("行が失われました"));
}

TEST(ConsoleWindow, AProgressLineIsOneLineAndALineWithoutEndIsCut) {
    ToolTestApp();
    Console console;
    ConsoleLog_Push("before\n");
    for (int frame = 0; frame < 500; frame++) {
        ConsoleLog_Push(("\rframe " + std::to_string(frame)).c_str());
        if (frame % 6 == 5) console.window.Drain();
    }
    EXPECT_EQ(console.Shown(), (QStringList{"before", "frame 499"}));
    EXPECT_EQ(console.text->document()->blockCount(), 2);
    // Ten thousand characters without a line feed, in the capture's pieces.
    ConsoleLog_Push("\n");
    for (int i = 0; i < 10; i++)
        ConsoleLog_Push(std::string(1000, 'x').c_str());
    const QStringList shown = console.Shown();
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[1], "frame 499");
    EXPECT_EQ(shown[2].size(), (qsizetype)ConsoleLines::LONGEST + 1);
    EXPECT_TRUE(shown[2].endsWith(QChar(ConsoleLines::CUT_MARK)));
    EXPECT_EQ(shown[4], QString(10000 - 2 * ConsoleLines::LONGEST, 'x'));
}

TEST(ConsoleWindow, LinesLostAreMarkedWhereTheyWereLost) {
    ToolTestApp();
    Console console;
    ConsoleLog_Push("shown before\n");
    console.window.Drain();
    // More long lines than the ring's store holds before the next tick: the oldest go.
    const int total = 8000;
    const std::string tail(900, 'y');
    for (int i = 0; i < total; i++)
        ConsoleLog_Push((std::to_string(i) + tail + "\n").c_str());
    const QStringList shown = console.Shown();
    ASSERT_GE(shown.size(), 4);
    EXPECT_EQ(shown[0], "shown before");
    // The mark, then the first line kept, the one after the lost ones.
    const QString mark = shown[1];
    ASSERT_TRUE(mark.startsWith('(') && mark.endsWith("行が失われました)")) << mark.toStdString();
    const int lost = mark.mid(1, mark.indexOf(' ') - 1).toInt();
    EXPECT_GT(lost, 0);
    EXPECT_EQ(shown[2], QString::number(lost) + QString::fromStdString(tail));
    EXPECT_EQ(shown[shown.size() - 2], QString::number(total - 1) + QString::fromStdString(tail));
    EXPECT_EQ(shown.size() - 3, total - lost) << "every line after the mark is there";
}

} // namespace
