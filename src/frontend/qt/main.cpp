// vexlora: the desktop program. "vexlora game.nds" opens the main window and plays the game.
// Beyond the shared options it takes --wav FILE and --avi FILE (record from the start) and
// --frames N (quit after N frames, through the normal shut-down). Exit codes: 0, 1 when the
// command line or a file it names is refused or a recording could not be written, -1 when the
// console cannot start.
#include <QApplication>
#include <QSurfaceFormat>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "frontend/qt/desktop.h"
#include "frontend/qt/desktop_archive.h"
#include "system/run_files.h"
#include "utils/cmdline.h"
#include "utils/files.h"

int main(int argc, char** argv) {
    // A locale the environment names but this machine has not generated leaves the C library in
    // ASCII, and Qt then writes non-ASCII window titles undecodable: keep UTF-8 characters (the
    // program's language is chosen from the variables themselves).
    if (!std::setlocale(LC_ALL, "")) std::setlocale(LC_CTYPE, "C.UTF-8");
    QApplication app(argc, argv); // takes Qt's own options (-platform, -geometry) out of argv
    QApplication::setApplicationName("VexLora");

    Desktop program;
    Desktop::InstallQuitSignals();
    std::vector<const char*> rest;
    rest.push_back(argv[0]);
    for (int i = 1; i < argc; i++) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--wav") && hasValue) {
            program.session.wavPath = argv[++i];
        } else if (!std::strcmp(argv[i], "--avi") && hasValue) {
            program.session.aviPath = argv[++i];
        } else if (!std::strcmp(argv[i], "--frames") && hasValue) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n <= 0) {
                std::fprintf(stderr, "vexlora: --frames wants a positive number\n");
                return 1;
            }
            program.session.exitAfterFrames = true;
            program.session.exitFrameCount = (u64)n;
        } else {
            rest.push_back(argv[i]);
        }
    }
    CmdLineOptions options;
    options.extraHeading = "Arguments of this front end: --wav FILE, --avi FILE, --frames N";
    const int parsed = CmdLine_ParseAndReport(options, (int)rest.size(), rest.data());
    if (parsed >= 0) return parsed == 0 ? 0 : 1;
    CmdLine_Apply(options);
    // An output that is an input, or that cannot be written, is refused before anything is read.
    const std::vector<RunFile> inputs = RunFiles_Inputs(options);
    const struct {
        RunFile file;
        bool replaced; // written beside and renamed over the old file
    } outputs[] = {{{"--wav", program.session.wavPath}, false},
                   {{"--avi", program.session.aviPath}, false},
                   {{"--record-movie", options.recordMovie}, true}};
    for (const auto& o : outputs) {
        if (o.file.path.empty()) continue;
        std::string why;
        if (!RunFiles_CheckOutput(o.file, inputs, why)) {
            std::fprintf(stderr, "vexlora: %s\n", why.c_str());
            return 1;
        }
        if (!(o.replaced ? CanReplaceFile(o.file.path, why) : CheckWritableTarget(o.file.path, why))) {
            std::fprintf(stderr, "vexlora: cannot write %s '%s': %s\n", o.file.what, o.file.path.c_str(),
                         why.c_str());
            return 1;
        }
    }
    const int code = program.Run(options);
    if (DesktopArchive_Busy()) {
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}
