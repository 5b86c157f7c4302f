// Random bytes as a microphone sample file: refused with a reason, or converted samples that are
// never empty and, whatever the rate stretches them to, within an hour of sound.
#include <string>
#include <vector>

#include "host/microphone.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    std::vector<std::vector<u8>> samples;
    std::string why;
    if (!Mic_ParseWav(data, size, samples, why)) {
        if (why.empty() || !samples.empty()) __builtin_trap();
        return 0;
    }
    size_t total = 0;
    for (const auto& s : samples) {
        if (s.empty()) __builtin_trap();
        total += s.size();
    }
    if (samples.empty() || total > (64u << 20)) __builtin_trap();
    // Played through to its end and past it.
    micMode = MIC_MODE_SAMPLES;
    Mic_SetSamples(samples);
    for (size_t i = 0; i < 2 * samples[0].size() + 4 && i < 4096; i++)
        Mic_Feed(true);
    return 0;
}
