// Random bytes as a ROM database file (checked, then looked up) and as a release list. The
// measure taken before TinyXML reads a list must never see less nesting or fewer attributes than
// the tree TinyXML builds.
#include <cstdio>
#include <string>
#include <vector>

#include "addons/romdb.h"
#include "fuzz/fuzz_temp.h"
#include "support/xml_tree.h"
#include "utils/emufile.h"
#include "utils/files.h"
#include "utils/xml_limits.h"

namespace {
void CheckMeasureAgainstTree(const u8* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size), why;
    XmlMeasure m;
    if (!Xml_Prepare(text, ROMDB_XML_LIMITS, why, &m)) return;
    const auto [depth, attributes] = XmlTreeShape(text);
    if (depth > m.depth || attributes > m.attributes) __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    RomDatabase db;
    std::string why;
    // A database the check takes is one the lookup reads to its end.
    if (RomDatabase::Check(data, size, why) && size < ROMDB_HEADER_SIZE + ROMDB_RECORD_SIZE) __builtin_trap();
    {
        EMUFILE_MEMORY ms(data, static_cast<s32>(size));
        db.Lookup(ms, "ABCE", 0x12345678);
    }
    CheckMeasureAgainstTree(data, size);
    static const std::string path = FuzzTempPath("list.xml");
    if (WriteVectorToFile(path, std::vector<u8>(data, data + size))) {
        EMUFILE_MEMORY out;
        RomDatabase::ConvertFromXml(db, path.c_str(), out);
        std::remove(path.c_str());
    }
    return 0;
}
