#include "gpu/line_copy.h"

#include <cstring>

// Plain copies: the snapshot is read back only by the same thread's change check, so no streaming
// store (and no fence for it) is needed.
void CopyBlock512(void* dst, const void* src) {
    std::memcpy(dst, src, 512);
}
void CopyBlock256(void* dst, const void* src) {
    std::memcpy(dst, src, 256);
}
