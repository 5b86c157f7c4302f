// The recompiler against the interpreter on random code: each input is a case of the
// differential checker (processor, instruction set, timing, block size, registers, status
// words and up to 24 instruction words); any difference aborts. The data memories hold safe
// bases, so loaded words used as addresses stay inside the memories compared.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "unit/recompiler/jit_checker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static jit_check::Checker checker(true);
    constexpr size_t HEAD = 4 + 16 * 4 + 8;
    if (size < HEAD + 4) return 0;
    static const u32 sizes[] = {1, 12, 100};
    jit_check::Case c;
    c.cpu = data[0] & 1;
    c.thumb = (data[0] >> 1) & 1;
    c.advanced = (data[0] >> 2) & 1;
    c.blockSize = sizes[data[1] % 3];
    static const u32 places[2][2] = {{jit_check::MAIN_CODE, 0x00004000}, {jit_check::MAIN_CODE, 0x03804000}};
    c.codeAddress = places[c.cpu][data[2] & 1];
    const u8* p = data + 4;
    for (u32& r : c.R) {
        std::memcpy(&r, p, 4);
        p += 4;
        const u32 region = (r >> 24) & 0xF;
        if (region >= 4 && region < 0xF) r = (r & ~0x0F000000u) | ((region & 3) << 24);
    }
    static const u8 modes[] = {MODE_USR, MODE_SYS, MODE_FIQ, MODE_IRQ, MODE_SVC, MODE_ABT, MODE_UND};
    u32 flags;
    std::memcpy(&flags, p, 4);
    std::memcpy(&c.spsr, p + 4, 4);
    p += 8;
    c.cpsr = (flags & 0xF8000000) | modes[(flags & 0xFF) % 7] | (c.thumb ? (u32)CPSR_T : 0u);
    const size_t words = (size - HEAD) / 4 > 24 ? 24 : (size - HEAD) / 4;
    for (size_t k = 0; k < words; ++k) {
        u32 w;
        std::memcpy(&w, p + 4 * k, 4);
        if (c.thumb) {
            c.code.push_back(w & 0xFFFF);
            c.code.push_back(w >> 16);
        } else {
            c.code.push_back(w);
        }
    }
    const std::string d = checker.Check(c);
    if (!d.empty()) {
        std::fprintf(stderr, "recompiler differs from the interpreter: %s\n", d.c_str());
        std::abort();
    }
    return 0;
}
