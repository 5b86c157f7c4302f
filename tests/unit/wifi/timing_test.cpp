// Microsecond timing: counters, transmit slots and their completion, reception into the ring.
#include "utils/checksum.h"
#include "wifi_fixture.h"

using namespace wifitest;

namespace {

// MAC_A is the sending or receiving station and BSS the network that the frames belong to.
const u8 MAC_A[6] = {0x00, 0x09, 0xBF, 0x11, 0x22, 0x33};
const u8 BSS[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

// Starts the links at the normal level and takes the unit out of power save, so that each Tick
// moves the counters, the transmit slots and the reception. The W_POWER_US write has to come last:
// while the level is off, it cannot clear bit 0.
class WifiTimingTest : public WifiTest {
  protected:
    void SetUp() override {
        WifiTest::SetUp();
        manager->SetEmulationLevel(WIFI_LEVEL_NORMAL);
        testing::internal::CaptureStdout();
        manager->StartLinks();
        testing::internal::GetCapturedStdout();
        Wr(W_POWER_US, 0); // leave power save: the step runs
    }
};

TEST_F(WifiTimingTest, CountersStandStillInPowerSave) {
    // Enables the counter that the registers show. The internal usecCounter runs without this bit,
    // but power save stops both.
    Wr(W_US_COUNTCNT, 1);
    Wr(W_POWER_US, 1);
    Tick(50);
    EXPECT_EQ(S().usecCounter, 0u);
    EXPECT_EQ(Rd(W_US_COUNT0), 0);
    Wr(W_POWER_US, 0);
    Tick(50);
    EXPECT_EQ(S().usecCounter, 50u);
    EXPECT_EQ(Rd(W_US_COUNT0), 50);
}

TEST_F(WifiTimingTest, PowerSaveCannotBeLeftWithTheLevelOff) {
    manager->SetEmulationLevel(WIFI_LEVEL_OFF);
    testing::internal::CaptureStdout();
    // A second start, since SetUp has already started the links at the normal level.
    manager->StartLinks();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WIFI: Emulation level is OFF."),
              std::string::npos);
    EXPECT_FALSE(manager->IsWirelessEnabled());
    Wr(W_POWER_US, 0);
    EXPECT_EQ(Rd(W_POWER_US) & 1, 1);
}

TEST_F(WifiTimingTest, Loc1FrameCompletesAfterItsAirTime) {
    const std::vector<u8> frame = Frame80211(0x0008, BSS, MAC_A, BSS);
    // The length of 20 counts the check sequence, so the CRC covers 16 bytes and is written at
    // frame offset 16, over what was there.
    PutFrame(0x100, frame, 20);
    // With the counter running, the progress step comes on every fourth microsecond. 32 steps thus
    // take 128 ticks, and after 127 the slot must still be busy.
    Wr(W_US_COUNTCNT, 1);
    Wr(W_IE, 0x0002);
    // Bit 15 is the request and the low bits are the address in halfwords: 0x100 / 2 = 0x80, so
    // 0x8080 is written.
    Wr(W_TXBUF_LOC1, 0x8000 | 0x100 / 2);
    Wr(W_TXREQ_SET, 1);
    EXPECT_EQ(Rd(W_TXBUSY) & 1, 1);
    EXPECT_EQ(S().txSlots[0].remaining, 32u) << "(20 + 12) progress steps";
    // The sequence register has already moved on when it is read, hence the - 1. The number is
    // stored above the four fragment bits.
    EXPECT_EQ(ReadLE16(S().ram, 0x100 + 12 + 22), (u16)(Rd(W_TX_SEQNO) - 1) << 4) << "sequence stamped";
    EXPECT_EQ(ReadLE32(S().ram, 0x100 + 12 + 16), Crc32(S().ram + 0x100 + 12, 16)) << "FCS";
    Tick(127);
    EXPECT_EQ(Rd(W_TXBUSY) & 1, 1);
    EXPECT_EQ(Rd(W_IF) & 2, 0);
    Tick(1);
    EXPECT_EQ(Rd(W_TXBUSY) & 1, 0);
    EXPECT_EQ(Rd(W_IF) & 2, 2);
    EXPECT_EQ(Rd(W_TXSTAT) & 1, 1);
    EXPECT_EQ(Rd(W_TXBUF_LOC1) & 0x8000, 0);
    EXPECT_EQ(ReadLE16(S().ram, 0x100), 1) << "the header is marked sent";
    EXPECT_NE(irq.iflags[1] & (1u << 24), 0u);
}

TEST_F(WifiTimingTest, Loc3OvertakesLoc1AndLoc1GoesOnAfterIt) {
    const std::vector<u8> frame = Frame80211(0x0008, BSS, MAC_A, BSS);
    PutFrame(0x100, frame, 20);
    PutFrame(0x200, frame, 20);
    Wr(W_TXBUF_LOC1, 0x8000 | 0x100 / 2);
    Wr(W_TXBUF_LOC3, 0x8000 | 0x200 / 2);
    // The request register has one bit per slot: 1 starts LOC1 and 8 starts LOC3. LOC3 takes over
    // before the first tick, so LOC1 still has its full 32 steps to go when LOC3 ends.
    Wr(W_TXREQ_SET, 1);
    Wr(W_TXREQ_SET, 8);
    EXPECT_EQ(S().currentTxSlot, 3u);
    // The counter stands at a multiple of 4: the progress step runs every microsecond.
    Tick(32);
    EXPECT_EQ(Rd(W_TXBUSY) & 8, 0);
    EXPECT_EQ(Rd(W_TXBUSY) & 1, 1);
    // Bits 12-13 tell which slot ended: 2 for LOC3, and 0 for LOC1 further down.
    EXPECT_EQ(Rd(W_TXSTAT) & 0x3000, 0x2000);
    EXPECT_EQ(S().currentTxSlot, 0u) << "slot 2 is skipped when idle";
    Tick(32);
    EXPECT_EQ(Rd(W_TXBUSY) & 1, 0);
    EXPECT_EQ(Rd(W_TXSTAT) & 0x3000, 0);
}

TEST_F(WifiTimingTest, UnusableSlotsAreRefused) {
    // At 0x1FF4 the 12-byte header ends exactly at 0x2000, the end of the RAM, with no room for a
    // frame. The length 0xFFFF is reported as 65536, which shows that it is rounded up without
    // wrapping to 0 in 16 bits.
    struct Case {
        u32 address;
        u16 length;
        const char* message;
    } cases[] = {
        {0x1FF4, 20, "overflowing from the TX buffer (address 1FF4)"},
        {0x100, 13, "length field set to zero"},
        {0x1F00, 0x1000, "overflowing from the TX buffer (address 1F00, length 4096)"},
        {0x0000, 0xFFFF, "overflowing from the TX buffer (address 0000, length 65536)"},
    };
    for (const Case& c : cases) {
        if (c.address + 12 <= WIFI_RAM_SIZE) WriteLE16(S().ram, c.address + 10, c.length);
        Wr(W_TXBUF_LOC1, (u16)(0x8000 | c.address / 2));
        // The slot is checked when the request is written, so the message appears here, without a
        // tick.
        testing::internal::CaptureStdout();
        Wr(W_TXREQ_SET, 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(Rd(W_TXBUSY) & 1, 0);
        EXPECT_EQ(Rd(W_TXBUF_LOC1) & 0x8000, 0x8000) << "the slot keeps its request";
    }
}

TEST_F(WifiTimingTest, CmdCountdownStartsTheCmdSlot) {
    const std::vector<u8> frame = Frame80211(0x0008, BSS, MAC_A, BSS);
    PutFrame(0x300, frame, 28);
    // The register counts in units of 10 microseconds, rounded up, so a countdown of a single
    // microsecond has to be set in the state directly.
    Wr(W_CMD_COUNT, 0);
    S().cmdCountdown = 1;
    Wr(W_TXBUF_CMD, 0x8000 | 0x300 / 2);
    Wr(W_CMD_COUNTCNT, 1);
    Wr(W_TXSTATCNT, 0x4000);
    EXPECT_EQ(Rd(W_CMD_COUNT), 1) << "(1 + 9) / 10";
    // This one tick ends the countdown, starts the CMD slot and completes it. Its request bit is
    // therefore already clear.
    Tick(1);
    EXPECT_EQ(Rd(W_TXBUF_CMD) & 0x8000, 0);
    EXPECT_EQ(Rd(W_TXSTAT), 0x0800);
    EXPECT_EQ(Rd(W_IF) & 0x1002, 0x1002) << "CMD transmit and TX end";
}

TEST_F(WifiTimingTest, ReceptionWritesTheRingAtEachLevelsPace) {
    Wr(W_RXBUF_BEGIN, 0x4000);
    Wr(W_RXBUF_END, 0x4800);
    Wr(W_RXCNT, 0x8000);
    struct Case {
        u32 level;
        u32 microseconds; // until the 100-byte frame is in the ring
    } cases[] = {{WIFI_LEVEL_NORMAL, 1}, {WIFI_LEVEL_COMPATIBILITY, (112 / 2 - 1) * 8 + 1}};
    for (const Case& c : cases) {
        manager->SetEmulationLevel(c.level);
        testing::internal::CaptureStdout();
        manager->StartLinks();
        testing::internal::GetCapturedStdout();
        Wr(W_POWER_US, 0);
        Wr(W_RXCNT, 0x8000);
        WifiRxRecord rec{};
        const std::vector<u8> frame = Frame80211(0x0008, MAC_A, BSS, BSS, 76);
        std::memcpy(rec.frame, frame.data(), frame.size());
        // A mark in the last byte, to show that the frame is copied to its very end.
        rec.frame[99] = 0x77;
        Wifi_MakeRxHeader(manager->rxBssid, rec.header, rec.frame, true, 100);
        S().usecCounter = 1; // keep the access point's beacon out of the way
        // The write cursor counts halfwords and is not assumed to be 0, as the second level runs
        // after the first has written. Its byte offset in RAM is start * 2.
        const u16 start = Rd(W_RXBUF_WRCSR);
        manager->QueueRecord(rec);
        Tick(c.microseconds - 1);
        EXPECT_EQ(Rd(W_IF) & 1, 0) << c.level;
        Tick(1);
        EXPECT_EQ(Rd(W_IF) & 1, 1) << c.level;
        EXPECT_EQ(Rd(W_RXBUF_WRCSR), (u16)(start + 56)) << "56 halfwords written";
        EXPECT_EQ(S().ram[start * 2 + 12 + 99], 0x77);
        EXPECT_EQ(ReadLE16(S().ram, start * 2 + 8), 100);
        // Clears the receive flag, or the next level would find it set before its own frame is in.
        Wr(W_IF, 0xFFFF);
    }
}

TEST_F(WifiTimingTest, ReceiveHeaderFlagsFollowTheFrameType) {
    SetBssid(BSS);
    const u8 other[6] = {1, 2, 3, 4, 5, 6};
    // Bit 15 marks frames that belong to our BSS, and the field that decides it depends on the
    // type and direction: the third address for beacons, the second for frames from the
    // distribution system, the first for frames to it. The acknowledgement has the bit although
    // its address is foreign. The low four bits give the kind, such as 1 for beacons and 8 for
    // data, and bit 8 follows the protected bit.
    struct Case {
        u16 fc;
        const u8 *a1, *a2, *a3;
        u16 flags;
    } cases[] = {
        {0x0080, other, other, BSS, 0x8011},   // beacon from our BSS
        {0x0040, other, other, other, 0x0010}, // probe request elsewhere
        {0x00D4, other, other, other, 0x8015}, // acknowledgement
        {0x00A4, BSS, other, other, 0x8015},   // PS-poll to our BSS
        {0x0008, other, other, BSS, 0x8018},   // data in our BSS
        {0x0208, other, BSS, other, 0x8018},   // from the distribution system
        {0x0108, BSS, other, other, 0x8018},   // to the distribution system
        {0x0418, other, other, BSS, 0x8118},   // protected frame bit
        {0x000C, other, other, other, 0x0010}, // type 3
    };
    for (const Case& c : cases) {
        const std::vector<u8> f = Frame80211(c.fc, c.a1, c.a2, c.a3);
        u8 h[12];
        Wifi_MakeRxHeader(BSS, h, f.data(), false, 24);
        EXPECT_EQ(ReadLE16(h, 0), c.flags) << std::hex << c.fc;
        EXPECT_EQ(ReadLE16(h, 6), 0x0A);
        EXPECT_EQ(ReadLE16(h, 10), 0xF0FF);
    }
}

} // namespace
