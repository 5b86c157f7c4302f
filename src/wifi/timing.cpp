// Microsecond step, interrupts, transmission from the five slots and reception into the ring.
#include <cstdio>
#include <cstring>
#include "core/corestate.h"
#include "core/irq.h"
#include "core/jitclear.h"
#include "utils/checksum.h"
#include "wifi/link_manager.h"
#include "wifi/softap.h"
#include "wifi/wifi_timing.h"

namespace {

constexpr u32 SLOT_LOCATION[5] = {W_TXBUF_LOC1, W_TXBUF_CMD, W_TXBUF_LOC2, W_TXBUF_LOC3, W_TXBUF_BEACON};

WifiState& State() {
    return wifiLinkManager->state;
}

u64 Read64(const WifiState& s, u32 r) {
    return (u64)s.regs[r / 2] | (u64)s.regs[r / 2 + 1] << 16 | (u64)s.regs[r / 2 + 2] << 32 |
           (u64)s.regs[r / 2 + 3] << 48;
}

void Write64(WifiState& s, u32 r, u64 v) {
    for (u32 i = 0; i < 4; i++)
        s.regs[r / 2 + i] = (u16)(v >> (16 * i));
}

void SetBits(u16& reg, u16 keepMask, u16 orValue) {
    reg = (u16)((reg & keepMask) | orValue);
}

void TxProgressStep(WifiState& s) {
    const u32 slot = s.currentTxSlot;
    if (slot != 0 && slot != 2 && slot != 3) {
        s.currentTxSlot = 0;
        return;
    }
    u16& busy = WifiReg(s, W_TXBUSY);
    if (!(busy & (1u << slot))) return;
    WifiTxSlotRecord& rec = s.txSlots[slot];
    if (rec.remaining > 0) rec.remaining--;
    u16& xfer = WifiReg(s, W_RXTX_ADDR);
    xfer = (u16)((xfer & ~0xFFFu) | ((xfer + 1) & 0xFFF));
    if (rec.remaining == 0) {
        busy &= (u16) ~(1u << slot);
        u16& location = WifiReg(s, SLOT_LOCATION[slot]);
        location &= 0x7FFF;
        const u32 address = (location & 0xFFF) * 2u;
        u8* header = s.ram + address;
        if (address + WIFI_TX_HEADER_SIZE + ReadLE16(header, 10) <= WIFI_RAM_SIZE)
            Wifi_SendPacket(header, header + WIFI_TX_HEADER_SIZE);
        WriteLE16(header, 0, 1);
        header[9] = 0;
        Jit_ClearSpan(JIT_CODE_WIRELESS, address, 10);
        u16& stat = WifiReg(s, W_TXSTAT);
        if (slot == 0)
            stat &= (u16)~0x3000u;
        else if (slot == 2)
            stat = (u16)((stat & ~0x3000u) | 0x1000u);
        else
            stat = (u16)((stat & ~0x3000u) | 0x2000u);
        stat |= 1;
        Wifi_SetIfBit(1);
        SetBits(WifiReg(s, W_RF_STATUS), 0xFFF9, 9);
        SetBits(WifiReg(s, W_RF_PINS), 0xFF3C, 4);
        // On to the next busy slot: 3, then 2, then 0.
        while (s.currentTxSlot != 0) {
            if (s.currentTxSlot == 3) {
                s.currentTxSlot = 2;
                if (busy & 4) break;
            } else {
                s.currentTxSlot = 0;
                if (busy & 1) break;
            }
        }
    }
}

void RxWriteHalfword(WifiState& s, u16 value) {
    u16& cursor = WifiReg(s, W_RXBUF_WRCSR);
    WriteLE16(s.ram, (cursor & 0xFFF) * 2u, value);
    Jit_ClearWireless((cursor & 0xFFF) * 2u, 2);
    u32 next = (cursor + 1u) & 0xFFF;
    if (next >= ((WifiReg(s, W_RXBUF_END) >> 1) & 0xFFFu)) next = (WifiReg(s, W_RXBUF_BEGIN) >> 1) & 0xFFF;
    cursor = (u16)((cursor & ~0xFFFu) | next);
    u16& xfer = WifiReg(s, W_RXTX_ADDR);
    xfer = (u16)((xfer & ~0xFFFu) | next);
}

} // namespace

void Wifi_SetIfBit(u32 bit) {
    if (!wifiLinkManager) return;
    WifiState& s = State();
    u16& iflag = WifiReg(s, W_IF);
    const u16 old = iflag;
    iflag = (u16)(old | ((1u << bit) & 0xFBFF));
    const u16 ie = WifiReg(s, W_IE);
    if ((old & ie) == 0 && (iflag & ie) != 0) {
        SetIrqFlag(1, IRQ_BIT_WIFI);
        RequestReschedule();
    }
}

void Wifi_BeaconEvent() {
    WifiState& s = State();
    const u16 compare = WifiReg(s, W_US_COMPARECNT);
    if (!(compare & 2)) WifiReg(s, W_BEACON_COUNT) = WifiReg(s, W_BEACONINT) & 0x3FF;
    if (!(compare & 1)) return;
    Wifi_SetIfBit(14);
    WifiReg(s, W_TXREQ_READ) &= (u16)~0x0Du;
    WifiReg(s, W_POST_BEACON) = 0xFFFF;
    if (WifiReg(s, W_TXBUF_BEACON) & 0x8000) {
        WifiReg(s, W_TXBUSY) |= 0x10;
        WifiReg(s, W_RF_PINS) = 0x46;
        Wifi_StartTxSlot(4, W_TXBUF_BEACON);
    }
    u16& listen = WifiReg(s, W_LISTENCOUNT);
    const u8 count = (listen & 0xFF) ? (u8)(listen & 0xFF) : (u8)(WifiReg(s, W_LISTENINT) & 0xFF);
    listen = (u16)((listen & 0xFF00) | (u8)(count - 1));
}

void Wifi_RaiseIrqEvent(u32 type) {
    if (type > 15 || type == 10 || !wifiLinkManager) return;
    WifiState& s = State();
    switch (type) {
    case 6:
        WifiReg(s, W_RF_PINS) = 0x87;
        SetBits(WifiReg(s, W_RF_STATUS), 0xFFF6, 6);
        Wifi_SetIfBit(6);
        break;
    case 7:
    case 12: {
        u16& seq = WifiReg(s, W_TX_SEQNO);
        seq = (u16)((seq & ~0xFFFu) | ((seq + 1) & 0xFFF));
        Wifi_SetIfBit(type);
        break;
    }
    case 13:
        Wifi_SetIfBit(13);
        if (WifiReg(s, W_POWER_TX) & 2) {
            WifiReg(s, W_TXREQ_READ) &= 0x10;
            SetBits(WifiReg(s, W_RF_STATUS), 0xFFF9, 9);
            SetBits(WifiReg(s, W_RF_PINS), 0xFF7E, 0x46);
            WifiReg(s, 0x034) = 2;
            SetBits(WifiReg(s, W_POWERSTATE), 0xFEFF, 0x200);
        }
        break;
    case 14:
        Wifi_BeaconEvent();
        break;
    case 15:
        Wifi_SetIfBit(15);
        if (WifiReg(s, W_POWER_TX) & 1) {
            SetBits(WifiReg(s, W_RF_STATUS), 0xFFF1, 1);
            WifiReg(s, W_RF_PINS) |= 0x80;
        }
        break;
    default:
        Wifi_SetIfBit(type);
        break;
    }
}

void Wifi_StartTxSlot(u32 slot, u32 locationRegister) {
    if (!wifiLinkManager || slot > 4) return;
    WifiState& s = State();
    u16& location = WifiReg(s, locationRegister);
    if (!(location & 0x8000)) return;
    const u32 address = (location & 0xFFF) * 2u;
    if (address > 0x1FF2) {
        std::printf("WIFI: TX slot %i trying to send a packet overflowing from the TX buffer (address %04X). "
                    "Attempt ignored.\n",
                    (int)slot, address);
        return;
    }
    u8* header = s.ram + address;
    u32 length = ReadLE16(header, 10);
    if (length < 14) {
        std::printf(
            "WIFI: TX slot %i trying to send a packet with length field set to zero. Attempt ignored.\n",
            (int)slot);
        return;
    }
    length = (length + 3) & ~3u;
    // The frame, its check sequence and the header must lie inside the wireless RAM.
    if (address + WIFI_TX_HEADER_SIZE + length > WIFI_RAM_SIZE) {
        std::printf(
            "WIFI: TX slot %i trying to send a packet overflowing from the TX buffer (address %04X, length "
            "%u). Attempt ignored.\n",
            (int)slot, address, length);
        return;
    }
    WriteLE16(header, 10, (u16)length);
    u8* frame = header + WIFI_TX_HEADER_SIZE;
    const u16 fc = ReadLE16(frame, 0);
    const u32 type = (fc >> 2) & 3;
    if ((slot == 4 || !(location & 0x2000)) && (type == 0 || type == 2) && length >= 24)
        WriteLE16(frame, 22, (u16)(WifiReg(s, W_TX_SEQNO) << 4));
    if (slot == 4 && length >= 32) WriteLE64(frame, 24, Read64(s, W_US_COUNT0));
    WriteLE32(frame, length - 4, Crc32(frame, length - 4));
    Jit_ClearSpan(JIT_CODE_WIRELESS, address, WIFI_TX_HEADER_SIZE + length);
    Wifi_RaiseIrqEvent(7);

    if (slot == 0 || slot == 2 || slot == 3) {
        s.txSlots[slot] = {length, length + 12};
        WifiReg(s, W_TXBUSY) |= (u16)(1u << slot);
        if (slot == 2 && s.currentTxSlot == 0) s.currentTxSlot = 2;
        if (slot == 3) s.currentTxSlot = 3;
        u16& xfer = WifiReg(s, W_RXTX_ADDR);
        xfer = (u16)((xfer & ~0xFFFu) | (location & 0xFFF));
        SetBits(WifiReg(s, W_RF_STATUS), 0xFFF3, 3);
        SetBits(WifiReg(s, W_RF_PINS), 0xFF7E, 0x46);
        return;
    }
    Wifi_SendPacket(header, frame);
    if (slot == 1) {
        Wifi_RaiseIrqEvent(12);
        const u16 control = WifiReg(s, W_TXSTATCNT);
        if (control & 0x2000) {
            Wifi_RaiseIrqEvent(1);
            WifiReg(s, W_TXSTAT) = 0x0B01;
        } else if (control & 0x4000) {
            Wifi_RaiseIrqEvent(1);
            WifiReg(s, W_TXSTAT) = 0x0800;
        }
        location &= 0x7FFF;
    } else if (WifiReg(s, W_TXSTATCNT) & 0x8000) {
        Wifi_RaiseIrqEvent(1);
        WifiReg(s, W_TXSTAT) = 0x0301;
    }
    header[9] = 0;
    WriteLE16(header, 0, 1);
    Jit_ClearSpan(JIT_CODE_WIRELESS, address, 10);
}

void Wifi_UsecTick() {
    if (!wifiLinkManager) return;
    WifiLinkManager& m = *wifiLinkManager;
    WifiState& s = m.state;
    if (WifiReg(s, W_POWER_US) & 1) return;
    s.usecCounter++;
    if (WifiReg(s, W_US_COUNTCNT) & 1) Write64(s, W_US_COUNT0, Read64(s, W_US_COUNT0) + 1);
    if ((WifiReg(s, W_CMD_COUNTCNT) & 1) && s.cmdCountdown != 0) {
        if (--s.cmdCountdown == 0) Wifi_StartTxSlot(1, W_TXBUF_CMD);
    }
    const u16 counterLow = WifiReg(s, W_US_COUNT0);
    if ((counterLow & 0x3FF) == 0) {
        u16& beacon1 = WifiReg(s, W_BEACON_COUNT);
        beacon1--;
        if (beacon1 == (WifiReg(s, W_PRE_BEACON) >> 10))
            Wifi_RaiseIrqEvent(15);
        else if (beacon1 == 0)
            Wifi_BeaconEvent();
        u16& beacon2 = WifiReg(s, W_POST_BEACON);
        if (beacon2 != 0 && --beacon2 == 0) Wifi_RaiseIrqEvent(13);
    }
    if ((WifiReg(s, W_US_COMPARECNT) & 1) && Read64(s, W_US_COUNT0) == Read64(s, W_US_COMPARE0))
        Wifi_BeaconEvent();
    if (WifiReg(s, W_CONTENTFREE) != 0) WifiReg(s, W_CONTENTFREE)--;
    if ((counterLow & 3) == 0) TxProgressStep(s);
    if (!(WifiReg(s, W_RXCNT) & 0x8000)) return;
    WifiSoftAp_QueueBeacon(m, s.usecCounter);
    Wifi_RxTick();
}

void Wifi_RxTick() {
    if (!wifiLinkManager) return;
    WifiLinkManager& m = *wifiLinkManager;
    WifiState& s = m.state;
    if (m.receiveProgress == 0) {
        if (!m.TakeQueuedRecord()) return;
        SetBits(WifiReg(s, W_RF_STATUS), 0xFFF6, 6);
        WifiReg(s, W_RF_PINS) = 0x87;
        Wifi_SetIfBit(6);
    }
    WifiRxRecord& rec = m.currentRecord;
    const u32 length = ReadLE16(rec.header, 8);
    const u32 total = length > WIFI_FRAME_MAX ? WIFI_FRAME_MAX + 12 : length + 12;
    rec.delay++;
    auto halfwordAt = [&](u64 offset) -> u16 {
        // Header, then frame bytes; an odd length reads its last halfword's padding from the record.
        const u8* base = offset < 12 ? rec.header + offset : rec.frame + (offset - 12);
        return (u16)(base[0] | (offset + 1 < sizeof(rec.header) + sizeof(rec.frame) ? base[1] << 8 : 0));
    };
    if (m.GetActiveEmulationLevel() == WIFI_LEVEL_COMPATIBILITY) {
        if (m.receiveProgress == 0 || rec.delay >= 8) {
            RxWriteHalfword(s, halfwordAt(m.receiveProgress));
            m.receiveProgress += 2;
            rec.delay = 0;
        }
        if (m.receiveProgress < total) return;
    } else {
        while (m.receiveProgress < total) {
            RxWriteHalfword(s, halfwordAt(m.receiveProgress));
            m.receiveProgress += 2;
        }
    }
    m.receiveProgress = 0;
    u16& cursor = WifiReg(s, W_RXBUF_WRCSR);
    u32 next = (cursor + 1u) & 0xFFE;
    if (next >= ((WifiReg(s, W_RXBUF_END) >> 1) & 0xFFFu)) next = (WifiReg(s, W_RXBUF_BEGIN) >> 1) & 0xFFF;
    cursor = (u16)((cursor & ~0xFFFu) | next);
    u16& count = WifiReg(s, W_RX_COUNT);
    count = (u16)((count & 0xFF00) | ((count + 1) & 0xFF));
    Wifi_SetIfBit(0);
    WifiReg(s, W_RF_PINS) = 0x84;
    SetBits(WifiReg(s, W_RF_STATUS), 0xFFF1, 1);
}

void Wifi_MakeRxHeader(const u8* bssid, u8* header, const u8* frame, bool twoMbit, u16 length) {
    const u16 fc = ReadLE16(frame, 0);
    auto matches = [&](u32 offset) { return std::memcmp(frame + offset, bssid, 6) == 0; };
    const u32 type = (fc >> 2) & 3;
    const u32 subtype = (fc >> 4) & 0xF;
    u16 flags = 0;
    switch (type) {
    case 0:
        flags = matches(16) ? 0x8000 : 0;
        if (subtype == 8) flags |= 1;
        break;
    case 1:
        flags = 5;
        if (subtype == 10 && matches(4)) flags = 0x8005;
        if (subtype >= 11 && subtype <= 13) flags = 0x8005;
        if (subtype >= 14 && matches(10)) flags = 0x8005;
        break;
    case 2:
        switch ((fc >> 8) & 3) {
        case 0:
            flags = matches(16) ? 0x8008 : 8;
            break;
        case 1:
            flags = matches(4) ? 0x8008 : 8;
            if ((fc & 0xF0) == 0x10) flags |= 0x0E;
            if ((fc & 0xF0) == 0x50) flags |= 0x0F;
            break;
        case 2:
            flags = matches(10) ? 0x8008 : 8;
            if ((fc & 0xF0) == 0x20) flags |= 0x0C;
            if ((fc & 0xF0) == 0x10) flags |= 0x0D;
            break;
        default:
            flags = 8;
            break;
        }
        break;
    default:
        flags = 0;
        break;
    }
    flags |= 0x10;
    flags = (u16)((flags & ~0x100u) | ((fc >> 2) & 0x100u));
    WriteLE16(header, 0, flags);
    WriteLE16(header, 2, 0x0040);
    WriteLE16(header, 4, 0x0001);
    WriteLE16(header, 6, twoMbit ? 0x14 : 0x0A);
    WriteLE16(header, 8, length);
    WriteLE16(header, 10, 0xF0FF);
}
