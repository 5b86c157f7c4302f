#include "system/media.h"

#include "addons/romdb.h"
#include "addons/slot2.h"

bool Media_CheckGbaRom(const std::string& path, std::string& why) {
    return Slot2_CheckGbaRomFile(path, why);
}

bool Media_CheckCompactFlashImage(const std::string& path, std::string& why) {
    return Slot2_CheckCompactFlashImage(path, why);
}

bool Media_CheckRomDatabase(const std::string& path, std::string& why) {
    return RomDatabase::CheckFile(path, why);
}
