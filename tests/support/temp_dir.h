#pragma once
// A fresh folder per test, removed afterwards; named after the test so a leftover says whose it is.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class TempDir {
  public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("vl_") + (info ? info->test_suite_name() : "x") + "_" + (info ? info->name() : "y");
        for (char& c : name)
            if (c == '/') c = '_';
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "_XXXXXX")).string();
        if (mkdtemp(pattern.data())) path = pattern;
        EXPECT_FALSE(path.empty()) << "no temporary folder";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (path / name).string(); }
    std::string operator/(const std::string& name) const { return File(name); }
    std::string Str() const { return path.string(); }

    std::filesystem::path path;
};

// One folder for the whole test process, for fixtures that outlive a single test. Each test runs in
// a process of its own (thousands a suite), so a folder named by pid alone would be left behind by
// every one of them: this one goes when the process exits.
inline const std::string& ProcessTempDir() {
    struct Folder {
        std::string path;
        Folder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "vl_process_XXXXXX").string();
            if (mkdtemp(pattern.data())) path = pattern;
        }
        ~Folder() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}
