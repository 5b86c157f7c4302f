// ROM database conversion and lookup.
#include "addons/romdb.h"

#include <tinyxml.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "addons/backup.h"
#include "utils/emufile.h"
#include "utils/files.h"
#include "utils/xml_limits.h"

// Turns an XML release list into a compact binary database and finds a game in it by serial or by
// CRC. ConvertFromXml writes a header and then records of fixed size; Check and Lookup read the
// same byte offsets, so a change in WriteHeader or WriteRecord has to be made in them as well.
// Lookup leaves its result in the object's own fields, where the next Lookup replaces it. Reasons
// for failure go to errorText, or to the caller's why in the checking functions.
RomDatabase romDatabase;

namespace {
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A missing child and a child without text both give an empty string, so callers treat them alike.
std::string ChildText(const TiXmlElement* e, const char* name) {
    const TiXmlElement* c = e->FirstChildElement(name);
    return (c && c->GetText()) ? std::string(c->GetText()) : std::string();
}

// The release list names save memory as "Eeprom - 4 kbit", "Flash - 2 mbit", "None", "TBC".
u8 ParseSaveType(const std::string& text) {
    const std::string t = Lower(text);
    if (t.empty() || t == "tbc" || t == "unknown") return ROMDB_SAVE_UNKNOWN;
    if (t == "none") return ROMDB_SAVE_NONE;
    std::string kind;
    if (t.rfind("eeprom", 0) == 0)
        kind = "EEPROM";
    else if (t.rfind("flash", 0) == 0)
        kind = "FLASH";
    else if (t.rfind("fram", 0) == 0)
        kind = "FRAM";
    else
        return ROMDB_SAVE_UNKNOWN;
    unsigned amount = 0;
    size_t i = 0;
    while (i < t.size() && !std::isdigit(static_cast<unsigned char>(t[i])))
        i++;
    // The limit on amount keeps a long run of digits from overflowing: the value can reach 999999
    // at most.
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && amount < 100000)
        amount = amount * 10 + (t[i++] - '0');
    while (i < t.size() && t[i] == ' ')
        i++;
    // Only the unit's first letter counts, so "flash - 2 mbit" becomes "FLASH 2Mbit" and any other
    // unit is taken as kbit.
    const bool mega = i < t.size() && t[i] == 'm';
    const std::string want = kind + " " + std::to_string(amount) + (mega ? "Mbit" : "kbit");
    // The text built above must equal a name in saveTypes exactly, so that table's spelling
    // matters here. Row 0 is left out and row - 1 is stored; RomDatabase_SaveTypeName adds the one
    // back.
    for (int row = 1; row < SAVE_TYPE_COUNT; row++)
        if (want == saveTypes[row].name) return static_cast<u8>(row - 1);
    return ROMDB_SAVE_UNKNOWN;
}

// Takes one to eight hex digits without a "0x" prefix, so the value always fits 32 bits. On
// failure out keeps its old value.
bool ParseHex32(const std::string& s, u32& out) {
    if (s.empty() || s.size() > 8) return false;
    u32 v = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v = (v << 4) |
            static_cast<u32>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                         : (std::tolower(c) - 'a' + 10));
    }
    out = v;
    return true;
}

// "NTR-AMCE-USA", "TWL-VAAV-EUR" or a bare game code.
bool SerialToGameCode(const std::string& s, char code[4]) {
    std::string g = s;
    // A dash at index 3 marks the long form, whose game code is at indexes 4 to 7; without it the
    // first four characters are used.
    if (s.size() >= 8 && s[3] == '-') g = s.substr(4, 4);
    if (g.size() < 4) return false;
    for (int i = 0; i < 4; i++) {
        if (static_cast<unsigned char>(g[i]) < 0x20 || static_cast<unsigned char>(g[i]) > 0x7E) return false;
        code[i] = g[i];
    }
    return true;
}
} // namespace

const char* RomDatabase_SaveTypeName(u8 t) {
    if (t == ROMDB_SAVE_UNKNOWN) return "Unknown";
    if (t == ROMDB_SAVE_NONE) return "None";
    // t + 1 is computed as an int, so 0xFF becomes 256 and fails the test instead of wrapping to
    // row 0.
    if (t + 1 < SAVE_TYPE_COUNT) return saveTypes[t + 1].name;
    return "Unknown";
}

// The count lies right behind the signature and the two-byte version; ConvertFromXml and Check use
// that position.
void RomDatabase::WriteHeader(EMUFILE& os, u32 count, u64 date) {
    os.Write(ROMDB_SIGNATURE, ROMDB_SIGNATURE_LEN);
    os.WriteU16(ROMDB_VERSION);
    os.WriteU32(count);
    os.WriteU64(date);
}

void RomDatabase::WriteRecord(EMUFILE& os, const RomDatabaseRecord& r) {
    // Built byte by byte, so no struct padding gets into the file. The one-byte save type at 12
    // puts the ROM size at the unaligned offset 13, and bytes that are not set stay zero.
    u8 rec[ROMDB_RECORD_SIZE] = {};
    WriteLE32(rec, 0, r.releaseNumber);
    std::memcpy(rec + 4, r.serial, 4);
    WriteLE32(rec, 8, r.crc);
    rec[12] = r.saveType;
    WriteLE32(rec, 13, r.romSize);
    os.Write(rec, sizeof(rec));
}

// Returns the number of games written, or 0 with the reason in db.errorText.
u32 RomDatabase::ConvertFromXml(RomDatabase& db, const char* xmlPath, EMUFILE& out) {
    db.errorText.clear();
    if (!xmlPath) {
        db.errorText = "No release list given";
        return 0;
    }
    std::string why;
    std::vector<u8> bytes;
    if (!ReadFileToVector(xmlPath, bytes, FILE_READ_DEFAULT_MAX, &why)) {
        db.errorText = std::string("Cannot read the release list ") + xmlPath + ": it " + why;
        return 0;
    }
    std::string text(bytes.begin(), bytes.end());
    bytes = {};
    // Runs before the parser, so a text that breaks ROMDB_XML_LIMITS never reaches TinyXML.
    if (!Xml_Prepare(text, ROMDB_XML_LIMITS, why)) {
        db.errorText = std::string("Cannot read the release list ") + xmlPath + ": " + why;
        return 0;
    }
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (doc.Error()) {
        db.errorText = std::string("Cannot read the release list: ") + doc.ErrorDesc();
        return 0;
    }
    const TiXmlElement* root = doc.RootElement();
    const TiXmlElement* games = root ? root->FirstChildElement("games") : nullptr;
    if (!root || std::strcmp(root->Value(), "dat") != 0 || !games) {
        db.errorText = "The file is not a release list (no <dat><games>)";
        return 0;
    }
    // The start is remembered because out need not be at position 0. The header goes out with a
    // count of 0 first, as the number of usable games is known only after the loop.
    const s64 start = out.Tell();
    WriteHeader(out, 0, static_cast<u64>(std::time(nullptr)));
    u32 count = 0;
    for (const TiXmlElement* g = games->FirstChildElement("game"); g; g = g->NextSiblingElement("game")) {
        RomDatabaseRecord r;
        const std::string serialText = ChildText(g, "serial");
        bool haveSerial = SerialToGameCode(serialText, r.serial);
        u32 crcValue = 0;
        bool haveCrc = false;
        // Only the first romCRC of the first files element is used. Without a readable one,
        // crcValue stays 0 and is stored as such.
        if (const TiXmlElement* files = g->FirstChildElement("files"))
            if (const TiXmlElement* crcEl = files->FirstChildElement("romCRC"))
                haveCrc = crcEl->GetText() && ParseHex32(crcEl->GetText(), crcValue);
        if (!haveSerial && !haveCrc) continue; // nothing to find the game by
        // SerialToGameCode may have copied some characters before it failed. Zeros are what Lookup
        // recognizes as a record without a serial.
        if (!haveSerial) std::memset(r.serial, 0, 4);
        r.crc = crcValue;
        r.saveType = ParseSaveType(ChildText(g, "saveType"));
        // strtoul gives 0 for empty text, so a missing number is stored as 0 and does not drop the
        // game.
        r.releaseNumber = static_cast<u32>(std::strtoul(ChildText(g, "releaseNumber").c_str(), nullptr, 10));
        r.romSize = static_cast<u32>(std::strtoul(ChildText(g, "romSize").c_str(), nullptr, 10));
        WriteRecord(out, r);
        count++;
    }
    // By now the header with count 0 has been written to out; Check refuses such a file as holding
    // no games.
    if (count == 0) {
        db.errorText = "The release list holds no usable game";
        return 0;
    }
    const s64 end = out.Tell();
    // Skips the signature and the two version bytes to reach the count, then returns to the end so
    // that out is left behind the last record.
    out.Seek(start + ROMDB_SIGNATURE_LEN + 2, SEEK_SET);
    out.WriteU32(count);
    out.Seek(end, SEEK_SET);
    out.Flush();
    return count;
}

// The reasons are worded to follow a file name. The order matters: the size is tested before the
// signature and the fields are read from data.
bool RomDatabase::Check(const u8* data, size_t size, std::string& why) {
    if (size == 0) {
        why = "is empty";
        return false;
    }
    if (size < ROMDB_HEADER_SIZE || std::memcmp(data, ROMDB_SIGNATURE, ROMDB_SIGNATURE_LEN) != 0) {
        why = "is not a ROM database";
        return false;
    }
    const u16 version = ReadLE16(data, ROMDB_SIGNATURE_LEN);
    if (version != ROMDB_VERSION) {
        why = "is a ROM database of another version (" + std::to_string(version) + ", this program reads " +
              std::to_string(ROMDB_VERSION) + ")";
        return false;
    }
    const u64 count = ReadLE32(data, ROMDB_SIGNATURE_LEN + 2);
    const u64 records = (size - ROMDB_HEADER_SIZE) / ROMDB_RECORD_SIZE;
    if (count == 0) {
        why = "holds no games";
        return false;
    }
    // Stricter than Lookup, which reads as far as whole records go. If the header counts 5 games
    // and the file ends inside the fifth record, records is 4 and the file is refused.
    if (records != count || (size - ROMDB_HEADER_SIZE) % ROMDB_RECORD_SIZE != 0) {
        why = "is cut off or damaged (its header counts " + std::to_string(count) +
              " games, the file holds " + std::to_string(records) + ")";
        return false;
    }
    return true;
}

bool RomDatabase::CheckFile(const std::string& path, std::string& why) {
    std::vector<u8> bytes;
    return ReadFileToVector(path, bytes, FILE_READ_DEFAULT_MAX, &why) &&
           Check(bytes.data(), bytes.size(), why);
}

// Tells whether path may be overwritten with a new database. Only the signature is compared, so a
// damaged database or one of another version may still be replaced.
bool RomDatabase::CheckReplaceable(const std::string& path, std::string& why) {
    std::string openWhy;
    FILE* f = OpenRegularFile(path, FILE_READ_DEFAULT_MAX, openWhy);
    if (!f) {
        // Compares the text itself, so it depends on the exact wording OpenRegularFile uses for a
        // missing file.
        if (openWhy == "does not exist") return true;
        why = openWhy;
        return false;
    }
    char sig[ROMDB_SIGNATURE_LEN];
    const bool ours =
        std::fread(sig, 1, sizeof sig, f) == sizeof sig && std::memcmp(sig, ROMDB_SIGNATURE, sizeof sig) == 0;
    std::fclose(f);
    if (!ours) why = "is not a ROM database (it does not begin with the database's signature)";
    return ours;
}

bool RomDatabase::Lookup(const char* gameCode, u32 romCrc) {
    // Reset before the file is opened, so a failed open does not leave an earlier match standing.
    found = matchedBySerial = matchedByCrc = false;
    std::string why;
    FILE* fp = OpenRegularFile(path, FILE_READ_DEFAULT_MAX, why);
    if (!fp) {
        errorText = "The ROM database " + path + " " + why;
        return false;
    }
    // This first open serves to get a precise reason on failure; the reading is done through the
    // EMUFILE opened next.
    std::fclose(fp);
    EMUFILE_HOSTFILE f(path, "rb");
    if (!f.IsOpen()) {
        errorText = "The ROM database cannot be opened";
        return false;
    }
    return Lookup(f, gameCode, romCrc);
}

bool RomDatabase::Lookup(EMUFILE& is, const char* gameCode, u32 romCrc) {
    found = matchedBySerial = matchedByCrc = false;
    char sig[ROMDB_SIGNATURE_LEN];
    u16 version = 0;
    u32 count = 0;
    u64 date = 0;
    if (is.Read(sig, sizeof(sig)) != sizeof(sig) || std::memcmp(sig, ROMDB_SIGNATURE, sizeof(sig)) != 0) {
        errorText = "Not a ROM database";
        return false;
    }
    // The date is not used further, but reading it moves the stream to the first record.
    if (!is.ReadU16(version) || !is.ReadU32(count) || !is.ReadU64(date)) {
        errorText = "The ROM database is truncated";
        return false;
    }
    if (version != ROMDB_VERSION) {
        errorText = "The ROM database is of another version";
        return false;
    }
    // The count in the file is only a hint: reading stops at the end of the file.
    u8 rec[ROMDB_RECORD_SIZE];
    // The first record that matches by serial or CRC wins, so file order decides: an early match
    // by serial alone is taken even if a later record matches both.
    while (is.Read(rec, sizeof(rec)) == sizeof(rec)) {
        // A record without a serial (stored as zeros) is found by its CRC only: zeros would
        // otherwise match every image whose game code is zeros.
        static const u8 NO_SERIAL[4] = {};
        const bool bySerial =
            gameCode && std::memcmp(rec + 4, NO_SERIAL, 4) != 0 && std::memcmp(rec + 4, gameCode, 4) == 0;
        const bool byCrc = ReadLE32(rec, 8) == romCrc;
        if (!bySerial && !byCrc) continue;
        found = true;
        matchedBySerial = bySerial;
        matchedByCrc = byCrc;
        std::memcpy(serial, rec + 4, 4);
        // The stored serial has no terminator, so the fifth byte is set here.
        serial[4] = 0;
        saveType = rec[12];
        crc = ReadLE32(rec, 8);
        return true;
    }
    errorText = "Not in the ROM database";
    return false;
}
