/*
 * Saves and restores a group of hardware units as one flat run of fields, with no names between
 * them, so the writer and the reader must visit the same fields in the same order and width. The
 * reader changes the live units as it goes and returns false at the first field it can't accept,
 * with earlier units already replaced. Savestate_LoadStream covers that case: it takes a snapshot
 * before a load and applies it after a refusal.
 */
#include "savestate/chunks_ext.h"

#include <cstring>
#include "addons/backup.h"
#include "core/divsqrt.h"
#include "core/dma.h"
#include "core/gxfifo.h"
#include "core/memtiming.h"
#include "core/spi.h"
#include "firmware/flash.h"
#include "utils/emufile.h"

namespace {
// The reader accepts exactly this number, so a change to the field layout below needs a new one.
constexpr u32 MMU_EXT_VERSION = 8;
constexpr u32 GX_STATUS_VERSION = 1;

template <class Tags> void WriteTags(EMUFILE& os, const Tags& c) {
    os.WriteU32(c.lastSet);
    for (const auto& s : c.sets) {
        for (u32 t : s.tag)
            os.WriteU32(t);
        os.WriteU32(s.nextWay);
    }
}
// Reads into a copy first: a short record changes nothing.
template <class Tags> bool ReadTags(EMUFILE& is, Tags& c) {
    Tags loaded = c;
    if (!is.ReadU32(loaded.lastSet)) return false;
    for (auto& s : loaded.sets) {
        for (u32& t : s.tag)
            if (!is.ReadU32(t)) return false;
        if (!is.ReadU32(s.nextWay)) return false;
        s.nextWay &= 3; // indexes the four ways
    }
    c = loaded;
    return true;
}
} // namespace

void Savestate_WriteMmuExtChunk(EMUFILE& os) {
    os.WriteU32(MMU_EXT_VERSION);
    backupDevice.SaveState(os);
    os.WriteU32(GX_STATUS_VERSION);
    // These seven bytes come back as gx[0] to gx[6]; the casts give the braced list the single
    // type it needs.
    for (u8 b : {gxStatus.testBusy, gxStatus.testResult, gxStatus.stackError, gxStatus.fifoIrqMode,
                 gxStatus.stackBusy, (u8)gxStatus.fifoEmpty, (u8)gxStatus.fifoLessThanHalf})
        os.WriteU8(b);
    for (auto& cpu : dmaChannels)
        for (const DmaChannelUnit& ch : cpu)
            ch.save(os);
    os.WriteU32(memTiming.lastFetchAddress9);
    os.WriteU32(memTiming.lastDataAddress9);
    os.WriteU32(memTiming.lastFetchAddress7);
    os.WriteU32(memTiming.lastDataAddress7);
    WriteTags(os, memTiming.icache);
    WriteTags(os, memTiming.dcache);
    for (u8 b : {divSqrt.sqrtCnt.mode, divSqrt.sqrtCnt.busy, divSqrt.divCnt.mode, divSqrt.divCnt.busy,
                 divSqrt.divCnt.divByZero})
        os.WriteU8(b);
    // The reader takes this word and ignores its value, but it must stay, because the fields after
    // it are found by position alone.
    os.WriteU32(0);
    const DsiTouchController& t = spi.dsiTouch;
    os.WriteU8(t.index);
    os.WriteU8(t.readMode);
    os.WriteU32(t.state);
    os.WriteU32(t.second);
    os.Write(t.registers, sizeof t.registers);
    // The recorded size may say 512 KB; only the 256 KB image is kept and written.
    os.WriteU32(firmwareFlash.size);
    os.WriteU32(FIRMWARE_SIZE);
    os.Write(firmwareFlash.image, FIRMWARE_SIZE);
}

bool Savestate_ReadMmuExtChunk(EMUFILE& is, u32) {
    u32 version = 0;
    if (!is.ReadU32(version) || version != MMU_EXT_VERSION) return false;
    if (!BackupDevice_LoadState(is)) return false;
    u32 gxVersion = 0;
    u8 gx[7];
    if (!is.ReadU32(gxVersion) || gxVersion != GX_STATUS_VERSION || is.Read(gx, 7) != 7) return false;
    // The masks cut each byte to its field's width: 0xFF gives 1 here and 3 for the two-bit
    // fifoIrqMode.
    gxStatus.testBusy = gx[0] & 1;
    gxStatus.testResult = gx[1] & 1;
    gxStatus.stackError = gx[2] & 1;
    gxStatus.fifoIrqMode = gx[3] & 3;
    gxStatus.stackBusy = gx[4] & 1;
    gxStatus.fifoEmpty = gx[5] != 0;
    gxStatus.fifoLessThanHalf = gx[6] != 0;
    for (auto& cpu : dmaChannels)
        for (DmaChannelUnit& ch : cpu)
            if (!ch.load(is)) return false;
    MemTimingState& m = memTiming;
    // The operands of || run left to right, which keeps these reads in the order they were
    // written.
    if (!is.ReadU32(m.lastFetchAddress9) || !is.ReadU32(m.lastDataAddress9) ||
        !is.ReadU32(m.lastFetchAddress7) || !is.ReadU32(m.lastDataAddress7) || !ReadTags(is, m.icache) ||
        !ReadTags(is, m.dcache))
        return false;
    u8 f[5];
    u32 reserved = 0;
    if (is.Read(f, 5) != 5 || !is.ReadU32(reserved)) return false;
    divSqrt.sqrtCnt.mode = f[0] & 1;
    divSqrt.sqrtCnt.busy = f[1] & 1;
    divSqrt.divCnt.mode = f[2] & 3;
    divSqrt.divCnt.busy = f[3] & 1;
    divSqrt.divCnt.divByZero = f[4] & 1;
    // Filled as a copy, so a short record leaves the controller alone and an unmasked index never
    // reaches it.
    DsiTouchController t = spi.dsiTouch;
    if (!is.ReadU8(t.index) || !is.ReadU8(t.readMode) || !is.ReadU32(t.state) || !is.ReadU32(t.second) ||
        is.Read(t.registers, sizeof t.registers) != sizeof t.registers)
        return false;
    t.index &= 0x7F; // indexes the 128 registers
    spi.dsiTouch = t;
    u32 chipSize = 0, imageBytes = 0;
    if (!is.ReadU32(chipSize) || !is.ReadU32(imageBytes) || imageBytes != FIRMWARE_SIZE ||
        (chipSize != FIRMWARE_SIZE && chipSize != FIRMWARE_SIZE_4MBIT && chipSize != 0))
        return false;
    // This goes straight into the live image, so both lengths are checked before it, and the size
    // is set only after a full read.
    if (is.Read(firmwareFlash.image, FIRMWARE_SIZE) != FIRMWARE_SIZE) return false;
    firmwareFlash.size = chipSize;
    return true;
}
