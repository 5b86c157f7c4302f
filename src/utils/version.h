#pragma once
// Version lines shown by the front ends.

const char* Version_GetVersionString();  // "VexLora 0.1.0"
const char* Version_GetCompilerString(); // e.g. "GCC 12.2.0"
const char* Version_GetRevisionString(); // source revision, or "unknown"
