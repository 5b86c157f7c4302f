// The save-size choice and the save export names, the slot dialogs' apply steps and the slot-2
// add-on keys, the path settings with the file association, and the movie dialogs' helpers.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "addons/slot1.h"
#include "addons/slot2.h"
#include "addons/slot2_controllers.h"
#include "frontend/qt/dialogs/device_logic.h"
#include "frontend/qt/dialogs/file_logic.h"
#include "frontend/qt/host_input.h"
#include "support/temp_dir.h"
#include "unit/frontend_qt/fake_dialog_host.h"
#include "utils/paths.h"

namespace {

using Calls = std::vector<std::string>;

// Removes whatever an earlier run left under this name and then makes the folder anew, so that
// tests may count on it being empty. Both calls report into ec, which is not looked at; a failure
// shows up later as a missing file. The returned path has no trailing slash, so callers add their
// own.
std::string ScratchDir(const char* name) {
    const std::string d = ProcessTempDir() + "/" + name;
    std::error_code ec;
    std::filesystem::remove_all(d, ec);
    std::filesystem::create_directories(d, ec);
    return d;
}

// A file that cannot be opened reads as an empty string, because the stream iterator is at its end
// at once. A missing file therefore fails the searches for expected text rather than stopping the
// test.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Goes by stat alone, so a folder counts as existing too and a link is followed to its target.
bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

TEST(SaveDialogs, SizeTextsAndChoices) {
    // The bit sizes are the byte counts times eight: 512 bytes are 4096 bits, 4 Kbit, and 262144
    // bytes are 2 Mbit. 67108864 is a power of two and still refused, so being one is not enough.
    // A size of 0 drops the byte count from the text.
    const struct {
        u32 size;
        const char* text;
        bool importedEnabled;
    } files[] = {{512, "4 Kbit - 512 bytes", true},
                 {262144, "2 Mbit - 262144 bytes", true},
                 {8192, "64 Kbit - 8192 bytes", true}, // an Action Replay file of 500 + 8192 bytes
                 {67108864, "67108864 bytes - ERROR", false},
                 {1000, "1000 bytes - ERROR", false},
                 {0, "ERROR", false}};
    for (const auto& f : files) {
        SaveSizeInputs in;
        in.importedSize = f.size;
        const SaveSizeView v = SaveSize_Describe(in);
        EXPECT_EQ(v.file, f.text);
        EXPECT_EQ(v.importedEnabled, f.importedEnabled) << f.size;
    }
    // A valid current size beside an imported size that fits no type shows that each choice is
    // judged by itself: the first decides type 1, the second stays in the dialog.
    SaveSizeInputs in;
    in.currentSize = 8192;
    in.importedSize = 1000;
    SaveSizeView v = SaveSize_Describe(in);
    EXPECT_EQ(v.current, "EEPROM 64kbit");
    EXPECT_FALSE(v.databaseEnabled); // not in the database
    EXPECT_EQ(v.database, "");
    EXPECT_EQ(SaveSize_Decide(in, SAVE_SIZE_CURRENT, 0), 1);
    EXPECT_EQ(SaveSize_Decide(in, SAVE_SIZE_IMPORTED, 0), SAVE_SIZE_STAY);
    EXPECT_EQ(SaveSize_Decide(in, SAVE_SIZE_DATABASE, 0), SAVE_SIZE_STAY);
    // The last argument counts for the manual choice only and comes back unchanged.
    EXPECT_EQ(SaveSize_Decide(in, SAVE_SIZE_MANUAL, 12), 12);
    in.dbFound = true;
    // The game is in the database here, but with a type that means no save memory. It gets a text
    // of its own, and the choice stays disabled although dbFound is set.
    in.dbType = 0xFE;
    EXPECT_EQ(SaveSize_Describe(in).database, "None");
    EXPECT_FALSE(SaveSize_Describe(in).databaseEnabled);
    in.dbType = 4;
    EXPECT_EQ(SaveSize_Describe(in).database, "FLASH 2Mbit");
    EXPECT_EQ(SaveSize_Decide(in, SAVE_SIZE_DATABASE, 0), 4);
    in.currentSize = 100; // matches no type: the current-size choice ends with 255
    EXPECT_EQ(SaveSize_Describe(in).current, "NA");
    EXPECT_EQ(SaveSize_Decide(in, SAVE_SIZE_CURRENT, 0), SAVE_SIZE_NONE);

    // The extension alone, in either case, decides whether the name is accepted; the flag then
    // picks raw or padded.
    EXPECT_EQ(SaveExport_Kind("/saves/game.sav", false), SAVE_EXPORT_RAW);
    EXPECT_EQ(SaveExport_Kind("/saves/game.sav", true), SAVE_EXPORT_PADDED);
    EXPECT_EQ(SaveExport_Kind("/saves/GAME.SAV", false), SAVE_EXPORT_RAW);
    EXPECT_EQ(SaveExport_Kind("/saves/Game.Sav", true), SAVE_EXPORT_PADDED);
    EXPECT_EQ(SaveExport_Kind("/saves/game.bin", false), SAVE_EXPORT_REFUSED);
    // Shorter than the four characters of ".sav", so a comparison of the name's end must cope with
    // a name that is too short.
    EXPECT_EQ(SaveExport_Kind(".sa", false), SAVE_EXPORT_REFUSED);

    const std::string dir = ScratchDir("import");
    EXPECT_EQ(SaveImport_Refusal(dir + "/missing.sav"), "the file cannot be read");
    EXPECT_EQ(SaveImport_Refusal(dir), "it is not a regular file");
    std::ofstream(dir + "/empty.sav").close();
    EXPECT_EQ(SaveImport_Refusal(dir + "/empty.sav"), "the file is empty");
    // Exactly the 500 bytes that precede the save data in such a file, which leaves no data to
    // import. The 1012-byte file below holds 512 bytes behind them and passes.
    std::ofstream(dir + "/short.duc") << std::string(500, 'x');
    EXPECT_NE(SaveImport_Refusal(dir + "/short.duc"), "");
    std::ofstream(dir + "/ok.duc") << std::string(500 + 512, 'x');
    EXPECT_EQ(SaveImport_Refusal(dir + "/ok.duc"), "");
}

TEST(SlotDialogs, Slot1SettingsAndSwitch) {
    FakeDialogHost host;
    // A global shared with the emulator side. It gets a recognisable value first, so that the
    // apply with useRomFolder set can be seen to leave it alone.
    fatImageSourceFolder = "/old/";
    Slot1Working w;
    w.selection = NDS_SLOT1_R4;
    w.useRomFolder = true;
    EXPECT_TRUE(Slot1Dialog_PageReady(w));
    Slot1Dialog_Apply(host, w);
    EXPECT_EQ(fatImageUsesRomFolder, 1);
    EXPECT_EQ(fatImageSourceFolder, "/old/"); // kept
    EXPECT_EQ(host.calls, (Calls{"slot1 2"}));
    IniFile fresh = host.Reloaded();
    EXPECT_EQ(fresh.ReadInt("Slot1", "FAT_path_type", -1), 1);
    // With the ROM's folder in use only the path type is written; the folder key stays out of the
    // file.
    EXPECT_FALSE(fresh.Has("Slot1", "FAT_path"));
    // The number stored in the file is 0x42 while the host was called with 2, so the two must not
    // be mixed up when reading settings back.
    EXPECT_EQ(fresh.ReadInt("Slot1", "id", -1), 0x42);
    w.useRomFolder = false;
    w.fatFolder.clear();
    EXPECT_FALSE(Slot1Dialog_PageReady(w)); // a cancelled pick with no folder keeps OK off
    w.fatFolder = FolderWithSlash("/games");
    EXPECT_EQ(w.fatFolder, "/games/");
    // The slash is added only where it is lacking; the root folder must not become "//".
    EXPECT_EQ(FolderWithSlash("/"), "/");
    Slot1Dialog_Apply(host, w);
    EXPECT_EQ(fatImageUsesRomFolder, 0);
    EXPECT_EQ(fatImageSourceFolder, "/games/");
    EXPECT_EQ(host.Reloaded().ReadString("Slot1", "FAT_path"), "/games/");
    // Retail DEBUG: the game-files folder as the Slot1D path.
    w = {NDS_SLOT1_RETAIL_DEBUG, "", false, "/nitro/files/"};
    Slot1Dialog_Apply(host, w);
    EXPECT_EQ(pathSettings.pathStrings[PathSettings::Slot1D], "/nitro/files/");
    EXPECT_EQ(host.Reloaded().ReadString("PathSettings", "Slot1D"), "/nitro/files/");
    // Puts the globals back to an empty folder and the plain path type, since they outlive this
    // test.
    fatImageSourceFolder.clear();
    fatImageUsesRomFolder = 0;
}

TEST(SlotDialogs, Slot2SettingsKeysAndRefusedFiles) {
    FakeDialogHost host;
    // files and keys play the settings in use, w the dialog's working copy. An apply moves values
    // from w into them, and only after its checks have passed.
    Slot2Files files;
    Slot2PadKeys keys;
    Slot2Working w;
    w.device = NDS_SLOT2_GBACART;
    EXPECT_FALSE(Slot2Dialog_PageReady(w)); // no ROM chosen
    // A file that is no GBA ROM is refused before anything changes.
    const std::string dir = ScratchDir("slot2");
    // The extension is right and only the content is wrong. The page check accepts any name, so it
    // is the apply that has to look into the file.
    std::ofstream(dir + "/notgba.gba") << std::string(512, '\0');
    w.files.gbaRom = dir + "/notgba.gba";
    EXPECT_TRUE(Slot2Dialog_PageReady(w));
    const FieldError e = Slot2Dialog_Apply(host, w, files, keys);
    // The error names the field at fault and quotes the file, while the host log and the settings
    // in use stay as they were.
    EXPECT_EQ(e.field, SLOT2_FIELD_GBA);
    EXPECT_NE(e.text.find("notgba.gba"), std::string::npos);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(files.gbaRom.empty());
    // CompactFlash: "folder" with an empty folder then "file" with a name is ready only by mode.
    w.device = NDS_SLOT2_CFLASH;
    w.files.cfMode = 0;
    EXPECT_FALSE(Slot2Dialog_PageReady(w));
    // Nothing but the mode changes between the two checks, and that alone makes the page ready.
    w.files.cfMode = 2;
    EXPECT_TRUE(Slot2Dialog_PageReady(w));
    // A FieldError is true when something was refused, so false means applied. The bad GBA path is
    // still in w.files but does not matter for this device.
    EXPECT_FALSE(Slot2Dialog_Apply(host, w, files, keys));
    EXPECT_EQ(host.Reloaded().ReadInt("Slot2.CFlash", "fileMode", -1), 2);
    EXPECT_EQ(host.Reloaded().ReadInt("Slot2", "id", -1), 0x62);
    // Piano: all thirteen keys written, only the piano's record enabled.
    w.device = NDS_SLOT2_EASYPIANO;
    w.keys.piano.keys[11] = KeyCode::Key(Qt::Key_Q);
    // The log is emptied so that the comparison sees the piano's apply alone.
    host.calls.clear();
    EXPECT_FALSE(Slot2Dialog_Apply(host, w, files, keys));
    EXPECT_EQ(host.calls, (Calls{"slot2 7"}));
    EXPECT_TRUE(keys.piano.enabled);
    EXPECT_FALSE(keys.guitar.enabled || keys.paddle.enabled || keys.cardReader.enabled);
    // Loading into a fresh object shows that the keys went through the file and not just through
    // memory.
    Slot2PadKeys next;
    next.Load(host.Reloaded());
    EXPECT_EQ(next.piano.keys[11], KeyCode::Key(Qt::Key_Q));
    EXPECT_EQ(next.piano.keys[12], KeyCode::Key(Qt::Key_Comma));
    EXPECT_EQ(host.Reloaded().ReadInt("Slot2.Piano", "B", -1), 'Q');
    // The comma is stored as 188, the Windows virtual key code, and not as its character code 44.
    // For letters such as Q the two are the same.
    EXPECT_EQ(host.Reloaded().ReadInt("Slot2.Piano", "HIC", -1), 188);
    // Card reader: the barcode cut to 16 characters, the lower-case keys read back.
    w.device = NDS_SLOT2_HCV1000;
    w.files.barcode = "0123456789ABCDEFGHIJ";
    w.keys.cardReader.scan = KeyCode::Key(Qt::Key_P);
    EXPECT_FALSE(Slot2Dialog_Apply(host, w, files, keys));
    EXPECT_EQ(files.barcode, "0123456789ABCDEF");
    next.Load(host.Reloaded());
    EXPECT_EQ(next.cardReader.scan, KeyCode::Key(Qt::Key_P));
    Slot2Files readBack;
    ReadSlot2FilesIni(host.Reloaded(), readBack);
    EXPECT_EQ(readBack.barcode, "0123456789ABCDEF");
    // The GBA cartridge's save name beside the ROM.
    files.gbaRom = "/gba/game.v1.gba";
    ApplyGbaCartridgeSettings(files);
    EXPECT_EQ(gbaCartridgeSavePath, "/gba/game.v1.sav");
    // Applying an empty ROM path last keeps the made-up cartridge from staying in the global
    // settings.
    files.gbaRom.clear();
    ApplyGbaCartridgeSettings(files);
}

TEST(SlotDialogs, AddOnKeysReachTheDevices) {
    HostInput in;
    Slot2PadKeys keys;
    keys.EnableFor(NDS_SLOT2_EASYPIANO);
    keys.Apply(in, true);
    // The key bits are active low: all set means nothing is pressed.
    EXPECT_EQ(slot2input::pianoKeys, 0xFFFF);
    in.SetKey(KeyCode::Key(Qt::Key_M), true); // B
    keys.Apply(in, true);
    // 0xDFFF is 0xFFFF with bit 13 cleared. B is entry 11 of the key array, so array index and bit
    // number differ.
    EXPECT_EQ(slot2input::pianoKeys, 0xDFFF);
    keys.Apply(in, false); // not active: released
    EXPECT_EQ(slot2input::pianoKeys, 0xFFFF);
    in.ReleaseAllKeys();
    keys.EnableFor(NDS_SLOT2_PADDLE);
    // The paddle value carries over between applies, so only the distance from here is checked.
    // Ten applies at 5 each give 50, and the cast to u16 keeps the difference right if the value
    // wraps.
    const u16 start = slot2input::paddleValue;
    in.SetKey(KeyCode::Key(Qt::Key_L), true);
    for (int i = 0; i < 10; i++)
        keys.Apply(in, true);
    EXPECT_EQ((u16)(slot2input::paddleValue - start), 50);
    in.SetKey(KeyCode::Key(Qt::Key_K), true); // both held: no change
    keys.Apply(in, true);
    EXPECT_EQ((u16)(slot2input::paddleValue - start), 50);
    keys.EnableFor(NDS_SLOT2_GUITARGRIP);
    in.ReleaseAllKeys();
    in.SetKey(KeyCode::Key(Qt::Key_R), true);
    keys.Apply(in, true);
    // The key clears bit 5, which leaves 0xDF; the guitar grip's bits are active low like the
    // piano's.
    EXPECT_EQ(slot2input::guitarKeys, 0xFF & ~0x20);
}

TEST(PathDialogs, SaveOrderAndReload) {
    FakeDialogHost host;
    // The path settings are global, so the ROM folder is remembered here and put back at the end.
    const std::string saved = pathSettings.pathStrings[PathSettings::Roms];
    pathSettings.pathStrings[PathSettings::Roms] = "/games/";
    pathSettings.format = "%f_%Y";
    pathSettings.defaultFormat = 1;
    PathSettings_SaveIni(host.ini, true, true);
    IniFile fresh = host.Reloaded();
    EXPECT_EQ(fresh.ReadString("PathSettings", "Roms"), "/games/");
    EXPECT_EQ(fresh.ReadString("PathSettings", "format"), "%f_%Y");
    EXPECT_EQ(fresh.ReadInt("PathSettings", "Associate", -1), 1);
    EXPECT_EQ(fresh.ReadInt("Scripting", "AutoLoad", -1), 1);
    // Picked folders are forgotten by the reload of Cancel.
    pathSettings.pathStrings[PathSettings::Roms] = "/picked/";
    // fresh was read before the folder was changed in memory, so it still holds "/games/" and the
    // reload brings that back.
    PathSettings_ReloadIni(fresh);
    EXPECT_EQ(pathSettings.pathStrings[PathSettings::Roms], "/games/");
    pathSettings.pathStrings[PathSettings::Roms] = saved;
    pathSettings.defaultFormat = 0;
}

TEST(PathDialogs, OurDefaultsTakenOutOfTheListsOnly) {
    const std::string ours = ASSOCIATION_DESKTOP_FILE;
    // A key left without any program loses its whole line while the section heading stays. In a
    // list only our entry goes, and entries are compared whole, so "other-" in front of our name
    // makes it a different program.
    const struct {
        std::string in, out;
    } cases[] = {
        {"[Default Applications]\na/b=" + ours + "\n", "[Default Applications]\n"},
        {"[Added Associations]\na/b=x.desktop;" + ours + ";y.desktop;\n",
         "[Added Associations]\na/b=x.desktop;y.desktop;\n"},
        {"a/b=x.desktop;\n# " + ours + "\n", "a/b=x.desktop;\n# " + ours + "\n"}, // a comment stays
        {"a/b=other-" + ours + "\n", "a/b=other-" + ours + "\n"},                 // another program
        {"no newline=" + ours, ""},
    };
    for (const auto& c : cases) {
        bool changed = false;
        EXPECT_EQ(MimeAppsWithout(c.in, ours, changed), c.out) << c.in;
        // The flag has to agree with the text: set exactly when something was taken out.
        EXPECT_EQ(changed, c.in != c.out) << c.in;
    }
}

TEST(PathDialogs, FileAssociationMadeAndClearedOurs) {
    const std::string dir = ScratchDir("assoc");
    FileAssociation a;
    // Both folders point into the scratch folder, so the entry, the type description and
    // mimeapps.list checked below are all found there.
    a.dataFolder = dir + "/data";
    a.configFolder = dir + "/config";
    // The space in the path is deliberate: the Exec line has to quote the program.
    a.program = "/opt/vex lora/bin/vexlora";
    // Two backslashes stand before the quote and the dollar sign because a desktop entry is
    // unescaped twice, once as a string value and once as a quoted argument.
    EXPECT_EQ(DesktopExecLine("/a\"b$c"), "\"/a\\\\\"b\\\\$c\" %f");
    // Another program's default for another type stays, as does a second program in a list.
    std::system(("mkdir -p '" + a.configFolder + "'").c_str());
    std::ofstream(a.configFolder + "/mimeapps.list") << "[Default Applications]\ntext/plain=editor.desktop\n";
    std::string why;
    const bool made = ApplyFileAssociation(a, true, why);
    // Only a failure that names xdg-mime skips the test, as the tool may not be installed. Any
    // other failure is caught by the assertion below, which stops before the files are read.
    if (!made && why.find("xdg-mime") != std::string::npos) GTEST_SKIP() << why;
    ASSERT_TRUE(made) << why;
    const std::string entry = ReadAll(a.dataFolder + "/applications/" + ASSOCIATION_DESKTOP_FILE);
    EXPECT_NE(entry.find("Exec=\"/opt/vex lora/bin/vexlora\" %f\n"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=application/x-nintendo-ds-rom;"), std::string::npos);
    const std::string mime = ReadAll(a.dataFolder + "/mime/packages/vexlora-games.xml");
    for (const char* glob : {"*.nds", "*.srl", "*.ds.gba"})
        EXPECT_NE(mime.find(glob), std::string::npos) << glob;
    std::string apps = ReadAll(a.configFolder + "/mimeapps.list");
    EXPECT_NE(apps.find(std::string("application/x-nintendo-ds-rom=") + ASSOCIATION_DESKTOP_FILE),
              std::string::npos)
        << apps;
    EXPECT_NE(apps.find("text/plain=editor.desktop"), std::string::npos);

    // Clearing removes both files written above and takes our name out of mimeapps.list, but
    // leaves the text editor's line that was there before.
    EXPECT_TRUE(ApplyFileAssociation(a, false, why));
    EXPECT_FALSE(Exists(a.dataFolder + "/applications/" + ASSOCIATION_DESKTOP_FILE));
    EXPECT_FALSE(Exists(a.dataFolder + "/mime/packages/vexlora-games.xml"));
    apps = ReadAll(a.configFolder + "/mimeapps.list");
    EXPECT_EQ(apps.find(ASSOCIATION_DESKTOP_FILE), std::string::npos) << apps;
    EXPECT_NE(apps.find("text/plain=editor.desktop"), std::string::npos);
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(MovieDialogs, PathCompletionProbesLengthAndClock) {
    std::string text = "run";
    int caret = 3;
    EXPECT_TRUE(CompleteMoviePath(text, caret, "/m"));
    EXPECT_EQ(text, "/m/run.vlm");
    // The caret moves by the three characters of "/m/" put in front, so typing goes on before the
    // extension.
    EXPECT_EQ(caret, 6); // behind "run"
    // A slash, a colon or a length of one character each keep the text from being completed.
    for (const char* kept : {"/x/run", "a:b", "r"}) {
        std::string t = kept;
        int c = 0;
        EXPECT_FALSE(CompleteMoviePath(t, c, "/m"));
        EXPECT_EQ(t, kept);
    }
    text = "take.two";
    caret = 8;
    // The name already has a dot, so no ".vlm" is added, and the folder's own slash is not
    // doubled.
    CompleteMoviePath(text, caret, "/m/");
    EXPECT_EQ(text, "/m/take.two");

    const std::string dir = ScratchDir("movie");
    const std::string fresh = dir + "/new.vlm";
    EXPECT_TRUE(IsPathWritable(fresh));
    EXPECT_FALSE(Exists(fresh)); // the probe leaves no file behind
    EXPECT_FALSE(IsPathReadable(fresh));
    // The probe does not create missing parent folders.
    EXPECT_FALSE(IsPathWritable(dir + "/no/such/folder.vlm"));
    EXPECT_FALSE(IsPathWritable(dir)); // a folder

    // The length follows the console's rate of about 59.83 frames a second and not 60: 3600 frames
    // last about 60.17 seconds.
    EXPECT_EQ(MovieLengthText(3600), "00:01:00.17");
    EXPECT_EQ(MovieLengthText(0), "00:00:00.00");
    // 2009-01-01: 733407 whole days after 0001-01-01.
    EXPECT_EQ(MovieClockTicks(2009, 1, 1, 0, 0, 0), 733407LL * 864000000000LL);
    // One hour, two minutes and three seconds are 3600 + 120 + 3 = 3723 seconds, at ten million
    // ticks of 100 ns each.
    EXPECT_EQ(MovieClockTicks(2009, 1, 1, 1, 2, 3) - MovieClockTicks(2009, 1, 1, 0, 0, 0),
              3723LL * 10000000LL);
    // A missing file and one with foreign content end the same way, with read left false.
    EXPECT_FALSE(ReadMovieInfo(dir + "/missing.vlm").read);
    std::ofstream(dir + "/bad.vlm") << "not a movie";
    EXPECT_FALSE(ReadMovieInfo(dir + "/bad.vlm").read);
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
