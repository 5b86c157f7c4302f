// What the console window costs the thread that runs the game: a frame's worth of text taken into
// a console that already holds its 20,000 lines, laid out and drawn (the window shown on Qt's
// offscreen platform).
#include <benchmark/benchmark.h>

#if defined(VL_BENCH_CONSOLE)
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/qt/console_window.h"

namespace {
QApplication& App() {
    static int argc = 1;
    static char name[] = "vl-bench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

// A console shown, holding its 20,000 lines.
struct FullConsole {
    ConsoleWindow window{nullptr, nullptr};
    FullConsole() {
        window.resize(600, 400);
        window.show();
        char line[96];
        for (int i = 0; i < 20000; i++) {
            std::snprintf(line, sizeof(line),
                          "line %05d of the console before the benchmark, as a log writes it\n", i);
            ConsoleLog_Push(line);
            if (i % 200 == 199) window.Drain();
        }
        window.Drain();
        QApplication::processEvents();
    }
    // What the window's timer and the paint after it do.
    void Take() {
        window.Drain();
        QApplication::processEvents();
    }
};

// 200 lines of 60 characters a frame, as a chatty script prints them.
void BM_ConsoleDrainLines(benchmark::State& state) {
    App();
    FullConsole console;
    char line[96];
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < 200; i++) {
            std::snprintf(line, sizeof(line), "frame %06d line %03d: x=%5d y=%5d and a few more words\n",
                          frame, i, i * 3, i * 7);
            ConsoleLog_Push(line);
        }
        frame++;
        console.Take();
    }
}
BENCHMARK(BM_ConsoleDrainLines)->Unit(benchmark::kMicrosecond)->Iterations(300);

// One progress line a frame started again with a carriage return (one io.write a frame), of
// state.range(0) bytes, for 30 s of frames (1 s of the longest): a line without a line feed must
// not make every later frame dearer (the mean grows with the frames when it does).
void BM_ConsoleDrainProgressLine(benchmark::State& state) {
    App();
    FullConsole console;
    const size_t length = (size_t)state.range(0);
    std::string text;
    int frame = 0;
    for (auto _ : state) {
        char head[32];
        std::snprintf(head, sizeof(head), "\rframe %06d ", frame++);
        text = head;
        text.resize(length, '=');
        // As the capture hands it on: in pieces of at most 1000 bytes.
        for (size_t at = 0; at < text.size(); at += 1000)
            ConsoleLog_Push(text.substr(at, 1000).c_str());
        console.Take();
    }
}
BENCHMARK(BM_ConsoleDrainProgressLine)->Unit(benchmark::kMicrosecond)->Arg(40)->Iterations(1800);
BENCHMARK(BM_ConsoleDrainProgressLine)->Unit(benchmark::kMicrosecond)->Arg(20000)->Iterations(60);
} // namespace
#endif
