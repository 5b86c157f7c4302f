// Command-line parser: arbitrary argument vectors must parse or fail cleanly; what parses holds
// no option as a value and only a known slot-1 device; video filter names give known types. The
// same vectors go through the headless runner's own options too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "filters/frame_filter.h"
#include "frontend/headless/runner_options.h"
#include "utils/calendar_time.h"
#include "utils/cmdline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // NUL bytes split the input into arguments.
    std::vector<std::string> args = {"vexlora"};
    std::string cur;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(cur);
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());

    CmdLineOptions o;
    o.extraSpecs = {{"frames", true, "N", "frames"}, {"trace", false, "", "trace"}};
    if (CmdLine_Parse(o, static_cast<int>(argv.size()), argv.data())) {
        // No option ever takes the next option as its value.
        for (const std::string* v : {&o.saveDb, &o.trovixImport, &o.biosArm9, &o.biosArm7, &o.firmwarePath,
                                     &o.slot1, &o.slot1FatDir, &o.cflashImage, &o.cflashPath, &o.gbaSlotRom,
                                     &o.playMovie, &o.recordMovie, &o.render3d, &o.consoleType})
            if (v->rfind("--", 0) == 0) __builtin_trap();
        // Nor an empty one: a flag stores 0 or 1, a value is never empty.
        for (const auto& [name, value] : o.extraValues)
            if (value.rfind("--", 0) == 0 || value.empty()) __builtin_trap();
        if (CmdLine_Validate(o)) {
            static const char* const DEVICES[] = {"",           "NONE",         "RETAIL",     "R4",
                                                  "RETAILNAND", "RETAILMCDROM", "RETAILDEBUG"};
            bool known = false;
            for (const char* d : DEVICES)
                known |= o.slot1 == d;
            if (!known) __builtin_trap();
            CmdLine_Apply(o);
        }
    }
    (void)CmdLine_HelpText(o);
    // The runner's: what it takes is never an option, and a taken name is never empty.
    CmdLineOptions r;
    RunnerOptions ro;
    AddRunnerOptions(r, ro);
    if (CmdLine_Parse(r, static_cast<int>(argv.size()), argv.data())) {
        for (const std::string* v :
             {&ro.keys, &ro.touch, &ro.screenshot, &ro.screenshotDir, &ro.batteryDir, &ro.startTime, &ro.wav,
              &ro.saveState, &ro.loadState, &ro.cheats, &ro.micWav, &ro.cheatDb, &ro.applyCheats,
              &ro.wifiMode, &ro.wifiAddress, &ro.gdbAddress, &ro.movieSram, &ro.videoFilter})
            if (v->rfind("--", 0) == 0) __builtin_trap();
        for (const std::string& script : ro.lua)
            if (script.empty() || script.rfind("--", 0) == 0) __builtin_trap();
        if (!ro.screenshotDir.empty() && ro.screenshotEvery < 1) __builtin_trap();
        if (ro.gdbPorts[0] > 65535 || ro.gdbPorts[1] > 65535) __builtin_trap();
    }
    (void)CmdLine_HelpText(r);
    // Each argument also as a --start-time value: a parsed time must read back as written.
    for (const std::string& a : args) {
        CalendarTime t;
        if (!CalendarTime::Parse(a, t)) continue;
        char back[32];
        std::snprintf(back, sizeof(back), "%04d-%02d-%02d%c%02d:%02d:%02d", t.Year(), t.Month(), t.Day(),
                      a[10], t.Hour(), t.Minute(), t.Second());
        if (a != back) __builtin_trap();
    }
    // Each argument also as a --video-filter name: a type is always one of the table's.
    for (const std::string& a : args) {
        u32 type = 0;
        if (FilterType_FromName(a, type) && type >= FILTER_TYPE_COUNT) __builtin_trap();
    }
    return 0;
}
