// Random bytes as an external firmware dump (over the default image, so the boot header and
// streams are reached), as its user-settings file, and as SPI traffic to the flash.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/cardcipher.h"
#include "core/settings.h"
#include "firmware/firmware.h"
#include "fuzz/fuzz_temp.h"
#include "system/system.h"
#include "utils/files.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    // Runs once per process. If any step of it fails, every input returns at once without testing
    // anything.
    static const bool ready = [] {
        SetDefaultSettings();
        if (InitSystem() != 0) return false;
        std::vector<u8> table(KEY1_TABLE_SIZE);
        // The cast keeps the low byte of a fixed formula, so runs are repeatable: entries 0, 1 and
        // 2 become 7, 138 and 13 (269 - 256).
        for (size_t i = 0; i < table.size(); i++)
            table[i] = (u8)(i * 131 + 7);
        return KeyOneCipher_SetTable(table.data(), (u32)table.size());
    }();
    // The size limit also keeps the copy into the image below within its FIRMWARE_SIZE bytes.
    if (!ready || size > FIRMWARE_SIZE) return 0;
    static const std::string base = FuzzTempPath("firmware");

    std::vector<u8> image(FIRMWARE_SIZE);
    Firmware_BuildDefaultImage(image.data());
    std::memcpy(image.data(), data, size);
    // An odd first byte forces these three bytes, so the fuzzer need not find them by chance.
    if (size > 8 && (data[0] & 1)) std::memcpy(image.data() + 8, "MAC", 3);
    if (WriteVectorToFile(base + ".bin", image)) {
        Firmware_InitChip(&firmwareFlash);
        FirmwareInfo* info = Firmware_NewInfo();
        if (Firmware_ReadFile((base + ".bin").c_str())) {
            Firmware_LoadBootCode(info);
            // On for the calibration call only, so the next input starts with it off again.
            coreSettings.useExtFirmware = true;
            (void)Firmware_SetupTouchCalibration();
            coreSettings.useExtFirmware = false;
            u8 copy[FIRMWARE_USER_SETTINGS_SIZE];
            (void)Firmware_SelectUserSettingsCopy(copy, firmwareFlash.image);
            Firmware_WriteUserSettings(firmwareFlash.image, &coreSettings.firmwareUserSettings);
        }
    }

    std::vector<u8> config(data, data + size);
    if (size > 40 && (data[1] & 1)) {
        config.resize(FIRMWARE_CONFIG_FILE_SIZE, 0);
        // The 31 bytes are the 30 characters and their terminating NUL.
        std::memcpy(config.data(), "VexLora Firmware User Settings", 31);
    }
    if (WriteVectorToFile(base + ".vlf", config))
        Firmware_LoadConfigFile(firmwareFlash.image, (base + ".vlf").c_str());

    for (size_t i = 0; i < size && i < 4096; i++) {
        Firmware_SpiCommand(&firmwareFlash, data[i]);
        // A low nibble of 0xF, as in 0x9F, is sent like any other byte and then ends the command.
        if ((data[i] & 0x0F) == 0x0F) Firmware_SpiRelease(&firmwareFlash);
    }
    // Ends a command left open by the last byte, so that it does not run on into the next input.
    Firmware_SpiRelease(&firmwareFlash);
    std::remove((base + ".bin").c_str());
    std::remove((base + ".vlf").c_str());
    return 0;
}
