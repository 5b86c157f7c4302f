#include "utils/version.h"

#ifndef VEXLORA_VERSION
#define VEXLORA_VERSION "0.0.0"
#endif
#ifdef VL_HAVE_REVISION_HEADER
#include "vl_revision.h"
#endif
#ifndef VEXLORA_REVISION
#define VEXLORA_REVISION "unknown"
#endif

#define VL_STR2(x) #x
#define VL_STR(x) VL_STR2(x)

const char* Version_GetVersionString() {
    return "VexLora " VEXLORA_VERSION;
}

const char* Version_GetCompilerString() {
#if defined(__clang__)
    return "Clang " __clang_version__;
#elif defined(__GNUC__)
    return "GCC " VL_STR(__GNUC__) "." VL_STR(__GNUC_MINOR__) "." VL_STR(__GNUC_PATCHLEVEL__);
#else
    return "unknown compiler";
#endif
}

const char* Version_GetRevisionString() {
    return VEXLORA_REVISION;
}
