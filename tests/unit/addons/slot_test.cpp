/*
 * Drives both card slots the way the console does: commands and SPI bytes for slot 1, reads and
 * writes at bus addresses for slot 2. The SlotTest fixture creates the device tables, selects a
 * retail card and an empty slot 2, and inserts a generated card image, which slot 1 fetches
 * through a callback. Tables, selections, paths and callbacks are globals that outlive a test, so
 * the fixture selects afresh before each one. A second fixture adds a GBA ROM on disk and catches
 * user messages, to check when a cartridge save is written, kept or refused.
 */
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <functional>

#include "addons/backup.h"
#include "addons/loaded_rom.h"
#include "addons/slot1.h"
#include "addons/slot2.h"
#include "host/host_interface.h"
#include "testutil.h"
#include "utils/emufile.h"
#include "utils/paths.h"

namespace {
// Backs the card source: ReadCardWord reads from it and the source's header points into it, so its
// buffer may change only together with a new source.
std::vector<u8> cardImage;

// Assembles a little-endian word and leaves 0xFF in bytes past the end: with a 0x40000 byte image,
// offset 0x3FFFE gives two image bytes below 0xFFFF. The sum is taken in 64 bits, so an offset
// near 0xFFFFFFFF cannot wrap round to the start of the image.
u32 ReadCardWord(u32 offset) {
    u32 v = 0xFFFFFFFF;
    for (u32 i = 0; i < 4; i++)
        if (static_cast<u64>(offset) + i < cardImage.size())
            v = (v & ~(0xFFu << (8 * i))) | (u32(cardImage[offset + i]) << (8 * i));
    return v;
}

// Replaces the image and hands slot 1 a new source, but connects nothing. A test that depends on
// the new game has to connect, select or reset afterwards. The size must reach past the capacity
// byte at 0x14, and the game code needs four characters.
void InsertCard(u32 size, const char* gameCode = "ABCE") {
    cardImage = PatternBytes(size, 21);
    std::memcpy(cardImage.data() + 0x0C, gameCode, 4);
    cardImage[0x14] = 0; // 128 KB device
    // Finds the smallest capacity that holds the image: for 0x40000 bytes, 0x20000 is too small
    // and 0x20000 << 1 fits, so the byte becomes 1.
    while ((0x20000ull << cardImage[0x14]) < size)
        cardImage[0x14]++;
    Slot1CardSource src;
    src.readWord = ReadCardWord;
    // The new image may lie in another buffer, so this pointer has to be set again at every
    // insertion.
    src.header = cardImage.data();
    src.size = size;
    src.chipId = 0x000001C2;
    Slot1_SetCardSource(src);
}

// Builds the eight command bytes, with the address in bytes 1 to 4, high byte first: Cmd(0xB7,
// 0x12344) is B7 00 01 23 44 00 00 00.
std::array<u8, 8> Cmd(u8 c, u32 addr = 0) {
    return {c, u8(addr >> 24), u8(addr >> 16), u8(addr >> 8), u8(addr), 0, 0, 0};
}

class SlotTest : public ::testing::Test {
  protected:
    // The tables come first because a selection picks its device from them. Selecting here also
    // undoes whatever the test before left in the slots.
    void SetUp() override {
        Slot1_CreateDevices();
        Slot2_CreateDevices();
        Slot1_SelectDevice(NDS_SLOT1_RETAIL_MCROM);
        Slot2_SelectDevice(NDS_SLOT2_NONE);
        InsertCard(0x40000);
    }
};
} // namespace

TEST_F(SlotTest, TablesHoldTheDevicesInOrder) {
    // The names stand at the index of their device type. The loop runs to NDS_SLOT1_COUNT, so a
    // new device needs a name here too, or the loop reads past this array. The slot 2 names below
    // work the same way.
    const char* slot1Names[] = {"None",        "Retail (Auto)", "R4",
                                "Retail NAND", "Retail MC+ROM", "Retail DEBUG"};
    for (u32 i = 0; i < NDS_SLOT1_COUNT; i++)
        EXPECT_STREQ(slot1List[i]->Info()->name, slot1Names[i]);
    const char* slot2Names[] = {"None",
                                "Auto",
                                "MPCF Flash Card Device",
                                "Rumble Pak",
                                "GBA Cartridge",
                                "Guitar Grip",
                                "Memory Expansion Pak",
                                "Piano",
                                "Paddle Controller",
                                "PassME",
                                "Sega Card Reader"};
    for (u32 i = 0; i < NDS_SLOT2_COUNT; i++)
        EXPECT_STREQ(slot2List[i]->Info()->name, slot2Names[i]);
    // Ids are unique, so a savestate names exactly one device.
    for (u32 i = 0; i < NDS_SLOT1_COUNT; i++) {
        // 99 is no table index, so a call that returned true without setting the index would be
        // noticed.
        u32 index = 99;
        EXPECT_TRUE(Slot1_TypeFromId(slot1List[i]->Info()->id, index));
        EXPECT_EQ(index, i);
    }
    for (u32 i = 0; i < NDS_SLOT2_COUNT; i++) {
        u32 index = 99;
        EXPECT_TRUE(Slot2_TypeFromId(slot2List[i]->Info()->id, index));
        EXPECT_EQ(index, i);
    }
    u32 index = 7;
    // An id no device has returns false and leaves the caller's index as it was.
    EXPECT_FALSE(Slot1_TypeFromId(0x77, index));
    EXPECT_EQ(index, 7u);
}

TEST_F(SlotTest, SelectionSwitchesOnlyOnChange) {
    // Both calls change nothing: the fixture has already selected this device, and 6 is one past
    // the last slot 1 type.
    EXPECT_FALSE(Slot1_SelectDevice(NDS_SLOT1_RETAIL_MCROM));
    EXPECT_FALSE(Slot1_SelectDevice(6));
    EXPECT_TRUE(Slot1_SelectDevice(NDS_SLOT1_NONE));
    EXPECT_EQ(slot1Device, slot1List[NDS_SLOT1_NONE]);
    const u8 cmd[8] = {0xB8};
    // The retail card answers this command with its chip ID, while an empty slot leaves the bus at
    // all ones.
    slot1Device->WriteCommand(0, cmd);
    EXPECT_EQ(slot1Device->ReadData(0), 0xFFFFFFFFu);

    EXPECT_FALSE(Slot2_SelectDevice(NDS_SLOT2_NONE));
    EXPECT_FALSE(Slot2_SelectDevice(11));
    EXPECT_EQ(Slot2_Read16(0, 0x08000000), 0xFFFF);
    EXPECT_TRUE(Slot2_SelectDevice(NDS_SLOT2_RUMBLEPAK));
    // The pak answers with the address halved and bit 1 cleared: 6 / 2 = 3 becomes 1, and 0x1FFE /
    // 2 = 0xFFF becomes 0xFFD.
    EXPECT_EQ(Slot2_Read16(0, 0x08000006), 0x0001); // halfword address with AD1 low
    EXPECT_EQ(Slot2_Read16(0, 0x08001FFE), 0x0FFD);
    // "Auto" resolves to a concrete device; an empty slot when the game needs nothing.
    gbaCartridgeRomPath.clear();
    EXPECT_TRUE(Slot2_SelectDevice(NDS_SLOT2_AUTO));
    // The selected type stays "Auto", while slot2AutoResolvedType and slot2Device tell what it
    // currently stands for.
    EXPECT_EQ(slot2DeviceType, NDS_SLOT2_AUTO);
    EXPECT_EQ(slot2AutoResolvedType, NDS_SLOT2_NONE);
    EXPECT_EQ(slot2Device, slot2List[NDS_SLOT2_NONE]);
    EXPECT_EQ(Slot2_ResolvedId(), slot2List[NDS_SLOT2_NONE]->Info()->id);
    InsertCard(0x40000, "UBRP");
    // Selecting "Auto" again while it is selected would do nothing, so the test goes through the
    // empty slot to have it resolved for the new game.
    EXPECT_TRUE(Slot2_SelectDevice(NDS_SLOT2_NONE));
    EXPECT_TRUE(Slot2_SelectDevice(NDS_SLOT2_AUTO));
    EXPECT_EQ(slot2AutoResolvedType, NDS_SLOT2_EXPMEMORY);
}

// A reset resolves "Auto" again for the game now inserted, without selecting anew.
TEST_F(SlotTest, Slot2AutoResolvesAgainAtReset) {
    gbaCartridgeRomPath.clear();
    ASSERT_TRUE(Slot2_SelectDevice(NDS_SLOT2_AUTO));
    ASSERT_EQ(slot2Device, slot2List[NDS_SLOT2_NONE]);
    InsertCard(0x40000, "UBRP"); // the web browser needs the memory expansion
    Slot2_ReconnectAtReset();
    EXPECT_EQ(slot2AutoResolvedType, NDS_SLOT2_EXPMEMORY);
    EXPECT_EQ(slot2Device, slot2List[NDS_SLOT2_EXPMEMORY]);
    // Going back to a game without needs has to empty the slot again, so an earlier result must
    // not stick.
    InsertCard(0x40000, "ABCE");
    Slot2_ReconnectAtReset();
    EXPECT_EQ(slot2Device, slot2List[NDS_SLOT2_NONE]);
    Slot2_SelectDevice(NDS_SLOT2_NONE);
}

// Shutting the slots down deletes their devices; creating them again gives a working table with
// the selection kept.
TEST_F(SlotTest, ShutdownDeletesTheDevicesAndKeepsTheSelection) {
    // The Rumble Pak differs from the empty slot of the fixture, so a selection that was kept can
    // be told from one that was reset.
    ASSERT_TRUE(Slot2_SelectDevice(NDS_SLOT2_RUMBLEPAK));
    Slot1_Shutdown();
    Slot2_Shutdown();
    for (Slot1Device* d : slot1List)
        EXPECT_EQ(d, nullptr);
    for (Slot2Device* d : slot2List)
        EXPECT_EQ(d, nullptr);
    EXPECT_EQ(slot1Device, nullptr);
    EXPECT_EQ(Slot2_Read16(0, 0x08000000), 0xFFFF) << "no device, open bus";
    // Creating the tables also points slot1Device and slot2Device at the new objects, by the types
    // that were kept. No selection is made here.
    Slot1_CreateDevices();
    Slot2_CreateDevices();
    EXPECT_EQ(slot1Device, slot1List[NDS_SLOT1_RETAIL_MCROM]);
    EXPECT_EQ(slot2Device, slot2List[NDS_SLOT2_RUMBLEPAK]);
    EXPECT_EQ(Slot2_Read16(0, 0x08000006), 0x0001);
    Slot2_SelectDevice(NDS_SLOT2_NONE);
}

TEST_F(SlotTest, RetailCardAnswersBootAndDataCommands) {
    Slot1Device* d = slot1Device;
    d->Connect();
    auto send = [&](const std::array<u8, 8>& c) { d->WriteCommand(0, c.data()); };
    send(Cmd(0x9F));
    EXPECT_EQ(d->ReadData(0), 0xFFFFFFFFu);
    send(Cmd(0x00)); // header, repeated every 4 KB
    EXPECT_EQ(d->ReadData(0), ReadLE32(cardImage.data(), 0));
    EXPECT_EQ(d->ReadData(0), ReadLE32(cardImage.data(), 4));
    send(Cmd(0x90));
    EXPECT_EQ(d->ReadData(0), 0x000001C2u);
    // Takes the card past its boot, to the stage where 0xB8 returns the chip ID and 0xB7 reads
    // data.
    d->PostBoot(0);
    send(Cmd(0xB8));
    EXPECT_EQ(d->ReadData(0), 0x000001C2u);
    // Addresses below 0x8000 are moved to 0x8000 plus their low nine bits: 0x7FFC keeps 0x1FC and
    // reads at 0x81FC. Addresses beyond the 0x40000 byte image wrap: 0x48000 reads at 0x8000.
    struct Case {
        u32 addr;
        u32 expectedOffset;
    } cases[] = {{0x8000, 0x8000}, {0x12344, 0x12344}, {0x100, 0x8100}, {0x7FFC, 0x81FC}, {0x48000, 0x8000}};
    for (const Case& c : cases) {
        send(Cmd(0xB7, c.addr));
        EXPECT_EQ(d->ReadData(0), ReadLE32(cardImage.data(), c.expectedOffset)) << std::hex << c.addr;
    }
    // The stream wraps at the end of a 4 KB block.
    send(Cmd(0xB7, 0x8FFC));
    EXPECT_EQ(d->ReadData(0), ReadLE32(cardImage.data(), 0x8FFC));
    EXPECT_EQ(d->ReadData(0), ReadLE32(cardImage.data(), 0x8000));
}

TEST_F(SlotTest, RetailCardRoutesTheSpiBusToSaveMemory) {
    backupDevice.SetType(2);
    Slot1Device* d = slot1Device;
    // 0x06 enables writing and has to be a transaction of its own, ended by the release. Then 0x02
    // writes: two address bytes, 0x00 0x10, and the data byte 0x5A.
    d->AuxSpiTransfer(0, 0x06);
    d->AuxSpiRelease(0);
    for (u8 b : {0x02, 0x00, 0x10, 0x5A})
        d->AuxSpiTransfer(0, b);
    d->AuxSpiRelease(0);
    EXPECT_EQ(backupDevice.Data()[0x10], 0x5A);
    for (u8 b : {0x03, 0x00, 0x10})
        d->AuxSpiTransfer(0, b);
    // SPI sends and receives at once, so a filler byte is sent to clock out the byte at the
    // address given before.
    EXPECT_EQ(d->AuxSpiTransfer(0, 0), 0x5A);
    d->AuxSpiRelease(0);
}

TEST_F(SlotTest, AutoCardStandsForTheKindOfCardTheGameCameOn) {
    Slot1_SelectDevice(NDS_SLOT1_RETAIL_AUTO);
    // Connect is where the automatic card looks at the game and settles on a kind, so it has to
    // follow each insertion.
    slot1Device->Connect();
    EXPECT_EQ(slot1AutoResolvedType, NDS_SLOT1_RETAIL_MCROM);
    EXPECT_EQ(Slot1_ResolvedId(), slot1List[NDS_SLOT1_RETAIL_MCROM]->Info()->id);
    InsertCard(0x40000, "UORE");
    slot1Device->Connect();
    EXPECT_EQ(slot1AutoResolvedType, NDS_SLOT1_RETAIL_NAND);
    const auto c = Cmd(0x90);
    slot1Device->WriteCommand(0, c.data());
    // The card source's own chip ID, 0x000001C2, has a zero top byte, so the 0x08 can come only
    // from the NAND device.
    EXPECT_EQ(slot1Device->ReadData(0) >> 24, 0x08u); // NAND flag in the chip ID
}

// Chunk 140/150 round trips restore the device and its state.
TEST_F(SlotTest, StateChunksRoundTrip) {
    Slot1Device* d = slot1Device;
    d->PostBoot(0);
    const auto c = Cmd(0xB7, 0x9000);
    d->WriteCommand(0, c.data());
    d->ReadData(0); // position now 0x9004
    EMUFILE_MEMORY s1;
    Slot1_WriteStateChunk(s1);
    Slot2_SelectDevice(NDS_SLOT2_RUMBLEPAK);
    EMUFILE_MEMORY s2;
    Slot2_WriteStateChunk(s2);

    // Both slots are moved to other devices, so the chunks have to bring the types back
    // themselves. Writing left the streams at their end, hence the rewinds.
    Slot1_SelectDevice(NDS_SLOT1_NONE);
    Slot2_SelectDevice(NDS_SLOT2_PADDLE);
    s1.Seek(0, SEEK_SET);
    s2.Seek(0, SEEK_SET);
    EXPECT_TRUE(Slot1_ReadStateChunk(s1));
    EXPECT_TRUE(Slot2_ReadStateChunk(s2));
    EXPECT_EQ(slot1DeviceType, NDS_SLOT1_RETAIL_MCROM);
    EXPECT_EQ(slot2DeviceType, NDS_SLOT2_RUMBLEPAK);
    // One word was read before saving, so the next has to come from 0x9004. This shows that the
    // place in the running transfer is part of the state, not just the device.
    EXPECT_EQ(slot1Device->ReadData(0), ReadLE32(cardImage.data(), 0x9004));

    // Unknown ids fall back to the automatic choice; a truncated chunk still succeeds.
    EMUFILE_MEMORY unknown;
    // The second word is the device id, and no slot 1 device has 0x66.
    unknown.WriteU32(1);
    unknown.WriteU32(0x66);
    unknown.Seek(0, SEEK_SET);
    EXPECT_TRUE(Slot1_ReadStateChunk(unknown));
    EXPECT_EQ(slot1DeviceType, NDS_SLOT1_RETAIL_AUTO);
    EMUFILE_MEMORY empty;
    EXPECT_TRUE(Slot2_ReadStateChunk(empty));
}

TEST_F(SlotTest, ControllerAddOnsReportTheirInputs) {
    Slot2_SelectDevice(NDS_SLOT2_GUITARGRIP);
    // A held key pulls its bit low: the first and third keys clear 0x40 and 0x10, which leaves
    // 0xAF.
    GuitarGrip_SetKeys(true, false, true, false);
    EXPECT_EQ(Slot2_Read8(0, 0x0A000000), 0xFF & ~0x40 & ~0x10);
    GuitarGrip_SetKeys(false, false, false, false);
    EXPECT_EQ(Slot2_Read8(0, 0x0A000000), 0xFF);

    Slot2_SelectDevice(NDS_SLOT2_EASYPIANO);
    // Held keys read as 0, and the bus bits are not simply the key numbers: keys 0, 11 and 12
    // clear bits 0, 13 and 14, giving 0x9FFE.
    Piano_SetKeys((1u << 0) | (1u << 11) | (1u << 12)); // C, B, high C
    EXPECT_EQ(Slot2_Read16(0, 0x09FFFFFE), 0xFFFF & ~1 & ~(1 << 13) & ~(1 << 14));

    Slot2_SelectDevice(NDS_SLOT2_PADDLE);
    Paddle_SetValue(0xFFFE);
    // The position wraps in 16 bits: 0xFFFE + 3 is 0x10001, which becomes 1.
    Paddle_AddDelta(3);
    EXPECT_EQ(Paddle_GetValue(), 1);
    EXPECT_EQ(Slot2_Read8(0, 0x0A000000), 1);

    Slot2_SelectDevice(NDS_SLOT2_HCV1000);
    // The card id fills 16 bytes from 0x0A000010. Shorter ids are padded with '_', so the fourth
    // byte after "ABC" is one, and longer ids are cut after 16 characters, here at 'F'.
    Slot2_SetHcvCardId("ABC");
    EXPECT_EQ(Slot2_Read8(0, 0x0A000010), 'A');
    EXPECT_EQ(Slot2_Read8(0, 0x0A000013), '_');
    Slot2_SetHcvCardId("0123456789ABCDEFGHIJ");
    EXPECT_EQ(Slot2_Read8(0, 0x0A00001F), 'F');
    EXPECT_EQ(Slot2_Read8(0, 0x0A000000) & 0x80, 0x80);
    HCV1000_SetScanning(true);
    EXPECT_EQ(Slot2_Read8(0, 0x0A000000) & 0x80, 0);
    HCV1000_SetScanning(false);

    Slot2_SelectDevice(NDS_SLOT2_EXPMEMORY);
    Slot2_Write16(0, 0x09000000, 0x1234);
    EXPECT_EQ(Slot2_Read16(0, 0x09000000), 0xFFFF); // locked
    // Writing 1 here unlocks the memory, which reads as open bus until then. The value is written
    // once more because nothing is assumed about the write made while it was locked.
    Slot2_Write16(0, 0x08240000, 1);
    Slot2_Write16(0, 0x09000000, 0x1234);
    EXPECT_EQ(Slot2_Read16(0, 0x09000000), 0x1234);

    Slot2_SelectDevice(NDS_SLOT2_PASSME);
    // This device shows the slot 1 card on the GBA bus, so the word matches the inserted card
    // image.
    EXPECT_EQ(Slot2_Read32(0, 0x08000010), ReadLE32(cardImage.data(), 0x10));
}

TEST_F(SlotTest, RumbleCallbackFollowsTheActuator) {
    // Static storage lets the callback reach the list without capturing it. The list also outlives
    // the test body, so it is cleared before use.
    static std::vector<bool> seen;
    seen.clear();
    Slot2_SetRumbleCallback([](bool on) { seen.push_back(on); });
    Slot2_SelectDevice(NDS_SLOT2_RUMBLEPAK);
    Slot2_Write16(0, 0x08000000, 2);
    // Repeats the value already set, which must not call back: the callback reports changes, so
    // three writes give two entries.
    Slot2_Write16(0, 0x08000000, 2);
    Slot2_Write16(0, 0x08000000, 0);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    Slot2_SetRumbleCallback(nullptr);
}

TEST_F(SlotTest, AccessCheckGatesTheBus) {
    Slot2_SelectDevice(NDS_SLOT2_RUMBLEPAK);
    // Lets processor 0 through and refuses processor 1. Address 0x08000004 suits the check because
    // the pak itself answers 0 there (4 / 2 = 2, bit 1 cleared), which cannot be mistaken for the
    // 0xFFFF of a refusal.
    Slot2_SetAccessCheck([](int procNum, int, int) { return procNum == 0; });
    EXPECT_EQ(Slot2_Read16(0, 0x08000004), 0x0000);
    EXPECT_EQ(Slot2_Read16(1, 0x08000004), 0xFFFF);
    Slot2_SetAccessCheck(nullptr);
}

// The game-card save follows the loaded game: written in one run, there again in the next.
TEST_F(SlotTest, CardSavePersistsAcrossRuns) {
    ScratchDir dir;
    const std::string oldBattery = pathSettings.GetPathString(PathSettings::Battery);
    const std::string oldRom = pathSettings.GetRomPath();
    pathSettings.SetPathString(PathSettings::Battery, dir.path);
    pathSettings.SetRomPath(dir / "game.nds");
    backupSettings.selectedType = 2;
    // Sends the bytes as one transaction and returns the reply to the last of them. A read
    // therefore ends in a filler byte: {0x03, 0x01, 0x00, 0x00} returns the byte at 0x0100.
    auto spi = [](std::initializer_list<u8> bytes) {
        u8 last = 0;
        for (u8 b : bytes)
            last = slot1Device->AuxSpiTransfer(0, b);
        slot1Device->AuxSpiRelease(0);
        return last;
    };
    for (int run = 0; run < 2; run++) {
        slot1Device->Connect(); // what every reset does
        // Connecting derives the save file from the battery folder and the ROM's name, so both
        // settings have to be in place before it.
        EXPECT_EQ(backupDevice.BatteryPath(), dir / "game.vlv");
        if (run == 0) {
            spi({0x06});
            spi({0x02, 0x01, 0x00, 0x99});
        } else {
            EXPECT_EQ(spi({0x03, 0x01, 0x00, 0x00}), 0x99);
        }
        // Ends the run, so in the second pass the 0x99 has to come back from the file.
        backupDevice.Close(); // end of the run
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "game.vlv"));
    // These settings are global, so what was changed above is put back for the tests that follow.
    backupSettings.selectedType = 0;
    pathSettings.SetPathString(PathSettings::Battery, oldBattery);
    pathSettings.SetRomPath(oldRom);
}

// The CompactFlash adapter's ATA registers read and write sectors of its FAT image.
TEST_F(SlotTest, CompactFlashAnswersAtaSectorCommands) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "cf");
    WriteBytes(dir / "cf/A.TXT", {'a'});
    compactFlashSource = dir / "cf";
    compactFlashMode = 0;
    Slot2_SelectDevice(NDS_SLOT2_CFLASH);
    EXPECT_EQ(Slot2_Read16(0, 0x090E0000) & 0x50, 0x50); // ready
    // Asks for one sector and spreads its number over four registers, low byte first, with the top
    // four bits beside 0xE0. Sector 5000 is 0x1388, so they receive 0x88, 0x13, 0 and 0xE0.
    auto setup = [](u32 lba) {
        Slot2_Write16(0, 0x09040000, 1);
        Slot2_Write16(0, 0x09060000, lba & 0xFF);
        Slot2_Write16(0, 0x09080000, (lba >> 8) & 0xFF);
        Slot2_Write16(0, 0x090A0000, (lba >> 16) & 0xFF);
        Slot2_Write16(0, 0x090C0000, 0xE0 | ((lba >> 24) & 0x0F));
    };
    setup(0);
    // One address serves as command register on writes and status register on reads. 0x20 reads
    // sectors and 0x30 writes them.
    Slot2_Write16(0, 0x090E0000, 0x20);
    EXPECT_TRUE(Slot2_Read16(0, 0x090E0000) & 0x08); // data request
    std::vector<u8> boot(512);
    // The data register passes a halfword at a time, so 256 reads empty the sector. The data
    // request bit has to drop after the last one, as checked below.
    for (u32 i = 0; i < 512; i += 2)
        WriteLE16(boot.data(), i, Slot2_Read16(0, 0x09000000));
    EXPECT_EQ(boot[510], 0x55);
    EXPECT_EQ(boot[511], 0xAA);
    EXPECT_FALSE(Slot2_Read16(0, 0x090E0000) & 0x08);
    setup(5000);
    Slot2_Write16(0, 0x090E0000, 0x30);
    for (u32 i = 0; i < 256; i++)
        Slot2_Write16(0, 0x09000000, static_cast<u16>(i * 3));
    // The address registers are loaded again so that the read-back starts at the sector just
    // written.
    setup(5000);
    Slot2_Write16(0, 0x090E0000, 0x20);
    for (u32 i = 0; i < 256; i++)
        ASSERT_EQ(Slot2_Read16(0, 0x09000000), static_cast<u16>(i * 3));
    EXPECT_EQ(ReadBytes(dir / "cf/A.TXT"), std::vector<u8>{'a'}); // the host folder is untouched
    Slot2_SelectDevice(NDS_SLOT2_NONE);
    compactFlashSource.clear();
    compactFlashMode = 2;
}

TEST_F(SlotTest, GbaCartridgeMapsRomAndKeepsItsSave) {
    ScratchDir dir;
    const std::vector<u8> rom = PatternBytes(0x1000, 31);
    WriteBytes(dir / "game.gba", rom);
    gbaCartridgeRomPath = dir / "game.gba";
    // With no save path set, the save lies beside the ROM under its name, here "game.sav".
    gbaCartridgeSavePath.clear();
    Slot2_SelectDevice(NDS_SLOT2_GBACART);
    EXPECT_EQ(Slot2_Read32(0, 0x08000010), ReadLE32(rom.data(), 0x10));
    EXPECT_EQ(Slot2_Read16(0, 0x08002000), 0x1000); // open bus past the image: the halfword address
    Slot2_Write8(0, 0x0A000123, 0x5C);
    EXPECT_EQ(Slot2_Read8(0, 0x0A000123), 0x5C);
    Slot2_SelectDevice(NDS_SLOT2_NONE); // disconnect writes the battery RAM
    const std::vector<u8> save = ReadBytes(dir / "game.sav");
    // The whole 64 KiB of SRAM is stored although a single byte was written. Offsets in the file
    // equal offsets from 0x0A000000.
    ASSERT_EQ(save.size(), 0x10000u);
    EXPECT_EQ(save[0x123], 0x5C);
    Slot2_SelectDevice(NDS_SLOT2_GBACART);
    EXPECT_EQ(Slot2_Read8(0, 0x0A000123), 0x5C);
    Slot2_SelectDevice(NDS_SLOT2_NONE);
    gbaCartridgeRomPath.clear();
}

namespace {
// The messages the GBA cartridge gives, caught instead of printed.
std::vector<std::string> gbaMessages;
// Formats the message as a printing callback would and appends it. Text beyond 1023 characters is
// cut off, which matters to tests that search for the end of a message.
void CatchMessage(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    gbaMessages.push_back(text);
}
// Answers no to every question and records nothing, so a question does not count as a message.
bool RefuseConfirm(const char*, ...) {
    return false;
}
// Three of the four entries share one catcher, so the tests see the text and number of messages
// but not their kind.
const UserMessageCallbacks CATCHING_MESSAGES = {CatchMessage, RefuseConfirm, CatchMessage, CatchMessage};

// Starts each test with a 4 KB ROM "game.gba" in a scratch folder, no save, no run inputs and an
// empty slot 2. The tests then select the cartridge to begin a run and the empty slot to end it.
class GbaCartridgeTest : public SlotTest {
  protected:
    void SetUp() override {
        // The base comes first: it empties slot 2, so no cartridge is connected while the paths
        // below change.
        SlotTest::SetUp();
        gbaMessages.clear();
        previousMessages = userMessages;
        userMessages = &CATCHING_MESSAGES;
        rom = PatternBytes(0x1000, 31);
        WriteBytes(dir / "game.gba", rom);
        gbaCartridgeRomPath = dir / "game.gba";
        gbaCartridgeSavePath.clear();
        runInputFiles.clear();
    }
    void TearDown() override {
        // Disconnecting can write the save and give messages, so it has to come before the paths
        // and the previous callbacks are put back.
        Slot2_SelectDevice(NDS_SLOT2_NONE);
        gbaCartridgeRomPath.clear();
        gbaCartridgeSavePath.clear();
        runInputFiles.clear();
        userMessages = previousMessages;
    }
    // The state of a cartridge whose SRAM is blank, as a run without a save stores it.
    std::vector<u8> BlankState() {
        // Call this before "game.sav" exists, since the cartridge would otherwise load that file
        // and the state would not be blank. The slot is empty again on return.
        Slot2_SelectDevice(NDS_SLOT2_GBACART);
        EMUFILE_MEMORY state;
        slot2Device->SaveState(state);
        Slot2_SelectDevice(NDS_SLOT2_NONE);
        return *state.GetVector();
    }
    // Takes a copy because the stream works on a vector it is handed by address, so one state can
    // be loaded several times. The cartridge has to be selected, as the call goes to slot2Device.
    void LoadState(std::vector<u8> bytes) {
        EMUFILE_MEMORY state(&bytes);
        slot2Device->LoadState(state);
    }
    ScratchDir dir;
    std::vector<u8> rom;
    const UserMessageCallbacks* previousMessages = nullptr;
};
} // namespace

// A state load puts the state's SRAM in place without marking it changed: the save on disk is
// replaced only once the game writes, and its first write keeps the save as it was in ".sav.bak"
// (once a run, a reset included). What the game wrote before a load is saved at the load.
TEST_F(GbaCartridgeTest, SaveChangesOnlyWhenTheGameWritesAndKeepsTheOldSave) {
    const std::vector<u8> state = BlankState();
    const std::vector<u8> save(0x10000, 0x5A);
    WriteBytes(dir / "game.sav", save);

    Slot2_SelectDevice(NDS_SLOT2_GBACART);
    EXPECT_EQ(Slot2_Read8(0, 0x0A000000), 0x5A);
    LoadState(state);
    // 0xFF is the blank SRAM of the state, so the 0x5A of the save is gone from memory, though not
    // from disk.
    EXPECT_EQ(Slot2_Read8(0, 0x0A000000), 0xFF);
    Slot2_SelectDevice(NDS_SLOT2_NONE);
    EXPECT_EQ(ReadBytes(dir / "game.sav"), save) << "a state load alone leaves the save on disk";
    EXPECT_FALSE(std::filesystem::exists(dir / "game.sav.bak"));

    // Selecting anew reads the save again, so the 0x42 lands among 0x5A bytes, and that mixture is
    // what the load below has to write out.
    Slot2_SelectDevice(NDS_SLOT2_GBACART);
    Slot2_Write8(0, 0x0A000010, 0x42);
    LoadState(state); // the game's write reaches the file here
    std::vector<u8> written = save;
    written[0x10] = 0x42;
    EXPECT_EQ(ReadBytes(dir / "game.sav"), written);
    Slot2_Write8(0, 0x0A000020, 0x17); // into the state's blank memory: now the game's save
    // The reset keeps the 0x17 in SRAM but must not begin a new run for the backup, or the next
    // write would replace ".sav.bak" with a newer save.
    Slot2_ReconnectAtReset();
    EXPECT_EQ(Slot2_Read8(0, 0x0A000020), 0x17);
    Slot2_Write8(0, 0x0A000030, 0x18);
    Slot2_SelectDevice(NDS_SLOT2_NONE);
    // Both writes went into blank memory, so the final save is 0xFF except at 0x20 and 0x30.
    // Nothing of the 0x5A bytes remains.
    std::vector<u8> last(0x10000, 0xFF);
    last[0x20] = 0x17;
    last[0x30] = 0x18;
    EXPECT_EQ(ReadBytes(dir / "game.sav"), last);
    EXPECT_EQ(ReadBytes(dir / "game.sav.bak"), save) << "the save before the run, not one of its writes";
}

// A save larger than the 64 KiB the game reaches keeps the rest; a save that is a link keeps its
// link and its target takes the write, the target's old bytes going to ".sav.bak" beside the link.
TEST_F(GbaCartridgeTest, LargerSavesKeepTheirRestAndLinksTheirTargets) {
    const std::vector<u8> big = PatternBytes(0x20000, 5);
    WriteBytes(dir / "game.sav", big);
    Slot2_SelectDevice(NDS_SLOT2_GBACART);
    EXPECT_EQ(Slot2_Read8(0, 0x0A000001), big[1]);
    // The inverted byte is sure to differ from the stored one, so the write really changes the
    // save.
    Slot2_Write8(0, 0x0A000001, static_cast<u8>(~big[1]));
    Slot2_SelectDevice(NDS_SLOT2_NONE);
    std::vector<u8> expect = big;
    expect[1] = static_cast<u8>(~big[1]);
    EXPECT_EQ(ReadBytes(dir / "game.sav"), expect);

    std::filesystem::create_directory(dir / "saves");
    const std::vector<u8> target(0x10000, 0x33);
    WriteBytes(dir / "saves/real.sav", target);
    WriteBytes(dir / "other.gba", rom);
    std::filesystem::create_symlink(dir / "saves/real.sav", dir / "other.sav");
    gbaCartridgeRomPath = dir / "other.gba";
    Slot2_SelectDevice(NDS_SLOT2_GBACART);
    EXPECT_EQ(Slot2_Read8(0, 0x0A000000), 0x33);
    Slot2_Write8(0, 0x0A000000, 0x44);
    Slot2_SelectDevice(NDS_SLOT2_NONE);
    // Putting a new file under the save's name would pass the content check but destroy the link,
    // so the link is checked by itself.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "other.sav"));
    EXPECT_EQ(ReadBytes(dir / "saves/real.sav")[0], 0x44);
    EXPECT_EQ(ReadBytes(dir / "other.sav.bak"), target);
    // The message is indexed only when the expectation fails, and then the list has at least one
    // entry.
    EXPECT_TRUE(gbaMessages.empty()) << gbaMessages[0];
}

// A save path that is the ROM itself (a ROM named "x.sav"), reached through a link or a second
// name of the ROM, the game image or another input of the run, or a file that cannot be read, is
// refused with one message: neither read into SRAM nor written, and the file stays as it was.
TEST_F(GbaCartridgeTest, ASaveThatIsAnInputOrUnreadableIsRefusedAndKept) {
    namespace fs = std::filesystem;
    const std::vector<u8> input = PatternBytes(0x200, 77);
    struct Case {
        const char* what;
        // Makes the save "<name>.sav" beside the ROM "<name>.gba" (or in its place).
        std::function<void(const std::string& gba, const std::string& sav)> make;
        // Text that has to appear in the single message and in the reason kept for the lost save.
        const char* said;
    };
    const Case cases[] = {
        {"the ROM named .sav", [&](auto&, auto& sav) { gbaCartridgeRomPath = sav, WriteBytes(sav, rom); },
         "is the file of the GBA cartridge ROM"},
        {"a link to the ROM", [](auto& gba, auto& sav) { fs::create_symlink(gba, sav); },
         "is the file of the GBA cartridge ROM"},
        {"a second name of the ROM", [](auto& gba, auto& sav) { fs::create_hard_link(gba, sav); },
         "is the file of the GBA cartridge ROM"},
        {"a link to another input",
         [&](auto&, auto& sav) {
             WriteBytes(dir / "bios7.bin", input);
             fs::create_symlink(dir / "bios7.bin", sav);
             runInputFiles = {dir / "bios7.bin"};
         },
         "is the file of a file the run reads"},
        {"its .bak is an input",
         [&](auto&, auto& sav) {
             // The save itself does not exist here. It is refused because its backup copy would
             // replace a file the run reads.
             WriteBytes(sav + ".bak", input);
             runInputFiles = {sav + ".bak"};
         },
         "is the file of a file the run reads"},
        {"a folder", [](auto&, auto& sav) { fs::create_directory(sav); }, "is a folder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string gba = dir / ("g" + std::to_string(n) + ".gba");
        // The number goes up only after both names are built, so ROM and save share it and each
        // case has files of its own.
        const std::string sav = dir / ("g" + std::to_string(n++) + ".sav");
        WriteBytes(gba, rom);
        gbaCartridgeRomPath = gba;
        runInputFiles.clear();
        gbaMessages.clear();
        c.make(gba, sav);
        // is_regular_file follows links, so for a linked save this captures the target's bytes. A
        // folder or an absent save gives an empty vector, before and after alike.
        const std::vector<u8> before = fs::is_regular_file(sav) ? ReadBytes(sav) : std::vector<u8>{};
        const std::vector<u8> bakBefore =
            fs::exists(sav + ".bak") ? ReadBytes(sav + ".bak") : std::vector<u8>{};
        Slot2_SelectDevice(NDS_SLOT2_GBACART);
        EXPECT_EQ(Slot2_Read8(0, 0x0A000000), 0xFF) << c.what << ": nothing read into SRAM";
        // The game writes before and after a reset, and both writes have to be refused with a
        // single message between them.
        Slot2_Write8(0, 0x0A000000, 0x42);
        Slot2_ReconnectAtReset();
        Slot2_Write8(0, 0x0A000000, 0x42);
        Slot2_SelectDevice(NDS_SLOT2_NONE);
        ASSERT_EQ(gbaMessages.size(), 1u) << c.what;
        EXPECT_NE(gbaMessages[0].find(c.said), std::string::npos) << c.what << ": " << gbaMessages[0];
        EXPECT_EQ(ReadBytes(gba), rom) << c.what;
        EXPECT_EQ(fs::is_regular_file(sav) ? ReadBytes(sav) : std::vector<u8>{}, before) << c.what;
        EXPECT_EQ(fs::exists(sav + ".bak") ? ReadBytes(sav + ".bak") : std::vector<u8>{}, bakBefore)
            << c.what;
        EXPECT_NE(Slot2_GbaSaveLost().why.find(c.said), std::string::npos)
            << c.what << ": the game's writes are counted lost";
        // The reason is global, and one left standing could satisfy the next case, which may
        // expect the same text.
        Slot2_ClearGbaSaveLost();
    }
}

// A ".sav.bak" no copy can replace (a folder) keeps the save as it was for the rest of the run,
// a reset and a later write included: said once, and the save counted lost. A ".sav.bak" that
// links to the ROM is replaced by the copy, the ROM kept.
TEST_F(GbaCartridgeTest, WithoutItsCopyTheSaveIsKeptForTheRun) {
    namespace fs = std::filesystem;
    const std::vector<u8> save(0x10000, 0x21);
    WriteBytes(dir / "game.sav", save);
    // A folder under the backup's name makes the copy impossible, and the save may not be
    // overwritten without one.
    fs::create_directory(dir / "game.sav.bak");
    Slot2_SelectDevice(NDS_SLOT2_GBACART);
    Slot2_Write8(0, 0x0A000000, 0x42);
    Slot2_ReconnectAtReset();
    // From here on the copy could be made, but the refusal holds for the whole run, so the 0x43
    // must not reach the file either.
    fs::remove(dir / "game.sav.bak");
    Slot2_Write8(0, 0x0A000000, 0x43);
    Slot2_SelectDevice(NDS_SLOT2_NONE);
    EXPECT_EQ(ReadBytes(dir / "game.sav"), save);
    EXPECT_FALSE(fs::exists(dir / "game.sav.bak"));
    ASSERT_EQ(gbaMessages.size(), 1u);
    EXPECT_NE(gbaMessages[0].find("game.sav.bak\" cannot be made (it is a folder)"), std::string::npos)
        << gbaMessages[0];
    EXPECT_NE(Slot2_GbaSaveLost().why.find("cannot be made"), std::string::npos);
    Slot2_ClearGbaSaveLost();

    WriteBytes(dir / "other.gba", rom);
    WriteBytes(dir / "other.sav", save);
    // Copying through this link would overwrite the ROM, so the link itself has to give way to a
    // regular file.
    fs::create_symlink(dir / "other.gba", dir / "other.sav.bak");
    gbaCartridgeRomPath = dir / "other.gba";
    Slot2_SelectDevice(NDS_SLOT2_GBACART);
    Slot2_Write8(0, 0x0A000000, 0x44);
    Slot2_SelectDevice(NDS_SLOT2_NONE);
    EXPECT_EQ(ReadBytes(dir / "other.gba"), rom);
    // symlink_status looks at the name itself without following it, so this holds only if the link
    // is gone.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "other.sav.bak")));
    EXPECT_EQ(ReadBytes(dir / "other.sav.bak"), save);
    EXPECT_EQ(ReadBytes(dir / "other.sav")[0], 0x44);
    // The earlier loss was cleared above, so an empty reason shows that this save was written.
    EXPECT_TRUE(Slot2_GbaSaveLost().why.empty()) << Slot2_GbaSaveLost().why;
}
