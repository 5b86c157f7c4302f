// The game card's settings as the Config menu changes them: how the image is read, how the save
// type is found, and the ROM database a release list is imported into; and the streamed image's
// failures while the game runs.
#include "frontend/qt/desktop_session.h"
#include "frontend/qt/ini_settings.h"
#include "system/console_settings.h"
#include "system/media.h"
#include "system/system.h"
#include "utils/paths.h"

void DesktopSession::ReadGameSettings() {
    CoreSettings s = ConsoleSettings_Core();
    s.preloadRom = ini.Get(Setting::ROM_LOADING_MODE);
    s.cheatsDisabled = ini.Get(Setting::CHEATS_DISABLE);
    ConsoleSettings_ApplyCore(s);
    Media_SetSaveTypeDetection((u32)ini.Get(Setting::AUTO_DETECT_METHOD));
}

bool DesktopSession::SetRomLoadingMode(bool whole) {
    if (romLoaded) return false;
    CoreSettings s = ConsoleSettings_Core();
    s.preloadRom = whole;
    ConsoleSettings_ApplyCore(s);
    ini.Set(Setting::ROM_LOADING_MODE, whole);
    return true;
}

bool DesktopSession::RomLoadingWhole() const {
    return ConsoleSettings_Core().preloadRom;
}

void DesktopSession::SetSaveTypeDetection(u32 method) {
    Media_SetSaveTypeDetection(method);
    ini.Set(Setting::AUTO_DETECT_METHOD, Media_SaveTypeDetection());
}

u32 DesktopSession::SaveTypeDetection() const {
    return Media_SaveTypeDetection();
}

u32 DesktopSession::ImportReleaseList(const std::string& xmlPath, std::string& why) {
    const std::string path = databaseFile.empty() ? Media_DefaultRomDatabasePath() : databaseFile;
    Path_CreateFolders(path);
    const u32 records = Media_ImportReleaseList(xmlPath, path, why);
    if (records > 0) Media_SetRomDatabasePath(path);
    return records;
}

void DesktopSession::CheckGameCardReads() {
    if (!Media_GameCardReadFailed()) return;
    Media_ClearGameCardReadFailed();
    if (!run.userPaused) run.TogglePause();
    view.PauseStateChanged();
    view.ShowNotice("VexLora", "The game's image \"" + Media_GameCard().fileName +
                                   "\" could not be read from its file any more (the file was cut short "
                                   "or removed while the game read it from the disk). The game is paused.");
}
