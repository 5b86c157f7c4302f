#include "system/run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "addons/slot2.h"
#include "movie/movie.h"
#include "savestate/slots.h"
#include "system/console.h"
#include "system/console_settings.h"
#include "system/media.h"
#include "system/system.h"
#include "utils/files.h"
#include "utils/paths.h"

namespace {
// The largest firmware dump (4 Mbit); the firmware reader checks the exact sizes and contents.
constexpr u64 FIRMWARE_FILE_MAX = 512 * 1024;

// The slot devices would only warn at connect and run with an empty slot.
int CheckSlotFiles(const CmdLineOptions& o, std::string& why) {
    std::string fault;
    if (!o.gbaSlotRom.empty() && !Media_CheckGbaRom(o.gbaSlotRom, fault)) {
        why = "cannot use the GBA cartridge ROM '" + o.gbaSlotRom + "': it " + fault;
        return RUN_FILES_BAD_FILE;
    }
    if (!o.cflashImage.empty() && !Media_CheckCompactFlashImage(o.cflashImage, fault)) {
        why = "cannot use the CompactFlash image '" + o.cflashImage + "': it " + fault;
        return RUN_FILES_BAD_FILE;
    }
    const struct {
        const std::string& path;
        const char* what;
    } folders[] = {{o.cflashPath, "CompactFlash folder"}, {o.slot1FatDir, "slot-1 FAT folder"}};
    for (const auto& f : folders)
        if (!f.path.empty() && !CheckReadableFolder(f.path, fault)) {
            why = std::string("cannot use the ") + f.what + " '" + f.path + "': it " + fault;
            return RUN_FILES_BAD_FILE;
        }
    return RUN_FILES_OK;
}

// The folder a path names its file in.
std::string FolderPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A new file goes into its folder: one that is missing or cannot take it fails only once the
// whole run has been made, when the file is written.
bool FolderTakesNewFile(const std::string& path, std::string& why) {
    const std::string folder = FolderPart(path);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        why = errno == ENOENT || errno == ENOTDIR
                  ? "its folder '" + folder + "' does not exist"
                  : "its folder '" + folder + "' cannot be reached (" + std::strerror(errno) + ")";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        why = "'" + folder + "' is not a folder";
        return false;
    }
    if (access(folder.c_str(), W_OK) != 0) {
        why = "its folder '" + folder + "' cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}
// Where a file not made yet will be: through the links that lead to it (a link to nowhere
// makes its target).
std::string NewFileLocation(std::string path) {
    char target[4096];
    for (int hops = 0; hops < 16; hops++) {
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        target[n] = '\0';
        path = target[0] == '/' ? std::string(target) : FolderPart(path) + "/" + target;
    }
    return path;
}

// Two names of one file: the same file, or for a file that neither names yet, the same name in
// the same folder (through any link), which the first writer makes and the second replaces.
bool SameTarget(const std::string& a, const std::string& b) {
    if (SameFile(a, b)) return true;
    struct stat st {};
    if (a.empty() || b.empty() || stat(a.c_str(), &st) == 0 || stat(b.c_str(), &st) == 0) return false;
    const std::string x = NewFileLocation(a), y = NewFileLocation(b);
    return Path_GetFileName(x) == Path_GetFileName(y) && SameFile(FolderPart(x), FolderPart(y));
}
} // namespace

std::vector<RunFile> RunFiles_Inputs(const CmdLineOptions& o) {
    return {
        {"the game image", o.ndsFile},
        {"--play-movie", o.playMovie},
        {"the savestate of --play-movie", o.playMovie.empty() ? std::string() : Movie_StatePath(o.playMovie)},
        {"--bios-arm9", o.biosArm9},
        {"--bios-arm7", o.biosArm7},
        {"--firmware-path", o.firmwarePath},
        {"--save-db", o.saveDb},
        {"--gbaslot-rom", o.gbaSlotRom},
        {"--cflash-image", o.cflashImage},
        {"--trovix-import", o.trovixImport},
    };
}

std::vector<RunFile> RunFiles_OfConsole() {
    const CoreSettings core = ConsoleSettings_Core();
    std::vector<RunFile> files = {{"the game image", pathSettings.GetRomPath()}};
    if (core.useExtBios) {
        files.push_back({"the ARM9 BIOS", core.arm9BiosPath});
        files.push_back({"the ARM7 BIOS", core.arm7BiosPath});
    }
    if (core.useExtFirmware) files.push_back({"the firmware", core.firmwarePath});
    files.push_back({"the firmware's settings", core.firmwareSettingsPath});
    const auto addSave = [&files](const char* what, const char* copy, const std::string& path) {
        if (path.empty()) return;
        files.push_back({what, path});
        files.push_back({copy, path + ".bak"});
    };
    // Also while a movie keeps the save in memory only: the file is still the game's.
    if (!pathSettings.GetRomPath().empty())
        addSave("the game's save", "the game's save copy",
                pathSettings.FolderOf(PathSettings::Battery) + pathSettings.GetRomNameWithoutExtension() +
                    SAVE_FILE_EXTENSION);
    addSave("the game's save", "the game's save copy", System_BatteryPath());
    if (slot2Device && slot2Device == slot2List[NDS_SLOT2_GBACART])
        addSave("the GBA cartridge's save", "the GBA cartridge's save copy",
                Slot2_GbaSavePath(gbaCartridgeRomPath));
    static constexpr const char* SLOTS[SAVESTATE_SLOT_COUNT] = {
        "savestate slot 0", "savestate slot 1", "savestate slot 2", "savestate slot 3", "savestate slot 4",
        "savestate slot 5", "savestate slot 6", "savestate slot 7", "savestate slot 8", "savestate slot 9"};
    if (!pathSettings.GetRomPath().empty())
        for (int slot = 0; slot < SAVESTATE_SLOT_COUNT; slot++)
            files.push_back({SLOTS[slot], Savestate_SlotFile(slot), true});
    return files;
}

bool RunFiles_CheckOutput(const RunFile& output, const std::vector<RunFile>& inputs, std::string& why) {
    for (const RunFile& r : inputs)
        if (!(output.savestate && r.savestate) && SameTarget(output.path, r.path)) {
            why = std::string(output.what) + " '" + output.path + "' is the file of " + r.what +
                  (r.path == output.path ? std::string() : " '" + r.path + "'") +
                  ": writing it would destroy it";
            return false;
        }
    return true;
}

int RunFiles_CheckInputs(const CmdLineOptions& o, std::string& why) {
    if (o.biosArm9.empty() != o.biosArm7.empty()) {
        why = "--bios-arm9 and --bios-arm7 go together: give both BIOS files";
        return RUN_FILES_USAGE;
    }
    // The console reads a firmware file only beside both BIOS files; alone it would be ignored.
    if ((!o.firmwarePath.empty() || o.firmwareBoot == 1) && o.biosArm9.empty()) {
        why = std::string(o.firmwarePath.empty() ? "--firmware-boot" : "--firmware-path") +
              " takes effect only with --bios-arm9 and --bios-arm7";
        return RUN_FILES_USAGE;
    }
    if (o.firmwareBoot == 1 && o.firmwarePath.empty()) {
        why = "--firmware-boot needs a firmware file (--firmware-path)";
        return RUN_FILES_USAGE;
    }
    std::string fault;
    if (!o.firmwarePath.empty()) {
        FILE* f = OpenRegularFile(o.firmwarePath, FIRMWARE_FILE_MAX, fault);
        if (!f) {
            why = "cannot use the firmware '" + o.firmwarePath + "': it " + fault;
            return RUN_FILES_BAD_FILE;
        }
        std::fclose(f);
    }
    if (!o.biosArm9.empty()) {
        if (!Bios_CheckFile(o.biosArm9.c_str(), ARMCPU_ARM9, fault)) {
            why = "cannot use the ARM9 BIOS '" + o.biosArm9 + "': it " + fault;
            return RUN_FILES_BAD_FILE;
        }
        if (!Bios_CheckFile(o.biosArm7.c_str(), ARMCPU_ARM7, fault)) {
            why = "cannot use the ARM7 BIOS '" + o.biosArm7 + "': it " + fault;
            return RUN_FILES_BAD_FILE;
        }
    }
    if (!o.saveDb.empty() && !Media_CheckRomDatabase(o.saveDb, fault)) {
        why = "cannot use the ROM database '" + o.saveDb + "': it " + fault;
        return RUN_FILES_BAD_FILE;
    }
    return CheckSlotFiles(o, why);
}

int RunFiles_CheckOutputs(const std::vector<RunOutput>& outputs, const std::vector<RunFile>& inputs,
                          std::string& why) {
    // The outputs checked so far count as inputs of the next: two writers of one file leave only
    // the second's, also two savestates.
    std::vector<RunFile> taken = inputs;
    for (const RunOutput& w : outputs) {
        if (w.file.path.empty()) continue;
        if (!RunFiles_CheckOutput(w.file, taken, why)) return RUN_FILES_USAGE;
        taken.push_back({w.file.what, w.file.path});
        std::string fault;
        struct stat st {};
        const bool there = stat(w.file.path.c_str(), &st) == 0;
        const bool writable =
            (there || FolderTakesNewFile(w.file.path, fault)) &&
            (w.replaced ? CanReplaceFile(w.file.path, fault) : CheckWritableTarget(w.file.path, fault));
        if (!writable) {
            why = std::string("cannot write ") + w.file.what + " '" + w.file.path + "': " + fault;
            return w.code;
        }
    }
    return RUN_FILES_OK;
}
