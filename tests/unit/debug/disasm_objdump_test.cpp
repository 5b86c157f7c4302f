// Cross-check against the toolchain's disassembler on every instruction of our guest programs.
// Both texts are brought to one form first (case, blanks, register aliases, decimal immediates,
// expanded register lists, UAL aliases); the forms where our text differs on purpose are listed
// in Deliberate() and not compared.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>
#include "debug/disasm.h"

namespace {
std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// Patterns are literals: compile each once.
std::string Replace(const std::string& s, const char* re, const char* with) {
    static std::unordered_map<const char*, std::regex> cache;
    auto it = cache.find(re);
    if (it == cache.end()) it = cache.emplace(re, std::regex(re, std::regex::optimize)).first;
    return std::regex_replace(s, it->second, with);
}
// Rewrites every match of re through f.
template <class F> std::string Map(const std::string& s, const std::regex& re, F f) {
    std::string out;
    auto it = std::sregex_iterator(s.begin(), s.end(), re);
    size_t last = 0;
    for (; it != std::sregex_iterator(); ++it) {
        out += s.substr(last, it->position() - last) + f(*it);
        last = it->position() + it->length();
    }
    return out + s.substr(last);
}

std::string ExpandLists(const std::string& s) {
    static const std::regex braces(R"(\{([^}]*)\})");
    static const std::regex range(R"(r(\d+)-r(\d+))");
    return Map(s, braces, [](const std::smatch& m) {
        std::string inner = Replace(m[1], R"(\s)", "");
        inner = Map(inner, range, [](const std::smatch& r) {
            std::string list;
            for (int i = std::stoi(r[1]); i <= std::stoi(r[2]); ++i)
                list += (list.empty() ? "r" : ",r") + std::to_string(i);
            return list;
        });
        return "{" + inner + "}";
    });
}

// The common tail of both sides: numbered registers, lists, spacing.
std::string Finish(std::string s) {
    s = Replace(s, R"(\bsp\b)", "r13");
    s = Replace(s, R"(\blr\b)", "r14");
    s = Replace(s, R"(\bpc\b)", "r15");
    s = ExpandLists(s);
    s = Replace(s, R"(, #0\])", "]");
    s = Replace(s, R"(^(ldm|stm)ia)", "$1");
    // Immediates as unsigned 32-bit values: the toolchain prints large ones as negative.
    static const std::regex imm(R"(#(-?\d+))");
    s = Map(s, imm, [](const std::smatch& i) { return "#" + std::to_string(u32(std::stoll(i[1]))); });
    s = Replace(s, R"(\s+)", " ");
    s = Replace(s, R"( $)", "");
    return s;
}

std::string OursNormal(std::string s) {
    s = Lower(s);
    // ", ror 10" and a shift by 32 carry a decimal amount; every other number is hexadecimal.
    s = Replace(s, R"(, ror (\d+))", ", ror #d$1");
    s = Replace(s, R"(\b(lsr|asr) #32\b)", "$1 #d32");
    s = Replace(s, R"(^(b\w*) #([0-9a-f]+)$)", "$1 $2");
    static const std::regex hex(R"((-?)#(-?)([0-9a-f]+))");
    s = Map(s, hex, [](const std::smatch& m) {
        const long long v = std::stoll(m[3], nullptr, 16);
        return "#" + std::string(m[1].length() || m[2].length() ? "-" : "") + std::to_string(v);
    });
    s = Replace(s, "#d", "#");
    s = Replace(s, R"(^stmdb(\w*) sp!, )", "push$1 ");
    s = Replace(s, R"(^ldmia(\w*) sp!, )", "pop$1 ");
    s = Replace(s, R"(\br(1[345])\b)", "r$1");
    return Finish(s);
}

std::string TheirsNormal(std::string s, bool thumb, u32 address) {
    // An alias carries its plain form in the comment: "nop @ (mov r0, r0)".
    static const std::regex paren(R"(@ \(([a-z].*)\))");
    std::smatch m;
    if (std::regex_search(s, m, paren)) s = m[1];
    s = Replace(s, R"(\s*[@;<].*$)", "");
    s = Replace(s, R"(\bsb\b)", "r9");
    s = Replace(s, R"(\bsl\b)", "r10");
    s = Replace(s, R"(\bfp\b)", "r11");
    s = Replace(s, R"(\bip\b)", "r12");
    s = Replace(s, R"(\.[nw]\b)", "");
    s = Replace(s, R"(^svc)", "swi");
    s = Replace(s, R"(^(mcr|mrc)(\w*)\s+(\d+),)", "$1$2 cp$3,");
    s = Replace(s, R"(, \{(\d+)\}$)", ", $1");
    if (thumb) {
        s = Replace(s, R"(^(mov|add|sub|lsl|lsr|asr|and|eor|adc|sbc|ror|neg|orr|mul|bic|mvn)s\b)", "$1");
        s = Replace(s, R"(^swi\s+(\d+))", "swi #$1");
        s = Replace(s, R"(^mul (r\d+), (r\d+), \1$)", "mul $1, $2");
        s = Replace(s, R"(^rsb (r\d+), (r\d+), #0$)", "neg $1, $2");
    } else {
        // UAL puts S before the condition and spells shifted moves as shifts.
        s = Replace(
            s,
            R"(^(and|eor|sub|rsb|add|adc|sbc|rsc|orr|mov|bic|mvn|mul|mla|umull|umlal|smull|smlal|lsl|lsr|asr|ror|rrx)s(eq|ne|cs|cc|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)\b)",
            "$1$2s");
        s = Replace(s, R"(^(lsl|lsr|asr|ror)(\w*)\s+(\w+), (\w+), (#?\w+)$)", "mov$2 $3, $4, $1 $5");
        s = Replace(s, R"(^rrx(\w*)\s+(\w+), (\w+)$)", "mov$1 $2, $3, rrx");
        // A word load from PC with offset addressing shows its absolute address.
        static const std::regex pcrel(R"(^(ldr\w*\s+\w+), \[pc(?:, #(-?\d+))?\]$)");
        if (std::regex_search(s, m, pcrel) &&
            !std::regex_search(std::string(m[1]), std::regex(R"(^ldr(b|h|sb|sh|d))"))) {
            char abs[16];
            std::snprintf(abs, sizeof abs, "%08x", u32(address + 8 + (m[2].matched ? std::stoll(m[2]) : 0)));
            s = std::string(m[1]) + ", [" + abs + "]";
        }
    }
    // Branch targets: one form for both sides (hex digits without padding or "#").
    static const std::regex target(R"(^(b\w*)\s+#?([0-9a-f]+)$)");
    if (std::regex_search(s, m, target) && std::string(m[1]) != "bx" &&
        std::string(m[1]) != "blx" + std::string()) {
        s = std::string(m[1]) + " " + std::to_string(std::stoull(m[2], nullptr, 16));
    } else if (std::regex_search(s, m, std::regex(R"(^(blx)\s+#?([0-9a-f]{3,})$)"))) {
        s = std::string(m[1]) + " " + std::to_string(std::stoull(m[2], nullptr, 16));
    }
    return Finish(s);
}

// Branch targets on our side are hexadecimal without "#" (ARM) or with it (Thumb).
std::string OursBranch(std::string s) {
    std::smatch m;
    static const std::regex target(R"(^(b\w*) #?([0-9a-f]+)$)");
    if (std::regex_search(s, m, target))
        s = std::string(m[1]) + " " + std::to_string(std::stoull(m[2], nullptr, 16));
    return s;
}

// Forms where our text differs from the toolchain's on purpose.
bool Deliberate(const std::string& theirs, bool thumb) {
    static const std::regex skip(R"(^(\.word|\.short|\.byte|udf|ldrd|strd|cdp|ldc|stc|mrc2|mcr2|bkpt))");
    if (std::regex_search(theirs, skip)) return true;
    if (!thumb && theirs.rfind("swi", 0) == 0) return true; // the upper comment byte only
    static const std::regex lsl0(R"(^mov r[0-7], r[0-7]$)");
    if (thumb && std::regex_search(theirs, lsl0)) return true; // LSL #0
    return theirs.find("undefined") != std::string::npos;
}

struct Line {
    u32 address;
    std::vector<u32> halves; // one ARM word, or one or two Thumb halfwords
    bool thumb;
    std::string text;
};

std::vector<Line> Objdump(const std::string& elf) {
    std::vector<Line> lines;
    FILE* p = popen(("arm-none-eabi-objdump -d '" + elf + "' 2>/dev/null").c_str(), "r");
    if (!p) return lines;
    static const std::regex row(R"(^\s*([0-9a-f]+):\t([0-9a-f]{4,8})(?: ([0-9a-f]{4}))?\s*\t(.*)$)");
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string s(buf);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        std::smatch m;
        if (!std::regex_match(s, m, row)) continue;
        Line l{u32(std::stoul(m[1], nullptr, 16)),
               {u32(std::stoul(m[2], nullptr, 16))},
               m[2].length() == 4,
               m[4]};
        if (m[3].matched) l.halves.push_back(u32(std::stoul(m[3], nullptr, 16)));
        lines.push_back(l);
    }
    pclose(p);
    return lines;
}

TEST(DisasmObjdump, AgreesOnEveryInstructionOfTheGuestPrograms) {
    if (std::system("arm-none-eabi-objdump --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "arm-none-eabi-objdump not installed";
    std::vector<std::string> elves;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(VL_GUEST_ROMS_DIR, ec))
        if (e.path().extension() == ".elf") elves.push_back(e.path().string());
    if (elves.empty()) GTEST_SKIP() << "no guest programs built under " << VL_GUEST_ROMS_DIR;
    int compared = 0, mismatches = 0;
    for (const std::string& elf : elves) {
        for (const Line& l : Objdump(elf)) {
            const std::string theirs = TheirsNormal(Lower(l.text), l.thumb, l.address);
            if (Deliberate(theirs, l.thumb)) continue;
            char buf[DisasmBufferSize];
            std::string ours;
            if (l.thumb) {
                ours = DisassembleThumb(l.address, l.halves[0], buf);
                if (l.halves.size() == 2) ours = DisassembleThumb(l.address + 2, l.halves[1], buf);
            } else {
                ours = DisassembleArm(l.address, l.halves[0], buf);
            }
            ours = OursBranch(OursNormal(ours));
            ++compared;
            if (ours != theirs && ++mismatches <= 40)
                ADD_FAILURE() << elf << " " << std::hex << l.address << ": ours \"" << ours << "\" objdump \""
                              << theirs << "\" (" << l.text << ")";
        }
    }
    EXPECT_EQ(mismatches, 0);
    RecordProperty("compared", compared);
    EXPECT_GT(compared, 1000);
}
} // namespace
