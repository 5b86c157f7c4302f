// The menu bar's layout over the command table: menus from the left, items from the top.
#include "frontend/qt/commands.h"
#include "system/video_filter.h"

namespace {

// Writes the whole menu bar as one flat list of nodes, in display order. A MENU node opens a menu
// and the matching END closes it, so a MENU met before that END is a sub-menu of the one still
// open. The small lambdas append to the same vector, which makes the order of the calls the layout
// itself: a missing or extra end() shifts the nesting of everything after it. MenuLayout builds
// the list once and hands out that copy.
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

    // QT_TRANSLATE_NOOP only marks the text for the translation tools and yields the Japanese
    // source unchanged, so the nodes hold untranslated text in the "Commands" context.
    menu(QT_TRANSLATE_NOOP("Commands", "ファイル(&F)"));
    item(101);
    // This node carries a text of its own but opens no level here, so no end() follows it.
    m.push_back({MenuNodeKind::RECENT_ROMS, 0, QT_TRANSLATE_NOOP("Commands", "最近のROM(&R)")});
    items({328, 111});
    separator();
    items({113, 114, 40053});
    separator();
    items({136, 135});
    menu(QT_TRANSLATE_NOOP("Commands", "ステートセーブ"));
    // Ten consecutive ids, 139 for n = 0 up to 148 for n = 9; the load menu below goes on from 149
    // to 158.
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
    // Opened while the view menu is still open, hence nested in it; the end() after its items
    // closes only this inner level.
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
    // The filter table gives both order and ids, so a type missing from FILTER_MENU_ORDER gets no
    // item here.
    for (u32 type : FILTER_MENU_ORDER)
        item((int)FilterType_Info(type).menuCommand);
    end();
    items({1009, 40107, 40069});
    separator();
    items({40010, 40011, 971, 40009, 40012, 40078, 40014, 40013, 40087});
    end();

    menu(QT_TRANSLATE_NOOP("Commands", "設定(&C)"));
    items({40004, 40040, 131, 1100, 5001, 40097, 40042});
    // The two choices of the next game's load, each a group of its own.
    separator();
    items({40104, 40105});
    separator();
    items({40110, 40111});
    separator();
    items({40007, 350, 305, 306, 40102, 40106, 40084});
    // Only a marker for the place: it has neither id nor text.
    m.push_back({MenuNodeKind::LANGUAGE, 0, nullptr});
    end();

    menu(QT_TRANSLATE_NOOP("Commands", "フレームスキップ(&R)"));
    items({40160, 40161, 40163, 40164, 40165});
    separator();
    item(221);
    // The bound is inclusive: ten ids, 191 to 200.
    for (int n = 0; n <= 9; n++)
        item(191 + n);
    end();

    menu(QT_TRANSLATE_NOOP("Commands", "入力(&I)"));
    items({180, 60079});
    end();

    menu(QT_TRANSLATE_NOOP("Commands", "ツール(&T)"));
    items({110, 109, 115, 117, 118, 119, 128, 1200, 1300, 40108, 40016});
    separator();
    // The cheats', the console's and the scripts' items each in a sub-menu of their own, whose
    // name says what the short texts (一覧, 有効) act on.
    menu(QT_TRANSLATE_NOOP("Commands", "チート"));
    items({40050, 40063, 40062});
    end();
    separator();
    items({550, 935});
    separator();
    items({219, 220, 120, 121, 122, 123, 40076, 124, 125, 126, 127, 40077});
    separator();
    menu(QT_TRANSLATE_NOOP("Commands", "コンソール"));
    items({40158, 1500});
    end();
    menu(QT_TRANSLATE_NOOP("Commands", "スクリプト"));
    items({318, 368});
    m.push_back({MenuNodeKind::SCRIPTS, 0, nullptr});
    end();
    // The second end() closes the tools menu, the first the script sub-menu.
    end();

    menu(QT_TRANSLATE_NOOP("Commands", "ヘルプ(&H)"));
    items({132, 133, 134});
    item(40003);
    item(40167);
    end();
    return m;
}

} // namespace

const std::vector<MenuNode>& MenuLayout() {
    // Built on the first call; later calls return the same vector, so references to it stay valid
    // until the program's static objects are destroyed.
    static const std::vector<MenuNode> layout = BuildLayout();
    return layout;
}
