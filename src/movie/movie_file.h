#pragma once
// The input movie document (".vlm"): a text header of "key value" lines and one input record
// per frame, as text lines or (after a lone "|") as 6-byte binary records.
#include <string>
#include <vector>
#include "types.h"
#include "utils/guid.h"

class EMUFILE;

// The largest movie file read: about 8 million frames, 37 hours (the file is read whole).
constexpr u64 MOVIE_FILE_MAX = 256ull << 20;

// Pad bits 12..0 in the order of these letters.
constexpr char MOVIE_PAD_LETTERS[] = "RLDUTSBAYXWEG";
enum : u8 { MOVIE_CMD_MIC = 1, MOVIE_CMD_RESET = 2, MOVIE_CMD_LID = 4 };

struct MovieFrameInput {
    u16 pad = 0;
    u8 touchX = 0, touchY = 0, touch = 0, micSample = 0, commands = 0;
    bool operator==(const MovieFrameInput& o) const {
        return pad == o.pad && touchX == o.touchX && touchY == o.touchY && touch == o.touch &&
               micSample == o.micSample && (commands & 7) == (o.commands & 7);
    }
    // One text record line ("|0|.............000 000 0 000|" and a line feed).
    void WriteText(EMUFILE& os) const;
};

struct MovieFile {
    int version = 2;
    int emuVersion = 91300;
    u32 romChecksum = 0; // the CRC-32 of the image recorded on; 0 when unknown
    std::string romSerial, romFilename;
    bool startsFromSavestate = false;
    std::vector<u8> sram;
    std::vector<MovieFrameInput> records;
    std::vector<std::string> comments;       // UTF-8
    std::vector<std::vector<u8>> micSamples; // "micsample0" to "micsample255"
    int rerecordCount = 0;
    Guid guid;
    s64 clockStart = 0; // CalendarTime ticks; the constructor sets 2009-01-01 00:00:00
    bool binary = false;
    // The emulator settings the movie was made with; -1 (or an empty text) when absent.
    int useExtBios = -1, swiFromBios = -1, useExtFirmware = -1, bootFromFirmware = -1;
    std::string firmNickname, firmMessage; // UTF-8
    int firmFavColour = -1, firmBirthMonth = -1, firmBirthDay = -1, firmLanguage = -1;
    int advancedTiming = -1, jitBlockSize = -1;

    MovieFile();
    // Parses a movie of `size` bytes from the stream's position (all the rest for -1); false for
    // a stream that does not begin with "version 1" or "version 2". The stream then stands at
    // the end of that range. A text record cut off before its closing bar (the end of a
    // recording that was killed) is left out.
    bool Read(EMUFILE& is, s64 size = -1);
    void Write(EMUFILE& os, bool binaryRecords) const;
    // Drops the records from the current frame counter on; inserts count empty records before
    // record `at` (appends them for -1 or an index past the end).
    void TruncateAtCurrentFrame();
    void InsertFrames(s64 at, u32 count);
};
