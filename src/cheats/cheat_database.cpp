/*
 * Turns one game's block of an R4 cheat file into a list of Action Replay entries. LoadForGame
 * drives the path: Open checks the header and detects scrambling, FindGame walks the table and
 * records the block's place and size, ReadGameCheats parses the block into folders and cheats, and
 * ConvertEntries makes the entries. Reads after the header go through ReadAt, which hides the
 * scrambling by using the flag set in Open and one kept block. Open has to succeed before a search
 * can find anything, and it discards the results of the previous file.
 */
#include "cheats/cheat_database.h"

#include <cstring>
#include "addons/loaded_rom.h"

// Every position, count and text below is bounded by the game's block: a database is outside
// data, and a wrong offset must give an error, never a read past the buffer or a huge allocation.
namespace {
// The array holds 13 bytes with its terminator, so comparisons use MAGIC_SIZE instead of sizeof.
constexpr char MAGIC[] = "R4 CheatCode";
constexpr size_t MAGIC_SIZE = 12;
// Four bytes of game code, four of CRC key and eight of block offset.
constexpr u32 TABLE_ENTRY_SIZE = 16;
constexpr u32 ITEM_KIND_FOLDER = 1;
constexpr u32 SCRAMBLE_BLOCK = 512;
constexpr u16 SCRAMBLE_SEED = 0x484A;

constexpr u32 Bit(u32 v, int n) {
    return (v >> n) & 1;
}

// Built byte by byte, so neither the alignment of p nor the host's byte order matters; the casts
// keep the shift by 24 out of signed arithmetic.
u32 Le32(const u8* p) {
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}
u64 Le64(const u8* p) {
    return (u64)Le32(p) | (u64)Le32(p + 4) << 32;
}
// 5 becomes 8 and 8 stays 8. The 64-bit width keeps a position near 4 GB from wrapping to 0.
u64 AlignUp4(u64 v) {
    return (v + 3) & ~(u64)3;
}

// Text at pos ending before limit; false when no terminator lies inside.
bool TextAt(const std::vector<u8>& buf, u32 pos, u32 limit, std::string& out, u32& end) {
    // This test also keeps limit - pos from wrapping. The caller must pass a limit no larger than
    // the buffer. On success end is the terminator's position, so a following text starts at end +
    // 1.
    if (pos >= limit) return false;
    const void* nul = std::memchr(buf.data() + pos, 0, limit - pos);
    if (!nul) return false;
    end = (u32)(static_cast<const u8*>(nul) - buf.data());
    out.assign(reinterpret_cast<const char*>(buf.data() + pos), end - pos);
    return true;
}
} // namespace

namespace {
// The key register starts every block from the seed and the block number; each byte is
// combined with eight of its bits, and the register then steps on the byte as it stands in the
// file.
u8 KeyMask(u16 key) {
    // Block 0 starts with key 0x484A, whose bits 14, 11, 6 and 1 are among those picked, which
    // gives the mask 0xA6.
    return (u8)(Bit(key, 14) << 7 | Bit(key, 12) << 6 | Bit(key, 11) << 5 | Bit(key, 9) << 4 |
                Bit(key, 7) << 3 | Bit(key, 6) << 2 | Bit(key, 1) << 1 | Bit(key, 0));
}
u16 StepKey(u16 key, u8 stored) {
    // The stored byte is mixed into the key's high half, and the result sits in the top 16 bits of
    // k. After the loop, bit n of x is the parity of bits n to 31 of k. The next key thus depends
    // on the bytes before it in the block, so decoding cannot start in mid-block.
    const u32 k = ((u32)stored << 8 ^ key) << 16;
    u32 x = k;
    for (int j = 1; j < 32; j++)
        x ^= k >> j;
    return (u16)(Bit(x, 23) << 15 | Bit(k, 22) << 14 | Bit(k, 21) << 13 | Bit(k, 20) << 12 |
                 Bit(k, 19) << 11 | Bit(k, 18) << 10 | (Bit(k, 17) ^ Bit(x, 31)) << 9 |
                 (Bit(k, 16) ^ Bit(x, 30)) << 8 | (Bit(k, 30) ^ Bit(k, 29)) << 7 |
                 (Bit(k, 29) ^ Bit(k, 28)) << 6 | (Bit(k, 28) ^ Bit(k, 27)) << 5 |
                 (Bit(k, 27) ^ Bit(k, 26)) << 4 | (Bit(k, 26) ^ Bit(k, 25)) << 3 |
                 (Bit(k, 25) ^ Bit(k, 24)) << 2 | (Bit(k, 25) ^ Bit(x, 26)) << 1 | (Bit(k, 24) ^ Bit(x, 25)));
}
template <bool SCRAMBLE> void RunScrambler(u8* buf, size_t len, u32 firstBlock) {
    for (size_t at = 0; at < len; at += SCRAMBLE_BLOCK) {
        // Only the low 16 bits of the block number take part, so block 65536 starts with the same
        // key as block 0.
        u16 key = (u16)((firstBlock + at / SCRAMBLE_BLOCK) ^ SCRAMBLE_SEED);
        const size_t end = len - at < SCRAMBLE_BLOCK ? len : at + SCRAMBLE_BLOCK;
        for (size_t i = at; i < end; i++) {
            // Both directions apply the same XOR and differ only in which value is the file's
            // byte: the input when descrambling, the result when scrambling. It must be taken
            // before buf[i] changes.
            const u8 stored = SCRAMBLE ? (u8)(buf[i] ^ KeyMask(key)) : buf[i];
            buf[i] ^= KeyMask(key);
            key = StepKey(key, stored);
        }
    }
}
} // namespace

// buf must begin at a block boundary, while len may end inside a block, because the key runs from
// front to back.
void CheatDatabase::DescrambleBlock(u8* buf, size_t len, u32 firstBlock) {
    RunScrambler<false>(buf, len, firstBlock);
}
void CheatDatabase::ScrambleBlock(u8* buf, size_t len, u32 firstBlock) {
    RunScrambler<true>(buf, len, firstBlock);
}

bool CheatDatabase::ReadRaw(u64 pos, void* out, size_t n) {
    // Comparing n with the bytes left, after pos is known to be inside, avoids a sum pos + n that
    // could wrap.
    if (!file || pos > fileSize || n > fileSize - pos) return false;
    if (fseeko(file, (off_t)pos, SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, file) == n;
}

// Serves plain files directly. In a scrambled file the read starts at the beginning of the block
// holding pos, since the key has to be stepped from there.
bool CheatDatabase::ReadAt(u64 pos, void* out, size_t n) {
    if (!scrambled) return ReadRaw(pos, out, n);
    // Checked before the sizes below are derived, so that a bad n cannot cause a large allocation.
    if (!file || pos > fileSize || n > fileSize - pos) return false;
    u8* dst = static_cast<u8*>(out);
    const u64 first = pos / SCRAMBLE_BLOCK;
    // A small read within one block (the game table's entries) comes from the kept block.
    if (n <= SCRAMBLE_BLOCK && (pos + n - 1) / SCRAMBLE_BLOCK == first && n > 0) {
        if (cachedBlock != (s64)first) {
            const u64 start = first * SCRAMBLE_BLOCK;
            // The file's last block may be shorter than 512 bytes.
            const u64 len = fileSize - start < SCRAMBLE_BLOCK ? fileSize - start : SCRAMBLE_BLOCK;
            if (!ReadRaw(start, cache, (size_t)len)) return false;
            DescrambleBlock(cache, (size_t)len, (u32)first);
            cachedBlock = (s64)first;
        }
        std::memcpy(dst, cache + (pos - first * SCRAMBLE_BLOCK), n);
        return true;
    }
    const u64 start = first * SCRAMBLE_BLOCK;
    const u64 end = pos + n;
    // For pos = 1000 and n = 600 the read starts at 512 and takes 1088 bytes, and the wanted part
    // begins at 488 in tmp.
    std::vector<u8> tmp((size_t)(end - start));
    if (!ReadRaw(start, tmp.data(), tmp.size())) return false;
    DescrambleBlock(tmp.data(), tmp.size(), (u32)first);
    std::memcpy(dst, tmp.data() + (pos - start), n);
    return true;
}

int CheatDatabase::Open(const std::string& p) {
    Close();
    file = std::fopen(p.c_str(), "rb");
    if (!file) {
        std::printf("ERROR: Failed to open the cheat database.\n");
        return error = CHEATDB_CANNOT_OPEN;
    }
    // If seeking or telling the position fails, the size stays 0 and the file is refused as having
    // a bad header.
    fileSize = 0;
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t end = ftello(file);
        if (end > 0) fileSize = (u64)end;
    }
    if (fileSize < MAGIC_SIZE) {
        std::printf("ERROR: Failed to validate the file header.\n");
        return error = CHEATDB_BAD_HEADER;
    }
    if (fileSize < CHEATDB_TABLE_OFFSET) {
        std::printf("ERROR: No FAT entries found.\n");
        return error = CHEATDB_BAD_HEADER;
    }
    u8 head[CHEATDB_TABLE_OFFSET];
    scrambled = false;
    cachedBlock = -1;
    bool valid = ReadRaw(0, head, sizeof head);
    if (valid && std::memcmp(head, MAGIC, MAGIC_SIZE) != 0) {
        // The header is tried as plain first. Its 256 bytes are only the front half of block 0,
        // which is enough to descramble them.
        DescrambleBlock(head, sizeof head, 0);
        valid = scrambled = std::memcmp(head, MAGIC, MAGIC_SIZE) == 0;
    }
    if (!valid) {
        std::fclose(file);
        file = nullptr;
        scrambled = false;
        std::printf("ERROR: Failed to validate the file header.\n");
        return error = CHEATDB_BAD_HEADER;
    }
    format = "R4";
    const u8* text = head + 16;
    const void* nul = std::memchr(text, 0, sizeof head - 16);
    // The description takes up to 240 bytes, and the whole field when it has no terminator.
    description.assign(reinterpret_cast<const char*>(text), nul ? (const u8*)nul - text : sizeof head - 16);
    path = p;
    return error = CHEATDB_OK;
}

// Walks the table until an entry or its successor has offset 0, or the file ends. Blocks carry no
// size of their own, so it is derived from the next entry's offset.
int CheatDatabase::FindGame(const char code[4], u32 crcKey) {
    if (!file) return 0;
    for (u64 pos = CHEATDB_TABLE_OFFSET; pos <= fileSize && fileSize - pos >= TABLE_ENTRY_SIZE;
         pos += TABLE_ENTRY_SIZE) {
        u8 cur[TABLE_ENTRY_SIZE], next[TABLE_ENTRY_SIZE] = {};
        if (!ReadAt(pos, cur, sizeof cur)) return 0;
        const u64 offset = Le64(cur + 8);
        if (offset == 0) return 0;
        // An entry that cannot be read counts as zero, which makes the current one the last.
        if (!ReadAt(pos + TABLE_ENTRY_SIZE, next, sizeof next)) std::memset(next, 0, sizeof next);
        const u64 nextOffset = Le64(next + 8);
        // A block outside the file, or an end before its start, has no size.
        u64 size = 0;
        // With offset 0x1000 and the next at 0x1800 the size is 0x800, cut to what the file holds.
        // The last block takes the rest of the file, up to CHEATDB_LAST_BLOCK_MAX.
        if (offset < fileSize) {
            const u64 rest = fileSize - offset;
            if (nextOffset == 0)
                size = rest < CHEATDB_LAST_BLOCK_MAX ? rest : CHEATDB_LAST_BLOCK_MAX;
            else if (nextOffset > offset)
                size = nextOffset - offset < rest ? nextOffset - offset : rest;
        }
        if (size != 0 && Le32(cur + 4) == crcKey && std::memcmp(cur, code, 4) == 0) {
            // A repeated search finds the existing record and adds no duplicate.
            for (const CheatDatabaseGame& g : games)
                if (g.crcKey == crcKey && std::memcmp(g.code, code, 4) == 0) return 1;
            CheatDatabaseGame g;
            g.offset = offset;
            // Keeps the cast to u32 exact and leaves room for rounding block positions up without
            // a wrap.
            if (size > 0xFFFFFFF0u) return 0;
            g.size = (u32)size;
            g.crcKey = crcKey;
            std::memcpy(g.code, code, 4);
            // The result is not needed here: ReadGameCheats parses the head again and fails if it
            // does not fit.
            ReadGameEntry(g);
            games.push_back(std::move(g));
            return 1;
        }
        if (nextOffset == 0) return 0;
    }
    return 0;
}

// Title, item count and the first item's position; false when they do not fit the block.
bool CheatDatabase::ReadGameEntry(CheatDatabaseGame& g) {
    const u32 n = g.size < CHEATDB_HEADER_READ_MAX ? g.size : CHEATDB_HEADER_READ_MAX;
    std::vector<u8> head(n);
    if (!ReadAt(g.offset, head.data(), n)) return false;
    u32 end = 0;
    if (!TextAt(head, 0, n, g.title, end)) {
        g.title.clear();
        return false;
    }
    // The rounding is done on the file position, not the block position: with offset 0x1002 and a
    // five-letter title the count lies at block position 6.
    const u64 countAt = AlignUp4(g.offset + end + 1) - g.offset;
    if (countAt + 4 > n) return false;
    g.itemCount = Le32(head.data() + countAt);
    // Skips the count word and the 32 bytes after it. The sum may exceed the block, which
    // ReadGameCheats checks before using it.
    g.firstItem = (u32)countAt + 36;
    return true;
}

bool CheatDatabase::ReadGameCheats(CheatDatabaseGame& g) {
    g.items.clear();
    g.cheatCount = 0;
    g.block.assign((size_t)g.size + 8, 0);
    // A failed parse leaves the game with no block and no items, so half-read data cannot be
    // converted.
    auto fail = [&g] {
        g.block.clear();
        g.block.shrink_to_fit();
        g.items.clear();
        g.cheatCount = 0;
        return false;
    };
    if (!ReadAt(g.offset, g.block.data(), g.size)) return fail();
    if (!ReadGameEntry(g) || g.firstItem > g.size) return fail();
    // Each item takes at least a header word and two terminators.
    if (g.itemCount > (g.size - g.firstItem) / 6) return fail();

    int folder = -1;        // current folder, -1 the root
    u32 toCome = 0;         // items still to come in it
    std::vector<u32> stack; // the same for enclosing folders
    u32 pos = g.firstItem;
    g.items.reserve(g.itemCount);
    for (u32 i = 0; i < g.itemCount; i++) {
        if (pos > g.size || g.size - pos < 4) return fail();
        const u32 header = Le32(g.block.data() + pos);
        CheatDatabaseItem item;
        item.parent = folder;
        u32 nameEnd = 0, noteEnd = 0;
        if (!TextAt(g.block, pos + 4, g.size, item.name, nameEnd)) return fail();
        if (!TextAt(g.block, nameEnd + 1, g.size, item.note, noteEnd)) return fail();
        // The low 24 bits are the number of items for a folder, and for a cheat its length in
        // words after the header.
        const u32 n = header & 0xFFFFFF;
        const u32 afterNote = (u32)AlignUp4(noteEnd + 1);
        if (header >> 28 == ITEM_KIND_FOLDER) {
            item.folder = true;
            g.items.push_back(std::move(item));
            if (n > 0 && toCome > 1) stack.push_back(toCome - 1);
            folder = (int)g.items.size() - 1;
            toCome = n;
            pos = afterNote;
        } else {
            // The code words lie inside the cheat's own n + 1 words, which lie inside the block.
            const u64 next = (u64)pos + ((u64)n + 1) * 4;
            // The name and note searches are bounded only by the block, so this also rejects texts
            // that run past the cheat's own end. A cheat at 100 with n = 7 ends at 132.
            if (next > g.size || (u64)afterNote + 4 > next) return fail();
            item.codeCount = Le32(g.block.data() + afterNote);
            item.codesAt = afterNote + 4;
            if ((u64)item.codesAt + (u64)item.codeCount * 4 > next) return fail();
            g.items.push_back(std::move(item));
            g.cheatCount++;
            // Continues from the declared length, so words between the last code and the next item
            // are passed over.
            pos = (u32)next;
            // At the root nothing is being counted; setting 1 makes the decrement reach 0 instead
            // of wrapping.
            if (folder < 0) toCome = 1;
            toCome--;
        }
        if (toCome == 0) {
            folder = folder < 0 ? -1 : g.items[folder].parent;
            if (!stack.empty()) {
                toCome = stack.back();
                stack.pop_back();
            }
        }
    }
    return true;
}

// Joins the parts as "Folder [folder note]: Cheat | cheat note", dropping the separators of empty
// parts. The limit counts bytes.
void CheatDatabase::ComposeDescription(const std::string& folderName, const std::string& folderNote,
                                       const std::string& cheatName, const std::string& cheatNote,
                                       CheatEntry& e) {
    std::string d;
    d += folderName;
    if (!folderNote.empty()) {
        if (!folderName.empty()) d += " ";
        d += "[" + folderNote + "]";
    }
    if (!folderName.empty() || !folderNote.empty()) d += ": ";
    d += cheatName;
    if (!cheatNote.empty()) {
        if (!cheatName.empty()) d += " | ";
        d += cheatNote;
    }
    if (d.size() > CHEAT_DESCRIPTION_MAX) d.resize(CHEAT_DESCRIPTION_MAX);
    e.description = std::move(d);
}

// File order is depth-first order, since a folder's items follow it.
size_t CheatDatabase::ConvertEntries(const CheatDatabaseGame& g) {
    entries.clear();
    for (const CheatDatabaseItem& it : g.items) {
        // Cheats with too many pairs are left out whole, not shortened, so the result can be
        // smaller than cheatCount.
        if (it.folder || it.codeCount / 2 > CHEAT_MAX_PAIRS) continue;
        CheatEntry& e = entries.emplace_back();
        static const std::string none;
        const CheatDatabaseItem* parent = it.parent >= 0 ? &g.items[it.parent] : nullptr;
        ComposeDescription(parent ? parent->name : none, parent ? parent->note : none, it.name, it.note, e);
        e.type = CHEAT_KIND_ACTION_REPLAY;
        // An odd last word is dropped: five code words give two pairs.
        e.count = it.codeCount / 2;
        e.codes.resize(e.count);
        const u8* words = g.block.data() + it.codesAt;
        for (u32 k = 0; k < e.count; k++) {
            e.codes[k][0] = Le32(words + k * 8);
            e.codes[k][1] = Le32(words + k * 8 + 4);
        }
        // Converted cheats start switched off.
        e.enabled = 0;
        e.size = 0;
    }
    return entries.size();
}

bool CheatDatabase::LoadForGame(const std::string& p) {
    char code[4];
    std::memcpy(code, loadedRom.HeaderBytes() + HDR_GAME_CODE, 4);
    return LoadForGame(p, code, loadedRom.headerCrcComplement);
}

// On failure the error member tells the cause. A game whose cheats yield no entries counts as a
// failed read.
bool CheatDatabase::LoadForGame(const std::string& p, const char code[4], u32 crcKey) {
    if (Open(p) != CHEATDB_OK) return false;
    // The result is not tested, because the loop below finds no match when the game is absent.
    FindGame(code, crcKey);
    for (CheatDatabaseGame& g : games) {
        if (g.crcKey != crcKey || std::memcmp(g.code, code, 4) != 0) continue;
        if (!ReadGameCheats(g)) {
            std::printf("ERROR: Failed to read game entries from file.\n");
            error = CHEATDB_READ_FAILED;
            return false;
        }
        if (ConvertEntries(g) == 0) {
            std::printf("ERROR: export cheats failed\n");
            error = CHEATDB_READ_FAILED;
            return false;
        }
        // The pointer refers to an element of games, so it holds only while that vector is not
        // changed.
        current = &g;
        return true;
    }
    // The precision of 4 is needed because code has no terminator.
    std::printf("ERROR: Cheat for game code '%.4s' not found in database.\n", code);
    error = CHEATDB_GAME_NOT_FOUND;
    return false;
}

// May be called repeatedly. The error code is kept, so a caller can still ask for it afterwards.
void CheatDatabase::Close() {
    if (file) std::fclose(file);
    file = nullptr;
    current = nullptr;
    entries.clear();
    games.clear();
    format = "---";
    description.clear();
    fileSize = 0;
    scrambled = false;
    cachedBlock = -1;
}
