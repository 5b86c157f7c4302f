// Random bytes as a ROM database file and as a release list.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "addons/romdb.h"
#include "utils/emufile.h"
#include "utils/files.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    RomDatabase db;
    {
        EMUFILE_MEMORY ms(data, static_cast<s32>(size));
        db.Lookup(ms, "ABCE", 0x12345678);
    }
    static const std::string path = "/tmp/vl_fuzz_list_" + std::to_string(getpid()) + ".xml";
    if (WriteVectorToFile(path, std::vector<u8>(data, data + size))) {
        EMUFILE_MEMORY out;
        RomDatabase::ConvertFromXml(db, path.c_str(), out);
        std::remove(path.c_str());
    }
    return 0;
}
