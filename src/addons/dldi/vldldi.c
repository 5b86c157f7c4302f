/* DLDI drivers for the program's own flash-card devices, run by homebrew on the emulated
 * console. Built for ARMv4T with interworking returns so either processor can call them.
 *   VLR4: the slot-1 "R4" card (sector commands B9 read / BB write / BC status).
 *   VLCF: the slot-2 CompactFlash adapter (ATA registers at 0x09000000).
 * make_dldi.sh rebuilds dldi_drivers.inc from this file. */
typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;

#define REG_EXMEMCNT (*(volatile u16*)0x04000204)
#define REG_AUXSPICNTH (*(volatile u8*)0x040001A1)
#define REG_ROMCTRL (*(volatile u32*)0x040001A4)
#define REG_CARDCMD ((volatile u8*)0x040001A8)
#define REG_CARDDATA (*(volatile u32*)0x04100010)

#define CF_DATA (*(volatile u16*)0x09000000)
#define CF_COUNT (*(volatile u16*)0x09040000)
#define CF_LBA0 (*(volatile u16*)0x09060000)
#define CF_LBA1 (*(volatile u16*)0x09080000)
#define CF_LBA2 (*(volatile u16*)0x090A0000)
#define CF_LBA3 (*(volatile u16*)0x090C0000)
#define CF_STATUS (*(volatile u16*)0x090E0000)

extern char __text_start[], __data_end[], __bss_start[], __bss_end[];

struct DldiHeader {
    u32 magic;
    char id[8];
    u8 version, driverSize, fixFlags, allocated;
    char name[48];
    void *textStart, *dataEnd, *glueStart, *glueEnd, *gotStart, *gotEnd, *bssStart, *bssEnd;
    char ioType[4];
    u32 features;
    int (*startup)(void);
    int (*isInserted)(void);
    int (*readSectors)(u32, u32, void*);
    int (*writeSectors)(u32, u32, const void*);
    int (*clearStatus)(void);
    int (*shutdown)(void);
};

static int ok(void) {
    return 1;
}

#ifdef DRIVER_R4
static void cardCommand(u8 cmd, u32 addr) {
    REG_EXMEMCNT &= ~0x0800; /* slot 1 to this processor (ARM9) */
    REG_AUXSPICNTH = 0xC0;
    REG_CARDCMD[0] = cmd;
    REG_CARDCMD[1] = (u8)(addr >> 24);
    REG_CARDCMD[2] = (u8)(addr >> 16);
    REG_CARDCMD[3] = (u8)(addr >> 8);
    REG_CARDCMD[4] = (u8)addr;
    REG_CARDCMD[5] = 0;
    REG_CARDCMD[6] = 0;
    REG_CARDCMD[7] = 0;
}

static int readSectors(u32 sector, u32 count, void* buffer) {
    u8* p = (u8*)buffer;
    while (count--) {
        u32 got = 0;
        cardCommand(0xB9, sector << 9);
        REG_ROMCTRL = 0xA1586000; /* start, 512-byte block */
        do {
            if (REG_ROMCTRL & 0x00800000) {
                u32 w = REG_CARDDATA;
                if (got < 512) {
                    p[got] = (u8)w;
                    p[got + 1] = (u8)(w >> 8);
                    p[got + 2] = (u8)(w >> 16);
                    p[got + 3] = (u8)(w >> 24);
                }
                got += 4;
            }
        } while (REG_ROMCTRL & 0x80000000);
        p += 512;
        sector++;
    }
    return 1;
}

static int writeSectors(u32 sector, u32 count, const void* buffer) {
    const u8* p = (const u8*)buffer;
    while (count--) {
        u32 i;
        cardCommand(0xBB, sector << 9);
        REG_ROMCTRL = 0xE1586000; /* start, write direction, 512-byte block */
        for (i = 0; i < 512; i += 4)
            REG_CARDDATA = p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | ((u32)p[i + 3] << 24);
        while (REG_ROMCTRL & 0x80000000) {
        }
        /* Wait for the card to finish programming. */
        for (i = 0; i < 0x100000; i++) {
            u32 status = 1;
            cardCommand(0xBC, 0);
            REG_ROMCTRL = 0xA7586000; /* start, 4-byte block */
            do {
                if (REG_ROMCTRL & 0x00800000) status = REG_CARDDATA;
            } while (REG_ROMCTRL & 0x80000000);
            if (status == 0) break;
        }
        p += 512;
        sector++;
    }
    return 1;
}

__attribute__((section(".dldi_header"), used)) const struct DldiHeader header = {0xBF8DA5ED,
                                                                                 " Chishm",
                                                                                 1,
                                                                                 10,
                                                                                 0x01,
                                                                                 10,
                                                                                 "VexLora R4 (slot-1)",
                                                                                 __text_start,
                                                                                 __data_end,
                                                                                 __data_end,
                                                                                 __data_end,
                                                                                 __data_end,
                                                                                 __data_end,
                                                                                 __bss_start,
                                                                                 __bss_end,
                                                                                 {'V', 'L', 'R', '4'},
                                                                                 0x23,
                                                                                 ok,
                                                                                 ok,
                                                                                 readSectors,
                                                                                 writeSectors,
                                                                                 ok,
                                                                                 ok};
#else
static void cfSetup(u32 sector) {
    REG_EXMEMCNT &= ~0x0080; /* slot 2 to this processor (ARM9) */
    while (CF_STATUS & 0x80) {
    }
    CF_COUNT = 1;
    CF_LBA0 = sector & 0xFF;
    CF_LBA1 = (sector >> 8) & 0xFF;
    CF_LBA2 = (sector >> 16) & 0xFF;
    CF_LBA3 = ((sector >> 24) & 0x0F) | 0xE0;
}

static int startup(void) {
    REG_EXMEMCNT &= ~0x0080;
    return (CF_STATUS & 0x50) == 0x50;
}

static int readSectors(u32 sector, u32 count, void* buffer) {
    u8* p = (u8*)buffer;
    while (count--) {
        u32 i;
        cfSetup(sector);
        CF_STATUS = 0x20;
        while (!(CF_STATUS & 0x08)) {
        }
        for (i = 0; i < 512; i += 2) {
            u16 v = CF_DATA;
            p[i] = (u8)v;
            p[i + 1] = (u8)(v >> 8);
        }
        p += 512;
        sector++;
    }
    return 1;
}

static int writeSectors(u32 sector, u32 count, const void* buffer) {
    const u8* p = (const u8*)buffer;
    while (count--) {
        u32 i;
        cfSetup(sector);
        CF_STATUS = 0x30;
        while (!(CF_STATUS & 0x08)) {
        }
        for (i = 0; i < 512; i += 2)
            CF_DATA = (u16)(p[i] | (p[i + 1] << 8));
        while (CF_STATUS & 0x80) {
        }
        p += 512;
        sector++;
    }
    return 1;
}

__attribute__((section(".dldi_header"), used))
const struct DldiHeader header = {0xBF8DA5ED,
                                  " Chishm",
                                  1,
                                  10,
                                  0x01,
                                  10,
                                  "VexLora CompactFlash (slot-2)",
                                  __text_start,
                                  __data_end,
                                  __data_end,
                                  __data_end,
                                  __data_end,
                                  __data_end,
                                  __bss_start,
                                  __bss_end,
                                  {'V', 'L', 'C', 'F'},
                                  0x13,
                                  startup,
                                  startup,
                                  readSectors,
                                  writeSectors,
                                  ok,
                                  ok};
#endif
