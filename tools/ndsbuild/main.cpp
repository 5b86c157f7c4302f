// vl-ndsbuild: packs an ARM9 and an ARM7 raw binary into a .nds cartridge image.
#include "ndsimage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void Usage() {
    std::fprintf(stderr, "usage: vl-ndsbuild -o OUT.nds --arm9 ARM9.bin --arm7 ARM7.bin [options]\n"
                         "  --arm9-addr ADDR   ARM9 load address (default 0x02000000)\n"
                         "  --arm9-entry ADDR  ARM9 entry point (default: the load address)\n"
                         "  --arm7-addr ADDR   ARM7 load address (default 0x03800000)\n"
                         "  --arm7-entry ADDR  ARM7 entry point (default: the load address)\n"
                         "  --title TEXT       game title, up to 12 characters\n"
                         "  --gamecode CODE    4-character game code (default ####)\n"
                         "  --maker CODE       2-character maker code (default 00)\n"
                         "  --unit-code N      unit code 0-3 (default 0)\n"
                         "  --logo FILE        156-byte logo, or an image whose header logo is copied\n");
}

// Replaces the contents of out with the whole file. False means that it could not be opened or
// read; an empty file counts as success and leaves out empty.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// Base 0 lets the prefix choose: 0x02000000 is hexadecimal, 010 is octal 8, other digits are
// decimal. Text without digits, trailing characters ("12k") and values beyond 32 bits are refused,
// and out keeps its old value. -1 wraps to 64 one bits and so fails the range test.
bool ParseU32(const char* s, std::uint32_t& out) {
    // strtoull sets errno on failure but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s, &end, 0);
    if (errno != 0 || end == s || *end != '\0' || v > 0xFFFFFFFFull) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    ndsbuild::ImageSpec spec;
    std::string outPath, arm9Path, arm7Path, logoPath;
    // These remember whether an entry point was given, as the number alone cannot tell: 0 is a
    // value the user may pass.
    bool arm9EntrySet = false, arm7EntrySet = false;

    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        // Tested before the check for a value, since help is the one option that takes none.
        if (opt == "-h" || opt == "--help") {
            Usage();
            return 0;
        }
        // Every other option takes one value, so the last argument cannot be an option by itself.
        // The name has not been looked up yet, so an unknown option in last place gets this
        // message too.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "vl-ndsbuild: option %s needs a value\n", opt.c_str());
            Usage();
            return 1;
        }
        // Moves past the value, so that the loop goes on with the next option.
        const char* val = argv[++i];
        std::uint32_t num = 0;
        // Prints the reason itself and leaves dst alone on failure. The result goes into ok, which
        // ends the program after the chain of options.
        auto needNum = [&](std::uint32_t& dst) {
            if (!ParseU32(val, num)) {
                std::fprintf(stderr, "vl-ndsbuild: bad number for %s: %s\n", opt.c_str(), val);
                return false;
            }
            dst = num;
            return true;
        };
        bool ok = true;
        if (opt == "-o")
            outPath = val;
        else if (opt == "--arm9")
            arm9Path = val;
        else if (opt == "--arm7")
            arm7Path = val;
        else if (opt == "--arm9-addr")
            ok = needNum(spec.arm9RamAddress);
        else if (opt == "--arm7-addr")
            ok = needNum(spec.arm7RamAddress);
        else if (opt == "--arm9-entry")
            ok = needNum(spec.arm9Entry), arm9EntrySet = true;
        else if (opt == "--arm7-entry")
            ok = needNum(spec.arm7Entry), arm7EntrySet = true;
        else if (opt == "--title")
            spec.title = val;
        else if (opt == "--gamecode")
            spec.gameCode = val;
        else if (opt == "--maker")
            spec.makerCode = val;
        else if (opt == "--unit-code") {
            // Read in 32 bits and tested before narrowing, since 256 would otherwise turn into 0.
            // The limit here is the range of a byte, wider than the 0-3 of the usage text.
            std::uint32_t u = 0;
            ok = needNum(u) && u <= 0xFF;
            spec.unitCode = static_cast<std::uint8_t>(u);
        } else if (opt == "--logo")
            logoPath = val;
        else {
            std::fprintf(stderr, "vl-ndsbuild: unknown option %s\n", opt.c_str());
            Usage();
            return 1;
        }
        if (!ok) return 1;
    }
    if (outPath.empty() || arm9Path.empty() || arm7Path.empty()) {
        Usage();
        return 1;
    }
    // Filled in after all options are read, so their order does not matter: with --arm9-addr
    // 0x02004000 and no entry option, the entry becomes 0x02004000 wherever the option stood.
    if (!arm9EntrySet) spec.arm9Entry = spec.arm9RamAddress;
    if (!arm7EntrySet) spec.arm7Entry = spec.arm7RamAddress;

    if (!ReadFile(arm9Path, spec.arm9)) {
        std::fprintf(stderr, "vl-ndsbuild: cannot read %s\n", arm9Path.c_str());
        return 1;
    }
    if (!ReadFile(arm7Path, spec.arm7)) {
        std::fprintf(stderr, "vl-ndsbuild: cannot read %s\n", arm7Path.c_str());
        return 1;
    }
    if (!logoPath.empty()) {
        std::vector<std::uint8_t> logo;
        if (!ReadFile(logoPath, logo)) {
            std::fprintf(stderr, "vl-ndsbuild: cannot read %s\n", logoPath.c_str());
            return 1;
        }
        // The size decides what the file is. Exactly LOGO_SIZE bytes are the logo itself, and at
        // least HEADER_SIZE bytes are an image whose logo is copied from LOGO_OFFSET. Any other
        // size is refused, so neither copy starts from a file too short to hold its source.
        if (logo.size() == ndsbuild::LOGO_SIZE)
            std::memcpy(spec.logo.data(), logo.data(), ndsbuild::LOGO_SIZE);
        else if (logo.size() >= ndsbuild::HEADER_SIZE)
            std::memcpy(spec.logo.data(), logo.data() + ndsbuild::LOGO_OFFSET, ndsbuild::LOGO_SIZE);
        else {
            std::fprintf(stderr, "vl-ndsbuild: %s is neither a 156-byte logo nor an image\n",
                         logoPath.c_str());
            return 1;
        }
    }

    std::string error;
    const std::vector<std::uint8_t> image = ndsbuild::BuildImage(spec, &error);
    // An empty image is the sign of failure, and error then holds the text to print.
    if (image.empty()) {
        std::fprintf(stderr, "vl-ndsbuild: %s\n", error.c_str());
        return 1;
    }
    // Write beside the target and rename, so a failed write never leaves half an image.
    const std::string tmpPath = outPath + ".tmp";
    {
        // The block ends the stream's life, so the file is closed before it is renamed. A leftover
        // temporary file is truncated.
        std::ofstream f(tmpPath, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        // One test covers opening and writing: a stream that failed to open ignores the write and
        // stays in its failed state.
        if (!f) {
            std::fprintf(stderr, "vl-ndsbuild: cannot write %s\n", tmpPath.c_str());
            std::remove(tmpPath.c_str());
            return 1;
        }
    }
    // The temporary name differs just in its suffix, so both names lie in the same directory. If
    // the rename fails, the temporary file is removed again.
    if (std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        std::fprintf(stderr, "vl-ndsbuild: cannot rename %s to %s\n", tmpPath.c_str(), outPath.c_str());
        std::remove(tmpPath.c_str());
        return 1;
    }
    return 0;
}
