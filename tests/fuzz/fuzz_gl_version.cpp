// The driver's GL_VERSION text: the version token is found and read without reading past the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "opengl/gl_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A NUL-terminated copy of exactly the input, so the sanitizer sees a read past its end.
    const std::string text(reinterpret_cast<const char*>(data), size);
    u32 major = 0, minor = 0, revision = 0;
    OpenGL_ParseVersion(text.c_str(), &major, &minor, &revision);
    OpenGL_ParseVersion(text.c_str(), nullptr, &minor, nullptr);
    return 0;
}
