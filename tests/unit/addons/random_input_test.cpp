// Random bytes into every parser of outside data: nothing may crash or read out of bounds (the
// sanitizer build turns any such fault into a failure), and garbage is refused, not taken for a
// save, a database entry or a card header. The fuzz targets go further.
#include <cstring>

#include "addons/backup.h"
#include "addons/dldi/dldi.h"
#include "addons/nitrofs.h"
#include "addons/romdb.h"
#include "addons/romheader.h"
#include "addons/romreader.h"
#include "testutil.h"
#include "utils/checksum.h"
#include "utils/emufile.h"

TEST(RandomInput, ParsersSurviveGarbage) {
    for (u32 seed = 1; seed <= 300; seed++) {
        std::vector<u8> bytes = PatternBytes(64 + (seed * 7919) % 9000, seed);
        // Sprinkle the markers the parsers look for, so the random bytes get past the first checks.
        if (seed % 3 == 0 && bytes.size() > BACKUP_FOOTER_SIZE)
            std::memcpy(bytes.data() + bytes.size() - BACKUP_COOKIE_LEN, BACKUP_COOKIE, BACKUP_COOKIE_LEN);
        if (seed % 5 == 0) std::memcpy(bytes.data(), ROMDB_SIGNATURE, ROMDB_SIGNATURE_LEN);
        if (seed % 7 == 0 && bytes.size() > 0x100) {
            const u8 magic[12] = {0xED, 0xA5, 0x8D, 0xBF, ' ', 'C', 'h', 'i', 's', 'h', 'm', 0};
            std::memcpy(bytes.data() + 0x40, magic, 12);
        }

        BackupDevice d;
        EMUFILE_MEMORY save(bytes.data(), static_cast<s32>(bytes.size()));
        EXPECT_FALSE(d.LoadFromStream(save)) << "seed " << seed << ": garbage taken for a save";
        EXPECT_EQ(d.Data().size(), 0u) << seed;
        d.stream = std::make_unique<EMUFILE_MEMORY>(bytes.data(), static_cast<s32>(bytes.size()));
        EXPECT_NE(d.ReadFooterSize(), 0) << "seed " << seed << ": garbage taken for a save footer";
        EMUFILE_MEMORY state(bytes.data(), static_cast<s32>(bytes.size()));
        EXPECT_FALSE(BackupDevice_LoadState(state)) << "seed " << seed << ": garbage taken for a save state";

        RomDatabase db;
        EMUFILE_MEMORY dbStream(bytes.data(), static_cast<s32>(bytes.size()));
        EXPECT_FALSE(db.Lookup(dbStream, "ABCE", 0))
            << "seed " << seed << ": garbage matched in the database";
        EXPECT_FALSE(db.found) << seed;

        std::vector<u8> image = bytes;
        image.resize(std::max<size_t>(image.size(), 0x200));
        const RomHeader header = RomHeader_FromBytes(image.data());
        EXPECT_NE(Crc16(image.data(), 0x15E), header.headerCrc)
            << "seed " << seed << ": garbage passes as a card header";
        const RomFileReader* r = RomFileReader_UseMemoryBuffer(image.data(), static_cast<u32>(image.size()));
        void* h = r->Open(nullptr);
        NitroFsReader fs(r, h);
        r->Close(h);
        LookupMakerName(RomHeader_FromBytes(image.data()).makerCode);
        Dldi_AutoPatch(image.data(), static_cast<u32>(image.size()), seed & 1);
    }
}
