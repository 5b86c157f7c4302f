// vexlora: the desktop program. "vexlora game.nds" opens the main window and plays the game.
// Beyond the shared options it takes --wav FILE and --avi FILE (record from the start) and
// --frames N (quit after N frames, through the normal shut-down). Exit codes: 0; 1 when the
// command line is refused, an output is one of the inputs or cannot be written, or a recording
// could not be written; 2 when a file the command line names cannot serve (a movie to play, a
// slot to load; with --frames, the game image too) or there is no home folder; 3 when a --frames
// run stopped on a processor exception; 129 after SIGHUP; -1 when the console cannot start.
#include <QApplication>
#include <QMessageBox>
#include <QSurfaceFormat>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "frontend/qt/avi_recorder.h"
#include "frontend/qt/console_window.h"
#include "frontend/qt/desktop.h"
#include "frontend/qt/desktop_archive.h"
#include "frontend/qt/language.h"
#include "frontend/qt/translation.h"
#include "system/run_files.h"
#include "utils/cmdline.h"
#include "utils/paths.h"

namespace {

// Qt's own options go to Qt, the rest is the program's: the command line is read before Qt
// starts, so that --help and a refused command line need no display. Qt takes them with one
// dash or two, their value after them (after "=" only for the style and the debugger).
void SplitQtOptions(int argc, char** argv, std::vector<char*>& qt, std::vector<const char*>& ours) {
    static const char* const WITH_VALUE[] = {"platform",
                                             "platformpluginpath",
                                             "platformtheme",
                                             "plugin",
                                             "qwindowgeometry",
                                             "geometry",
                                             "qwindowtitle",
                                             "title",
                                             "qwindowicon",
                                             "icon",
                                             "session",
                                             "display",
                                             "name",
                                             "style",
                                             "stylesheet",
                                             "qmljsdebugger"};
    static const char* const FLAGS[] = {"reverse", "widgetcount", "testability", "nograb", "dograb", "sync"};
    static const char* const INLINE_VALUE[] = {"style", "stylesheet", "qmljsdebugger"};
    auto listed = [](const auto& names, const std::string& name) {
        for (const char* n : names)
            if (name == n) return true;
        return false;
    };
    qt.push_back(argv[0]);
    ours.push_back(argv[0]);
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--") {
            // The game image follows, whatever its name.
            for (; i < argc; i++)
                ours.push_back(argv[i]);
            break;
        }
        std::string name =
            arg.size() > 1 && arg[0] == '-' ? arg.substr(arg[1] == '-' ? 2 : 1) : std::string();
        const size_t eq = name.find('=');
        const bool inlineValue = eq != std::string::npos;
        if (inlineValue) name.resize(eq);
        if (listed(FLAGS, name) && !inlineValue) {
            qt.push_back(argv[i]);
        } else if (listed(WITH_VALUE, name) && (!inlineValue || listed(INLINE_VALUE, name))) {
            qt.push_back(argv[i]);
            if (!inlineValue && i + 1 < argc) qt.push_back(argv[++i]);
        } else {
            ours.push_back(argv[i]);
        }
    }
}

void AddDesktopOptions(CmdLineOptions& o) {
    o.programName = "vexlora";
    o.extraHeading = "Arguments of the desktop program:";
    o.extraSpecs = {
        {"wav", true, "FILE.wav", "Record the emulated sound to FILE.wav from the start"},
        {"avi", true, "FILE.avi",
         "Record the screens and the sound to FILE.avi (FFV1 and PCM) from the start"},
        {"frames", true, "N", "Quit after N frames of the game, through the normal shut-down"},
    };
    o.extraFooter =
        "Qt's own options (-platform NAME, -geometry WxH+X+Y, -style NAME, ...) go to Qt.\n"
        "Exit codes: 0 ok (also after SIGINT or SIGTERM, which quit as the menu does); 1 bad\n"
        "command line, an output over an input, a file the run keeps or another output, one that\n"
        "cannot be written, or a recording that could not be written; 2 a BIOS, firmware,\n"
        "database or slot-device file that cannot serve, a --play-movie movie that cannot be\n"
        "played, a --load-slot slot that cannot be loaded, the game's cheat file holds no usable\n"
        "cheat (with --frames, a game image that cannot be opened), or there is no home folder\n"
        "for the settings and saves; 3 with --frames, the emulation stopped on a processor\n"
        "exception; 129 SIGHUP (the terminal closed; ignored under nohup) ended the program, its\n"
        "recordings finished; 255 the console could not be started.\n";
}

struct DesktopRunOptions {
    std::string wav, avi;
    long frames = 0; // 0: until the user quits
};

// The desktop's own options and every file the command line names, before the window opens:
// -1 to go on, else the exit code after saying why.
int ReadDesktopOptions(const CmdLineOptions& options, DesktopRunOptions& run) {
    const auto value = [&](const char* name) {
        const auto it = options.extraValues.find(name);
        return it == options.extraValues.end() ? std::string() : it->second;
    };
    run.wav = value("wav");
    run.avi = value("avi");
    if (const std::string frames = value("frames"); !frames.empty()) {
        if (!CmdLine_ParseCount(frames, run.frames) || run.frames == 0)
            return CmdLine_ReportUsageError(options, "--frames needs a frame count of at least 1, not '" +
                                                         frames + "'");
        // Without a game no frame runs, and the window would wait for good.
        if (options.ndsFile.empty())
            return CmdLine_ReportUsageError(options, "--frames counts the frames of a game: name its image");
        // Nothing in the window would unpause it by itself.
        if (options.startPaused)
            return CmdLine_ReportUsageError(options, "--frames and --start-paused do not go together: a "
                                                     "paused game never reaches its frame count");
    }
    std::string why;
    if (const int code = RunFiles_CheckInputs(options, why))
        return CmdLine_Refuse(options.programName, code, why);
    // An output that is an input, or that cannot be written, is refused before anything is read.
    const std::vector<RunOutput> outputs = {{{"--wav", run.wav}, RUN_FILES_USAGE, false},
                                            {{"--avi", run.avi}, RUN_FILES_USAGE, false},
                                            {{"--record-movie", options.recordMovie}, RUN_FILES_USAGE, true}};
    if (const int code = RunFiles_CheckOutputs(outputs, RunFiles_Inputs(options), why))
        return CmdLine_Refuse(options.programName, code, why);
    if (!run.avi.empty())
        if (why = AviRecorder::CheckPath(run.avi); !why.empty())
            return CmdLine_Refuse(options.programName, RUN_FILES_USAGE,
                                  "cannot write --avi '" + run.avi + "': " + why);
    return -1;
}

// Without a folder of this user's for the settings and the saves the program does not start (no
// folder every user can write, such as /tmp, stands in): said on standard error and, where a
// window can show and no --frames run waits, in a box. -1 to go on, else the exit code.
int RefuseWithoutUserFolders(const DesktopRunOptions& run, std::vector<char*>& qtArgs) {
    const std::string why = Path_NoUserFoldersReason();
    if (why.empty()) return -1;
    std::fprintf(stderr, "vexlora: %s: the settings and the game's saves have no folder; set HOME\n",
                 why.c_str());
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool offscreen =
        platform && (!std::strcmp(platform, "offscreen") || !std::strcmp(platform, "minimal"));
    if (run.frames > 0 || offscreen || (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")))
        return RUN_FILES_BAD_FILE;
    int qtArgc = (int)qtArgs.size();
    qtArgs.push_back(nullptr);
    QApplication app(qtArgc, qtArgs.data());
    InstallUiTranslation(ChooseUiLanguage(std::string()));
    QMessageBox::critical(nullptr, "VexLora",
                          QCoreApplication::translate(
                              "Desktop", "ホームフォルダがないため、設定とセーブを置くフォルダがありません。"
                                         "環境変数 HOME にホームフォルダを設定してから起動してください。"));
    return RUN_FILES_BAD_FILE;
}

} // namespace

int main(int argc, char** argv) {
    // A locale the environment names but this machine has not generated leaves the C library in
    // ASCII, and Qt then writes non-ASCII window titles undecodable: keep UTF-8 characters (the
    // program's language is chosen from the variables themselves).
    if (!std::setlocale(LC_ALL, "")) std::setlocale(LC_CTYPE, "C.UTF-8");
    std::vector<char*> qtArgs;
    std::vector<const char*> ours;
    SplitQtOptions(argc, argv, qtArgs, ours);
    CmdLineOptions options;
    AddDesktopOptions(options);
    const int parsed = CmdLine_ParseAndReport(options, (int)ours.size(), ours.data());
    if (parsed >= 0) return parsed == 0 ? 0 : 1;
    DesktopRunOptions run;
    if (const int code = ReadDesktopOptions(options, run); code >= 0) return code;
    if (const int code = RefuseWithoutUserFolders(run, qtArgs); code >= 0) return code;
    // Kept for later (a reset reads the slot devices' files again) while scripts change the
    // working folder.
    CmdLine_MakePathsAbsolute(options);
    run.wav = Path_MakeAbsolute(run.wav);
    run.avi = Path_MakeAbsolute(run.avi);

    // From here on everything written goes to the console window too, Qt's start-up lines included.
    ConsoleLog_Install();
    int qtArgc = (int)qtArgs.size();
    qtArgs.push_back(nullptr);
    QApplication app(qtArgc, qtArgs.data());
    QApplication::setApplicationName("VexLora");

    Desktop program;
    Desktop::InstallQuitSignals();
    program.session.wavPath = run.wav;
    program.session.aviPath = run.avi;
    program.session.exitAfterFrames = run.frames > 0;
    program.session.exitFrameCount = (u64)run.frames;
    const int code = program.Run(options);
    if (DesktopArchive_Busy()) {
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}
