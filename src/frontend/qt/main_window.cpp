#include "frontend/qt/main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "filters/frame_filter.h"
#include "frontend/qt/desktop.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/desktop_script_menus.h"
#include "frontend/qt/language.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "frontend/qt/tools/ram_watch_window.h"
#include "frontend/qt/tools/tool_window.h"

namespace {

// Items whose dialogs or tool windows come later: shown, but not usable yet.
constexpr int LATER[] = {111, 40103, 135,   136,   110,   109, 115, 117, 119, 1200,  1300,  40108,
                         118, 128,   40016, 40050, 40063, 550, 935, 318, 368, 40013, 40158, 1500};

bool IsLater(int id) {
    if (Tools_Has(id)) return false;
    for (int l : LATER)
        if (l == id) return true;
    return false;
}

} // namespace

MainWindow::MainWindow(ScreenView* v) : view(v) {
    setWindowTitle("VexLora");
    container = QWidget::createWindowContainer(view, this);
    container->setFocusPolicy(Qt::StrongFocus);
    container->setMinimumSize(64, 48);
    setCentralWidget(container);
    setAcceptDrops(true);
    BuildMenus();
}

QAction* MainWindow::Action(int id) const {
    const auto it = actions.find(id);
    return it == actions.end() ? nullptr : it->second;
}

void MainWindow::SetChecked(int id, bool on) {
    if (QAction* a = Action(id)) a->setChecked(on);
}

void MainWindow::SetRotationButtonsEnabled(bool on) {
    rotateLeft->setEnabled(on);
    rotateRight->setEnabled(on);
}

void MainWindow::SetEnabled(int id, bool on) {
    if (QAction* a = Action(id)) a->setEnabled(on);
}

QAction* MainWindow::Add(QMenu* menu, int id, const QString& text, bool checkable, bool enabled) {
    QAction* a = menu->addAction(text);
    a->setCheckable(checkable);
    a->setEnabled(enabled && !IsLater(id));
    a->setData(id);
    connect(a, &QAction::triggered, this, [id] {
        if (desktop) desktop->Command(id);
    });
    actions[id] = a;
    return a;
}

void MainWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu("ファイル(&F)");
    Add(file, 101, "ROMを開く(&O)...");
    recentMenu = file->addMenu("最近のROM(&R)");
    Add(file, 328, "ROMを閉じる");
    Add(file, 111, "ROM情報(&I)");
    file->addSeparator();
    Add(file, 113, "一時停止(&P)", true);
    Add(file, 114, "リセット(&R)");
    Add(file, 40053, "音量オン/オフ", true);
    file->addSeparator();
    Add(file, 136, "ステートセーブ(名前付き)...");
    Add(file, 135, "ステートロード(名前付き)...");
    QMenu* save = file->addMenu("ステートセーブ");
    QMenu* load = file->addMenu("ステートロード");
    for (int n = 0; n < 10; n++) {
        Add(save, 139 + n, QString("&%1").arg(n));
        Add(load, 149 + n, QString("&%1").arg(n));
    }
    file->addSeparator();
    Add(file, 201, "バックアップメモリ読込...");
    Add(file, 40018, "バックアップメモリ書出...");
    Add(file, 40103, "Trovix DB読込...");
    file->addSeparator();
    Add(file, 129, "スクリーンショット保存(&A)...");
    Add(file, 130, "クイックスクリーンショット(&Q)");
    Add(file, 40017, "WAV録音", true);
    Add(file, 40026, "ユーザーSPU WAV録音", true);
    Add(file, 40015, "AVI録画", true);
    file->addSeparator();
    Add(file, 603, "ムービー再生(&P)...");
    Add(file, 602, "ムービー録画(&R)...");
    Add(file, 40019, "ムービー停止(&S)");
    file->addSeparator();
    Add(file, 102, "終了(&Q)\tAlt F4");

    QMenu* viewMenu = bar->addMenu("表示(&V)");
    QMenu* layoutMenu = viewMenu->addMenu("画面配置");
    Add(layoutMenu, 40055, "縦並び", true);
    Add(layoutMenu, 40056, "横並び", true);
    Add(layoutMenu, 40057, "単画面", true);
    QMenu* swap = viewMenu->addMenu("画面優先");
    Add(swap, 40059, "上画面優先(既定)", true);
    Add(swap, 40058, "下画面優先", true);
    Add(swap, 40060, "メイン画面優先", true);
    Add(swap, 40061, "サブ画面優先", true);
    QMenu* rotate = viewMenu->addMenu("回転");
    Add(rotate, 1003, "  0", true);
    Add(rotate, 1004, " 90", true);
    Add(rotate, 1005, "180", true);
    Add(rotate, 1006, "270", true);
    QMenu* size = viewMenu->addMenu("ウィンドウサイズ");
    Add(size, 1010, "&1x", true);
    Add(size, 40006, "1.5x", true);
    Add(size, 1011, "&2x", true);
    Add(size, 40054, "2.5x", true);
    Add(size, 1012, "&3x", true);
    Add(size, 1013, "&4x", true);
    Add(size, 1105, "&5x", true);
    Add(viewMenu, 40008, "常に最前面(&A)", true);
    Add(viewMenu, 40066, "サイズ固定(&L)", true);
    QMenu* ratio = viewMenu->addMenu("画面比率");
    const char* ratios[] = {"1.0 : 1.0", "1.1 : 0.9", "1.2 : 0.8", "1.3 : 0.7", "1.4 : 0.6", "1.5 : 0.5"};
    for (int i = 0; i < 6; i++)
        Add(ratio, 40143 + i, ratios[i], true);
    Add(ratio, 40149, "縦方向中央揃え", true);
    QMenu* gap = viewMenu->addMenu("画面間隔");
    Add(gap, 40000, "なし\t(0 px)", true);
    Add(gap, 40001, "細枠\t(5 px)", true);
    Add(gap, 40002, "DS(小)\t(64 px)", true);
    Add(gap, 40021, "DS(大)\t(90 px)", true);
    Add(gap, 40022, "枠ドラッグで調整", true);
    gap->addSeparator();
    Add(gap, 40023, "白", true);
    Add(gap, 40024, "灰", true);
    Add(gap, 40025, "黒", true);
    Add(viewMenu, 40151, "ウィンドウ型フルスクリーン", true);
    Add(viewMenu, 40150, "メニュー表示", true);
    Add(viewMenu, 40152, "カーソル自動非表示", true);
    QMenu* filter = viewMenu->addMenu("フィルタ");
    for (u32 type : FILTER_MENU_ORDER) {
        const FilterTypeInfo& f = FilterType_Info(type);
        Add(filter, (int)f.menuCommand, QString::fromUtf8(f.menuText), true);
    }
    Add(viewMenu, 1009, "アスペクト比維持(&M)", true);
    Add(viewMenu, 40107, "整数倍に合わせる(&P)", true);
    Add(viewMenu, 40069, "ツールバー表示(&T)", true);
    viewMenu->addSeparator();
    Add(viewMenu, 40010, "FPS表示(&F)", true);
    Add(viewMenu, 40011, "入力表示(&I)", true);
    Add(viewMenu, 971, "グラフィカル入力表示(&G)", true);
    Add(viewMenu, 40009, "フレームカウンタ表示(&C)", true);
    Add(viewMenu, 40012, "ラグカウンタ表示(&L)", true);
    Add(viewMenu, 40078, "RTC表示(&R)", true);
    Add(viewMenu, 40014, "マイク表示(&M)", true);
    Add(viewMenu, 40013, "HUD編集モード(&E)", true);
    Add(viewMenu, 40087, "フォント設定(&S)");

    QMenu* config = bar->addMenu("その他設定(&C)");
    Add(config, 40004, "エミュレーション設定(&E)");
    Add(config, 40040, "3D設定(&3)");
    Add(config, 131, "サウンド設定(&S)");
    Add(config, 1100, "ファームウェア設定(&F)");
    Add(config, 5001, "マイク設定(&M)");
    Add(config, 40097, "スロット1(&1)");
    Add(config, 40042, "スロット2 (GBAスロット)(&2)");
    Add(config, 40104, "内部判定", true);
    Add(config, 40105, "データベースから判定", true);
    Add(config, 40110, "全てRAMに読込(起動遅・メモリ大)(&L)", true);
    Add(config, 40111, "ディスクからストリーム(即起動・メモリ小)(&S)", true);
    Add(config, 40007, "Wi-Fi設定(&W)");
    Add(config, 350, "パス設定(&P)");
    Add(config, 305, "バックグラウンド時一時停止", true);
    Add(config, 306, "バックグラウンド時入力受付", true);
    Add(config, 40102, "OpenGL(&O)", true);
    Add(config, 40106, "フィルタ(&F)", true);
    Add(config, 40084, "垂直同期(&V)", true);
    BuildLanguageMenu(config);

    QMenu* skip = bar->addMenu("フレームスキップ(&F)");
    Add(skip, 40160, "FPS制限（等速）", true);
    Add(skip, 40161, "2倍速", true);
    Add(skip, 40163, "2.5倍速", true);
    Add(skip, 40164, "3倍速", true);
    Add(skip, 40165, "最大速", true);
    skip->addSeparator();
    Add(skip, 221, "自動スキップ最小化(&A)", true);
    Add(skip, 191, "&0 (スキップなし)", true);
    for (int n = 1; n <= 9; n++)
        Add(skip, 191 + n, QString("&%1").arg(n), true);

    QMenu* pad = bar->addMenu("コントローラ");
    Add(pad, 180, "コントローラ設定(&C)");
    Add(pad, 60079, "ホットキー設定(&H)");

    QMenu* tools = bar->addMenu("ツール(&T)");
    Add(tools, 110, "逆アセンブラ(&D)");
    Add(tools, 109, "メモリビューア(&M)");
    Add(tools, 115, "レジスタビューア(&R)");
    Add(tools, 117, "パレットビューア(&P)");
    Add(tools, 118, "タイルビューア(&T)");
    Add(tools, 119, "マップビューア(&A)");
    Add(tools, 128, "OAMビューア(&O)");
    Add(tools, 1200, "行列ビューア");
    Add(tools, 1300, "ライトビューア");
    Add(tools, 40108, "NitroFS表示(&F)");
    Add(tools, 40016, "サウンド状態(&S)");
    tools->addSeparator();
    Add(tools, 40050, "一覧(&L)");
    Add(tools, 40063, "検索(&S)");
    Add(tools, 40062, "無効化", true);
    tools->addSeparator();
    Add(tools, 550, "RAMウォッチ...");
    Add(tools, 935, "RAM検索...");
    tools->addSeparator();
    Add(tools, 219, "メインGPU", true);
    Add(tools, 220, "サブGPU", true);
    const char* mainLayers[] = {"メインBG 0", "メインBG 1", "メインBG 2", "メインBG 3"};
    const char* subLayers[] = {"サブBG 0", "サブBG 1", "サブBG 2", "サブBG 3"};
    for (int i = 0; i < 4; i++)
        Add(tools, 120 + i, mainLayers[i], true);
    Add(tools, 40076, "メインOBJ", true);
    for (int i = 0; i < 4; i++)
        Add(tools, 124 + i, subLayers[i], true);
    Add(tools, 40077, "サブOBJ", true);
    tools->addSeparator();
    Add(tools, 40158, "有効", true);
    Add(tools, 1500, "常に最前面", true);
    Add(tools, 318, "新規スクリプトウィンドウ...");
    Add(tools, 368, "全スクリプトウィンドウを閉じる");
    scriptMenu = tools;
    scriptMenuFixed = (int)tools->actions().size();
    connect(tools, &QMenu::aboutToShow, this, &MainWindow::RebuildLuaScriptMenu);

    QMenu* help = bar->addMenu("ヘルプ(&H)");
    Add(help, 40003, "バージョン情報(&A)");

    toolbar = addToolBar("toolbar");
    toolbar->setMovable(false);
    toolbar->addAction(Action(101));
    Action(101)->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    toolbar->addSeparator();
    toolbar->addAction(Action(113));
    Action(113)->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
    toolbar->addSeparator();
    // Turn left and right from the current rotation (the two rotation buttons).
    QAction* left = toolbar->addAction("⟲");
    QAction* right = toolbar->addAction("⟳");
    connect(left, &QAction::triggered, this, [] {
        if (desktop) desktop->Command(desktop->RotationButtonCommand(false));
    });
    connect(right, &QAction::triggered, this, [] {
        if (desktop) desktop->Command(desktop->RotationButtonCommand(true));
    });
    rotateLeft = left;
    rotateRight = right;
    toolbar->addSeparator();
    toolbar->addAction(Action(40053));
    Action(40053)->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
    statusBar();
    RebuildRecentMenu();
}

void MainWindow::BuildLanguageMenu(QMenu* parent) {
    QMenu* menu = parent->addMenu(tr("言語(&G)"));
    auto* group = new QActionGroup(menu);
    const std::string now = desktop ? desktop->ini.Get(Setting::UI_LANGUAGE) : "";
    // Each language's name in that language, so that it is found whatever the menus read.
    const std::pair<const char*, QString> choices[] = {
        {"", tr("自動 (ロケールに従う)")}, {"ja", "日本語"}, {"en", "English"}};
    for (const auto& [value, text] : choices) {
        QAction* a = menu->addAction(text);
        a->setCheckable(true);
        a->setChecked(now == value || (!*value && now != "ja" && now != "en"));
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, value = std::string(value)] {
            if (!desktop) return;
            const std::string before = desktop->ini.Get(Setting::UI_LANGUAGE);
            desktop->ini.Set(Setting::UI_LANGUAGE, value);
            if (ChooseUiLanguage(before) != ChooseUiLanguage(value))
                QMessageBox::information(this, "VexLora", tr("新しい言語は次回の起動から使われます。"));
        });
    }
}

void MainWindow::RebuildRecentMenu() {
    recentMenu->clear();
    for (int i = 65501; i <= 65510; i++)
        actions.erase(i);
    const auto& list = desktop ? desktop->RecentRoms() : std::vector<std::string>{};
    if (list.empty()) {
        QAction* none = recentMenu->addAction("None");
        none->setEnabled(false);
        actions[65501] = none;
    }
    for (size_t i = 0; i < list.size() && i < 10; i++) {
        const int id = 65501 + (int)i;
        QAction* a = recentMenu->addAction(QString::fromStdString(list[i]));
        connect(a, &QAction::triggered, this, [id] {
            if (desktop) desktop->Command(id);
        });
        actions[id] = a;
    }
    recentMenu->addSeparator();
    QAction* clear = recentMenu->addAction("Clear");
    clear->setEnabled(!list.empty());
    connect(clear, &QAction::triggered, this, [] {
        if (desktop) desktop->Command(65500);
    });
    actions[65500] = clear;
}

void MainWindow::RebuildLuaScriptMenu() {
    // The scripts' own entries in this menu (emu.addmenu) stay, after the windows and recent scripts.
    const QList<QAction*> all = scriptMenu->actions();
    QAction* before = nullptr;
    for (int i = scriptMenuFixed; i < all.size(); i++) {
        if (ScriptMenus_Owns(all[i])) {
            if (!before) before = all[i];
            continue;
        }
        scriptMenu->removeAction(all[i]);
        all[i]->deleteLater();
    }
    const auto add = [this, before](const QString& text) {
        auto* a = new QAction(text, scriptMenu);
        scriptMenu->insertAction(before, a);
        return a;
    };
    const std::vector<LuaScriptWindow*>& open = ScriptWindows_List();
    if (!open.empty()) scriptMenu->insertSeparator(before);
    for (LuaScriptWindow* w : open) {
        QPointer<LuaScriptWindow> window(w);
        QAction* a = add(w->windowTitle());
        connect(a, &QAction::triggered, this, [window] {
            if (!window) return;
            window->show();
            window->raise();
            window->activateWindow();
        });
    }
    bool separated = false;
    const auto& recent = ScriptWindows_Recent();
    for (int n = 0; n < RECENT_SCRIPT_COUNT; n++) {
        const std::string& path = recent[(size_t)n];
        if (path.empty() || ScriptWindows_FindByPath(path)) continue;
        if (!separated) scriptMenu->insertSeparator(before);
        separated = true;
        QAction* a = add(QString::fromStdString(RecentScriptMenuText(path)));
        connect(a, &QAction::triggered, this, [n] { ScriptWindows_OpenRecent(n); });
    }
}

void MainWindow::SetViewSize(int w, int h) {
    const qreal dpr = view->devicePixelRatio();
    const QSize viewNow = container->size();
    const QSize frame = size() - viewNow;
    resize((int)(w / dpr) + frame.width(), (int)(h / dpr) + frame.height());
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
    if (desktop) desktop->KeyEvent(VirtualKeyOf(e), ModifiersOf(e->modifiers()), true, e->isAutoRepeat());
}

void MainWindow::keyReleaseEvent(QKeyEvent* e) {
    if (desktop) desktop->KeyEvent(VirtualKeyOf(e), ModifiersOf(e->modifiers()), false, e->isAutoRepeat());
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The loop ends and the shut-down closes the window; recordings are finished there.
    e->ignore();
    if (desktop && RamWatch_AskSaveChanges()) desktop->RequestQuit();
}

void MainWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && desktop) desktop->FocusChanged(isActiveWindow());
    QMainWindow::changeEvent(e);
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (urls.isEmpty() || !desktop) return;
    desktop->OpenRom(urls.first().toLocalFile().toStdString());
}
