// Random bytes as a ".vlv" save, a savestate part of the save memory, and an imported file.
#include <cstdio>
#include <string>

#include "addons/backup.h"
#include "fuzz/fuzz_temp.h"
#include "utils/emufile.h"
#include "utils/files.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    // The limit of 4 MiB also keeps the casts of the size to s32 in range.
    if (size > (1u << 22)) return 0;
    {
        BackupDevice d;
        EMUFILE_MEMORY ms(data, static_cast<s32>(size));
        d.LoadFromStream(ms);
        d.stream = std::make_unique<EMUFILE_MEMORY>(data, static_cast<s32>(size));
        (void)d.ReadFooterSize();
        // The bytes also drive the SPI command machine.
        for (size_t i = 0; i < size && i < 512; i++) {
            d.SpiTransfer(data[i]);
            // A byte with its low five bits set, such as 0x1F or 0xFF, ends the command after
            // being sent, so one input can hold several commands.
            if ((data[i] & 0x1F) == 0x1F) d.SpiRelease();
        }
        d.SpiRelease();
    }
    {
        EMUFILE_MEMORY ms(data, static_cast<s32>(size));
        BackupDevice_LoadState(ms);
    }
    static const std::string base = FuzzTempPath("save");
    static const char* exts[] = {".sav", ".duc", ".vlv"};
    // The size picks both extension and import argument: 4 gives ".duc" with 0, 7 gives ".duc"
    // with 8192. As 2 and 3 share no factor, every pairing can occur.
    const std::string path = base + exts[size % 3];
    std::vector<u8> bytes(data, data + size);
    if (WriteVectorToFile(path, bytes)) {
        BackupDevice d;
        std::snprintf(d.importExportName, sizeof(d.importExportName), "%s", path.c_str());
        (void)d.ImportSizeOfFile();
        d.ImportFile(size % 2 ? 8192 : 0);
        std::remove(path.c_str());
    }
    return 0;
}
