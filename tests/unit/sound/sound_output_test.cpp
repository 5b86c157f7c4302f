// The sound cores and the lifecycle: selecting and re-initialising a core, the push, the synch
// modes and the WAV source of each path.
#include <cstdio>
#include <string>

#include "sound/audio_sync.h"
#include "sound/wav_recorder.h"
#include "sound_fixture.h"

namespace {

// A host output that counts what it is asked.
struct FakeCore {
    // The interface holds plain function pointers with no object behind them, so the counters have
    // to be static. They outlive each test and must be cleared by Reset. A volume of -1 means none
    // was set.
    static inline int inits = 0, lastInitSize = 0, shutdowns = 0, volume = -1;
    static inline bool failInit = false;
    static inline u32 free = 0;
    static inline std::vector<u32> writes;
    static int Init(int size) {
        inits++;
        lastInitSize = size;
        // A failed start is still counted in `inits`.
        return failInit ? -1 : 0;
    }
    static void Shutdown() { shutdowns++; }
    static void Write(const s16*, u32 count) { writes.push_back(count); }
    static u32 Free() { return free; }
    static void Nothing() {}
    static void Volume(int v) { volume = v; }
    static void Reset() {
        inits = lastInitSize = shutdowns = 0;
        volume = -1;
        failInit = false;
        free = 0;
        writes.clear();
    }
};

// The entries are positional and must follow the member order of SoundCoreInterface. The sound
// unit hands this very address back as the current core, so the object has to outlive every test.
const SoundCoreInterface FAKE = {
    42,
    "Test Sound Interface",
    FakeCore::Init,
    FakeCore::Shutdown,
    FakeCore::Write,
    FakeCore::Free,
    FakeCore::Nothing,
    FakeCore::Nothing,
    FakeCore::Volume,
    FakeCore::Nothing,
    nullptr,
    nullptr,
};

class SoundOutput : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        // The local static registers the core once per process, although SetUp runs before every
        // test.
        static bool registered = Spu_RegisterSoundCore(&FAKE);
        ASSERT_TRUE(registered || Spu_RegisterSoundCore(&FAKE) == false);
        FakeCore::Reset();
        // The process id keeps test processes running side by side from writing to the same file.
        wavPath = ::testing::TempDir() + "sound_output_" + std::to_string(getpid()) + ".wav";
    }
    void TearDown() override {
        // A failed ASSERT leaves the test early with the recorder possibly still open, so it is
        // closed here before the file is removed. The synch mode and method are global too, and
        // are put back before the base class shuts the unit down.
        WavRecorder_Close();
        std::remove(wavPath.c_str());
        Spu_SetSynchMode(1, SYNCH_METHOD_PINGPONG);
        SoundTest::TearDown();
    }
    // Ends the recording first, so that the file is complete when it is measured. A sample here is
    // a stereo pair of 16-bit values, 4 bytes. A file that can't be opened gives ~0u, which no
    // expected count equals.
    u32 RecordedSamples() {
        WavRecorder_Close();
        FILE* f = std::fopen(wavPath.c_str(), "rb");
        if (!f) return ~0u;
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fclose(f);
        return (u32)(size - WAV_HEADER_SIZE) / 4;
    }
    std::string wavPath;
};

TEST_F(SoundOutput, TheDummyTakesTheLinesAndDeliversNothingToAPush) {
    ASSERT_EQ(Spu_GetSoundCore(), &SoundCoreDummy);
    ASSERT_TRUE(WavRecorder_Open(wavPath.c_str(), WAV_SOURCE_OUTPUT));
    Spu_PushToSoundCore();
    EXPECT_EQ(RecordedSamples(), 0u);

    auto* pingpong = dynamic_cast<PingPongSynchronizer*>(SpuSynchronizer);
    ASSERT_NE(pingpong, nullptr);
    const size_t queued = pingpong->Queued();
    ASSERT_TRUE(WavRecorder_Open(wavPath.c_str(), -1));
    u32 lines = 0;
    for (; lines < 10; lines++)
        Spu_EmulateScanline();
    EXPECT_EQ(pingpong->Queued(), queued) << "the Dummy takes the lines itself";
    const u32 recorded = RecordedSamples();
    // A scanline yields about 2.8 output samples (737 in 263 lines), so each call mixes 2 or 3 and
    // ten lines give between 20 and 30.
    EXPECT_GE(recorded, 2 * lines);
    EXPECT_LE(recorded, 3 * lines);
}

TEST_F(SoundOutput, ChangingTheCoreReinitialisesItWithTwiceTheBuffer) {
    EXPECT_EQ(Spu_ChangeSoundCore(42, 4096), 0);
    EXPECT_EQ(FakeCore::lastInitSize, 8192);
    EXPECT_EQ(FakeCore::volume, 100);
    EXPECT_EQ(Spu_ChangeSoundCore(42, 2048), 0);
    EXPECT_EQ(FakeCore::shutdowns, 1);
    EXPECT_EQ(FakeCore::inits, 2);
    // The current core is kept but not left alone: it is initialised again with the new size,
    // hence 2 x 1024 = 2048 below.
    EXPECT_EQ(Spu_ChangeSoundCore(7, 1024), 0) << "an unknown id keeps the current core";
    EXPECT_EQ(Spu_GetSoundCore(), &FAKE);
    EXPECT_EQ(FakeCore::lastInitSize, 2048);
    EXPECT_EQ(Spu_ChangeSoundCore(-1, 740), 0);
    EXPECT_EQ(Spu_GetSoundCore(), &SoundCoreDummy);
    // When initialisation fails there is no fallback to the Dummy or to the previous core. The
    // current core becomes null, and a push has to cope with that.
    FakeCore::failInit = true;
    EXPECT_EQ(Spu_ChangeSoundCore(42, 740), -1);
    EXPECT_EQ(Spu_GetSoundCore(), nullptr);
    Spu_PushToSoundCore(); // nothing current: nothing happens
    EXPECT_TRUE(FakeCore::writes.empty());
}

TEST_F(SoundOutput, SynchModeZeroMixesTheOutputCopyUpToTheBufferSize) {
    coreSettings.spuSyncMode = 0;
    Spu_SetSynchMode(0, SYNCH_METHOD_PINGPONG);
    ASSERT_EQ(Spu_ChangeSoundCore(42, 5880), 0);
    ASSERT_NE(SpuOutputCore, nullptr);
    // More room than the buffer holds, so the buffer size of 5880 is what limits the write.
    FakeCore::free = 10000;
    Spu_PushToSoundCore();
    ASSERT_EQ(FakeCore::writes.size(), 1u);
    EXPECT_EQ(FakeCore::writes[0], 5880u);
    FakeCore::free = 0;
    ASSERT_TRUE(WavRecorder_Open(wavPath.c_str(), WAV_SOURCE_OUTPUT));
    Spu_PushToSoundCore();
    EXPECT_EQ(FakeCore::writes.size(), 1u) << "no free space: nothing written";
    EXPECT_EQ(RecordedSamples(), 0u);
}

TEST_F(SoundOutput, TheOutputCopyContinuesFromTheEmulatedChannels) {
    MasterOn();
    Program(9, Control(127, 0, SPU_FORMAT_PSG, 0, 0, 3), 0, 0xFF00, 0, 0);
    // Three samples move channel 9 away from its starting position. A copy that merely started the
    // channel afresh would then differ from the original.
    Spu_MixSpan(true, Core(), 3);
    ASSERT_EQ(Spu_ChangeSoundCore(42, 740), 0);
    Spu_SetSynchMode(0, SYNCH_METHOD_PINGPONG);
    ASSERT_NE(SpuOutputCore, nullptr);
    EXPECT_EQ(SpuOutputCore->channels[9].position, Ch(9).position);
    EXPECT_EQ(SpuOutputCore->channels[9].positionFraction, Ch(9).positionFraction);
    EXPECT_EQ(SpuOutputCore->masterEnable, 1);
    // This goes through the ARM7's memory map on purpose: the fixture's Write32 addresses the
    // emulation unit alone and would never reach the output copy.
    Mmu_Write32_Arm7(IoAddress(ChannelReg(9, SOUNDx_CNT)), 0);
    EXPECT_EQ(Ch(9).status, 0);
    EXPECT_EQ(SpuOutputCore->channels[9].status, 0) << "the ARM7's writes reach both copies";
}

TEST_F(SoundOutput, TheSynchroniserSurvivesAModeChangeButNotAMethodChange) {
    Spu_SetSynchMode(1, SYNCH_METHOD_PINGPONG);
    AudioSynchronizer* first = SpuSynchronizer;
    // The 600 queued frames act as a marker. After switching to mode 0 and back, both the pointer
    // and the queue length must be unchanged, so neither a new object nor an emptied queue would
    // pass.
    StereoFrame16 frames[600] = {};
    first->pushSamples(frames, 600);
    Spu_SetSynchMode(0, SYNCH_METHOD_PINGPONG);
    Spu_SetSynchMode(1, SYNCH_METHOD_PINGPONG);
    EXPECT_EQ(SpuSynchronizer, first);
    EXPECT_EQ(dynamic_cast<PingPongSynchronizer*>(SpuSynchronizer)->Queued(), 600u);
    // `first` is not used from here on, because the change of method replaces the object it points
    // to.
    Spu_SetSynchMode(1, SYNCH_METHOD_ADAPTIVE);
    EXPECT_NE(dynamic_cast<AdaptiveRateSynchronizer*>(SpuSynchronizer), nullptr);

    testing::internal::CaptureStdout();
    Spu_SetSynchMode(1, 7);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(dynamic_cast<PingPongSynchronizer*>(SpuSynchronizer), nullptr)
        << "an unknown method falls back";
    // The stored method is the one really in use, not the rejected 7.
    EXPECT_EQ(SpuSynchMethod, SYNCH_METHOD_PINGPONG);
    EXPECT_NE(out.find("unknown synchronisation method 7"), std::string::npos);
}

TEST_F(SoundOutput, SynchModeOneFeedsTheSynchroniserFromTheScanlines) {
    ASSERT_EQ(Spu_ChangeSoundCore(42, 740), 0);
    Spu_SetSynchMode(1, SYNCH_METHOD_PINGPONG);
    // 263 scanlines make one video frame. At 44100 samples and about 59.83 frames a second that is
    // 737 whole samples.
    for (int line = 0; line < 263; line++)
        Spu_EmulateScanline();
    EXPECT_EQ(dynamic_cast<PingPongSynchronizer*>(SpuSynchronizer)->Queued(), 737u);
    // Room for 1000 is more than the 737 queued, so the queue sets the limit. Ping-pong play takes
    // 736 and leaves the odd frame waiting.
    FakeCore::free = 1000;
    Spu_PushToSoundCore();
    ASSERT_EQ(FakeCore::writes.size(), 1u);
    EXPECT_EQ(FakeCore::writes[0], 736u) << "normal speed takes an even count";
}

} // namespace
