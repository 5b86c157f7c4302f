#include "frontend/qt/commands.h"

#include <string>
#include <unordered_map>

#include "filters/frame_filter.h"
#include "frontend/qt/hotkeys.h"

namespace {

constexpr bool CHECK = true, PLAIN = false;
constexpr bool GAME = true, ANY = false;
constexpr int NO_KEY = -1;

const char* const NOT_BUILT_NAMED_STATES =
    QT_TRANSLATE_NOOP("Commands", "The named savestate dialogs are not built yet.");
const char* const NOT_BUILT_SAVE_TYPE =
    QT_TRANSLATE_NOOP("Commands", "The choice of the save type's detection is not built yet.");
const char* const NOT_BUILT_LOADING =
    QT_TRANSLATE_NOOP("Commands", "The game is always read whole; streaming from the disk is not built yet.");
const char* const NOT_BUILT_SCRIPTS =
    QT_TRANSLATE_NOOP("Commands", "The script windows' switches are not built yet.");

// The filters' names come from the filter table in English, but for the first one's.
[[maybe_unused]] const char* const NO_FILTER_TEXT = QT_TRANSLATE_NOOP("Commands", "なし");

// The fixed rows, in menu order.
const CommandRow FIXED[] = {
    // File.
    {101, "open_rom", QT_TRANSLATE_NOOP("Commands", "ROMを開く(&O)..."), PLAIN, ANY, HK_OPEN_ROM, nullptr},
    {328, "close_rom", QT_TRANSLATE_NOOP("Commands", "ROMを閉じる"), PLAIN, GAME, NO_KEY, nullptr},
    {111, "rom_info", QT_TRANSLATE_NOOP("Commands", "ROM情報(&I)"), PLAIN, ANY, NO_KEY, nullptr},
    {113, "pause", QT_TRANSLATE_NOOP("Commands", "一時停止(&P)"), CHECK, GAME, HK_PAUSE, nullptr},
    {114, "reset", QT_TRANSLATE_NOOP("Commands", "リセット(&R)"), PLAIN, GAME, HK_RESET, nullptr},
    {40053, "mute", QT_TRANSLATE_NOOP("Commands", "音量オン/オフ"), CHECK, ANY, NO_KEY, nullptr},
    {136, "save_state_as", QT_TRANSLATE_NOOP("Commands", "ステートセーブ(名前付き)..."), PLAIN, GAME, NO_KEY,
     NOT_BUILT_NAMED_STATES},
    {135, "load_state_from", QT_TRANSLATE_NOOP("Commands", "ステートロード(名前付き)..."), PLAIN, GAME,
     NO_KEY, NOT_BUILT_NAMED_STATES},
    {201, "import_backup", QT_TRANSLATE_NOOP("Commands", "バックアップメモリ読込..."), PLAIN, GAME, NO_KEY,
     nullptr},
    {40018, "export_backup", QT_TRANSLATE_NOOP("Commands", "バックアップメモリ書出..."), PLAIN, GAME, NO_KEY,
     nullptr},
    {40103, "import_release_list", QT_TRANSLATE_NOOP("Commands", "Trovix DB読込..."), PLAIN, ANY, NO_KEY,
     QT_TRANSLATE_NOOP("Commands", "The release list is imported from the command line (--trovix-import).")},
    {129, "save_screenshot_as", QT_TRANSLATE_NOOP("Commands", "スクリーンショット保存(&A)..."), PLAIN, GAME,
     HK_SAVE_SCREENSHOT_AS, nullptr},
    {130, "quick_screenshot", QT_TRANSLATE_NOOP("Commands", "クイックスクリーンショット(&Q)"), PLAIN, GAME,
     HK_QUICK_SCREENSHOT, nullptr},
    {40017, "record_wav", QT_TRANSLATE_NOOP("Commands", "WAV録音"), CHECK, GAME, HK_RECORD_WAV, nullptr},
    {40026, "record_output_wav", QT_TRANSLATE_NOOP("Commands", "ユーザーSPU WAV録音"), CHECK, GAME, NO_KEY,
     nullptr},
    {40015, "record_avi", QT_TRANSLATE_NOOP("Commands", "AVI録画"), CHECK, GAME, HK_RECORD_AVI, nullptr},
    {603, "play_movie", QT_TRANSLATE_NOOP("Commands", "ムービー再生(&P)..."), PLAIN, ANY, HK_PLAY_MOVIE,
     nullptr},
    {602, "record_movie", QT_TRANSLATE_NOOP("Commands", "ムービー録画(&R)..."), PLAIN, GAME, HK_RECORD_MOVIE,
     nullptr},
    {40019, "stop_movie", QT_TRANSLATE_NOOP("Commands", "ムービー停止(&S)"), PLAIN, GAME, HK_STOP_MOVIE,
     nullptr},
    {102, "quit", QT_TRANSLATE_NOOP("Commands", "終了(&Q)\tAlt F4"), PLAIN, ANY, NO_KEY, nullptr},
    // View.
    {40055, "layout_vertical", QT_TRANSLATE_NOOP("Commands", "縦並び"), CHECK, ANY, NO_KEY, nullptr},
    {40056, "layout_horizontal", QT_TRANSLATE_NOOP("Commands", "横並び"), CHECK, ANY, NO_KEY, nullptr},
    {40057, "layout_one_screen", QT_TRANSLATE_NOOP("Commands", "単画面"), CHECK, ANY, NO_KEY, nullptr},
    {40059, "swap_upper_first", QT_TRANSLATE_NOOP("Commands", "上画面優先(既定)"), CHECK, ANY, NO_KEY,
     nullptr},
    {40058, "swap_lower_first", QT_TRANSLATE_NOOP("Commands", "下画面優先"), CHECK, ANY, NO_KEY, nullptr},
    {40060, "swap_main_first", QT_TRANSLATE_NOOP("Commands", "メイン画面優先"), CHECK, ANY, NO_KEY, nullptr},
    {40061, "swap_sub_first", QT_TRANSLATE_NOOP("Commands", "サブ画面優先"), CHECK, ANY, NO_KEY, nullptr},
    {1003, "rotate_0", "  0", CHECK, ANY, HK_ROTATE_0, nullptr},
    {1004, "rotate_90", " 90", CHECK, ANY, HK_ROTATE_90, nullptr},
    {1005, "rotate_180", "180", CHECK, ANY, HK_ROTATE_180, nullptr},
    {1006, "rotate_270", "270", CHECK, ANY, HK_ROTATE_270, nullptr},
    {1010, "window_size_1x", "&1x", CHECK, ANY, NO_KEY, nullptr},
    {40006, "window_size_1_5x", "1.5x", CHECK, ANY, NO_KEY, nullptr},
    {1011, "window_size_2x", "&2x", CHECK, ANY, NO_KEY, nullptr},
    {40054, "window_size_2_5x", "2.5x", CHECK, ANY, NO_KEY, nullptr},
    {1012, "window_size_3x", "&3x", CHECK, ANY, NO_KEY, nullptr},
    {1013, "window_size_4x", "&4x", CHECK, ANY, NO_KEY, nullptr},
    {1105, "window_size_5x", "&5x", CHECK, ANY, NO_KEY, nullptr},
    {40008, "always_on_top", QT_TRANSLATE_NOOP("Commands", "常に最前面(&A)"), CHECK, ANY, NO_KEY, nullptr},
    {40066, "lock_size", QT_TRANSLATE_NOOP("Commands", "サイズ固定(&L)"), CHECK, ANY, NO_KEY, nullptr},
    {40143, "ratio_1_0", "1.0 : 1.0", CHECK, ANY, NO_KEY, nullptr},
    {40144, "ratio_1_1", "1.1 : 0.9", CHECK, ANY, NO_KEY, nullptr},
    {40145, "ratio_1_2", "1.2 : 0.8", CHECK, ANY, NO_KEY, nullptr},
    {40146, "ratio_1_3", "1.3 : 0.7", CHECK, ANY, NO_KEY, nullptr},
    {40147, "ratio_1_4", "1.4 : 0.6", CHECK, ANY, NO_KEY, nullptr},
    {40148, "ratio_1_5", "1.5 : 0.5", CHECK, ANY, NO_KEY, nullptr},
    {40149, "center_resized", QT_TRANSLATE_NOOP("Commands", "縦方向中央揃え"), CHECK, ANY, NO_KEY, nullptr},
    {40000, "gap_none", QT_TRANSLATE_NOOP("Commands", "なし\t(0 px)"), CHECK, ANY, NO_KEY, nullptr},
    {40001, "gap_border", QT_TRANSLATE_NOOP("Commands", "細枠\t(5 px)"), CHECK, ANY, NO_KEY, nullptr},
    {40002, "gap_small", QT_TRANSLATE_NOOP("Commands", "DS(小)\t(64 px)"), CHECK, ANY, NO_KEY, nullptr},
    {40021, "gap_large", QT_TRANSLATE_NOOP("Commands", "DS(大)\t(90 px)"), CHECK, ANY, NO_KEY, nullptr},
    {40022, "gap_drag", QT_TRANSLATE_NOOP("Commands", "枠ドラッグで調整"), CHECK, ANY, NO_KEY, nullptr},
    {40023, "gap_white", QT_TRANSLATE_NOOP("Commands", "白"), CHECK, ANY, NO_KEY, nullptr},
    {40024, "gap_grey", QT_TRANSLATE_NOOP("Commands", "灰"), CHECK, ANY, NO_KEY, nullptr},
    {40025, "gap_black", QT_TRANSLATE_NOOP("Commands", "黒"), CHECK, ANY, NO_KEY, nullptr},
    {40151, "borderless_fullscreen", QT_TRANSLATE_NOOP("Commands", "ウィンドウ型フルスクリーン"), CHECK, ANY,
     NO_KEY, nullptr},
    {40150, "menu_in_fullscreen", QT_TRANSLATE_NOOP("Commands", "メニュー表示"), CHECK, ANY, NO_KEY, nullptr},
    {40152, "hide_cursor", QT_TRANSLATE_NOOP("Commands", "カーソル自動非表示"), CHECK, ANY, NO_KEY, nullptr},
    {1009, "keep_aspect_ratio", QT_TRANSLATE_NOOP("Commands", "アスペクト比維持(&M)"), CHECK, ANY, NO_KEY,
     nullptr},
    {40107, "integer_scale", QT_TRANSLATE_NOOP("Commands", "整数倍に合わせる(&P)"), CHECK, ANY, NO_KEY,
     nullptr},
    {40069, "show_toolbar", QT_TRANSLATE_NOOP("Commands", "ツールバー表示(&T)"), CHECK, ANY, NO_KEY, nullptr},
    {40010, "show_fps", QT_TRANSLATE_NOOP("Commands", "FPS表示(&F)"), CHECK, ANY, NO_KEY, nullptr},
    {40011, "show_input", QT_TRANSLATE_NOOP("Commands", "入力表示(&I)"), CHECK, ANY, NO_KEY, nullptr},
    {971, "show_graphical_input", QT_TRANSLATE_NOOP("Commands", "グラフィカル入力表示(&G)"), CHECK, ANY,
     NO_KEY, nullptr},
    {40009, "show_frame_counter", QT_TRANSLATE_NOOP("Commands", "フレームカウンタ表示(&C)"), CHECK, ANY,
     NO_KEY, nullptr},
    {40012, "show_lag_counter", QT_TRANSLATE_NOOP("Commands", "ラグカウンタ表示(&L)"), CHECK, ANY, NO_KEY,
     nullptr},
    {40078, "show_rtc", QT_TRANSLATE_NOOP("Commands", "RTC表示(&R)"), CHECK, ANY, NO_KEY, nullptr},
    {40014, "show_microphone", QT_TRANSLATE_NOOP("Commands", "マイク表示(&M)"), CHECK, ANY, NO_KEY, nullptr},
    {40013, "hud_edit", QT_TRANSLATE_NOOP("Commands", "HUD編集モード(&E)"), CHECK, ANY, NO_KEY, nullptr},
    {40087, "hud_font", QT_TRANSLATE_NOOP("Commands", "フォント設定(&S)"), PLAIN, ANY, NO_KEY, nullptr},
    // Settings.
    {40004, "emulation_settings", QT_TRANSLATE_NOOP("Commands", "エミュレーション設定(&E)"), PLAIN, ANY,
     NO_KEY, nullptr},
    {40040, "3d_settings", QT_TRANSLATE_NOOP("Commands", "3D設定(&3)"), PLAIN, ANY, NO_KEY, nullptr},
    {131, "sound_settings", QT_TRANSLATE_NOOP("Commands", "サウンド設定(&S)"), PLAIN, ANY, NO_KEY, nullptr},
    {1100, "firmware_settings", QT_TRANSLATE_NOOP("Commands", "ファームウェア設定(&F)"), PLAIN, ANY, NO_KEY,
     nullptr},
    {5001, "microphone_settings", QT_TRANSLATE_NOOP("Commands", "マイク設定(&M)"), PLAIN, ANY, NO_KEY,
     nullptr},
    {40097, "slot1_settings", QT_TRANSLATE_NOOP("Commands", "スロット1(&1)"), PLAIN, ANY, NO_KEY, nullptr},
    {40042, "slot2_settings", QT_TRANSLATE_NOOP("Commands", "スロット2 (GBAスロット)(&2)"), PLAIN, ANY,
     NO_KEY, nullptr},
    {40104, "save_type_internal", QT_TRANSLATE_NOOP("Commands", "内部判定"), CHECK, ANY, NO_KEY,
     NOT_BUILT_SAVE_TYPE},
    {40105, "save_type_database", QT_TRANSLATE_NOOP("Commands", "データベースから判定"), CHECK, ANY, NO_KEY,
     NOT_BUILT_SAVE_TYPE},
    {40110, "load_whole_rom", QT_TRANSLATE_NOOP("Commands", "全てRAMに読込(起動遅・メモリ大)(&L)"), CHECK,
     ANY, NO_KEY, NOT_BUILT_LOADING},
    {40111, "stream_rom", QT_TRANSLATE_NOOP("Commands", "ディスクからストリーム(即起動・メモリ小)(&S)"),
     CHECK, ANY, NO_KEY, NOT_BUILT_LOADING},
    {40007, "wifi_settings", QT_TRANSLATE_NOOP("Commands", "Wi-Fi設定(&W)"), PLAIN, ANY, NO_KEY, nullptr},
    {350, "path_settings", QT_TRANSLATE_NOOP("Commands", "パス設定(&P)"), PLAIN, ANY, NO_KEY, nullptr},
    {305, "background_pause", QT_TRANSLATE_NOOP("Commands", "バックグラウンド時一時停止"), CHECK, ANY, NO_KEY,
     nullptr},
    {306, "background_input", QT_TRANSLATE_NOOP("Commands", "バックグラウンド時入力受付"), CHECK, ANY, NO_KEY,
     nullptr},
    {40102, "display_opengl", QT_TRANSLATE_NOOP("Commands", "OpenGL(&O)"), CHECK, ANY, NO_KEY,
     QT_TRANSLATE_NOOP("Commands", "The screens are always shown through OpenGL.")},
    {40106, "display_filter", QT_TRANSLATE_NOOP("Commands", "フィルタ(&F)"), CHECK, ANY, NO_KEY, nullptr},
    {40084, "vsync", QT_TRANSLATE_NOOP("Commands", "垂直同期(&V)"), CHECK, ANY, NO_KEY,
     QT_TRANSLATE_NOOP("Commands", "The choice of vertical sync is not built yet.")},
    // Speed and frame skip.
    {40160, "speed_normal", QT_TRANSLATE_NOOP("Commands", "FPS制限（等速）"), CHECK, ANY, NO_KEY, nullptr},
    {40161, "speed_2x", QT_TRANSLATE_NOOP("Commands", "2倍速"), CHECK, ANY, NO_KEY, nullptr},
    {40163, "speed_2_5x", QT_TRANSLATE_NOOP("Commands", "2.5倍速"), CHECK, ANY, NO_KEY, nullptr},
    {40164, "speed_3x", QT_TRANSLATE_NOOP("Commands", "3倍速"), CHECK, ANY, NO_KEY, nullptr},
    {40165, "speed_unlimited", QT_TRANSLATE_NOOP("Commands", "最大速"), CHECK, ANY, NO_KEY, nullptr},
    {221, "auto_frame_skip", QT_TRANSLATE_NOOP("Commands", "自動スキップ最小化(&A)"), CHECK, ANY, NO_KEY,
     nullptr},
    {191, "frame_skip_0", QT_TRANSLATE_NOOP("Commands", "&0 (スキップなし)"), CHECK, ANY, NO_KEY, nullptr},
    // Controller.
    {180, "pad_settings", QT_TRANSLATE_NOOP("Commands", "コントローラ設定(&C)"), PLAIN, ANY, NO_KEY, nullptr},
    {60079, "hotkey_settings", QT_TRANSLATE_NOOP("Commands", "ホットキー設定(&H)"), PLAIN, ANY, NO_KEY,
     nullptr},
    // Tools.
    {110, "disassembler", QT_TRANSLATE_NOOP("Commands", "逆アセンブラ(&D)"), PLAIN, ANY, NO_KEY, nullptr},
    {109, "memory_viewer", QT_TRANSLATE_NOOP("Commands", "メモリビューア(&M)"), PLAIN, ANY, NO_KEY, nullptr},
    {115, "register_viewer", QT_TRANSLATE_NOOP("Commands", "レジスタビューア(&R)"), PLAIN, ANY, NO_KEY,
     nullptr},
    {117, "palette_viewer", QT_TRANSLATE_NOOP("Commands", "パレットビューア(&P)"), PLAIN, ANY, NO_KEY,
     nullptr},
    {118, "tile_viewer", QT_TRANSLATE_NOOP("Commands", "タイルビューア(&T)"), PLAIN, ANY, NO_KEY, nullptr},
    {119, "map_viewer", QT_TRANSLATE_NOOP("Commands", "マップビューア(&A)"), PLAIN, ANY, NO_KEY, nullptr},
    {128, "oam_viewer", QT_TRANSLATE_NOOP("Commands", "OAMビューア(&O)"), PLAIN, ANY, NO_KEY, nullptr},
    {1200, "matrix_viewer", QT_TRANSLATE_NOOP("Commands", "行列ビューア"), PLAIN, ANY, NO_KEY, nullptr},
    {1300, "light_viewer", QT_TRANSLATE_NOOP("Commands", "ライトビューア"), PLAIN, ANY, NO_KEY, nullptr},
    {40108, "rom_filesystem", QT_TRANSLATE_NOOP("Commands", "NitroFS表示(&F)"), PLAIN, ANY, NO_KEY, nullptr},
    {40016, "sound_view", QT_TRANSLATE_NOOP("Commands", "サウンド状態(&S)"), PLAIN, ANY, NO_KEY, nullptr},
    {40050, "cheat_list", QT_TRANSLATE_NOOP("Commands", "一覧(&L)"), PLAIN, ANY, HK_LIST_CHEATS, nullptr},
    {40063, "cheat_search", QT_TRANSLATE_NOOP("Commands", "検索(&S)"), PLAIN, ANY, HK_SEARCH_CHEATS, nullptr},
    {40062, "cheats_disabled", QT_TRANSLATE_NOOP("Commands", "無効化"), CHECK, ANY, HK_TOGGLE_CHEATS,
     nullptr},
    {550, "ram_watch", QT_TRANSLATE_NOOP("Commands", "RAMウォッチ..."), PLAIN, ANY, NO_KEY, nullptr},
    {935, "ram_search", QT_TRANSLATE_NOOP("Commands", "RAM検索..."), PLAIN, ANY, NO_KEY, nullptr},
    {219, "main_engine", QT_TRANSLATE_NOOP("Commands", "メインGPU"), CHECK, ANY, HK_TOGGLE_MAIN_GPU, nullptr},
    {220, "sub_engine", QT_TRANSLATE_NOOP("Commands", "サブGPU"), CHECK, ANY, HK_TOGGLE_SUB_GPU, nullptr},
    {120, "main_bg0", QT_TRANSLATE_NOOP("Commands", "メインBG 0"), CHECK, ANY, HK_TOGGLE_MAIN_BG0, nullptr},
    {121, "main_bg1", QT_TRANSLATE_NOOP("Commands", "メインBG 1"), CHECK, ANY, HK_TOGGLE_MAIN_BG0 + 1,
     nullptr},
    {122, "main_bg2", QT_TRANSLATE_NOOP("Commands", "メインBG 2"), CHECK, ANY, HK_TOGGLE_MAIN_BG0 + 2,
     nullptr},
    {123, "main_bg3", QT_TRANSLATE_NOOP("Commands", "メインBG 3"), CHECK, ANY, HK_TOGGLE_MAIN_BG0 + 3,
     nullptr},
    {40076, "main_obj", QT_TRANSLATE_NOOP("Commands", "メインOBJ"), CHECK, ANY, HK_TOGGLE_MAIN_BG0 + 4,
     nullptr},
    {124, "sub_bg0", QT_TRANSLATE_NOOP("Commands", "サブBG 0"), CHECK, ANY, HK_TOGGLE_SUB_BG0, nullptr},
    {125, "sub_bg1", QT_TRANSLATE_NOOP("Commands", "サブBG 1"), CHECK, ANY, HK_TOGGLE_SUB_BG0 + 1, nullptr},
    {126, "sub_bg2", QT_TRANSLATE_NOOP("Commands", "サブBG 2"), CHECK, ANY, HK_TOGGLE_SUB_BG0 + 2, nullptr},
    {127, "sub_bg3", QT_TRANSLATE_NOOP("Commands", "サブBG 3"), CHECK, ANY, HK_TOGGLE_SUB_BG0 + 3, nullptr},
    {40077, "sub_obj", QT_TRANSLATE_NOOP("Commands", "サブOBJ"), CHECK, ANY, HK_TOGGLE_SUB_BG0 + 4, nullptr},
    {40158, "scripts_enabled", QT_TRANSLATE_NOOP("Commands", "有効"), CHECK, ANY, NO_KEY, NOT_BUILT_SCRIPTS},
    {1500, "scripts_on_top", QT_TRANSLATE_NOOP("Commands", "常に最前面"), CHECK, ANY, NO_KEY,
     NOT_BUILT_SCRIPTS},
    {318, "new_script_window", QT_TRANSLATE_NOOP("Commands", "新規スクリプトウィンドウ..."), PLAIN, ANY,
     HK_NEW_LUA_SCRIPT, nullptr},
    {368, "close_script_windows", QT_TRANSLATE_NOOP("Commands", "全スクリプトウィンドウを閉じる"), PLAIN, ANY,
     HK_CLOSE_LUA_SCRIPTS, nullptr},
    // Help.
    {40003, "about", QT_TRANSLATE_NOOP("Commands", "バージョン情報(&A)"), PLAIN, ANY, NO_KEY, nullptr},
};

const char* const DIGITS[10] = {"&0", "&1", "&2", "&3", "&4", "&5", "&6", "&7", "&8", "&9"};
const char* const SAVE_NAMES[10] = {"save_slot_0", "save_slot_1", "save_slot_2", "save_slot_3",
                                    "save_slot_4", "save_slot_5", "save_slot_6", "save_slot_7",
                                    "save_slot_8", "save_slot_9"};
const char* const LOAD_NAMES[10] = {"load_slot_0", "load_slot_1", "load_slot_2", "load_slot_3",
                                    "load_slot_4", "load_slot_5", "load_slot_6", "load_slot_7",
                                    "load_slot_8", "load_slot_9"};
const char* const SKIP_NAMES[10] = {"frame_skip_0", "frame_skip_1", "frame_skip_2", "frame_skip_3",
                                    "frame_skip_4", "frame_skip_5", "frame_skip_6", "frame_skip_7",
                                    "frame_skip_8", "frame_skip_9"};

std::vector<CommandRow> BuildTable() {
    std::vector<CommandRow> rows(std::begin(FIXED), std::end(FIXED));
    for (int n = 0; n < 10; n++) {
        rows.push_back({139 + n, SAVE_NAMES[n], DIGITS[n], PLAIN, GAME, HK_SAVE_TO_SLOT_0 + n, nullptr});
        rows.push_back({149 + n, LOAD_NAMES[n], DIGITS[n], PLAIN, GAME, HK_LOAD_FROM_SLOT_0 + n, nullptr});
    }
    for (int n = 1; n <= 9; n++)
        rows.push_back({191 + n, SKIP_NAMES[n], DIGITS[n], CHECK, ANY, NO_KEY, nullptr});
    // The filters' rows come from the filter table, which knows their numbers and texts.
    static std::string filterNames[FILTER_TYPE_COUNT];
    for (u32 type : FILTER_MENU_ORDER) {
        const FilterTypeInfo& f = FilterType_Info(type);
        filterNames[type] = "filter_" + std::to_string(type);
        rows.push_back(
            {(int)f.menuCommand, filterNames[type].c_str(), f.menuText, CHECK, ANY, NO_KEY, nullptr});
    }
    return rows;
}

std::vector<MenuNode> BuildLayout() {
    std::vector<MenuNode> m;
    auto menu = [&](const char* text) { m.push_back({MenuNodeKind::MENU, 0, text}); };
    auto end = [&] { m.push_back({MenuNodeKind::END, 0, nullptr}); };
    auto item = [&](int id) { m.push_back({MenuNodeKind::ITEM, id, nullptr}); };
    auto items = [&](std::initializer_list<int> ids) {
        for (int id : ids)
            item(id);
    };
    auto separator = [&] { m.push_back({MenuNodeKind::SEPARATOR, 0, nullptr}); };

    menu(QT_TRANSLATE_NOOP("Commands", "ファイル(&F)"));
    item(101);
    m.push_back({MenuNodeKind::RECENT_ROMS, 0, QT_TRANSLATE_NOOP("Commands", "最近のROM(&R)")});
    items({328, 111});
    separator();
    items({113, 114, 40053});
    separator();
    items({136, 135});
    menu(QT_TRANSLATE_NOOP("Commands", "ステートセーブ"));
    for (int n = 0; n < 10; n++)
        item(139 + n);
    end();
    menu(QT_TRANSLATE_NOOP("Commands", "ステートロード"));
    for (int n = 0; n < 10; n++)
        item(149 + n);
    end();
    separator();
    items({201, 40018, 40103});
    separator();
    items({129, 130, 40017, 40026, 40015});
    separator();
    items({603, 602, 40019});
    separator();
    item(102);
    end();

    menu(QT_TRANSLATE_NOOP("Commands", "表示(&V)"));
    menu(QT_TRANSLATE_NOOP("Commands", "画面配置"));
    items({40055, 40056, 40057});
    end();
    menu(QT_TRANSLATE_NOOP("Commands", "画面優先"));
    items({40059, 40058, 40060, 40061});
    end();
    menu(QT_TRANSLATE_NOOP("Commands", "回転"));
    items({1003, 1004, 1005, 1006});
    end();
    menu(QT_TRANSLATE_NOOP("Commands", "ウィンドウサイズ"));
    items({1010, 40006, 1011, 40054, 1012, 1013, 1105});
    end();
    items({40008, 40066});
    menu(QT_TRANSLATE_NOOP("Commands", "画面比率"));
    items({40143, 40144, 40145, 40146, 40147, 40148, 40149});
    end();
    menu(QT_TRANSLATE_NOOP("Commands", "画面間隔"));
    items({40000, 40001, 40002, 40021, 40022});
    separator();
    items({40023, 40024, 40025});
    end();
    items({40151, 40150, 40152});
    menu(QT_TRANSLATE_NOOP("Commands", "フィルタ"));
    for (u32 type : FILTER_MENU_ORDER)
        item((int)FilterType_Info(type).menuCommand);
    end();
    items({1009, 40107, 40069});
    separator();
    items({40010, 40011, 971, 40009, 40012, 40078, 40014, 40013, 40087});
    end();

    menu(QT_TRANSLATE_NOOP("Commands", "その他設定(&C)"));
    items({40004, 40040, 131, 1100, 5001, 40097, 40042, 40104, 40105, 40110, 40111, 40007, 350, 305, 306,
           40102, 40106, 40084});
    m.push_back({MenuNodeKind::LANGUAGE, 0, nullptr});
    end();

    menu(QT_TRANSLATE_NOOP("Commands", "フレームスキップ(&F)"));
    items({40160, 40161, 40163, 40164, 40165});
    separator();
    item(221);
    for (int n = 0; n <= 9; n++)
        item(191 + n);
    end();

    menu(QT_TRANSLATE_NOOP("Commands", "コントローラ"));
    items({180, 60079});
    end();

    menu(QT_TRANSLATE_NOOP("Commands", "ツール(&T)"));
    items({110, 109, 115, 117, 118, 119, 128, 1200, 1300, 40108, 40016});
    separator();
    items({40050, 40063, 40062});
    separator();
    items({550, 935});
    separator();
    items({219, 220, 120, 121, 122, 123, 40076, 124, 125, 126, 127, 40077});
    separator();
    items({40158, 1500, 318, 368});
    m.push_back({MenuNodeKind::SCRIPTS, 0, nullptr});
    end();

    menu(QT_TRANSLATE_NOOP("Commands", "ヘルプ(&H)"));
    item(40003);
    end();
    return m;
}

} // namespace

const std::vector<CommandRow>& CommandTable() {
    static const std::vector<CommandRow> rows = BuildTable();
    return rows;
}

const CommandRow* Command_Find(int id) {
    static const std::unordered_map<int, size_t> index = [] {
        std::unordered_map<int, size_t> m;
        const std::vector<CommandRow>& rows = CommandTable();
        for (size_t i = 0; i < rows.size(); i++)
            m.emplace(rows[i].id, i);
        return m;
    }();
    const auto it = index.find(id);
    return it == index.end() ? nullptr : &CommandTable()[it->second];
}

const std::vector<MenuNode>& MenuLayout() {
    static const std::vector<MenuNode> layout = BuildLayout();
    return layout;
}
