#pragma once
// Game card files for the tool windows' tests, written by the test itself.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/image_builder.h"

// A card of size bytes whose bytes from 0x1000 on count up. A retail card (a game code and the
// card's logo words) is streamed from its file; a homebrew one is always read whole. A .ds.gba
// file holds the card behind a 512-byte prefix (filled with 0xA5 here, so that a read that does
// not skip it shows). Returns the card's own bytes.
inline std::vector<u8> WriteCardFile(const std::string& path, u32 size, bool dsGba, bool homebrew) {
    support::ImageSpec spec;
    spec.homebrew = homebrew;
    if (!homebrew) std::memcpy(spec.gameCode, "VLMV", 4);
    spec.padTo = size;
    std::vector<u8> card = support::MakeImage(spec);
    card.resize(size);
    for (u32 i = 0x1000; i < size; i++)
        card[i] = (u8)i;
    const size_t prefix = dsGba ? 0x200 : 0;
    std::vector<u8> file(prefix + card.size(), 0xA5);
    std::memcpy(file.data() + prefix, card.data(), card.size());
    std::ofstream(path, std::ios::binary).write((const char*)file.data(), (std::streamsize)file.size());
    return card;
}
