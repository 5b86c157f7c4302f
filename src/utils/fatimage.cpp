// FAT16/FAT32 image builder for the flash-card devices.
#include "utils/fatimage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "utils/calendar_time.h"
#include "utils/files.h"

namespace fs = std::filesystem;

namespace {

// Builds a FAT16 or FAT32 volume from a host folder and serves it, or an existing image file, as a
// flat range of bytes. A build scans the folder into a Node tree, picks a Layout, then lets
// FatBuilder allocate clusters and write the tables and folder entries. File contents are not
// copied: sorted extents record which host file or memory block backs each byte range. Reads look
// first at sectors written since the build, then the tables, then the extents, and give zeros
// elsewhere. When an image file is open, reads and writes go straight to it.
constexpr u32 SECTOR = 512;
constexpr u32 ROOT_ENTRIES = 512; // FAT16's fixed root folder
// FAT drivers tell FAT16 from FAT32 by the cluster count alone, so each range stays 16 clusters
// clear of the borders at 4085 and 65525. A count on the wrong side would make the tables be read
// with the wrong entry width.
constexpr u64 FAT16_MIN_CLUSTERS = 4085 + 16;
constexpr u64 FAT16_MAX_CLUSTERS = 65524 - 16;
constexpr u64 FAT32_MIN_CLUSTERS = 65525 + 16;
constexpr u64 FAT32_MAX_CLUSTERS = 4u * 1024 * 1024; // keeps the tables in memory small
constexpr u64 MAX_FILE_SIZE = 0xFFFFFFFFull;
constexpr int MAX_DEPTH = 32;

struct Node {
    std::string name; // host name (UTF-8)
    fs::path path;
    bool isDir = false;
    u64 size = 0;
    std::time_t mtime = 0;
    std::vector<Node> children;
    // Zero until clusters are allocated. It stays zero for an empty file and for the FAT16 root,
    // which lives outside the cluster area.
    u32 firstCluster = 0;
    u32 clusterCount = 0;
};

// Fills dir.children recursively, with the top folder at depth 0. False abandons the whole build:
// nesting beyond MAX_DEPTH, a file over 4 GiB - 1 byte, or an iteration error. A file whose size
// cannot be read is merely left out.
bool Scan(Node& dir, int depth, std::error_code& ec) {
    if (depth > MAX_DEPTH) return false;
    for (fs::directory_iterator it(dir.path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& e = *it;
        // Kept apart from ec, which the loop condition tests, so trouble with one entry does not
        // end the walk of the folder.
        std::error_code sec;
        // Links to folders are skipped so a loop can never make the image endless.
        if (e.is_symlink(sec) && e.is_directory(sec)) continue;
        Node n;
        n.name = e.path().filename().string();
        n.path = e.path();
        if (e.is_directory(sec)) {
            n.isDir = true;
            if (!Scan(n, depth + 1, ec)) return false;
        } else if (e.is_regular_file(sec)) {
            n.size = e.file_size(sec);
            if (sec) continue;
            if (n.size > MAX_FILE_SIZE) return false; // FAT cannot hold it
        } else {
            continue;
        }
        const auto ft = e.last_write_time(sec);
        if (CalendarTime::IsNowFixed()) {
            n.mtime = CalendarTime::NowAsTimeT(); // a repeatable run sees no host file dates
        } else if (!sec) {
            // The file clock may count from another epoch than the system clock, so the file's age
            // is taken on its own clock and applied to the system clock's present.
            const auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                ft - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
            n.mtime = std::chrono::system_clock::to_time_t(sys);
        }
        dir.children.push_back(std::move(n));
    }
    if (ec) return false;
    // Directory iteration has no defined order. Sorting makes the cluster order and the ~N numbers
    // of short names depend on the names alone, and gives EntryBytes and BuildEntries the same
    // sequence.
    std::sort(dir.children.begin(), dir.children.end(),
              [](const Node& a, const Node& b) { return a.name < b.name; });
    return true;
}

// UTF-8 to UTF-16 for long names; invalid bytes become '_'.
std::u16string ToUtf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const u8 c = static_cast<u8>(s[i]);
        u32 cp = '_';
        size_t len = 1;
        if (c < 0x80)
            cp = c;
        else if ((c >> 5) == 6 && i + 1 < s.size())
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F), len = 2;
        else if ((c >> 4) == 14 && i + 2 < s.size())
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F), len = 3;
        else if ((c >> 3) == 30 && i + 3 < s.size())
            cp =
                ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F),
            len = 4;
        i += len;
        if (cp >= 0x10000) {
            // Code points above 0xFFFF take a surrogate pair. For U+1F600 the remainder is 0xF600,
            // giving 0xD83D and then 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Tells whether a character may stand in a short name. Spaces and dots fail the test, and
// MakeShortName drops what fails instead of replacing it.
bool ShortChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("$%'-_@~`!(){}^#&", c) != nullptr;
}

struct DirEntryName {
    // Name padded with spaces to 8 bytes and extension to 3, without the dot, as it is stored on
    // disk.
    u8 shortName[11];
    bool needsLong;
};

// 8.3 name, unique within the folder (NAME~N.EXT when the long name does not fit).
DirEntryName MakeShortName(const std::string& name, std::set<std::string>& used) {
    DirEntryName r;
    std::memset(r.shortName, ' ', 11);
    const size_t dot = name.rfind('.');
    // A leading dot does not start an extension: ".profile" is all base and has an empty
    // extension.
    std::string base = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    std::string ext = (dot == std::string::npos || dot == 0) ? "" : name.substr(dot + 1);
    auto clean = [](const std::string& s) {
        std::string o;
        for (char c : s)
            if (ShortChar(c)) o.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        return o;
    };
    std::string b = clean(base), e = clean(ext);
    // Lossless means the short name alone can stand for the host name: nothing dropped, 8.3
    // lengths kept and at most one dot. Lower case also rules it out below, because short names
    // are stored in upper case.
    bool lossless = b.size() == base.size() && e.size() == ext.size() && b.size() >= 1 && b.size() <= 8 &&
                    e.size() <= 3 && std::count(name.begin(), name.end(), '.') <= 1;
    for (char c : name)
        if (std::islower(static_cast<unsigned char>(c))) lossless = false;
    if (b.empty()) b = "_";
    if (e.size() > 3) e.resize(3);
    std::string candidate;
    if (lossless) {
        candidate = b + "." + e;
        if (!used.count(candidate)) {
            used.insert(candidate);
            std::memcpy(r.shortName, b.data(), b.size());
            std::memcpy(r.shortName + 8, e.data(), e.size());
            r.needsLong = false;
            return r;
        }
    }
    // The tail takes its room from the base, so the name stays within 8 characters.
    // "longfilename.text" becomes LONGFI~1.TEX, and a second name with the same start gets
    // LONGFI~2.TEX. From ~10 on only five base characters remain; the largest tail, seven
    // characters long, still leaves one.
    for (u32 n = 1; n < 1000000; n++) {
        const std::string tail = "~" + std::to_string(n);
        std::string bb = b.substr(0, 8 - tail.size()) + tail;
        candidate = bb + "." + e;
        if (used.count(candidate)) continue;
        used.insert(candidate);
        std::memcpy(r.shortName, bb.data(), bb.size());
        std::memcpy(r.shortName + 8, e.data(), e.size());
        break;
    }
    r.needsLong = true;
    return r;
}

// Rotates the sum right by one bit and adds the next byte, modulo 256: a sum of 0x01 followed by
// 0x41 gives 0x80 + 0x41 = 0xC1. Each long-name entry carries the result, which ties it to its
// short entry; a reader ignores long names whose checksum does not match.
u8 LfnChecksum(const u8* shortName) {
    u8 sum = 0;
    for (int i = 0; i < 11; i++)
        sum = static_cast<u8>(((sum & 1) << 7) + (sum >> 1) + shortName[i]);
    return sum;
}

// Packs local time into the two FAT words. 2024-03-15 13:30:10 gives date (44 << 9) | (3 << 5) |
// 15 = 22639 and time (13 << 11) | (30 << 5) | 5 = 27589, since seconds are kept in steps of two.
void DosTime(std::time_t t, u16& date, u16& time) {
    std::tm tmv{};
    localtime_r(&t, &tmv);
    // The year field counts from 1980 and cannot go below it, so earlier times, including an mtime
    // left at 0, become 1980-01-01 00:00:00.
    if (tmv.tm_year < 80) {
        tmv.tm_year = 80, tmv.tm_mon = 0, tmv.tm_mday = 1, tmv.tm_hour = 0, tmv.tm_min = 0, tmv.tm_sec = 0;
    }
    date = static_cast<u16>(((tmv.tm_year - 80) << 9) | ((tmv.tm_mon + 1) << 5) | tmv.tm_mday);
    time = static_cast<u16>((tmv.tm_hour << 11) | (tmv.tm_min << 5) | (tmv.tm_sec / 2));
}

// Directory entries (32 bytes each) of a folder's children, with long-name entries.
std::vector<u8> BuildEntries(const Node& dir, bool isRoot, u32 selfCluster, u32 parentCluster) {
    std::vector<u8> out;
    // Appends one short entry. The cluster number is split, with the high half at offset 20 and
    // the low half at 26; under FAT16 the high half is zero.
    auto add = [&](const u8* shortName, u8 attr, u32 cluster, u32 size, std::time_t mtime) {
        u8 e[32] = {};
        std::memcpy(e, shortName, 11);
        e[11] = attr;
        u16 d, t;
        DosTime(mtime, d, t);
        WriteLE16(e, 14, t);
        WriteLE16(e, 16, d);
        WriteLE16(e, 18, d);
        WriteLE16(e, 22, t);
        WriteLE16(e, 24, d);
        WriteLE16(e, 20, static_cast<u16>(cluster >> 16));
        WriteLE16(e, 26, static_cast<u16>(cluster));
        WriteLE32(e, 28, size);
        out.insert(out.end(), e, e + 32);
    };
    if (isRoot) {
        u8 label[11];
        std::memcpy(label, "VEXLORA    ", 11);
        add(label, 0x08, 0, 0, CalendarTime::NowAsTimeT());
    } else {
        u8 dot[11], dotdot[11];
        std::memset(dot, ' ', 11);
        std::memset(dotdot, ' ', 11);
        dot[0] = '.';
        dotdot[0] = dotdot[1] = '.';
        add(dot, 0x10, selfCluster, 0, dir.mtime);
        // Folders carry size 0 in their entries; their length follows from the cluster chain.
        add(dotdot, 0x10, parentCluster, 0, dir.mtime);
    }
    std::set<std::string> used;
    for (const Node& c : dir.children) {
        DirEntryName sn = MakeShortName(c.name, used);
        if (sn.needsLong) {
            std::u16string lfn = ToUtf16(c.name);
            if (lfn.size() > 255) lfn.resize(255);
            // Each long-name entry holds 13 UTF-16 units, so 13 units need one entry and 14 need
            // two.
            const u32 parts = static_cast<u32>((lfn.size() + 12) / 13);
            const u8 sum = LfnChecksum(sn.shortName);
            // Long-name parts are stored last part first, directly before the short entry, and the
            // first one stored carries the 0x40 flag. Another order would make readers drop the
            // long name.
            for (u32 p = parts; p >= 1; p--) {
                u8 e[32] = {};
                e[0] = static_cast<u8>(p | (p == parts ? 0x40 : 0));
                e[11] = 0x0F;
                e[13] = sum;
                static const int pos[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
                for (int k = 0; k < 13; k++) {
                    const size_t idx = (p - 1) * 13 + k;
                    u16 ch =
                        idx < lfn.size() ? static_cast<u16>(lfn[idx]) : (idx == lfn.size() ? 0x0000 : 0xFFFF);
                    WriteLE16(e, pos[k], ch);
                }
                out.insert(out.end(), e, e + 32);
            }
        }
        add(sn.shortName, c.isDir ? 0x10 : 0x20, c.firstCluster, c.isDir ? 0 : static_cast<u32>(c.size),
            c.mtime);
    }
    return out;
}

// Number of directory-entry bytes a folder needs (for cluster planning).
u64 EntryBytes(const Node& dir, bool isRoot) {
    std::set<std::string> used;
    // The two slots counted up front are the "." and ".." entries; DirClusters takes one back for
    // the root. The per-child count must match what BuildEntries appends, because Fill rejects a
    // folder that outgrows its clusters.
    u64 n = 2;
    for (const Node& c : dir.children) {
        DirEntryName sn = MakeShortName(c.name, used);
        n += 1;
        if (sn.needsLong) n += (std::min<size_t>(ToUtf16(c.name).size(), 255) + 12) / 13;
    }
    (void)isRoot;
    return n * 32;
}

struct Layout {
    bool fat32 = false;
    u32 spc = 1;
    // Equals spc * SECTOR. ClustersNeeded and DirClusters divide by it, so it must be updated
    // whenever spc changes.
    u32 clusterBytes = 512;
    u64 clusters = 0;
    u32 reserved = 1;
    u32 fatSectors = 0;
    u32 rootSectors = 0; // FAT16 only
    u64 dataStart = 0;   // sector
    u64 totalSectors = 0;
};

u64 DirClusters(const Node& dir, bool isRoot, const Layout& l) {
    const u64 bytes =
        EntryBytes(dir, isRoot) - (isRoot ? 32 : 0); // the root has no "." and "..", but a label
    // Even an empty folder occupies one cluster, as its entry must point at one.
    return std::max<u64>(1, (bytes + l.clusterBytes - 1) / l.clusterBytes);
}

u64 ClustersNeeded(const Node& dir, bool isRoot, const Layout& l) {
    // The FAT16 root has its own fixed area before the data clusters, so only its children count
    // here.
    u64 total = (!isRoot || l.fat32) ? DirClusters(dir, isRoot, l) : 0;
    for (const Node& c : dir.children) {
        if (c.isDir)
            total += ClustersNeeded(c, false, l);
        else
            total += (c.size + l.clusterBytes - 1) / l.clusterBytes;
    }
    return total;
}

// Chooses the smallest cluster size whose cluster count stays within the limit for the FAT type,
// then derives the sector layout. Every field of l is set again on success, so a Layout left over
// from a failed attempt can be passed in.
bool PlanLayout(const Node& root, bool fat32, Layout& l) {
    l.fat32 = fat32;
    if (!fat32 && EntryBytes(root, true) > ROOT_ENTRIES * 32) return false;
    // Need is recounted for each size because files and folders round up to whole clusters. The 64
    // MiB of free room alone takes 131072 clusters at one sector and 65536 at two, both above the
    // FAT16 limit of 65508, so FAT16 begins at four sectors, where it takes 32768.
    for (l.spc = 1; l.spc <= 64; l.spc *= 2) {
        l.clusterBytes = l.spc * SECTOR;
        const u64 need = ClustersNeeded(root, true, l) + FatImage::BUILD_FREE_SPACE / l.clusterBytes;
        const u64 minC = fat32 ? FAT32_MIN_CLUSTERS : FAT16_MIN_CLUSTERS;
        const u64 maxC = fat32 ? FAT32_MAX_CLUSTERS : FAT16_MAX_CLUSTERS;
        if (need <= maxC) {
            // The floor keeps a small volume from falling below its type's range. With the present
            // free room the need is already higher; it would matter if BUILD_FREE_SPACE were
            // lowered.
            l.clusters = std::max(need, minC);
            break;
        }
    }
    // The loop leaves spc at 128 when no size fitted.
    if (l.spc > 64) return false;
    const u32 entrySize = fat32 ? 4 : 2;
    l.reserved = fat32 ? 32 : 1;
    // The two extra entries are the reserved numbers 0 and 1. For an empty folder as FAT16, 32768
    // clusters need 65540 bytes, so 129 sectors per table; the data then starts at 1 + 2 * 129 +
    // 32 = 291 and the volume has 291 + 32768 * 4 = 131363 sectors.
    l.fatSectors = static_cast<u32>(((l.clusters + 2) * entrySize + SECTOR - 1) / SECTOR);
    l.rootSectors = fat32 ? 0 : ROOT_ENTRIES * 32 / SECTOR;
    l.dataStart = l.reserved + 2ull * l.fatSectors + l.rootSectors;
    l.totalSectors = l.dataStart + l.clusters * l.spc;
    // The boot sector stores the sector count in 32 bits.
    return l.totalSectors <= 0xFFFFFFFFull;
}

} // namespace

// Lays the folder tree out: allocates clusters, fills tables and folder clusters, and records
// where each file's bytes come from.
class FatBuilder {
  public:
    FatBuilder(FatImage& img, const Layout& l) : img(img), l(l) {}

    // The order matters: the tables must have their full size before anything is written to them,
    // and Plan must give every node its clusters before Fill, since a folder's entries contain the
    // first clusters of its children.
    bool Build(Node& root) {
        img.tables.assign(static_cast<size_t>(l.dataStart * SECTOR), 0);
        WriteBootSector(img.tables.data());
        // Entries 0 and 1 belong to no cluster. The first repeats the media byte 0xF8 of the boot
        // sector, with the other bits set.
        SetFat(0, l.fat32 ? 0x0FFFFFF8 : 0xFFF8);
        SetFat(1, l.fat32 ? 0x0FFFFFFF : 0xFFFF);
        if (l.fat32) {
            root.clusterCount = static_cast<u32>(DirClusters(root, true, l));
            // Allocated before anything else, so the root gets cluster 2, the number
            // WriteBootSector has already stored.
            root.firstCluster = Allocate(root.clusterCount);
        }
        if (!Plan(root) || full) return false;
        if (!Fill(root, true, 0)) return false;
        if (l.fat32) {
            u8* fsinfo = img.tables.data() + SECTOR;
            WriteLE32(fsinfo, 0, 0x41615252);
            WriteLE32(fsinfo, 484, 0x61417272);
            // The free-cluster count and the place to look for the next free one. After 10
            // clusters are given out, next is 12 and the count is clusters - 10.
            WriteLE32(fsinfo, 488, static_cast<u32>(l.clusters - (next - 2)));
            WriteLE32(fsinfo, 492, static_cast<u32>(next));
            WriteLE32(fsinfo, 508, 0xAA550000);
            // Copied last, so the backup holds the finished information sector. Sectors 6 and 7
            // lie within the 32 reserved ones.
            std::memcpy(img.tables.data() + 6 * SECTOR, img.tables.data(), 2 * SECTOR); // backup boot + info
        }
        // Fill adds extents folder by folder, not by position, while ReadSector searches them by
        // start offset.
        std::sort(img.extents.begin(), img.extents.end(),
                  [](const FatImage::Extent& a, const FatImage::Extent& b) { return a.start < b.start; });
        img.builtSize = l.totalSectors * SECTOR;
        return true;
    }

  private:
    void WriteBootSector(u8* bs) {
        // The jump skips the parameter block, which ends at 0x3E for FAT16 and 0x5A for FAT32: the
        // offset is that address less the two bytes of the jump.
        const u8 jump[3] = {0xEB, static_cast<u8>(l.fat32 ? 0x58 : 0x3C), 0x90};
        std::memcpy(bs, jump, 3);
        std::memcpy(bs + 3, "VEXLORA ", 8);
        WriteLE16(bs, 0x0B, SECTOR);
        bs[0x0D] = static_cast<u8>(l.spc);
        WriteLE16(bs, 0x0E, static_cast<u16>(l.reserved));
        bs[0x10] = 2;
        WriteLE16(bs, 0x11, l.fat32 ? 0 : ROOT_ENTRIES);
        // A sector count below 65536 goes into the 16-bit field, otherwise that field is zero and
        // the 32-bit one holds it. FAT32 uses the 32-bit field whatever the size.
        const bool small = !l.fat32 && l.totalSectors < 0x10000;
        WriteLE16(bs, 0x13, small ? static_cast<u16>(l.totalSectors) : 0);
        bs[0x15] = 0xF8;
        WriteLE16(bs, 0x16, l.fat32 ? 0 : static_cast<u16>(l.fatSectors));
        WriteLE16(bs, 0x18, 63);
        WriteLE16(bs, 0x1A, 255);
        WriteLE32(bs, 0x20, small ? 0 : static_cast<u32>(l.totalSectors));
        // The closing block of drive number, serial, label and type name has the same form in both
        // types, but FAT32 places its own fields before it.
        u32 ext = 0x24;
        if (l.fat32) {
            WriteLE32(bs, 0x24, l.fatSectors);
            WriteLE16(bs, 0x28, 0);
            WriteLE16(bs, 0x2A, 0);
            WriteLE32(bs, 0x2C, 2); // root folder cluster
            WriteLE16(bs, 0x30, 1); // FS information sector
            WriteLE16(bs, 0x32, 6); // backup boot sector
            ext = 0x40;
        }
        bs[ext] = 0x80;
        bs[ext + 2] = 0x29;
        WriteLE32(bs, ext + 3, 0x56584C52);
        std::memcpy(bs + ext + 7, "VEXLORA    ", 11);
        std::memcpy(bs + ext + 18, l.fat32 ? "FAT32   " : "FAT16   ", 8);
        bs[0x1FE] = 0x55;
        bs[0x1FF] = 0xAA;
    }

    // Writes the entry to both copies of the table, which must stay identical. Numbers past the
    // last cluster, clusters + 1, are ignored.
    void SetFat(u64 cluster, u32 value) {
        if (cluster >= l.clusters + 2) return;
        for (u32 f = 0; f < 2; f++) {
            u8* fat = img.tables.data() + static_cast<u64>(l.reserved + f * l.fatSectors) * SECTOR;
            if (l.fat32)
                WriteLE32(fat, static_cast<u32>(cluster * 4), value);
            else
                WriteLE16(fat, static_cast<u32>(cluster * 2), static_cast<u16>(value));
        }
    }

    // 0 when the volume is full (planning guarantees room; this only keeps a bug from writing
    // past the tables).
    u32 Allocate(u32 count) {
        if (count == 0) return 0;
        if (next + count - 2 > l.clusters) {
            full = true;
            return 0;
        }
        const u64 first = next;
        const u32 eoc = l.fat32 ? 0x0FFFFFFF : 0xFFFF;
        for (u32 i = 0; i < count; i++)
            SetFat(first + i, i + 1 == count ? eoc : static_cast<u32>(first + i + 1));
        next += count;
        return static_cast<u32>(first);
    }

    // Data clusters are numbered from 2. With dataStart 291 and 2048-byte clusters, cluster 5
    // begins at 291 * 512 + 3 * 2048 = 155136. The argument must be at least 2.
    u64 ClusterOffset(u32 cluster) const {
        return l.dataStart * SECTOR + static_cast<u64>(cluster - 2) * l.clusterBytes;
    }

    // Allocates depth first, giving each folder its clusters before its contents. The caller must
    // also check full, as a failed Allocate does not stop this walk at once.
    bool Plan(Node& dir) {
        for (Node& c : dir.children) {
            if (next - 2 > l.clusters) return false;
            if (c.isDir) {
                c.clusterCount = static_cast<u32>(DirClusters(c, false, l));
                c.firstCluster = Allocate(c.clusterCount);
                if (!Plan(c)) return false;
            } else {
                c.clusterCount = static_cast<u32>((c.size + l.clusterBytes - 1) / l.clusterBytes);
                c.firstCluster = Allocate(c.clusterCount);
            }
        }
        return true;
    }

    bool Fill(const Node& dir, bool isRoot, u32 parentCluster) {
        const std::vector<u8> entries = BuildEntries(dir, isRoot, dir.firstCluster, parentCluster);
        if (isRoot && !l.fat32) {
            if (entries.size() > ROOT_ENTRIES * 32) return false;
            // The fixed root area is the last part of the tables, right before the first data
            // cluster.
            std::memcpy(img.tables.data() + (l.dataStart - l.rootSectors) * SECTOR, entries.data(),
                        entries.size());
        } else {
            // Folder clusters live in memory: the program may add entries to them.
            const u64 span = static_cast<u64>(dir.clusterCount) * l.clusterBytes;
            if (entries.size() > span) return false;
            // An offset is kept instead of a pointer because folderData may move each time it
            // grows.
            const s64 at = static_cast<s64>(img.folderData.size());
            img.folderData.resize(img.folderData.size() + span, 0);
            std::memcpy(img.folderData.data() + at, entries.data(), entries.size());
            img.extents.push_back({ClusterOffset(dir.firstCluster), span, at, std::string()});
        }
        for (const Node& c : dir.children) {
            if (c.isDir) {
                // A ".." entry that leads to the root holds 0, even under FAT32 where the root has
                // a real cluster.
                if (!Fill(c, false, isRoot ? 0 : dir.firstCluster)) return false;
            } else if (c.size) {
                // The length is the exact file size, so the rest of the last cluster falls in a
                // gap and reads as zeros. Empty files have no cluster and get no extent.
                img.extents.push_back({ClusterOffset(c.firstCluster), c.size, -1, c.path.string()});
            }
        }
        return true;
    }

    FatImage& img;
    // Held by reference, so the Layout must outlive the builder.
    const Layout& l;
    // Lowest cluster not yet given out; next - 2 are in use.
    u64 next = 2;
    bool full = false;
};

FatImage::~FatImage() {
    Clear();
}

void FatImage::Clear() {
    if (file) std::fclose(file);
    if (cachedFile) std::fclose(cachedFile);
    file = cachedFile = nullptr;
    cachedPath.clear();
    fileSize = 0;
    tables.clear();
    folderData.clear();
    extents.clear();
    written.clear();
    builtSize = 0;
}

u64 FatImage::Size() const {
    return file ? fileSize : builtSize;
}

bool FatImage::OpenFile(const std::string& path) {
    // The old contents go first, so a failed open leaves an empty image.
    Clear();
    // A disk image is a regular file: a pipe or a device would block the emulated card's reads.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    // This mode needs an existing file that can be both read and written, and does not truncate
    // it.
    file = std::fopen(path.c_str(), "r+b");
    if (!file) return false;
    fseeko(file, 0, SEEK_END);
    fileSize = static_cast<u64>(ftello(file));
    return true;
}

void FatImage::ReadSector(u64 sector, u8* out) {
    std::memset(out, 0, SECTOR);
    // Written sectors come first because they shadow both the tables and the extents, which stay
    // as they were built.
    auto w = written.find(sector);
    if (w != written.end()) {
        std::memcpy(out, w->second.get(), SECTOR);
        return;
    }
    const u64 off = sector * SECTOR;
    if (off < tables.size()) {
        std::memcpy(out, tables.data() + off, std::min<u64>(SECTOR, tables.size() - off));
        return;
    }
    // The extent holding this sector: the last one starting at or before it.
    auto it = std::upper_bound(extents.begin(), extents.end(), off,
                               [](u64 v, const Extent& e) { return v < e.start; });
    if (it == extents.begin()) return;
    const Extent& e = *(it - 1);
    if (off >= e.start + e.length) return;
    const u64 within = off - e.start;
    // The last sector of a file may be partly filled: for 700 bytes, the second sector takes 188
    // and the remaining 324 stay zero.
    const u32 n = static_cast<u32>(std::min<u64>(SECTOR, e.length - within));
    if (e.memOffset >= 0) {
        std::memcpy(out, folderData.data() + e.memOffset + within, n);
        return;
    }
    // One host file is kept open so that reading it sector by sector does not reopen it each time.
    // The path is remembered even if opening failed, so no new attempt is made until another file
    // has been read.
    if (cachedPath != e.path) {
        if (cachedFile) std::fclose(cachedFile);
        cachedFile = std::fopen(e.path.c_str(), "rb");
        cachedPath = e.path;
    }
    // A host file that vanished or shrank since the build reads as zeros.
    if (cachedFile && fseeko(cachedFile, static_cast<off_t>(within), SEEK_SET) == 0)
        std::fread(out, 1, n, cachedFile);
}

u32 FatImage::Read(u64 offset, void* buffer, u32 count) {
    u8* out = static_cast<u8*>(buffer);
    // The whole buffer is cleared, not just the part inside the image, so a short result still
    // leaves defined bytes.
    std::memset(out, 0, count);
    const u64 size = Size();
    if (offset >= size) return 0;
    const u32 n = static_cast<u32>(std::min<u64>(count, size - offset));
    if (file) {
        // Positioning before each transfer is also what C streams require when a file opened for
        // update switches between reading and writing.
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
        return static_cast<u32>(std::fread(out, 1, n, file));
    }
    u8 sec[SECTOR];
    for (u32 done = 0; done < n;) {
        const u64 pos = offset + done;
        const u32 inSec = static_cast<u32>(pos % SECTOR);
        // Each step stops at a sector boundary: 100 bytes from offset 1000 are 24 from sector 1
        // and 76 from sector 2.
        const u32 chunk = std::min<u32>(n - done, SECTOR - inSec);
        ReadSector(pos / SECTOR, sec);
        std::memcpy(out + done, sec + inSec, chunk);
        done += chunk;
    }
    return n;
}

u32 FatImage::Write(u64 offset, const void* buffer, u32 count) {
    const u64 size = Size();
    if (offset >= size) return 0;
    const u32 n = static_cast<u32>(std::min<u64>(count, size - offset));
    if (file) {
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
        const u32 w = static_cast<u32>(std::fwrite(buffer, 1, n, file));
        std::fflush(file);
        return w;
    }
    const u8* in = static_cast<const u8*>(buffer);
    for (u32 done = 0; done < n;) {
        const u64 pos = offset + done;
        const u64 sector = pos / SECTOR;
        const u32 inSec = static_cast<u32>(pos % SECTOR);
        const u32 chunk = std::min<u32>(n - done, SECTOR - inSec);
        auto it = written.find(sector);
        if (it == written.end()) {
            std::unique_ptr<u8[]> fresh(new u8[SECTOR]);
            // A sector's first write starts from its present contents, so the bytes around a
            // partial write survive. The copy is complete before it enters the map, where
            // ReadSector would find it first.
            ReadSector(sector, fresh.get());
            it = written.emplace(sector, std::move(fresh)).first;
        }
        u8* slot = it->second.get();
        std::memcpy(slot + inSec, in + done, chunk);
        done += chunk;
    }
    return n;
}

bool FatImage::SaveToFile(const std::string& path) {
    std::string why;
    FILE* out = OpenOutputFile(path, why);
    if (!out) return false;
    std::vector<u8> buf(1 << 20);
    bool ok = true;
    // Going through Read means that sectors written since the build are saved too. The last block
    // is cut to what remains.
    for (u64 pos = 0; pos < Size() && ok; pos += buf.size()) {
        const u32 n = static_cast<u32>(std::min<u64>(buf.size(), Size() - pos));
        Read(pos, buf.data(), n);
        ok = std::fwrite(buf.data(), 1, n, out) == n;
    }
    // The close comes first in the test so it happens even after a failed write, and its result
    // counts because buffered data may only fail to reach the disk then.
    return std::fclose(out) == 0 && ok;
}

bool FatImage::BuildFromDirectory(FatImage* image, const std::string& folder) {
    return BuildFromDirectory(image, folder, Kind::AUTO);
}

bool FatImage::BuildFromDirectory(FatImage* image, const std::string& folder, Kind kind) {
    if (!image) return false;
    image->Clear();
    Node root;
    root.path = folder;
    root.isDir = true;
    std::error_code ec;
    if (!fs::is_directory(root.path, ec) || !Scan(root, 0, ec)) return false;
    Layout l;
    bool planned = false;
    // AUTO tries FAT16 and falls back to FAT32; naming a kind rules the other out, so the build
    // fails if that one does not fit.
    if (kind != Kind::FAT32) planned = PlanLayout(root, false, l);
    if (!planned && kind != Kind::FAT16) planned = PlanLayout(root, true, l);
    if (!planned) return false;
    FatBuilder b(*image, l);
    if (!b.Build(root)) {
        // Build may stop with tables and extents partly filled, so they are dropped.
        image->Clear();
        return false;
    }
    return true;
}
