// The link manager: the filter of incoming link packets, link start-up messages, the adapter
// list, and two instances exchanging a frame over the loopback ad-hoc link.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "wifi_fixture.h"

using namespace wifitest;

namespace {

// MAC_A is the unit under test, MAC_B the second instance in the loopback test. ELSE matches
// neither the unit, the BSS nor the broadcast address, so a case using it fails on exactly that
// address.
const u8 MAC_A[6] = {0x00, 0x09, 0xBF, 0x00, 0x00, 0x0A};
const u8 MAC_B[6] = {0x00, 0x09, 0xBF, 0x00, 0x00, 0x0B};
const u8 BSS[6] = {0x02, 0x09, 0xBF, 0x00, 0x00, 0x01};
const u8 ALL[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const u8 ELSE[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x99};

class WifiLinkTest : public WifiTest {
  protected:
    // The addresses are set after the base set-up, which has to provide the manager first.
    void SetUp() override {
        WifiTest::SetUp();
        SetMac(MAC_A);
        SetBssid(BSS);
    }
    // The filter's answer is whether it returns a pointer; the header and length it fills in are
    // not looked at here.
    bool Accepts(const std::vector<u8>& packet) {
        u8 h[12];
        u32 length = 0;
        return manager->FilterIncoming(packet.data(), (u32)packet.size(), h, &length) != nullptr;
    }
};

TEST_F(WifiLinkTest, FilterTakesWhatIsAddressedToThisUnit) {
    // In fc, bits 2 and 3 give the frame type, bits 4 to 7 the subtype, 0x0100 is to-DS and 0x0200
    // is from-DS. So 0x0094 is type 1, control, with subtype 9, and 0x0208 is type 2, data, from
    // the distribution system. In that last kind the source is the third address, which is why
    // MAC_A there marks a frame of our own.
    struct Case {
        u16 fc;
        const u8 *a1, *a2, *a3;
        bool accept;
        const char* what;
    } cases[] = {
        {0x0080, ELSE, ELSE, ELSE, true, "any beacon"},
        {0x0080, ELSE, MAC_A, ELSE, false, "our own beacon"},
        {0x0040, MAC_A, ELSE, ELSE, true, "management to us"},
        {0x0040, ALL, ELSE, BSS, true, "management broadcast in our BSS"},
        {0x0040, ALL, ELSE, ELSE, false, "management broadcast elsewhere"},
        {0x0094, MAC_A, ELSE, ELSE, false, "control subtype 9"},
        {0x00A4, BSS, ELSE, ELSE, true, "PS-poll to our BSS"},
        {0x00C4, MAC_A, MAC_A, ELSE, true, "CTS to us (no source check)"},
        {0x00E4, ALL, BSS, ELSE, true, "CF-end from our BSS"},
        {0x0008, MAC_A, ELSE, ELSE, true, "data to us"},
        {0x0008, ALL, MAC_A, BSS, false, "our own broadcast"},
        {0x0208, ALL, BSS, ELSE, true, "data from the distribution system"},
        {0x0208, MAC_A, BSS, MAC_A, false, "from-DS data whose source is us"},
        {0x0108, MAC_A, ELSE, ELSE, false, "to-DS data"},
        {0x0308, MAC_A, ELSE, ELSE, false, "DS-to-DS data"},
        {0x000C, MAC_A, ELSE, ELSE, false, "type 3"},
    };
    // Refused data frames print a line, so the output is captured and then searched for the two
    // kinds that are reported.
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        const std::vector<u8> f = Frame80211(c.fc, c.a1, c.a2, c.a3, 4);
        EXPECT_EQ(Accepts(LinkPacket(f, (u16)f.size())), c.accept) << c.what;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WIFI: Rejecting data packet with frame control STA-to-DS."), std::string::npos);
    EXPECT_NE(out.find("WIFI: Rejecting data packet with frame control DS-to-DS."), std::string::npos);
}

TEST_F(WifiLinkTest, FilterRefusesBadPackets) {
    const std::vector<u8> f = Frame80211(0x0008, MAC_A, ELSE, ELSE, 8);
    const std::vector<u8> good = LinkPacket(f, (u16)f.size());
    // The unchanged packet must pass first; otherwise the refusals below could come from something
    // other than the one field each case spoils.
    ASSERT_TRUE(Accepts(good));
    std::vector<u8> badTag = good;
    badTag[7] = 'X';
    std::vector<u8> badSize = good;
    badSize[8] = 20;
    // The packet claims one byte more than it carries.
    const std::vector<u8> longer = LinkPacket(f, (u16)(f.size() + 1));
    const std::vector<u8> huge = LinkPacket(f, 0xFFFF);
    // Here the bytes received do cover the stated length: 2416 in all, 16 of them link header,
    // against 2347. So the refusal has to come from the limit of the record, not from the check
    // against the packet's size.
    std::vector<u8> big(16 + 2400, 0);
    std::memcpy(big.data() + 16, f.data(), f.size());
    std::memcpy(big.data(), good.data(), 16);
    WriteLE16(big.data(), 12, 2347);
    // The third address takes bytes 16 to 21 of a frame, so 20 bytes cut it short. The first takes
    // bytes 4 to 9, so the 9 bytes of the next packet lack its last one.
    const std::vector<u8> shortFrame = LinkPacket(std::vector<u8>(f.begin(), f.begin() + 20), 20);
    const std::vector<u8> shortCts = LinkPacket(std::vector<u8>(f.begin(), f.begin() + 9), 9);
    struct Case {
        std::vector<u8> packet;
        const char* what;
    } cases[] = {
        {badTag, "tag"},
        {badSize, "header size"},
        {longer, "length beyond the bytes received"},
        {huge, "length 0xFFFF"},
        {big, "length beyond the record"},
        {shortFrame, "data frame without its third address"},
        {shortCts, "control frame without its first address"},
        {std::vector<u8>(good.begin(), good.begin() + 15), "shorter than the link header"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Accepts(c.packet)) << c.what;

    // In a batch a lying length may not walk past the bytes written.
    WifiPacketBatch batch{};
    std::memcpy(batch.bytes, huge.data(), huge.size());
    batch.writeOffset = huge.size();
    // The batch claims five packets but holds the bytes of one. Neither this count nor the length
    // of 0xFFFF may carry the walk past writeOffset.
    batch.count = 5;
    manager->QueueAdhocBatch(batch);
    EXPECT_EQ(manager->QueuedFrames(), 0u);
}

// Link packets as the ad-hoc link's receive loop hands them over: each datagram one after the
// other in a batch, as many as fit.
void QueueDatagrams(WifiLinkManager& m, const std::vector<u8>& packet, u32 count) {
    auto batch = std::make_unique<WifiPacketBatch>();
    while (count > 0) {
        batch->writeOffset = batch->count = 0;
        // Both loops count down the same count, so the outer one starts a new batch just for what
        // did not fit. The packet must fit into an empty batch, or count would never fall.
        for (; count > 0 && batch->writeOffset + packet.size() <= WIFI_BATCH_BYTES; count--) {
            std::memcpy(batch->bytes + batch->writeOffset, packet.data(), packet.size());
            batch->writeOffset += packet.size();
            batch->count++;
        }
        m.QueueAdhocBatch(*batch);
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    // A newline at the very end adds no empty line, but empty lines in between are kept:
    // "a\n\nb\n" gives "a", "" and "b".
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// A peer flooding data frames this unit refuses gets one line for the first of each kind, then
// the counts of the rest in one line: when the links stop, and at most once an interval while
// the flood goes on, however the two kinds alternate; never one line a datagram.
TEST_F(WifiLinkTest, ARepeatedRejectionIsSaidOnceWithItsCount) {
    const std::vector<u8> toDs = Frame80211(0x0108, MAC_A, ELSE, ELSE, 40);
    const std::vector<u8> dsToDs = Frame80211(0x0308, MAC_A, ELSE, ELSE, 40);
    const std::vector<u8> toDsPacket = LinkPacket(toDs, (u16)toDs.size());
    const std::vector<u8> dsToDsPacket = LinkPacket(dsToDs, (u16)dsToDs.size());
    const std::string STA = "WIFI: Rejecting data packet with frame control STA-to-DS.";
    const std::string DS = "WIFI: Rejecting data packet with frame control DS-to-DS.";
    // An hour cannot pass during the test, so the counts come out when the links stop and not in
    // between.
    manager->rejections.interval = std::chrono::hours(1);
    testing::internal::CaptureStdout();
    QueueDatagrams(*manager, toDsPacket, 20000);
    QueueDatagrams(*manager, dsToDsPacket, 1);
    // The kind that came first goes on after the other one cut in, and is still counted, not
    // announced again: 20000 + 500 datagrams, less the one printed, leave 20499.
    QueueDatagrams(*manager, toDsPacket, 500);
    manager->StopLinks();
    // Stopping the links also ended the counting, so the first of these two is printed in full
    // again and the second becomes "1 more time".
    QueueDatagrams(*manager, toDsPacket, 2);
    manager->StopLinks();
    // The single DS-to-DS datagram was printed when it came, so it has no count of its own in the
    // summary.
    EXPECT_EQ(Lines(testing::internal::GetCapturedStdout()),
              (std::vector<std::string>{STA, DS, STA + " (came 20499 more times)", STA,
                                        STA + " (came 1 more time)"}));
    EXPECT_EQ(manager->QueuedFrames(), 0u);

    // The two kinds one after the other, datagram by datagram: each said once, then counted.
    auto alternating = std::make_unique<WifiPacketBatch>();
    const auto queueAlternating = [&](u32 pairs) {
        for (u32 i = 0; i < pairs; i++) {
            // A pair is never split: the batch is handed over and emptied as soon as two more
            // packets would not fit.
            if (alternating->writeOffset + 2 * toDsPacket.size() > WIFI_BATCH_BYTES) {
                manager->QueueAdhocBatch(*alternating);
                alternating->writeOffset = alternating->count = 0;
            }
            for (const std::vector<u8>* q : {&toDsPacket, &dsToDsPacket}) {
                std::memcpy(alternating->bytes + alternating->writeOffset, q->data(), q->size());
                alternating->writeOffset += q->size();
                alternating->count++;
            }
        }
        // Hands over the last, partly filled batch, without which the final pairs would never
        // reach the manager.
        manager->QueueAdhocBatch(*alternating);
        alternating->writeOffset = alternating->count = 0;
    };
    testing::internal::CaptureStdout();
    // Of 50000 datagrams of each kind the first is printed, which leaves 49999 for the summary.
    queueAlternating(50000);
    manager->StopLinks();
    EXPECT_EQ(
        Lines(testing::internal::GetCapturedStdout()),
        (std::vector<std::string>{STA, DS,
                                  "WIFI: Rejecting data packets with frame control STA-to-DS (came 49999 "
                                  "more times) and DS-to-DS (came 49999 more times)."}));

    // A flood that goes on: its counts once the interval has passed, then counted afresh.
    manager->rejections.interval = std::chrono::milliseconds(100);
    testing::internal::CaptureStdout();
    queueAlternating(300);
    // Longer than the interval of 100 ms, so the second run finds it passed and the counts are
    // written while the links still run.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    queueAlternating(300);
    manager->StopLinks();
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    // Two first lines and at least one line of counts must be there. The upper bound leaves room
    // for a slow machine, where more intervals may pass.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_LE(lines.size(), 6u) << "a line for every few datagrams";
    EXPECT_EQ(lines[0], STA);
    EXPECT_EQ(lines[1], DS);
    // Starts at 2 for the two lines printed in full. Two runs of 300 pairs are 1200 datagrams, so
    // the counts must add up to 1198: none lost between two summaries and none counted twice.
    u64 said = 2;
    for (size_t i = 2; i < lines.size(); i++) {
        unsigned long long sta = 0, ds = 0;
        // Both numbers must be read, so a line of another form, such as a first line printed
        // again, fails here.
        ASSERT_EQ(std::sscanf(lines[i].c_str(),
                              "WIFI: Rejecting data packets with frame control STA-to-DS (came %llu more "
                              "times) and DS-to-DS (came %llu more times).",
                              &sta, &ds),
                  2)
            << lines[i];
        said += sta + ds;
    }
    EXPECT_EQ(said, 1200u);
}

// Frames wait for their air time in no more room than the console's receive buffer has (8 KiB,
// each frame with its 12-byte header, padded to 4 bytes): a flood keeps the oldest frames and
// drops the rest, and a frame taken makes room for one more.
TEST_F(WifiLinkTest, ReceiveQueueHoldsWhatTheReceiveBufferCould) {
    // The length goes into the header at offset 8, where the queue reads a frame's size, and the
    // number into the first four bytes of the frame, to tell later which frames were kept.
    auto record = [](u32 number, u16 length) {
        WifiRxRecord r{};
        WriteLE16(r.header, 8, length);
        WriteLE32(r.frame, 0, number);
        return r;
    };
    // 12 + 100 bytes are 112, already a multiple of 4, and 8192 / 112 is 73 with 16 bytes left
    // over.
    const u32 fit = 0x2000 / ((12 + 100 + 3) & ~3u); // 73
    for (u32 i = 0; i < 10000; i++)
        manager->QueueRecord(record(i, 100));
    EXPECT_EQ(manager->QueuedFrames(), fit);
    ASSERT_TRUE(manager->TakeQueuedRecord());
    EXPECT_EQ(ReadLE32(manager->currentRecord.frame, 0), 0u) << "the oldest frame stays";
    // The frame taken gave back 112 bytes: 20000 fits into them, and 20001 finds the queue full
    // again and is dropped. That is why the last number read below is 20000.
    manager->QueueRecord(record(20000, 100));
    manager->QueueRecord(record(20001, 100));
    EXPECT_EQ(manager->QueuedFrames(), fit);
    u32 last = 0;
    while (manager->TakeQueuedRecord())
        last = ReadLE32(manager->currentRecord.frame, 0);
    EXPECT_EQ(last, 20000u);
    // Emptied, the whole room is there again: one frame of the largest size and more.
    for (u32 i = 0; i < 4; i++)
        manager->QueueRecord(record(i, (u16)WIFI_FRAME_MAX));
    // The fourth does not fit, so the room is measured in bytes and not in a fixed number of
    // frames.
    EXPECT_EQ(manager->QueuedFrames(), 3u);
    manager->ClearRxQueue();
    manager->QueueRecord(record(0, 100));
    // One and not four: clearing dropped the three large frames.
    EXPECT_EQ(manager->QueuedFrames(), 1u);
}

TEST_F(WifiLinkTest, StartWithoutSocketsOrCaptureStillAnswersProbes) {
    // No sockets and no capture interface have been given to the manager, so both modes report
    // what they lack.
    manager->SetEmulationLevel(WIFI_LEVEL_NORMAL);
    testing::internal::CaptureStdout();
    manager->StartLinks();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WIFI: MAC Address = "), std::string::npos);
    EXPECT_NE(out.find("Ad-hoc mode requires sockets"), std::string::npos);
    EXPECT_NE(out.find("Infrastructure mode requires libpcap"), std::string::npos);
    // The level stays as set although neither link could be opened.
    EXPECT_EQ(manager->GetActiveEmulationLevel(), WIFI_LEVEL_NORMAL);
    EXPECT_TRUE(manager->IsWirelessEnabled());
    // A probe request, management subtype 4, sent to the broadcast address by this unit.
    const std::vector<u8> probe = Frame80211(0x0040, ALL, MAC_A, ALL, 4);
    u8 tx[12] = {};
    // The frame's length is passed in the transmit header at offset 10.
    WriteLE16(tx, 10, (u16)probe.size());
    manager->SendFrame(tx, probe.data());
    // The answer is queued by the manager itself, as there is no link it could have come from.
    EXPECT_EQ(manager->QueuedFrames(), 1u);
    manager->StopLinks();
    // Stopping the links also discards the waiting answer and resets the receive progress.
    EXPECT_EQ(manager->QueuedFrames(), 0u);
    EXPECT_EQ(manager->receiveProgress, 0u);
}

// A port the kernel hands out as unused, so parallel runs of this test do not meet.
u16 FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(a);
    u16 port = 0;
    // The port in the address is 0, which lets the kernel choose; getsockname then tells which one
    // it took. On a failure the result stays 0, which the caller checks for.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    // Closing releases the port for the instances to bind, so it is known to be unused but is not
    // reserved.
    if (fd >= 0) ::close(fd);
    return port;
}

// Two instances in one process, each with its own socket on the loopback broadcast address.
TEST_F(WifiLinkTest, TwoInstancesExchangeAFrameOverLoopback) {
    const u16 port = FreeLoopbackPort();
    ASSERT_NE(port, 0);
    WifiLinkManager other;
    // Both instances use the same port on the same machine, so the second start must succeed while
    // the first socket is still open.
    for (WifiLinkManager* m : {manager.get(), &other}) {
        m->SetSocketsAvailable(true);
        m->SetEmulationLevel(WIFI_LEVEL_NORMAL);
        m->AdhocSettings().port = port;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(m->StartLinks());
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(out.find("WIFI: Ad-hoc: Initialization successful."), std::string::npos) << out;
    }
    // A six-byte address fills three 16-bit registers, at offsets 0, 2 and 4.
    for (u32 i = 0; i < 6; i += 2) {
        WifiReg(other.state, W_MACADDR_0 + i) = ReadLE16(MAC_B, i);
        WifiReg(other.state, W_BSSID_0 + i) = ReadLE16(BSS, i);
    }
    // Comes after the register writes and before the frame is sent, so that the new addresses are
    // the ones in use when it arrives.
    other.PublishAddresses();
    std::vector<u8> frame = Frame80211(0x0008, ALL, MAC_A, BSS, 12);
    // A marker byte that is looked for again in the received frame.
    frame[30] = 0x5A;
    u8 tx[12] = {};
    // The rate in units of 100 kbit/s: 20 is 2 Mbit/s, and it comes back as 0x14 at offset 6 of
    // the receive header.
    tx[8] = 20;
    WriteLE16(tx, 10, (u16)frame.size());
    manager->SendFrame(tx, frame.data());

    // Delivery is asynchronous, so the queue is polled; the deadline turns a lost frame into a
    // failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (other.QueuedFrames() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(other.QueuedFrames(), 1u);
    // Leaves time for the sender's own copy to come back too, since an empty queue would prove
    // little if checked at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(manager->QueuedFrames(), 0u) << "our own broadcast comes back and is dropped";
    ASSERT_TRUE(other.TakeQueuedRecord());
    EXPECT_EQ(other.currentRecord.frame[30], 0x5A);
    EXPECT_EQ(ReadLE16(other.currentRecord.header, 8), frame.size());
    EXPECT_EQ(ReadLE16(other.currentRecord.header, 6), 0x14) << "sent at 2 Mbit/s";
    other.StopLinks();
    manager->StopLinks();
}

TEST_F(WifiLinkTest, AdapterListAndIndex) {
    // Belongs to this test while the manager holds a pointer to it, so it is taken out again at
    // the end.
    FakeCapture fake;
    manager->SetPacketCaptureApi(&fake);
    std::vector<std::string> names;
    EXPECT_EQ(Wifi_ListCaptureAdapters(&names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"First adapter", "eth1"}))
        << "a device without description by name";
    // Without a list to fill, the call gives -1 and not the number of adapters.
    EXPECT_EQ(Wifi_ListCaptureAdapters(nullptr), -1);

    manager->SetEmulationLevel(WIFI_LEVEL_NORMAL);
    // Indexes count from 0, so 1 chooses the second adapter, which is opened by its device name.
    manager->SetBridgeAdapterIndex(1);
    testing::internal::CaptureStdout();
    manager->StartLinks();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Device eth1 successfully opened."),
              std::string::npos);
    EXPECT_EQ(fake.opened, "eth1");
    // The access point runs as long as the bridge is open: it starts with the links and stops with
    // them.
    EXPECT_TRUE(manager->softAp.IsRunning());
    manager->StopLinks();
    EXPECT_FALSE(manager->softAp.IsRunning());

    // There are two adapters, so index 7 is past the end; the opening fails with a message and the
    // access point stays off.
    manager->SetBridgeAdapterIndex(7);
    testing::internal::CaptureStdout();
    manager->StartLinks();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to open device 7"), std::string::npos);
    EXPECT_FALSE(manager->softAp.IsRunning());
    // Removes the pointer before fake goes out of scope.
    manager->SetPacketCaptureApi(nullptr);
    EXPECT_FALSE(manager->HasRealPacketCaptureApi());
}

} // namespace
