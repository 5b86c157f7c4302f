#pragma once
// The emulator options both front ends take on the command line, applied to the console: given
// on the command line they win over the front end's settings file for that run (and are not
// written back to it). Options not given leave the settings as they are.
#include <string>
#include <vector>

struct CmdLineOptions;

// The core settings (processors, timing, recompiler, BIOS, firmware, clock, sound unit) and the
// texture and OpenGL renderer options; before InitSystem and before a game loads.
void SystemOptions_ApplyToSettings(const CmdLineOptions& o);
// The slot devices and the rendering resolution, which exist only after InitSystem. The files the
// run reads (the options' inputs and scripts, the front end's own) are where no save or its
// ".bak" may go.
void SystemOptions_ApplySlots(const CmdLineOptions& o, const std::vector<std::string>& scripts = {});
void SystemOptions_ApplyResolution(const CmdLineOptions& o);
