// The files a fuzz target must write live in one private folder under the system temporary
// folder, made on first use and removed with its contents when the process exits.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string FuzzTempPath(const std::string& name) {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vl_fuzz_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        static std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return pattern;
    }();
    return dir + "/" + name;
}
