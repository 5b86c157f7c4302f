/*
 * Keeps the cheat list, turns it into text lines and back, and runs its enabled entries on
 * emulated memory. Typed code and file lines both go through DigitsToPairs, which yields pairs of
 * 32-bit words; FormatLine and ParseLine are each other's inverse for the line format. Load builds
 * a separate list and swaps it in only when the whole file was accepted, and its refused flag
 * makes Save leave a file alone that could not be understood. Apply handles one kind per call and
 * collects in changedMemory whether anything was written.
 */
#include "cheats/cheats.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include "addons/loaded_rom.h"
#include "core/MMU.h"
#include "core/settings.h"
#include "utils/files.h"
#include "utils/log.h"

CheatList* cheatList = nullptr;
CheatSearch* cheatSearch = nullptr;

namespace {
// Indexed by the entry's type in FormatLine, so the order has to match the kind numbers; ParseLine
// looks for the same three tags.
constexpr const char* TYPE_TAGS[3] = {"DS", "AR", "CB"};

void TrimRight(std::string& s) {
    while (!s.empty() && std::isspace((unsigned char)s.back()))
        s.pop_back();
}

// Hex digits of the text ('O'/'o' as '0' when allowed) into pairs; false unless they make
// 1 to 1024 whole pairs. Nothing is stored on false.
bool DigitsToPairs(const std::string& text, bool letterO, CheatEntry& e) {
    std::string digits;
    for (char c : text) {
        if (letterO && (c == 'O' || c == 'o')) c = '0';
        if (std::isxdigit((unsigned char)c)) {
            // Checked before the digit is added, so endless text cannot grow the string past 1024
            // pairs.
            if (digits.size() == CHEAT_MAX_DIGITS) return false;
            digits.push_back(c);
        }
    }
    // A pair is 16 digits: 32 digits make 2 pairs, while 24 digits are turned down rather than
    // padded.
    if (digits.empty() || digits.size() % 16 != 0) return false;
    e.count = (u32)(digits.size() / 16);
    e.codes.resize(e.count);
    for (u32 i = 0; i < e.count; i++) {
        // The first 8 digits are the address or command word, the next 8 the value. Only hex
        // digits got this far, so stoul always finds a number and it fits in 32 bits.
        e.codes[i][0] = (u32)std::stoul(digits.substr(i * 16, 8), nullptr, 16);
        e.codes[i][1] = (u32)std::stoul(digits.substr(i * 16 + 8, 8), nullptr, 16);
    }
    return true;
}

// A line of the file's own that holds no cheat: blank, a comment, or the name and serial lines.
bool IsFormatLine(const std::string& line) {
    // Only the line's characters are folded, so the prefix passed in must be lower case.
    auto startsNoCase = [&](const char* p) {
        const size_t n = std::strlen(p);
        if (line.size() < n) return false;
        for (size_t i = 0; i < n; i++)
            if (std::tolower((unsigned char)line[i]) != p[i]) return false;
        return true;
    };
    return line.empty() || line[0] == ';' || startsNoCase("name=") || startsNoCase("serial=");
}

// Why a line the reader skipped or turned down is no cheat, for the user.
std::string Unusable(const std::string& why) {
    // ParseLine leaves why empty when it finds no known tag, so an empty reason has a meaning of
    // its own here.
    if (why.empty()) return "does not start with DS, AR or CB";
    if (why == "Syntax error") return "has no code of whole 16-digit pairs";
    if (why == "Too many values for internal cheat")
        return "gives an internal (DS) cheat more than one code pair";
    if (why == "Line too long") return "is longer than " + std::to_string(CHEAT_LINE_MAX) + " characters";
    return why;
}

// The format must hold exactly one %s, which takes arg.
void CheatLog(const char* format, const std::string& arg) {
    Log_Message(LOG_CHANNEL_CORE, "cheatSystem", 0, format, arg.c_str());
}
} // namespace

bool CheatList::ParseCodeText(const std::string& text, CheatEntry& entry) {
    CheatEntry parsed = entry;
    if (!DigitsToPairs(text, true, parsed)) return false;
    // The width belongs to internal cheats alone; clearing it keeps an old width from staying on
    // an entry whose code is replaced.
    parsed.size = 0;
    entry = parsed;
    return true;
}

bool CheatList::AddActionReplay(const std::string& text, const std::string& description, bool enabled) {
    CheatEntry e;
    if (!ParseCodeText(text, e)) return false;
    e.type = CHEAT_KIND_ACTION_REPLAY;
    // Cut to the same length ParseLine keeps, so a long description does not change between saving
    // and loading.
    e.description = description.substr(0, CHEAT_DESCRIPTION_MAX);
    e.enabled = enabled;
    entries.push_back(e);
    return true;
}

bool CheatList::AddCodeBreaker(const std::string& text, const std::string& description, bool enabled) {
    if (!AddActionReplay(text, description, enabled)) return false;
    // AddActionReplay has just put the new entry at the back, so only its kind needs changing.
    entries.back().type = CHEAT_KIND_CODEBREAKER;
    return true;
}

void CheatList::AddInternal(u8 size, u32 address, u32 value, const std::string& description, bool enabled) {
    CheatEntry e;
    e.type = CHEAT_KIND_INTERNAL;
    e.size = size > 3 ? 3 : size;
    // The address keeps 28 bits because the top four hold the width in the file line.
    e.codes = {{address & 0x0FFFFFFF, value}};
    e.count = 1;
    e.description = description.substr(0, CHEAT_DESCRIPTION_MAX);
    e.enabled = enabled;
    entries.push_back(e);
}

// Writes the tag, the enabled digit, the pairs joined by commas, then " ;" and the description.
// For an internal cheat the width goes into the top four bits of the first word: size 1, address
// 0x02001234 and value 0x63 give "DS 1 1200123400000063 ;" when enabled.
std::string CheatList::FormatLine(const CheatEntry& e) {
    std::string line = TYPE_TAGS[e.type < 3 ? e.type : 0];
    line += e.enabled ? " 1 " : " 0 ";
    char buf[24];
    for (u32 i = 0; i < e.count; i++) {
        const u32 first = e.type == CHEAT_KIND_INTERNAL ? ((u32)e.size << 28) | (e.codes[i][0] & 0x0FFFFFFF)
                                                        : e.codes[i][0];
        std::snprintf(buf, sizeof buf, "%s%08X%08X", i ? "," : "", first, e.codes[i][1]);
        line += buf;
    }
    std::string description = e.description;
    TrimRight(description);
    return line + " ;" + description;
}

// Works by column: tag at 0, enabled digit at 3, code from 5 up to the first semicolon. A false
// return with why empty means the line is the format's own or has no known tag; otherwise why
// names the error. The result is built in a local entry, so e is untouched on false.
bool CheatList::ParseLine(const std::string& raw, CheatEntry& e, std::string& why) {
    std::string line = raw;
    TrimRight(line);
    why.clear();
    if (IsFormatLine(line)) return false;
    CheatEntry parsed;
    const std::string tag = line.substr(0, 2);
    if (tag == "DS")
        parsed.type = CHEAT_KIND_INTERNAL;
    else if (tag == "AR")
        parsed.type = CHEAT_KIND_ACTION_REPLAY;
    else if (tag == "CB")
        parsed.type = CHEAT_KIND_CODEBREAKER; // kept, so saving the list loses nothing
    else
        return false;
    // Anything but '0' in this column enables the cheat.
    parsed.enabled = line.size() > 3 && line[3] != '0';
    const size_t semicolon = line.find(';');
    const std::string code =
        line.size() > 5 ? line.substr(5, semicolon == std::string::npos ? std::string::npos : semicolon - 5)
                        : std::string();
    // The commas between pairs drop out as non-digits. The letter O is not read as zero here,
    // unlike in typed code.
    if (!DigitsToPairs(code, false, parsed)) {
        why = "Syntax error";
        return false;
    }
    if (semicolon != std::string::npos)
        parsed.description = line.substr(semicolon + 1, CHEAT_DESCRIPTION_MAX);
    if (parsed.type == CHEAT_KIND_INTERNAL) {
        if (parsed.count > 1) {
            why = "Too many values for internal cheat";
            return false;
        }
        // Undoes FormatLine: 0x12001234 gives width 1 and address 0x02001234. Widths above 3 are
        // read as 3, a 32-bit write.
        const u32 width = parsed.codes[0][0] >> 28;
        parsed.size = (u8)(width > 3 ? 3 : width);
        parsed.codes[0][0] &= 0x0FFFFFFF;
    }
    e = parsed;
    return true;
}

bool CheatList::Load(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Forgets the refusal of an earlier Load, so a file repaired in the meantime can be read and
    // saved again.
    refused = false;
    if (filePath.empty()) return fail("no cheat file is named");
    std::string why;
    FILE* f = OpenRegularFile(filePath, CHEAT_FILE_MAX, why);
    if (!f) return fail("it " + why);
    CheatLog("Load cheats: %s\n", filePath);
    std::vector<CheatEntry> loaded;
    std::string line;
    bool tooLong = false;
    u32 number = 1;
    std::string firstUnusable; // the first line that holds no cheat and is not the file's own
    // Finishes the line gathered so far and makes ready for the next. An overlong line is not
    // parsed, since only its first part was kept, and it counts as unusable even if it begins like
    // a comment.
    auto endLine = [&] {
        CheatEntry e;
        bool taken = false;
        if (tooLong)
            why = "Line too long";
        else if ((taken = ParseLine(line, e, why)))
            loaded.push_back(std::move(e));
        // The line number is built into the format, so the reason is the one argument left for
        // CheatLog.
        if (!why.empty()) CheatLog(("Cheats: %s at line " + std::to_string(number) + "\n").c_str(), why);
        std::string trimmed = line;
        TrimRight(trimmed);
        if (!taken && firstUnusable.empty() && (tooLong || !IsFormatLine(trimmed))) {
            constexpr size_t SHOWN = 40;
            const std::string shown = trimmed.size() > SHOWN ? trimmed.substr(0, SHOWN) + "..." : trimmed;
            firstUnusable = "line " + std::to_string(number) + " (\"" + shown + "\") " + Unusable(why);
        }
        line.clear();
        tooLong = false;
        number++;
    };
    // Read in blocks with a bounded line, so neither a file that grows while it is read nor
    // one endless line can take more than the bounds.
    char block[64 * 1024];
    u64 total = 0;
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        total += n;
        if (total > CHEAT_FILE_MAX) {
            std::fclose(f);
            return fail("it is larger than 16 MiB");
        }
        for (size_t k = 0; k < n; k++) {
            if (block[k] == '\n')
                endLine();
            else if (line.size() < CHEAT_LINE_MAX)
                line.push_back(block[k]);
            else
                tooLong = true;
        }
    }
    // The error state has to be read before the file is closed. A short read alone does not tell
    // an error from the end of the file.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) return fail("it cannot be read");
    // The last line may lack a newline and would be lost without this.
    if (!line.empty() || tooLong) endLine();
    // Lines that are all unusable are a file of something else, or one whose every cheat is
    // damaged: taken as "no cheats", it would be written over when the list is saved.
    if (loaded.empty() && !firstUnusable.empty()) {
        refused = true;
        return fail("it holds no usable cheat: " + firstUnusable);
    }
    // Reached only after every check, so a failed Load keeps the old entries. A file with nothing
    // but format lines gets here too and gives an empty list.
    entries = std::move(loaded);
    reportedCut = false;
    CheatLog("Added %s cheat codes\n", std::to_string(entries.size()));
    return true;
}

bool CheatList::Save(std::string* error) {
    if (refused) {
        if (error)
            *error = "the cheat file was not read (it holds no usable cheat), so it is not written over";
        return false;
    }
    std::string text = "; VexLora cheats file. VERSION 2.000\n";
    text += "Name=" + std::string(loadedRom.internalName) + "\n";
    text += "Serial=" + loadedRom.serial + "\n";
    text += "\n; cheats list\n";
    for (CheatEntry& e : entries) {
        if (e.count == 0) continue;
        // Trims the entry in the list itself, so memory and file hold the same description.
        TrimRight(e.description);
        text += FormatLine(e) + "\n";
    }
    text += "\n";
    // This reason stands when the path is empty, because the write is then not tried.
    std::string why = "no cheat file is named";
    if (!filePath.empty() && WriteFileAtomic(filePath, text.data(), text.size(), why)) return true;
    if (error) *error = why;
    return false;
}

void CheatList::Apply(int kind) {
    if (coreSettings.cheatsDisabled) return;
    // One budget for all entries of this call. It is four times the limit of a single entry, so
    // four programs that run to their own limit use it up for those after them.
    u32 budget = AR_PASS_OPERATIONS_MAX;
    for (const CheatEntry& e : entries) {
        if (!e.enabled || e.type != kind) continue;
        bool changed = false;
        if (kind == CHEAT_KIND_INTERNAL) {
            // Relies on an internal entry holding one pair, as AddInternal and ParseLine ensure.
            const u32 a = e.codes[0][0], v = e.codes[0][1];
            switch (e.size) {
            case 0:
                changed = Mmu_CheatWrite8(0, a, (u8)v);
                break;
            case 1:
                changed = Mmu_CheatWrite16(0, a, (u16)v);
                break;
            case 2:
                changed = Mmu_CheatWrite24(0, a, v);
                break;
            case 3:
                changed = Mmu_CheatWrite32(0, a, v);
                break;
            default:
                break;
            }
        } else if (kind == CHEAT_KIND_ACTION_REPLAY) {
            bool cut = false;
            changed = ActionReplay_Execute(e, &budget, &cut);
            // A program that runs too long would do so on every pass, so it is logged once until
            // Load or Clear lowers the flag.
            if (cut && !reportedCut) {
                reportedCut = true;
                CheatLog("Cheats: the Action Replay code '%s' was stopped at its operation limit\n",
                         e.description);
            }
        }
        // Gathered with OR: an entry that writes nothing must not wipe out an earlier entry's
        // change.
        changedMemory |= changed;
    }
}
