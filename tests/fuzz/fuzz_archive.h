// What every archive fuzz target does with an archive it could open: each member read whole in
// two parts, then again after going back to it.
#pragma once

#include <vector>

#include "archive/archive_extractor.h"

inline void FuzzArchiveMembers(ArchiveExtractor& x) {
    for (int n = 0; !x.Done() && n < 64; n++) {
        if (!x.Stat() && x.Size() <= Archive_MemberSizeLimit()) {
            std::vector<u8> bytes((size_t)x.Size());
            const s64 half = x.Size() / 2;
            if (!x.ReadMember(bytes.data(), half)) (void)x.ReadMember(bytes.data() + half, x.Size() - half);
            if (!x.SeekTo(x.Position())) (void)x.ReadMember(bytes.data(), x.Size());
        }
        if (x.Next()) break;
    }
}
