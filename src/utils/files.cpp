#include "utils/files.h"

#include "utils/emufile.h"

bool ReadFileToVector(const std::string& path, std::vector<u8>& out) {
    EMUFILE_HOSTFILE file(path, "rb");
    if (!file.IsOpen()) return false;
    const s64 size = file.Size();
    if (size < 0) return false;
    std::vector<u8> data;
    try {
        data.resize(static_cast<size_t>(size));
    } catch (...) {
        return false;
    }
    if (size > 0 && file.Read(data.data(), data.size()) != data.size()) return false;
    out.swap(data);
    return true;
}

bool WriteVectorToFile(const std::string& path, const std::vector<u8>& data) {
    EMUFILE_HOSTFILE file(path, "wb");
    if (!file.IsOpen()) return false;
    file.WriteBuffer(data);
    file.Close();
    return !file.Fail();
}
