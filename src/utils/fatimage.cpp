// FAT16 image builder for the flash-card devices.
#include "utils/fatimage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

FatImage::~FatImage() {
    if (file) std::fclose(file);
}

u64 FatImage::Size() const {
    return file ? fileSize : bytes.size();
}

u32 FatImage::Read(u64 offset, void* buffer, u32 count) {
    u8* out = static_cast<u8*>(buffer);
    std::memset(out, 0, count);
    const u64 size = Size();
    if (offset >= size) return 0;
    const u32 n = static_cast<u32>(std::min<u64>(count, size - offset));
    if (file) {
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
        return static_cast<u32>(std::fread(out, 1, n, file));
    }
    std::memcpy(out, bytes.data() + offset, n);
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
    std::memcpy(bytes.data() + offset, buffer, n);
    return n;
}

bool FatImage::OpenFile(const std::string& path) {
    if (file) std::fclose(file);
    bytes.clear();
    file = std::fopen(path.c_str(), "r+b");
    if (!file) return false;
    fseeko(file, 0, SEEK_END);
    fileSize = static_cast<u64>(ftello(file));
    return true;
}

namespace {

constexpr u32 SECTOR = 512;
constexpr u32 ROOT_ENTRIES = 512;
constexpr u32 MIN_CLUSTERS = 4085 + 16; // FAT16 needs at least 4085 clusters
constexpr u32 MAX_CLUSTERS = 65524 - 16;
constexpr int MAX_DEPTH = 32;

struct Node {
    std::string name; // host name (UTF-8)
    fs::path path;
    bool isDir = false;
    u64 size = 0;
    std::time_t mtime = 0;
    std::vector<Node> children;
    u32 firstCluster = 0;
    u32 clusterCount = 0;
};

bool Scan(Node& dir, int depth, std::error_code& ec) {
    if (depth > MAX_DEPTH) return false;
    for (fs::directory_iterator it(dir.path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& e = *it;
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
        } else {
            continue;
        }
        const auto ft = e.last_write_time(sec);
        if (!sec) {
            const auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                ft - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
            n.mtime = std::chrono::system_clock::to_time_t(sys);
        }
        dir.children.push_back(std::move(n));
    }
    if (ec) return false;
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
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

bool ShortChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("$%'-_@~`!(){}^#&", c) != nullptr;
}

struct DirEntryName {
    u8 shortName[11];
    bool needsLong;
};

// 8.3 name, unique within the folder (NAME~N.EXT when the long name does not fit).
DirEntryName MakeShortName(const std::string& name, std::set<std::string>& used) {
    DirEntryName r;
    std::memset(r.shortName, ' ', 11);
    const size_t dot = name.rfind('.');
    std::string base = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    std::string ext = (dot == std::string::npos || dot == 0) ? "" : name.substr(dot + 1);
    auto clean = [](const std::string& s) {
        std::string o;
        for (char c : s)
            if (ShortChar(c)) o.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        return o;
    };
    std::string b = clean(base), e = clean(ext);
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

u8 LfnChecksum(const u8* shortName) {
    u8 sum = 0;
    for (int i = 0; i < 11; i++)
        sum = static_cast<u8>(((sum & 1) << 7) + (sum >> 1) + shortName[i]);
    return sum;
}

void DosTime(std::time_t t, u16& date, u16& time) {
    std::tm tmv{};
    localtime_r(&t, &tmv);
    if (tmv.tm_year < 80) {
        tmv.tm_year = 80, tmv.tm_mon = 0, tmv.tm_mday = 1, tmv.tm_hour = 0, tmv.tm_min = 0, tmv.tm_sec = 0;
    }
    date = static_cast<u16>(((tmv.tm_year - 80) << 9) | ((tmv.tm_mon + 1) << 5) | tmv.tm_mday);
    time = static_cast<u16>((tmv.tm_hour << 11) | (tmv.tm_min << 5) | (tmv.tm_sec / 2));
}

// Directory entries (32 bytes each) of a folder's children, with long-name entries.
std::vector<u8> BuildEntries(const Node& dir, bool isRoot, u32 selfCluster, u32 parentCluster) {
    std::vector<u8> out;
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
        WriteLE16(e, 26, static_cast<u16>(cluster));
        WriteLE32(e, 28, size);
        out.insert(out.end(), e, e + 32);
    };
    if (isRoot) {
        u8 label[11];
        std::memcpy(label, "VEXLORA    ", 11);
        add(label, 0x08, 0, 0, std::time(nullptr));
    } else {
        u8 dot[11], dotdot[11];
        std::memset(dot, ' ', 11);
        std::memset(dotdot, ' ', 11);
        dot[0] = '.';
        dotdot[0] = dotdot[1] = '.';
        add(dot, 0x10, selfCluster, 0, dir.mtime);
        add(dotdot, 0x10, parentCluster, 0, dir.mtime);
    }
    std::set<std::string> used;
    for (const Node& c : dir.children) {
        DirEntryName sn = MakeShortName(c.name, used);
        if (sn.needsLong) {
            std::u16string lfn = ToUtf16(c.name);
            if (lfn.size() > 255) lfn.resize(255);
            const u32 parts = static_cast<u32>((lfn.size() + 12) / 13);
            const u8 sum = LfnChecksum(sn.shortName);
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
    u64 n = 2;
    for (const Node& c : dir.children) {
        DirEntryName sn = MakeShortName(c.name, used);
        n += 1;
        if (sn.needsLong) n += (std::min<size_t>(ToUtf16(c.name).size(), 255) + 12) / 13;
    }
    (void)isRoot;
    return n * 32;
}

u64 ClustersNeeded(const Node& dir, u32 clusterBytes, bool isRoot) {
    u64 total = 0;
    if (!isRoot) total += std::max<u64>(1, (EntryBytes(dir, false) + clusterBytes - 1) / clusterBytes);
    for (const Node& c : dir.children) {
        if (c.isDir)
            total += ClustersNeeded(c, clusterBytes, false);
        else
            total += (c.size + clusterBytes - 1) / clusterBytes;
    }
    return total;
}

struct Layout {
    u32 spc, clusterBytes, clusters, fatSectors, totalSectors, rootStart, dataStart;
};

class Builder {
  public:
    Builder(std::vector<u8>& img, const Layout& l) : img(img), l(l) {}
    u32 nextCluster = 2;

    u32 Allocate(u32 count) {
        if (count == 0) return 0;
        const u32 first = nextCluster;
        for (u32 i = 0; i < count; i++) {
            const u32 c = first + i;
            SetFat(c, i + 1 == count ? 0xFFFF : static_cast<u16>(c + 1));
        }
        nextCluster += count;
        return first;
    }
    void SetFat(u32 cluster, u16 value) {
        for (u32 f = 0; f < 2; f++)
            WriteLE16(img.data(), (1 + f * l.fatSectors) * SECTOR + cluster * 2, value);
    }
    u8* ClusterPtr(u32 cluster) {
        return img.data() + static_cast<u64>(l.dataStart) * SECTOR +
               static_cast<u64>(cluster - 2) * l.clusterBytes;
    }

    bool Plan(Node& dir, bool isRoot) {
        if (!isRoot) {
            dir.clusterCount = static_cast<u32>(
                std::max<u64>(1, (EntryBytes(dir, false) + l.clusterBytes - 1) / l.clusterBytes));
            dir.firstCluster = Allocate(dir.clusterCount);
        }
        for (Node& c : dir.children) {
            if (c.isDir) {
                if (!Plan(c, false)) return false;
            } else {
                c.clusterCount = static_cast<u32>((c.size + l.clusterBytes - 1) / l.clusterBytes);
                c.firstCluster = Allocate(c.clusterCount);
            }
        }
        return true;
    }

    bool Fill(const Node& dir, bool isRoot, u32 parentCluster) {
        std::vector<u8> entries = BuildEntries(dir, isRoot, dir.firstCluster, parentCluster);
        if (isRoot) {
            if (entries.size() > ROOT_ENTRIES * 32) return false;
            std::memcpy(img.data() + static_cast<u64>(l.rootStart) * SECTOR, entries.data(), entries.size());
        } else {
            std::memcpy(ClusterPtr(dir.firstCluster), entries.data(), entries.size());
        }
        for (const Node& c : dir.children) {
            if (c.isDir) {
                if (!Fill(c, false, isRoot ? 0 : dir.firstCluster)) return false;
            } else if (c.size) {
                FILE* f = std::fopen(c.path.string().c_str(), "rb");
                if (!f) return false;
                const size_t got = std::fread(ClusterPtr(c.firstCluster), 1, c.size, f);
                std::fclose(f);
                if (got != c.size) return false;
            }
        }
        return true;
    }

  private:
    std::vector<u8>& img;
    const Layout& l;
};

} // namespace

bool FatImage::BuildFromDirectory(FatImage* image, const std::string& folder) {
    if (!image) return false;
    if (image->file) {
        std::fclose(image->file);
        image->file = nullptr;
    }
    image->bytes.clear();
    Node root;
    root.path = folder;
    root.isDir = true;
    std::error_code ec;
    if (!fs::is_directory(root.path, ec) || !Scan(root, 0, ec)) return false;

    // Root-folder entries beyond the fixed root directory cannot be stored.
    if (EntryBytes(root, true) > ROOT_ENTRIES * 32) return false;

    Layout l{};
    for (l.spc = 1; l.spc <= 64; l.spc *= 2) {
        l.clusterBytes = l.spc * SECTOR;
        const u64 need = ClustersNeeded(root, l.clusterBytes, true) + BUILD_FREE_SPACE / l.clusterBytes;
        if (need <= MAX_CLUSTERS) {
            l.clusters = static_cast<u32>(std::max<u64>(need, MIN_CLUSTERS));
            break;
        }
    }
    if (l.spc > 64) return false; // does not fit a FAT16 volume
    l.fatSectors = ((l.clusters + 2) * 2 + SECTOR - 1) / SECTOR;
    l.rootStart = 1 + 2 * l.fatSectors;
    l.dataStart = l.rootStart + ROOT_ENTRIES * 32 / SECTOR;
    l.totalSectors = l.dataStart + l.clusters * l.spc;

    std::vector<u8> img(static_cast<size_t>(l.totalSectors) * SECTOR, 0);
    u8* bs = img.data();
    const u8 jump[3] = {0xEB, 0x3C, 0x90};
    std::memcpy(bs, jump, 3);
    std::memcpy(bs + 3, "VEXLORA ", 8);
    WriteLE16(bs, 0x0B, SECTOR);
    bs[0x0D] = static_cast<u8>(l.spc);
    WriteLE16(bs, 0x0E, 1);
    bs[0x10] = 2;
    WriteLE16(bs, 0x11, ROOT_ENTRIES);
    WriteLE16(bs, 0x13, l.totalSectors < 0x10000 ? static_cast<u16>(l.totalSectors) : 0);
    bs[0x15] = 0xF8;
    WriteLE16(bs, 0x16, static_cast<u16>(l.fatSectors));
    WriteLE16(bs, 0x18, 63);
    WriteLE16(bs, 0x1A, 255);
    WriteLE32(bs, 0x20, l.totalSectors < 0x10000 ? 0 : l.totalSectors);
    bs[0x24] = 0x80;
    bs[0x26] = 0x29;
    WriteLE32(bs, 0x27, 0x56584C52);
    std::memcpy(bs + 0x2B, "VEXLORA    ", 11);
    std::memcpy(bs + 0x36, "FAT16   ", 8);
    bs[0x1FE] = 0x55;
    bs[0x1FF] = 0xAA;

    Builder b(img, l);
    b.SetFat(0, 0xFFF8);
    b.SetFat(1, 0xFFFF);
    if (!b.Plan(root, true) || b.nextCluster - 2 > l.clusters) return false;
    if (!b.Fill(root, true, 0)) return false;
    image->bytes = std::move(img);
    return true;
}
