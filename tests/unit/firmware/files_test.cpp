// The user's firmware files: the settings file (.vlf) and the external dump.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "firmware/firmware.h"
#include "support/temp_dir.h"
#include "utils/files.h"
#include "utils/paths.h"

namespace {

std::string WriteFile(const std::string& name, const std::vector<u8>& bytes) {
    const std::string path = ProcessTempDir() + "/" + name;
    EXPECT_TRUE(WriteVectorToFile(path, bytes));
    return path;
}

class FirmwareFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDefaultSettings();
        Firmware_InitChip(&firmwareFlash);
        Firmware_BuildDefaultImage(firmwareFlash.image);
        Firmware_NewInfo();
        ::setenv("XDG_CONFIG_HOME", ProcessTempDir().c_str(), 1);
    }
};

TEST_F(FirmwareFileTest, ConfigPathLivesInTheUserConfigFolder) {
    EXPECT_EQ(Firmware_MakeConfigPath("/some/where/my.fw.bin"), ProcessTempDir() + "/vexlora/my.fw.vlf");
    EXPECT_EQ(Firmware_MakeConfigPath("plain"), ProcessTempDir() + "/vexlora/plain.vlf");
}

TEST_F(FirmwareFileTest, SaveAndLoadRoundTripTheSettingsAndTheFirstAccessPoint) {
    const std::string path = Firmware_MakeConfigPath("round.bin");
    u8* img = firmwareFlash.image;
    img[0x3FF00 + 0x02] = 12; // favourite colour in copy B, the newer one of the default image
    std::memset(img + 0x3FA40, 'X', 4);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Firmware_SaveConfigFile(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Firmware: saving config - done\n");
    std::vector<u8> file;
    ASSERT_TRUE(ReadFileToVector(path, file));
    ASSERT_EQ(file.size(), 1524u);
    EXPECT_EQ(std::memcmp(file.data(), "VexLora Firmware User Settings", 31), 0);
    EXPECT_EQ(file[31 + 0x02], 12);

    std::vector<u8> fresh(FIRMWARE_SIZE);
    Firmware_BuildDefaultImage(fresh.data());
    std::memset(fresh.data() + 0x3FB40, 'Y', 4); // changed since the save: survives the load
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Firmware_LoadConfigFile(fresh.data(), path.c_str()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Successfully loaded config"), std::string::npos);
    EXPECT_EQ(fresh[0x3FE02], 12);
    EXPECT_EQ(fresh[0x3FF02], 12) << "both copies from the file";
    EXPECT_EQ(fresh[0x3FA40], 'X');
    EXPECT_EQ(fresh[0x3FB40], 'Y') << "only the first access point is applied";
}

TEST_F(FirmwareFileTest, SaveMakesBothCopiesEqualToTheNewerOne) {
    struct Case {
        u16 counterA, counterB;
        bool bNewer;
    } cases[] = {{0x00, 0x01, true}, {0x7F, 0x00, true}, {0x01, 0x00, false}, {0x05, 0x05, false}};
    const std::string path = Firmware_MakeConfigPath("newer.bin");
    for (const Case& c : cases) {
        u8* a = firmwareFlash.image + 0x3FE00;
        u8* b = firmwareFlash.image + 0x3FF00;
        WriteLE16(a, 0x70, c.counterA);
        WriteLE16(b, 0x70, c.counterB);
        a[0x02] = 0xA;
        b[0x02] = 0xB;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Firmware_SaveConfigFile(path.c_str()));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(a[0x02], c.bNewer ? 0xB : 0xA) << c.counterA << "/" << c.counterB;
        EXPECT_EQ(b[0x02], a[0x02]);
    }
}

TEST_F(FirmwareFileTest, BadSettingsFilesAreRefusedAndLeaveTheImage) {
    std::vector<u8> good(1524, 0);
    std::memcpy(good.data(), "VexLora Firmware User Settings", 31);
    good[31 + 2] = 0x55;
    std::vector<u8> wrongZero = good;
    wrongZero[30] = '!';
    struct Case {
        std::string name;
        std::vector<u8> bytes;
        const char* message; // null: refused silently
    } cases[] = {
        {"short.vlf", std::vector<u8>(good.begin(), good.end() - 1),
         "Actual file size was 1523 bytes, expected 1524"},
        {"long.vlf",
         [&] {
             auto v = good;
             v.push_back(0);
             return v;
         }(),
         "Actual file size was 1525 bytes, expected 1524"},
        {"zero.vlf", wrongZero, nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = WriteFile(c.name, c.bytes);
        const std::vector<u8> before(firmwareFlash.image, firmwareFlash.image + FIRMWARE_SIZE);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Firmware_LoadConfigFile(firmwareFlash.image, path.c_str())) << c.name;
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.message)
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        else
            EXPECT_EQ(out, "") << c.name;
        EXPECT_EQ(std::memcmp(before.data(), firmwareFlash.image, FIRMWARE_SIZE), 0) << c.name;
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Firmware_LoadConfigFile(firmwareFlash.image, (ProcessTempDir() + "/missing.vlf").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not open file."), std::string::npos);
}

TEST_F(FirmwareFileTest, AFailedSaveKeepsTheExistingFile) {
    const std::string path = ProcessTempDir() + "/keep.vlf";
    ASSERT_TRUE(WriteVectorToFile(path, std::vector<u8>(1524, 0x42)));
    ::chmod(path.c_str(), 0444); // the user made it read-only
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Firmware_SaveConfigFile(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Firmware: saving config - failed\n");
    std::vector<u8> file;
    ASSERT_TRUE(ReadFileToVector(path, file));
    EXPECT_EQ(file, std::vector<u8>(1524, 0x42));
    ::chmod(path.c_str(), 0644);
}

TEST_F(FirmwareFileTest, PageWriteReleaseSavesOnlyWithExternalSettings) {
    const std::string path = Firmware_MakeConfigPath("release.bin");
    std::remove(path.c_str());
    auto pageWrite = [] {
        Firmware_SpiCommand(&firmwareFlash, 0x06);
        Firmware_SpiRelease(&firmwareFlash);
        for (u8 b : {0x0A, 0x03, 0xFF, 0x02, 0x09}) // copy B, the newer one
            Firmware_SpiCommand(&firmwareFlash, b);
        testing::internal::CaptureStdout();
        Firmware_SpiRelease(&firmwareFlash);
        return testing::internal::GetCapturedStdout();
    };
    coreSettings.firmwareSettingsPath = path;
    EXPECT_EQ(pageWrite(), "");
    EXPECT_FALSE(Path_FileExists(path)) << "external settings off: nothing saved";

    coreSettings.useExtFirmware = coreSettings.useExtFirmwareSettings = true;
    firmwareInfo->loadedFromFile = true;
    EXPECT_EQ(pageWrite(), "Firmware: saving config - done\n");
    std::vector<u8> file;
    ASSERT_TRUE(ReadFileToVector(path, file));
    EXPECT_EQ(file[31 + 2], 0x09);
    EXPECT_EQ(firmwareFlash.writeEnable, 0u);
}

std::vector<u8> DumpImage(u32 size) {
    std::vector<u8> img(size, 0);
    Firmware_BuildDefaultImage(img.data());
    return img;
}

TEST_F(FirmwareFileTest, ExternalDumpsAreCheckedBeforeUse) {
    std::vector<u8> notMac = DumpImage(FIRMWARE_SIZE);
    notMac[10] = 'X';
    std::vector<u8> wrongSize = DumpImage(FIRMWARE_SIZE);
    wrongSize.resize(FIRMWARE_SIZE - 1);
    std::vector<u8> farSettings = DumpImage(FIRMWARE_SIZE);
    WriteLE16(farSettings.data(), 0x20, 0xFFFF);
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        const char* message;
    } cases[] = {
        {"notmac.bin", notMac, "no \"MAC\" identifier"},
        {"size.bin", wrongSize, "262144 or 524288 bytes"},
        {"far.bin", farSettings, "lie outside the image"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteFile(c.name, c.bytes);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Firmware_ReadFile(path.c_str())) << c.name;
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.message), std::string::npos) << c.name;
        EXPECT_FALSE(firmwareInfo->loadedFromFile);
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Firmware_ReadFile((ProcessTempDir() + "/nothing.bin").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not open"), std::string::npos);
    // A folder or a pipe is no dump, and the pipe must not block the reader.
    const std::string pipe = ProcessTempDir() + "/pipe.bin";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {ProcessTempDir(), pipe}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Firmware_ReadFile(path.c_str())) << path;
        EXPECT_FALSE(Firmware_LoadConfigFile(firmwareFlash.image, path.c_str())) << path;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Could not open"), std::string::npos) << out;
    }
    std::remove(pipe.c_str());
}

TEST_F(FirmwareFileTest, ExternalDumpLoadsWithItsHeaderAndConsoleTypeFix) {
    std::vector<u8> dump = DumpImage(FIRMWARE_SIZE);
    dump[11] = 'Z'; // any version byte after "MAC"
    dump[0x1D] = 0x63;
    dump[0x1E] = dump[0x1F] = 0x00;
    const std::string path = WriteFile("good.bin", dump);
    ASSERT_TRUE(Firmware_ReadFile(path.c_str()));
    EXPECT_TRUE(firmwareInfo->loadedFromFile);
    EXPECT_EQ(firmwareInfo->path, path);
    EXPECT_EQ(firmwareInfo->userSettingsOffset, 0x3FE00u);
    EXPECT_EQ(firmwareInfo->header[0x1D], 0x63);
    EXPECT_EQ(firmwareFlash.image[0x1D], 0xFF);
    EXPECT_EQ(firmwareFlash.image[0x1E], 0xFF);
    EXPECT_EQ(firmwareFlash.image[0x1F], 0xFF);
    EXPECT_EQ(firmwareFlash.image[11], 'Z');
}

TEST_F(FirmwareFileTest, A4MbitDumpLoadsItsFirstHalfAndIsRefusedForBooting) {
    std::vector<u8> dump = DumpImage(FIRMWARE_SIZE_4MBIT);
    std::memset(dump.data() + FIRMWARE_SIZE, 0xEE, FIRMWARE_SIZE);
    const std::string path = WriteFile("big.bin", dump);
    ASSERT_TRUE(Firmware_ReadFile(path.c_str()));
    EXPECT_EQ(firmwareFlash.size, FIRMWARE_SIZE_4MBIT);
    EXPECT_EQ(firmwareFlash.image[FIRMWARE_SIZE - 1], dump[FIRMWARE_SIZE - 1]);
    std::string logged;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Firmware_LoadBootCode(firmwareInfo));
    logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("32Mbit (512Kb) firmware not supported"), std::string::npos);
}

} // namespace
