// Random bytes as a game image: header parsing, the file-system tables and the card protocol.
#include <cstring>
#include <vector>

#include "addons/dldi/dldi.h"
#include "addons/nitrofs.h"
#include "addons/romheader.h"
#include "addons/romreader.h"
#include "addons/slot1.h"

namespace {
// The card source reads through a plain function pointer that gets only an offset, so the image
// sits at file scope and is replaced for every input.
std::vector<u8> image;
// Bytes past the end of the image read as 0xFF. With an image of 0x200 bytes, offset 0x1FE gives
// the last two bytes in the low half and 0xFFFF above them. The sum is 64-bit because an offset
// near 0xFFFFFFFF would otherwise wrap to the start.
u32 ReadWord(u32 off) {
    u32 v = 0xFFFFFFFF;
    for (u32 i = 0; i < 4; i++)
        if (static_cast<u64>(off) + i < image.size())
            v = (v & ~(0xFFu << (8 * i))) | (u32(image[off + i]) << (8 * i));
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    image.assign(data, data + size);
    // Short input, even empty, is padded with zeros so that the header parser has a whole header
    // to read.
    if (image.size() < ROMHEADER_SIZE) image.resize(ROMHEADER_SIZE, 0);
    const RomHeader h = RomHeader_FromBytes(image.data());
    (void)LookupMakerName(h.makerCode);
    (void)RomHeader_DeviceSize(h.cardSize);

    const RomFileReader* r = RomFileReader_UseMemoryBuffer(image.data(), static_cast<u32>(image.size()));
    void* handle = r->Open(nullptr);
    {
        // The inner scope ends the reader's life before its handle is closed.
        NitroFsReader fs(r, handle);
        for (u32 i = 0; i < fs.fileCount && i < 64; i++) {
            (void)fs.FileStart(static_cast<u16>(i));
            (void)NitroFsReader::IsSafeName(fs.FileName(static_cast<u16>(i)));
        }
    }
    r->Close(handle);

    Slot1_CreateDevices();
    Slot1CardSource src;
    src.readWord = ReadWord;
    src.header = image.data();
    src.size = static_cast<u32>(image.size());
    Slot1_SetCardSource(src);
    Slot1Device* card = slot1List[NDS_SLOT1_RETAIL_MCROM];
    card->Connect();
    // The image's own bytes as commands.
    for (size_t off = 0; off + 8 <= size && off < 8 * 32; off += 8) {
        card->WriteCommand(0, data + off);
        for (int i = 0; i < 4; i++)
            (void)card->ReadData(0);
    }

    std::vector<u8> patched(data, data + size);
    Dldi_AutoPatch(patched.data(), static_cast<u32>(patched.size()), DLDI_SLOT1);
    return 0;
}
