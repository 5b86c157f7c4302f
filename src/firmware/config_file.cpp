// The user-settings file: the settings copy, the wireless configuration and the access points of
// an external firmware, kept between runs beside the user's other settings.
#include <cstdio>
#include <cstring>
#include <vector>
#include "firmware/flash.h"
#include "firmware/user_settings.h"
#include "utils/files.h"
#include "utils/paths.h"

namespace {

constexpr char CONFIG_HEADER[31] = "VexLora Firmware User Settings"; // 30 characters and a zero
constexpr u32 FILE_SETTINGS = 31;
constexpr u32 FILE_WIFI = 287;
constexpr u32 FILE_WIFI_SIZE = 469; // image 0x02A-0x1FE
constexpr u32 FILE_ACCESS_POINTS = 756;
static_assert(sizeof(CONFIG_HEADER) == FILE_SETTINGS);
static_assert(FILE_ACCESS_POINTS + 3 * FW_ACCESS_POINT_SIZE == FIRMWARE_CONFIG_FILE_SIZE);

} // namespace

std::string Firmware_MakeConfigPath(const char* firmwarePath) {
    std::string name = firmwarePath ? firmwarePath : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    // No settings folder (no home folder): the settings stay in the image, nowhere else.
    const std::string folder = Path_GetUserConfigFolder();
    return folder.empty() ? folder : Path_Join(folder, name + ".vlf");
}

bool Firmware_SaveConfigFile(const char* path) {
    u8* image = firmwareFlash.image;
    u8* a = image + FW_USER_SETTINGS_A;
    u8* b = image + FW_USER_SETTINGS_B;
    const u16 counterA = ReadLE16(a, 0x70);
    const u16 counterB = ReadLE16(b, 0x70);
    if (counterB == ((counterA + 1) & 0x7F))
        std::memcpy(a, b, 0x100);
    else
        std::memcpy(b, a, 0x100);

    std::printf("Firmware: saving config");
    u8 file[FIRMWARE_CONFIG_FILE_SIZE];
    std::memcpy(file, CONFIG_HEADER, FILE_SETTINGS);
    std::memcpy(file + FILE_SETTINGS, a, 0x100);
    std::memcpy(file + FILE_WIFI, image + FW_WIFI_CONFIG, FILE_WIFI_SIZE);
    std::memcpy(file + FILE_ACCESS_POINTS, image + FW_ACCESS_POINT_0, 3 * FW_ACCESS_POINT_SIZE);
    const std::string target = path ? path : "";
    if (!target.empty()) Path_CreateFolders(target);
    std::string why;
    // Written beside the target and renamed over it: a failed write never leaves half a file.
    if (target.empty() || !WriteFileAtomic(target, file, sizeof(file), why)) {
        std::printf(" - failed\n");
        return false;
    }
    std::printf(" - done\n");
    return true;
}

bool Firmware_LoadConfigFile(u8* image, const char* path) {
    if (!image || !path || !*path) return false;
    std::string why;
    FILE* fp = OpenRegularFile(path, ~0ull, why); // reads at most one byte past the size
    if (!fp) {
        std::printf("Ext. Firmware: Failed loading config from %s\n               Could not open file.\n"
                    "               It %s.\n",
                    path, why.c_str());
        return false;
    }
    std::vector<u8> file(FIRMWARE_CONFIG_FILE_SIZE + 1);
    const size_t got = std::fread(file.data(), 1, file.size(), fp);
    std::fclose(fp);
    if (got != FIRMWARE_CONFIG_FILE_SIZE) {
        // A longer file reads one byte past the size; tell its real size.
        size_t size = got;
        if (got > FIRMWARE_CONFIG_FILE_SIZE) {
            if (FILE* f2 = std::fopen(path, "rb")) {
                std::fseek(f2, 0, SEEK_END);
                size = (size_t)std::ftell(f2);
                std::fclose(f2);
            }
        }
        std::printf("Ext. Firmware: Failed loading config from %s\n               Actual file size was %zu "
                    "bytes, expected %zu bytes.\n",
                    path, size, (size_t)FIRMWARE_CONFIG_FILE_SIZE);
        return false;
    }
    if (std::memcmp(file.data(), CONFIG_HEADER, FILE_SETTINGS) != 0) return false;

    std::memcpy(image + FW_USER_SETTINGS_A, file.data() + FILE_SETTINGS, 0x100);
    std::memcpy(image + FW_USER_SETTINGS_B, file.data() + FILE_SETTINGS, 0x100);
    std::memcpy(image + FW_WIFI_CONFIG, file.data() + FILE_WIFI, FILE_WIFI_SIZE);
    std::memcpy(image + FW_ACCESS_POINT_0, file.data() + FILE_ACCESS_POINTS, FW_ACCESS_POINT_SIZE);
    std::printf("Ext. Firmware: Successfully loaded config from %s\n", path);
    return true;
}
