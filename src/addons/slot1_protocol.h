#pragma once
// The command protocol of a retail game card, shared by the slot-1 devices that answer like one:
// unencrypted boot commands, KEY1-encrypted secure-area commands and the main data mode.
#include "addons/cardcipher.h"
#include "types.h"

class EMUFILE;

class CardProtocol final {
  public:
    enum class Mode : u8 { RAW = 0, KEY1 = 1, MAIN = 2 };
    enum class Reply : u8 { NONE, HIGHZ, HEADER, CHIPID, SECURE, DATA, ZEROS };

    void Reset();         // card reset: unencrypted mode
    void EnterMainMode(); // where a direct boot leaves the card
    // Decodes a command (bytes as written to REG_CARD_COMMAND). Returns false for a command this
    // protocol does not know, so a device can answer it itself.
    bool Command(const u8* command);
    u32 ReadWord();
    Mode GetMode() const { return mode; }

    // Card image words come from source(context, offset) instead of the card source's image
    // (a device that serves parts of the image from elsewhere); nullptr restores the image.
    using WordSource = u32 (*)(void* context, u32 offset);
    void SetWordSource(WordSource source, void* context) {
        wordSource = source;
        wordSourceContext = context;
    }

    void SaveState(EMUFILE& os) const;
    void LoadState(EMUFILE& is);

    // The raw command bytes of the last command after KEY1 decryption (main mode: as written).
    u8 lastCommand[8] = {};
    u32 chipIdFlags = 0; // extra bits of the chip ID's top byte (NAND flag)

  private:
    u32 ChipId() const;
    u32 RomWord(u32 offset) const;
    void PrepareSecureArea();

    Mode mode = Mode::RAW;
    Reply reply = Reply::NONE;
    u32 address = 0;
    u32 blockBase = 0;
    KeyOneState key1 = {};
    bool key1Ready = false;
    bool secureReady = false;
    u8 secureArea[0x4000] = {};
    WordSource wordSource = nullptr;
    void* wordSourceContext = nullptr;
};
