// The built-in access point against the frame layouts of 802.11 and Ethernet.
#include "utils/checksum.h"
#include "wifi_fixture.h"

using namespace wifitest;

namespace {

// MAC is the console's own address, ALL is broadcast, and HOST plays a machine on the Ethernet
// side of the access point.
const u8 MAC[6] = {0x00, 0x09, 0xBF, 0x12, 0x34, 0x56};
const u8 ALL[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const u8 HOST[6] = {0x52, 0x54, 0x00, 0xAA, 0xBB, 0xCC};

// Runs the access point against FakeCapture instead of a real adapter. A test passes a console
// frame in with Send and collects the answers, one by one, with Take.
class SoftApTest : public WifiTest {
  protected:
    void SetUp() override {
        WifiTest::SetUp();
        // The fake library and the level are set before StartLinks, so that the link starts with
        // both. Standard output is captured to keep the start messages out of the test log.
        manager->SetPacketCaptureApi(&fake);
        manager->SetEmulationLevel(WIFI_LEVEL_NORMAL);
        testing::internal::CaptureStdout();
        manager->StartLinks();
        testing::internal::GetCapturedStdout();
        std::memcpy(wifiClientAddress, MAC, 6);
        SetMac(MAC);
        SetBssid(SOFTAP_ADDRESS);
    }
    void TearDown() override {
        // The links stop while the fake capture library still exists, and before the base class
        // destroys the manager, since the receive thread calls into that library.
        manager->StopLinks();
        WifiTest::TearDown();
    }
    // Sends a frame as the console would; returns the printed text.
    std::string Send(const std::vector<u8>& frame, u16 length = 0) {
        // The 12-byte TX header has the rate in byte 8 and the length in the halfword at 10. A
        // length of 0 stands for the size of the frame.
        u8 tx[12] = {};
        tx[8] = 20;
        WriteLE16(tx, 10, length ? length : (u16)frame.size());
        testing::internal::CaptureStdout();
        manager->SendFrame(tx, frame.data());
        return testing::internal::GetCapturedStdout();
    }
    bool Take(WifiRxRecord& out) {
        // TakeQueuedRecord puts the record into currentRecord, from where it is copied out. With
        // an empty queue the caller's record stays untouched.
        if (!manager->TakeQueuedRecord()) return false;
        out = manager->currentRecord;
        return true;
    }
    FakeCapture fake;
};

TEST_F(SoftApTest, ProbeRequestGetsTheProbeResponse) {
    // A counter value wider than 32 bits, so that the timestamp check covers the upper half as
    // well.
    S().usecCounter = 0x1122334455ull;
    Send(Frame80211(0x0040, ALL, MAC, ALL, 4));
    WifiRxRecord r;
    ASSERT_TRUE(Take(r));
    // 24 header bytes, 8 of timestamp and the 19 of tail below make 51. The check sequence is not
    // counted.
    ASSERT_EQ(ReadLE16(r.header, 8), 51);
    const u8 head[4] = {0x50, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(r.frame, head, 4), 0);
    EXPECT_EQ(std::memcmp(r.frame + 4, MAC, 6), 0) << "to the client";
    EXPECT_EQ(std::memcmp(r.frame + 10, SOFTAP_ADDRESS, 6), 0);
    EXPECT_EQ(std::memcmp(r.frame + 16, SOFTAP_ADDRESS, 6), 0);
    EXPECT_EQ(ReadLE64(r.frame, 24), 0x1122334455ull) << "timestamp";
    // Beacon interval 0x0080 (128 units of 1024 microseconds, 131072 in all), capabilities 0x0021,
    // then the elements as id, length and data: the rates 0x82 and 0x84, channel 6 and the network
    // name.
    const u8 tail[] = {0x80, 0x00, 0x21, 0x00, 0x01, 0x02, 0x82, 0x84, 0x03, 0x01,
                       0x06, 0x00, 0x06, 'S',  'o',  'f',  't',  'A',  'P'};
    EXPECT_EQ(std::memcmp(r.frame + 32, tail, sizeof(tail)), 0);
    Send(Frame80211(0x0040, ALL, MAC, ALL, 4));
    ASSERT_TRUE(Take(r));
    // The sequence number starts at bit 4, above the four bits of the fragment number, so number 1
    // reads as 0x0010.
    EXPECT_EQ(ReadLE16(r.frame, 22), 1 << 4) << "the next sequence number";
}

TEST_F(SoftApTest, AuthenticationThenAssociationConnects) {
    WifiRxRecord r;
    // The state has to go from 0 through 1 (authenticated) to 2 (associated). A request that skips
    // a step gets neither a message nor an answer.
    EXPECT_EQ(Send(Frame80211(0x0000, SOFTAP_ADDRESS, MAC, SOFTAP_ADDRESS, 4)), "");
    EXPECT_FALSE(Take(r)) << "no association before authentication";
    Send(Frame80211(0x00B0, SOFTAP_ADDRESS, MAC, SOFTAP_ADDRESS, 6));
    ASSERT_TRUE(Take(r));
    EXPECT_EQ(ReadLE16(r.header, 8), 30);
    // Algorithm 0, transaction number 2 for the reply, status 0 for success. With the 24 header
    // bytes this makes the length of 30.
    const u8 auth[6] = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(r.frame + 24, auth, 6), 0);
    EXPECT_EQ(manager->accessPointState, 1u);
    EXPECT_EQ(Send(Frame80211(0x0000, SOFTAP_ADDRESS, MAC, SOFTAP_ADDRESS, 4)), "WIFI: SoftAP connected!\n");
    ASSERT_TRUE(Take(r));
    EXPECT_EQ(ReadLE16(r.header, 8), 34);
    // Capabilities 0x0021, status 0, association ID 1 with its two top bits set (0xC001), then the
    // rates element: 24 + 10 = 34 bytes.
    const u8 assoc[10] = {0x21, 0x00, 0x00, 0x00, 0x01, 0xC0, 0x01, 0x02, 0x82, 0x84};
    EXPECT_EQ(std::memcmp(r.frame + 24, assoc, 10), 0);
    EXPECT_EQ(manager->accessPointState, 2u);

    std::vector<u8> deauth = Frame80211(0x00C0, SOFTAP_ADDRESS, MAC, SOFTAP_ADDRESS, 2);
    // The first body byte is the low half of the reason code, which the message prints.
    deauth[24] = 3;
    EXPECT_EQ(Send(deauth), "WIFI: SoftAP disconnected. ReasonCode=3\n");
    EXPECT_EQ(manager->accessPointState, 0u);
}

TEST_F(SoftApTest, DataToTheDistributionSystemBecomesEthernet) {
    // Set directly, which spares this test the handshake.
    manager->accessPointState = 2;
    // 0x0108 is a data frame to the distribution system, so its addresses are access point, source
    // and final destination. That is why HOST, the third address, becomes the Ethernet
    // destination. The 76 body bytes are 8 of LLC/SNAP, 64 of payload and 4 for the check
    // sequence.
    std::vector<u8> data = Frame80211(0x0108, SOFTAP_ADDRESS, MAC, HOST, 100 - 24);
    const u8 snap[8] = {0xAA, 0xAA, 0x03, 0x00, 0x00, 0x00, 0x08, 0x00};
    std::memcpy(data.data() + 24, snap, 8);
    for (u32 i = 32; i < 96; i++)
        data[i] = (u8)i;
    Send(data, 100);
    ASSERT_EQ(fake.sent.size(), 1u);
    const std::vector<u8>& e = fake.sent[0];
    // 14 bytes of Ethernet header and 64 of payload. The type 0x0800 comes from the last two
    // LLC/SNAP bytes, and the payload starts with 32 because each byte was filled with its own
    // index.
    ASSERT_EQ(e.size(), 78u);
    EXPECT_EQ(std::memcmp(e.data(), HOST, 6), 0);
    EXPECT_EQ(std::memcmp(e.data() + 6, MAC, 6), 0);
    EXPECT_EQ(e[12], 0x08);
    EXPECT_EQ(e[13], 0x00);
    EXPECT_EQ(e[14], 32);
    EXPECT_EQ(e[77], 95) << "64 payload bytes, no check sequence";
    WifiRxRecord ack;
    ASSERT_TRUE(Take(ack));
    // The length of 10 covers frame control, duration and one address. The check sequence stands
    // right behind them at offset 10, outside the count.
    EXPECT_EQ(ReadLE16(ack.header, 8), 10);
    EXPECT_EQ(ReadLE16(ack.frame, 0), 0x00D4);
    EXPECT_EQ(std::memcmp(ack.frame + 4, MAC, 6), 0);
    EXPECT_EQ(ReadLE32(ack.frame, 10), Crc32(ack.frame, 10));

    std::vector<u8> plain = data;
    // Breaking the first LLC byte stops the forwarding and the acknowledgement alike.
    plain[24] = 0x00;
    Send(plain, 100);
    EXPECT_EQ(fake.sent.size(), 1u) << "not LLC/SNAP: swallowed";
    EXPECT_FALSE(Take(ack));
    manager->accessPointState = 0;
    Send(data, 100);
    EXPECT_EQ(fake.sent.size(), 1u) << "not associated: not taken";
}

TEST_F(SoftApTest, BeaconsEvery131072Microseconds) {
    // The beacon has to pass through the real receive path, so power save is left, reception is
    // enabled and the ring gets its bounds.
    Wr(W_POWER_US, 0);
    Wr(W_RXCNT, 0x8000);
    Wr(W_RXBUF_BEGIN, 0x4000);
    Wr(W_RXBUF_END, 0x5000);
    // One tick brings the counter to 131072, a multiple of the beacon interval.
    S().usecCounter = 131071;
    Tick(1);
    // The tick that creates the beacon also takes it for reception, so it is found in
    // currentRecord and not through Take.
    WifiRxRecord r = manager->currentRecord;
    // The probe response's 51 bytes and a 6-byte element more. That element starts at 43: 24 + 8 +
    // 2 + 2, then 4 bytes of rates and 3 of channel.
    EXPECT_EQ(ReadLE16(r.header, 8), 57);
    EXPECT_EQ(ReadLE64(r.frame, 24), 131072u);
    EXPECT_EQ(std::memcmp(r.frame + 4, ALL, 6), 0);
    const u8 tim[6] = {0x05, 0x04, 0x02, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(r.frame + 43, tim, 6), 0);
    S().usecCounter = 2 * 131072 - 1;
    Tick(1);
    EXPECT_EQ(ReadLE16(manager->currentRecord.frame, 22), 1 << 4);
}

TEST_F(SoftApTest, CapturedFramesComeInAsDataFromTheAccessPoint) {
    std::vector<u8> eth(60, 0);
    std::memcpy(eth.data(), MAC, 6);
    std::memcpy(eth.data() + 6, HOST, 6);
    eth[12] = 0x08;
    eth[59] = 0x3C;
    std::vector<u8> broadcastEth = eth;
    std::memcpy(broadcastEth.data(), ALL, 6);
    // A frame with the console's own address as source is an echo of what it sent, and must not
    // come back to it.
    std::vector<u8> ownEth = eth;
    std::memcpy(ownEth.data() + 6, MAC, 6);
    std::vector<u8> tooBig(2400, 0);
    std::memcpy(tooBig.data(), MAC, 6);

    WifiPacketBatch batch{};
    // The callback gets this context through its plain user pointer: the batch to fill, and the
    // manager's receive addresses to filter by.
    WifiCaptureContext context{&batch, manager->rxMac, manager->rxBssid};
    for (const auto* f : {&eth, &broadcastEth, &ownEth, &tooBig}) {
        const PacketCaptureRecord r{(u32)f->size(), (u32)f->size()};
        WifiSoftAp_CaptureCallback(reinterpret_cast<u8*>(&context), &r, f->data());
    }
    // 14 of 1500 bytes captured: an Ethernet header with no payload behind it.
    const PacketCaptureRecord cut{14, 1500};
    WifiSoftAp_CaptureCallback(reinterpret_cast<u8*>(&context), &cut, eth.data());
    ASSERT_EQ(batch.count, 2u) << "own frames, oversize ones and a 14-byte capture are dropped";
    // The 14-byte Ethernet header gives way to 24 bytes of 802.11 and 8 of LLC/SNAP: 60 - 14 + 32
    // = 78, stored as 80. Each record has a 16-byte header in front, so the second one starts at
    // 96.
    EXPECT_EQ(ReadLE16(batch.bytes, 12), 80) << "78 bytes rounded up";
    EXPECT_EQ(batch.writeOffset, 2u * (16 + 80));
    const u8* frame = batch.bytes + 16;
    EXPECT_EQ(ReadLE16(frame, 0), 0x0208);
    EXPECT_EQ(std::memcmp(frame + 4, MAC, 6), 0);
    EXPECT_EQ(std::memcmp(frame + 10, SOFTAP_ADDRESS, 6), 0);
    EXPECT_EQ(std::memcmp(frame + 16, HOST, 6), 0);
    EXPECT_EQ(frame[30], 0x08);
    // The last Ethernet byte, index 59, moves to 59 - 14 + 32 = 77.
    EXPECT_EQ(frame[77], 0x3C);
    EXPECT_EQ(std::memcmp(batch.bytes + 96 + 16 + 4, ALL, 6), 0) << "the second one right behind";

    manager->QueueCapturedBatch(batch);
    WifiRxRecord r;
    ASSERT_TRUE(Take(r));
    // Queueing adds the 4 check bytes behind the 80, and the CRC covers the two padding bytes too.
    EXPECT_EQ(ReadLE16(r.header, 8), 84) << "with its check sequence";
    EXPECT_EQ(ReadLE32(r.frame, 80), Crc32(r.frame, 80));
    ASSERT_TRUE(Take(r));
    EXPECT_EQ(ReadLE16(r.frame, 22), 1 << 4);
}

// The game changes its address while the receive thread takes frames: the thread filters by the
// address last written, and reads it without racing the writes.
TEST_F(SoftApTest, TheReceiverFiltersByTheAddressTheGameWritesWhileFramesArrive) {
    const u8 OTHER[6] = {0x00, 0x09, 0xBF, 0x65, 0x43, 0x21};
    // everyDispatch has no lock, so it may change just while no receive thread runs. The links
    // therefore stop here and start again once it is set.
    manager->StopLinks();
    std::vector<u8> eth(60, 0);
    std::memcpy(eth.data(), OTHER, 6);
    std::memcpy(eth.data() + 6, HOST, 6);
    eth[12] = 0x08;
    fake.everyDispatch = eth;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(manager->StartLinks());
    testing::internal::GetCapturedStdout();
    for (int round = 0; round < 40; round++) {
        SetMac(round % 2 ? OTHER : MAC);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The address changes before the queue is cleared; the other way round, frames for the old
    // address could still arrive after the clearing.
    SetMac(MAC);
    manager->ClearRxQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(manager->QueuedFrames(), 0u) << "frames to the address the game left are refused";

    SetMac(OTHER);
    // Polling ends with the first frame, so the five seconds are spent in full just when the test
    // fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (manager->QueuedFrames() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(manager->TakeQueuedRecord()) << "frames to the address the game took come in";
    EXPECT_EQ(std::memcmp(manager->currentRecord.frame + 4, OTHER, 6), 0);
    manager->StopLinks();
}

TEST_F(SoftApTest, TheLinkBridgesCapturedFramesWithTheirCapturedLength) {
    manager->SetBridgeAdapterIndex(0);
    testing::internal::CaptureStdout();
    // SetUp has already started the links, so they are started again for the chosen adapter to
    // take effect.
    manager->StartLinks();
    testing::internal::GetCapturedStdout();
    SetMac(MAC);
    SetBssid(SOFTAP_ADDRESS);
    std::vector<u8> eth(60, 0);
    std::memcpy(eth.data(), MAC, 6);
    std::memcpy(eth.data() + 6, HOST, 6);
    // The capture record then claims 5060 bytes on the wire for 60 captured. The length of 84
    // below (78 rounded up to 80, and 4 check bytes) shows that the captured size is used.
    fake.wireExtra = 5000; // the wire length may exceed what was captured
    {
        // The receive thread is already running and empties this list, so the lock is needed here.
        std::lock_guard<std::mutex> g(fake.lock);
        fake.toCapture.push_back(eth);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (manager->QueuedFrames() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    WifiRxRecord r;
    ASSERT_TRUE(Take(r));
    EXPECT_EQ(ReadLE16(r.header, 8), 84);
}

} // namespace
