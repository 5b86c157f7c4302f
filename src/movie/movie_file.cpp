/*
 * Turns a movie into a stream and back: a header of "key value" lines, then one input record per
 * frame. Write puts the version line first because Read refuses a stream that does not begin with
 * it. Records come after the header in one of two forms, a text line each or a packed run of six
 * bytes each, and the "binary" key tells the reader which form to expect. movie.cpp uses the text
 * form for movie files, where records are appended one at a time through WriteText, and the binary
 * form inside savestates. Read adds to the object's lists without clearing them, so it is meant
 * for a freshly constructed MovieFile.
 */
#include "movie/movie_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "core/machine.h"
#include "utils/calendar_time.h"
#include "utils/emufile.h"
#include "utils/strings.h"

namespace {
// Read matches these without regard to case and takes the index plus one as the month, so the
// order matters. Write uses the same table in the other direction.
constexpr const char* MONTHS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// A tick is 100 ns: 86,400 seconds of 10,000,000 ticks each.
constexpr s64 TICKS_PER_DAY = 864000000000LL;

// Does no range checks, so the parsers validate every part first. The hour is widened to 64 bits
// because the product soon outgrows an int: 01:00:05 gives 3605 seconds, or 36,050,000,000 ticks.
s64 Ticks(int y, int mo, int d, int h, int mi, int s) {
    return CalendarTime::DaysBeforeDate(y, mo, d) * TICKS_PER_DAY +
           ((s64)h * 3600 + mi * 60 + s) * 10000000LL;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Decimal digits from p: non-digits before the first digit are skipped, the first non-digit
// after one ends the number.
u32 ReadDecimal(const std::string& t, size_t& p) {
    // Separators need no handling by the caller: from " 016 032" two calls give 16 and then 32.
    // When no digit is left, the result is 0 and p stands at the end of the text.
    while (p < t.size() && !std::isdigit((unsigned char)t[p]))
        p++;
    u32 v = 0;
    while (p < t.size() && std::isdigit((unsigned char)t[p]))
        v = v * 10 + (u32)(t[p++] - '0');
    return v;
}

// Reads the form Write produces, such as "2009-JAN-01 00:00:00:000". All seven fields must be
// there, although the milliseconds do not enter the result. out changes only on success, so a
// malformed line leaves the clock start as it was.
bool ParseClockNew(const std::string& v, s64& out) {
    int y, d, h, mi, s, ms;
    char mon[4] = {};
    if (std::sscanf(v.c_str(), "%4d-%3s-%2d %2d:%2d:%2d:%3d", &y, mon, &d, &h, &mi, &s, &ms) != 7)
        return false;
    for (int m = 0; m < 12; m++)
        if (strncasecmp(mon, MONTHS[m], 3) == 0) {
            // %2d also accepts a sign, hence the tests below zero. The day is held against the
            // length of its own month.
            if (y < 1 || y > 9999 || d < 1 || d > CalendarTime::DaysInMonth(y, m + 1) || h > 23 || mi > 59 ||
                s > 59 || h < 0 || mi < 0 || s < 0)
                return false;
            out = Ticks(y, m + 1, d, h, mi, s);
            return true;
        }
    return false;
}

// The older clock form "YYYY-MM-DDTHH:MM:SSZ", digit by digit.
bool ParseClockOld(const std::string& v, s64& out) {
    static constexpr char PATTERN[] = "####-##-##T##:##:##Z";
    // sizeof counts the terminating zero, so the pattern is 20 characters long. Text after those
    // 20 is ignored.
    if (v.size() < sizeof PATTERN - 1) return false;
    for (size_t i = 0; i + 1 < sizeof PATTERN; i++)
        if (PATTERN[i] == '#' ? !std::isdigit((unsigned char)v[i]) : v[i] != PATTERN[i]) return false;
    auto num = [&](size_t at, size_t n) { return std::atoi(v.substr(at, n).c_str()); };
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
    // The pattern has let through only digits here, so no field can be negative.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > CalendarTime::DaysInMonth(y, mo) || h > 23 || mi > 59 ||
        s > 59)
        return false;
    out = Ticks(y, mo, d, h, mi, s);
    return true;
}

// Accepts Base64 text or hex digits after "0x". For hex the size comes from the text length:
// "0x0A1B" has 6 characters, and 6 / 2 - 1 gives 2 bytes. Decoding goes into a temporary, so out
// keeps its old content on failure.
bool DecodeBytes(const std::string& v, std::vector<u8>& out) {
    size_t n = 0;
    const int b64 = Str_Base64DecodedLength(v);
    if (b64 >= 0)
        n = (size_t)b64;
    else if (v.size() >= 3 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
        n = v.size() / 2 - 1;
    else
        return false;
    std::vector<u8> bytes(n);
    if (n && !Str_DecodeBytes(v, bytes.data(), n)) return false;
    out = std::move(bytes);
    return true;
}
// Reduces any number to 0 or 1. Even "-1" in a file becomes 1, which keeps -1 free to mean that
// the setting is absent.
int Flag(const std::string& v) {
    return std::atoi(v.c_str()) != 0 ? 1 : 0;
}
} // namespace

// This start time stays in force when a file has no clock line, or one that neither parser
// accepts.
MovieFile::MovieFile() : clockStart(Ticks(2009, 1, 1, 0, 0, 0)) {}

bool MovieFile::Read(EMUFILE& is, s64 size) {
    const s64 start = is.Tell();
    const s64 avail = is.Size() - start;
    // A negative size, or one larger than what is left, means the rest of the stream. A savestate
    // passes the exact size of its chunk.
    const s64 n = size < 0 || size > avail ? avail : size;
    if (n < 0) return false;
    std::string t((size_t)n, '\0');
    if (n && is.Read(t.data(), (size_t)n) != (size_t)n) return false;
    is.Seek(start + n, SEEK_SET);
    // Text shorter than nine characters fails this comparison as well, so an empty stream is
    // refused.
    if (t.compare(0, 9, "version 1") != 0 && t.compare(0, 9, "version 2") != 0) return false;
    size_t p = 0;
    while (p < t.size()) {
        while (p < t.size() && IsBlank(t[p]))
            p++;
        if (p >= t.size()) break;
        // The flag must already be set when the first bar is met, so the "binary" line has to
        // stand before the records.
        if (t[p] == '|' && binary) {
            p++;
            // Blanks are not skipped here, since a raw byte may have the value of a space or line
            // break. Fewer than six bytes at the end are dropped.
            for (; p + 6 <= t.size(); p += 6) {
                MovieFrameInput r;
                r.commands = (u8)t[p];
                // Low byte first, as Write stores it: 0x01 then 0x10 gives 0x1001.
                r.pad = (u16)((u8)t[p + 1] | ((u8)t[p + 2] << 8));
                r.touchX = (u8)t[p + 3];
                r.touchY = (u8)t[p + 4];
                r.touch = (u8)t[p + 5];
                records.push_back(r);
            }
            break;
        }
        if (t[p] == '|') {
            p++;
            MovieFrameInput r;
            r.commands = (u8)ReadDecimal(t, p);
            if (p < t.size()) p++; // the bar
            // Thirteen places, highest bit first: a mark in the first place sets bit 12 (0x1000),
            // one in the last sets bit 0. Any character but a dot or a space counts as pressed,
            // whatever the letter.
            for (int bit = 12; bit >= 0 && p < t.size(); bit--, p++)
                if (t[p] != '.' && t[p] != ' ') r.pad |= (u16)(1u << bit);
            r.touchX = (u8)ReadDecimal(t, p);
            r.touchY = (u8)ReadDecimal(t, p);
            r.touch = (u8)ReadDecimal(t, p);
            r.micSample = (u8)ReadDecimal(t, p);
            // A record the file ends in before its closing bar was cut off while it was written
            // (a recording killed mid-write): only whole records count.
            if (p >= t.size()) break;
            p++; // the closing bar
            records.push_back(r);
            continue;
        }
        size_t k = p;
        while (k < t.size() && !IsBlank(t[k]))
            k++;
        // Never empty, because blanks were skipped above; each round therefore moves p forward.
        // Keys matched by no branch below are ignored.
        const std::string key = t.substr(p, k - p);
        // Only blanks within the line separate key and value: an empty value stays empty and
        // the next line keeps its own key.
        while (k < t.size() && (t[k] == ' ' || t[k] == '\t'))
            k++;
        size_t e = k;
        while (e < t.size() && t[e] != '\n' && t[e] != '\r')
            e++;
        const std::string v = t.substr(k, e - k);
        p = e;
        if (key == "version") {
            // Only the versions the first line may name: a writer then always writes a readable file.
            const int n = std::atoi(v.c_str());
            if (n == 1 || n == 2) version = n;
        } else if (key == "emuVersion")
            emuVersion = std::atoi(v.c_str());
        else if (key == "rerecordCount")
            rerecordCount = std::atoi(v.c_str());
        else if (key == "romFilename")
            romFilename = v;
        else if (key == "romChecksum")
            romChecksum = (u32)std::strtoul(v.c_str(), nullptr, 16);
        else if (key == "romSerial")
            romSerial = v;
        else if (key == "guid")
            Guid::Parse(v, guid);
        else if (key == "rtcStartNew")
            ParseClockNew(v, clockStart);
        else if (key == "rtcStart")
            ParseClockOld(v, clockStart);
        else if (key.rfind("micsample", 0) == 0 && key.size() > 9 && key.size() <= 12 &&
                 key.find_first_not_of("0123456789", 9) == std::string::npos) {
            const int n = std::atoi(key.c_str() + 9);
            // The number must be spelled as Write spells it: "micsample12" is taken, while
            // "micsample012" and "micsample300" are not.
            if (n <= 255 && std::to_string(n) == key.substr(9)) {
                // Slots may arrive in any order or with gaps. Slot 12 alone makes a list of 13,
                // the other twelve empty.
                if (micSamples.size() < (size_t)n + 1) micSamples.resize((size_t)n + 1);
                DecodeBytes(v, micSamples[(size_t)n]);
            }
        } else if (key == "comment")
            comments.push_back(v);
        else if (key == "binary")
            binary = std::atoi(v.c_str()) != 0;
        else if (key == "savestate")
            startsFromSavestate = std::atoi(v.c_str()) != 0;
        else if (key == "sram")
            DecodeBytes(v, sram);
        else if (key == "firmNickname")
            firmNickname = v;
        else if (key == "firmMessage")
            firmMessage = v;
        else if (key == "useExtBios")
            useExtBios = Flag(v);
        else if (key == "swiFromBios")
            swiFromBios = Flag(v);
        else if (key == "useExtFirmware")
            useExtFirmware = Flag(v);
        else if (key == "bootFromFirmware")
            bootFromFirmware = Flag(v);
        else if (key == "firmFavColour")
            firmFavColour = std::atoi(v.c_str());
        else if (key == "firmBirthMonth")
            firmBirthMonth = std::atoi(v.c_str());
        else if (key == "firmBirthDay")
            firmBirthDay = std::atoi(v.c_str());
        else if (key == "firmLanguage")
            firmLanguage = std::atoi(v.c_str());
        else if (key == "advancedTiming")
            advancedTiming = Flag(v);
        else if (key == "jitBlockSize")
            jitBlockSize = std::atoi(v.c_str());
    }
    return true;
}

// The form follows the argument and not the binary member, so a movie read from a savestate can
// still be written as text.
void MovieFile::Write(EMUFILE& os, bool binaryRecords) const {
    auto line = [&](const std::string& key, const std::string& value) {
        const std::string l = key + " " + value + "\n";
        os.Write(l.data(), l.size());
    };
    line("version", std::to_string(version));
    line("emuVersion", std::to_string(emuVersion));
    line("rerecordCount", std::to_string(rerecordCount));
    line("romFilename", romFilename);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", romChecksum);
    line("romChecksum", hex);
    line("romSerial", romSerial);
    line("guid", guid.ToString());
    // -1 marks a setting the movie does not carry. Leaving its line out lets the reader keep its
    // own initial value.
    auto number = [&](const char* key, int v) {
        if (v != -1) line(key, std::to_string(v));
    };
    number("useExtBios", useExtBios);
    number("swiFromBios", swiFromBios);
    number("useExtFirmware", useExtFirmware);
    number("bootFromFirmware", bootFromFirmware);
    // The user settings travel only with the built-in firmware.
    if (useExtFirmware != 1) {
        line("firmNickname", firmNickname);
        line("firmMessage", firmMessage);
        number("firmFavColour", firmFavColour);
        number("firmBirthMonth", firmBirthMonth);
        number("firmBirthDay", firmBirthDay);
        number("firmLanguage", firmLanguage);
    }
    number("advancedTiming", advancedTiming);
    number("jitBlockSize", jitBlockSize);
    const CalendarTime c(clockStart);
    char clock[40];
    // The closing 0 fills the milliseconds field, without which ParseClockNew would reject the
    // line.
    std::snprintf(clock, sizeof clock, "%04d-%s-%02d %02d:%02d:%02d:%03d", c.Year(),
                  MONTHS[(c.Month() - 1) % 12], c.Day(), c.Hour(), c.Minute(), c.Second(), 0);
    line("rtcStartNew", clock);
    for (const std::string& comment : comments)
        line("comment", comment);
    if (binaryRecords) line("binary", "1");
    line("savestate", startsFromSavestate ? "1" : "0");
    // Always the Base64 form: the short decimal forms of 1, 2 and 4 bytes would not read back.
    auto bytes = [](const std::vector<u8>& b) { return "base64:" + Str_Base64Encode(b.data(), b.size()); };
    if (!sram.empty()) line("sram", bytes(sram));
    // Stops at the same 256 slots the reader accepts. Empty slots get no line, and the number in
    // the key keeps the others in place.
    for (size_t n = 0; n < micSamples.size() && n < 256; n++)
        if (!micSamples[n].empty()) line("micsample" + std::to_string(n), bytes(micSamples[n]));
    if (binaryRecords) {
        // No line break may follow this bar, as the reader takes the very next byte as the first
        // record's commands.
        os.WriteU8('|');
        for (const MovieFrameInput& r : records) {
            const u8 b[6] = {r.commands, (u8)r.pad, (u8)(r.pad >> 8), r.touchX, r.touchY, r.touch};
            os.Write(b, 6);
        }
        return;
    }
    for (const MovieFrameInput& r : records)
        r.WriteText(os);
}

void MovieFrameInput::WriteText(EMUFILE& os) const {
    char text[40];
    char letters[14];
    for (int bit = 12; bit >= 0; bit--)
        letters[12 - bit] = (pad >> bit) & 1 ? MOVIE_PAD_LETTERS[12 - bit] : '.';
    letters[13] = 0;
    // Single digits and zero-padded fields give every record the same length, 31 characters with
    // the line break, which fits the buffer. The final bar is what tells the reader that the
    // record is whole.
    const int n = std::snprintf(text, sizeof text, "|%u|%s%03u %03u %u %03u|\n", commands % 10u, letters,
                                touchX, touchY, touch % 10u, micSample);
    os.Write(text, (size_t)n);
}

void MovieFile::TruncateAtCurrentFrame() {
    // With 500 records and frameCount at 120, records 0 to 119 stay and the next one recorded
    // becomes number 120. A shorter movie is left alone, never padded.
    if (records.size() > frameCount) records.resize(frameCount);
}

void MovieFile::InsertFrames(s64 at, u32 count) {
    // A negative position or one past the end appends the blank frames. Otherwise they go in
    // before the record at that position, and later records move back by count.
    const size_t pos = at < 0 || (u64)at > records.size() ? records.size() : (size_t)at;
    records.insert(records.begin() + (std::ptrdiff_t)pos, count, MovieFrameInput{});
}
