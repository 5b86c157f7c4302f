#include "cpu/cp15.h"

#include <cstring>
#include "core/MMU.h"
#include "core/corestate.h"
#include "cpu/armcpu.h"

Cp15 cp15;

namespace {

constexpr u32 NEVER_MASK = 0;
constexpr u32 NEVER_MATCH = 0xFFFFFFFF;

void ApplyControl(u32 value) {
    cp15.control = (value & CP15_CTRL_WRITE_MASK) | CP15_CTRL_FIXED_ONES;
    arm9Cpu.vectorBase = (value & CP15_CTRL_HIGH_VECTORS) ? 0xFFFF0000u : 0;
    arm9Cpu.ldtBit = (value & CP15_CTRL_NO_LOAD_THUMB) ? 0 : 1;
}

// Virtual size of a TCM region register: 512 << n, up to 4 GB and beyond for the unused values.
u64 TcmWindowSize(u32 region) {
    return u64(512) << ((region & CP15_TCM_SIZE_MASK) >> 1);
}

// Enabled: reads and writes; load mode: writes only.
u8 TcmAccessOf(u32 control, u32 enable, u32 loadMode) {
    if (!(control & enable)) return 0;
    return (control & loadMode) ? TCM_WRITE : TCM_READ | TCM_WRITE;
}

bool Arm9InUserMode() {
    return (arm9Cpu.CPSR & CPSR_MODE_MASK) == MODE_USR;
}

void SetClass(Cp15* cp, u32 cls, u32 region, bool allowed, u32 mask, u32 match) {
    cp->regionMask[cls][region] = allowed ? mask : NEVER_MASK;
    cp->regionMatch[cls][region] = allowed ? match : NEVER_MATCH;
}

} // namespace

void Cp15_UpdateTcmWindows() {
    const u32 c = cp15.control;
    Mmu_SetTcmWindows(
        TcmWindowSize(cp15.dtcmRegion), TcmAccessOf(c, CP15_CTRL_DTCM_ENABLE, CP15_CTRL_DTCM_LOAD),
        TcmWindowSize(cp15.itcmRegion), TcmAccessOf(c, CP15_CTRL_ITCM_ENABLE, CP15_CTRL_ITCM_LOAD));
}

void Cp15_Reset() {
    std::memset(&cp15, 0, sizeof cp15);
    cp15.idCode = 0x41059461;
    cp15.cacheType = 0x0F0D2112;
    cp15.tcmSize = 0x00140180;
    cp15.dataPermissions = 0x22222222;
    cp15.instrPermissions = 0x22222222;
    cp15.itcmRegion = 0x0000000C;
    cp15.dtcmRegion = 0x0080000A;
    ApplyControl(0x00012078);
    // The memory map keeps the TCMs where start-up leaves them until the program sets them up.
    Mmu_ResetTcmWindows();
}

void Cp15_SetRegionAccess(Cp15* cp, u32 region, u32 mask, u32 match) {
    region &= 7;
    const u32 d = (cp->dataPermissions >> (region * 4)) & 0xF;
    //                            user-wr priv-wr user-rd priv-rd
    static constexpr bool DATA[16][4] = {
        {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 1},
        {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
    };
    for (u32 k = 0; k < 4; k++)
        SetClass(cp, k, region, DATA[d][k], mask, match);

    const u32 i = (cp->instrPermissions >> (region * 4)) & 0xF;
    switch (i) {
    case 1:
        SetClass(cp, CP15_USER_EXEC, region, false, mask, match);
        SetClass(cp, CP15_PRIV_EXEC, region, true, mask, match);
        break;
    case 2:
    case 3:
    case 6:
        SetClass(cp, CP15_USER_EXEC, region, true, mask, match);
        SetClass(cp, CP15_PRIV_EXEC, region, true, mask, match);
        break;
    case 5:
        // Privileged read-only on the data side; execute keeps what it had.
        break;
    default:
        SetClass(cp, CP15_USER_EXEC, region, false, mask, match);
        SetClass(cp, CP15_PRIV_EXEC, region, false, mask, match);
        break;
    }
}

void Cp15_UpdateRegionMasks() {
    for (u32 n = 0; n < 8; n++) {
        const u32 v = cp15.protectRegion[n];
        u32 mask, match;
        if (!(v & 1)) {
            mask = NEVER_MASK;
            match = NEVER_MATCH;
        } else {
            const u32 s = (v >> 1) & 0x1F;
            if (s == 0x1F) {
                mask = 0;
                match = 0;
            } else {
                mask = ~(u32)((((u64)1 << (s + 1)) - 1) | 0x3F);
                match = mask & v;
            }
        }
        Cp15_SetRegionAccess(&cp15, n, mask, match);
    }
}

bool Cp15_CheckAccess(u32 address, u32 accessClass) {
    if (!(cp15.control & CP15_CTRL_PROTECTION)) return true;
    if (accessClass > CP15_PRIV_EXEC) return false;
    for (u32 n = 0; n < 8; n++)
        if ((address & cp15.regionMask[accessClass][n]) == cp15.regionMatch[accessClass][n]) return true;
    return false;
}

bool Cp15_WriteRegister(u32 value, u8 CRn, u8 CRm, u8 opcode1, u8 opcode2) {
    if (Arm9InUserMode()) return false;
    if (opcode1 != 0) return false;
    switch (CRn) {
    case 1:
        if (CRm != 0 || opcode2 != 0) return false;
        ApplyControl(value);
        Cp15_UpdateTcmWindows();
        return true;
    case 2:
        if (CRm != 0) return false;
        if (opcode2 == 0) {
            cp15.dataCacheable = value;
            return true;
        }
        if (opcode2 == 1) {
            cp15.instrCacheable = value;
            return true;
        }
        return false;
    case 3:
        if (CRm != 0 || opcode2 != 0) return false;
        cp15.writeBuffer = value;
        return true;
    case 5:
        if (CRm != 0) return false;
        if (opcode2 == 2)
            cp15.dataPermissions = value;
        else if (opcode2 == 3)
            cp15.instrPermissions = value;
        else
            return false;
        Cp15_UpdateRegionMasks();
        return true;
    case 6:
        if (opcode2 != 0 || CRm > 7) return false;
        cp15.protectRegion[CRm] = value;
        Cp15_UpdateRegionMasks();
        return true;
    case 7:
        // Wait for interrupt; the cache maintenance operations have nothing to act on.
        if (CRm == 0 && opcode2 == 4) {
            arm9Cpu.haltFlags = 3;
            RequestRunnerCheck();
            return true;
        }
        return false;
    case 9:
        if (CRm == 0) {
            if (opcode2 == 0) {
                cp15.dataCacheLockdown = value;
                return true;
            }
            if (opcode2 == 1) {
                cp15.instrCacheLockdown = value;
                return true;
            }
            return false;
        }
        if (CRm == 1) {
            if (opcode2 == 0) {
                // The register reads back its size field; the memory map takes the base.
                cp15.dtcmRegion = value & (CP15_DTCM_BASE_MASK | CP15_TCM_SIZE_MASK);
                mmu.dtcmBase = value & CP15_DTCM_BASE_MASK;
                Cp15_UpdateTcmWindows();
                return true;
            }
            if (opcode2 == 1) {
                // The instruction TCM always sits at address 0; only its size moves.
                cp15.itcmRegion = value;
                mmu.itcmBase = 0;
                Cp15_UpdateTcmWindows();
                return true;
            }
        }
        return false;
    case 13:
        if (opcode2 != 1) return false;
        cp15.processId = value;
        return true;
    default:
        return false;
    }
}

bool Cp15_ReadRegister(u32* out, u8 CRn, u8 CRm, u8 opcode1, u8 opcode2) {
    if (Arm9InUserMode()) return false;
    if (opcode1 != 0) return false;
    switch (CRn) {
    case 0:
        if (CRm != 0) return false;
        *out = opcode2 == 1 ? cp15.cacheType : opcode2 == 2 ? cp15.tcmSize : cp15.idCode;
        return true;
    case 1:
        if (CRm != 0 || opcode2 != 0) return false;
        *out = cp15.control;
        return true;
    case 2:
        if (CRm != 0 || opcode2 > 1) return false;
        *out = opcode2 == 0 ? cp15.dataCacheable : cp15.instrCacheable;
        return true;
    case 3:
        if (CRm != 0 || opcode2 != 0) return false;
        *out = cp15.writeBuffer;
        return true;
    case 5:
        if (CRm != 0) return false;
        if (opcode2 == 2) {
            *out = cp15.dataPermissions;
            return true;
        }
        if (opcode2 == 3) {
            *out = cp15.instrPermissions;
            return true;
        }
        return false;
    case 6:
        if (opcode2 != 0 || CRm > 7) return false;
        *out = cp15.protectRegion[CRm];
        return true;
    case 9:
        if (CRm == 0 && opcode2 <= 1) {
            *out = opcode2 == 0 ? cp15.dataCacheLockdown : cp15.instrCacheLockdown;
            return true;
        }
        if (CRm == 1 && opcode2 <= 1) {
            *out = opcode2 == 0 ? cp15.dtcmRegion : cp15.itcmRegion;
            return true;
        }
        return false;
    case 13:
        if (opcode2 != 1) return false;
        *out = cp15.processId;
        return true;
    default:
        return false;
    }
}
