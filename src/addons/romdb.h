#pragma once
// The ROM database: the save type of each known game, converted from an outside XML release
// list into the program's binary ".vlb" file and looked up by game code or CRC-32.
#include <string>

#include "types.h"
#include "utils/xml_limits.h"

class EMUFILE;

constexpr char ROMDB_SIGNATURE[] = "VexLora database (Trovix)";
constexpr u32 ROMDB_SIGNATURE_LEN = sizeof(ROMDB_SIGNATURE) - 1; // stored without the NUL
constexpr u16 ROMDB_VERSION = 1;
constexpr u32 ROMDB_HEADER_SIZE = ROMDB_SIGNATURE_LEN + 2 + 4 + 8;
constexpr u32 ROMDB_RECORD_SIZE = 21;
constexpr u8 ROMDB_SAVE_NONE = 0xFE;
constexpr u8 ROMDB_SAVE_UNKNOWN = 0xFF;
// What a release list may ask of the XML reader (a real list nests five levels and has few
// attributes, if any); TinyXML's attribute check costs about 1 s per 200,000 at 1,000 an element.
constexpr XmlLimits ROMDB_XML_LIMITS = {1000, 1000, 200000};

// Record layout: 0-3 release number (LE), 4-7 game code, 8-11 CRC-32 (LE), 12 save type
// (0xFE none, 0xFF undetermined, else k for save-type row k + 1), 13-16 image size in bytes
// (LE), 17-20 zero.
struct RomDatabaseRecord {
    u32 releaseNumber = 0;
    char serial[4] = {};
    u32 crc = 0;
    u8 saveType = ROMDB_SAVE_UNKNOWN;
    u32 romSize = 0;
};

class RomDatabase final {
  public:
    std::string path;      // the ".vlb" file
    std::string errorText; // why the last conversion or lookup failed

    // Result of the last Lookup.
    bool found = false;
    bool matchedBySerial = false;
    bool matchedByCrc = false;
    char serial[5] = {};
    u8 saveType = ROMDB_SAVE_UNKNOWN;
    u32 crc = 0;

    // Converts the release list into a database written to out; returns the records written,
    // 0 when the XML file is not a usable release list (errorText says why).
    static u32 ConvertFromXml(RomDatabase& db, const char* xmlPath, EMUFILE& out);

    // Whether the bytes are a whole database of this version: the signature, the version, at
    // least one record and exactly the records the header counts (a cut file is refused).
    // false with why ("is not a ROM database", ...).
    static bool Check(const u8* data, size_t size, std::string& why);
    // The same for the file at path, which must be a regular file of bounded size.
    static bool CheckFile(const std::string& path, std::string& why);
    // Whether a new database may replace what is at path: nothing there, or a file that begins
    // with the database's signature (a damaged database of ours included). false with why for
    // anything else, which is someone's own file (through a link too).
    static bool CheckReplaceable(const std::string& path, std::string& why);

    // Finds the first record whose game code or CRC matches, reading the file at path.
    bool Lookup(const char* gameCode, u32 romCrc);
    // The same over an open stream.
    bool Lookup(EMUFILE& is, const char* gameCode, u32 romCrc);

    static void WriteHeader(EMUFILE& os, u32 count, u64 date);
    static void WriteRecord(EMUFILE& os, const RomDatabaseRecord& r);
};

// "Unknown", "None" or the save-type name for a database save-type byte.
const char* RomDatabase_SaveTypeName(u8 saveType);

extern RomDatabase romDatabase;
