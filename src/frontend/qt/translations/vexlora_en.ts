<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>AboutDialog</name>
    <message>
        <source>VexLora について...</source>
        <translation>About VexLora...</translation>
    </message>
</context>
<context>
    <name>CheatDialogs</name>
    <message>
        <source>コード有効化</source>
        <translation>Enable code</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>コード:</source>
        <translation>Code:</translation>
    </message>
    <message>
        <source>説明:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>データベースからチートを出力</source>
        <translation>Export cheats from the database</translation>
    </message>
</context>
<context>
    <name>CheatListDialog</name>
    <message>
        <source>チート一覧</source>
        <translation>Cheat List</translation>
    </message>
    <message>
        <source> チートコード追加方式 </source>
        <translation> Add cheat code as </translation>
    </message>
    <message>
        <source>内部</source>
        <translation>Internal</translation>
    </message>
    <message>
        <source>アクションリプレイ</source>
        <translation>Action Replay</translation>
    </message>
    <message>
        <source>編集</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>チートDB</source>
        <translation>Cheat DB</translation>
    </message>
</context>
<context>
    <name>CheatSearchDialog</name>
    <message>
        <source>チート検索 - 結果</source>
        <translation>Cheat Search - Results</translation>
    </message>
    <message>
        <source>戻る</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>チート検索</source>
        <translation>Cheat Search</translation>
    </message>
    <message>
        <source>再開</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>表示</source>
        <translation>View</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>結果数: </source>
        <translation>Results: </translation>
    </message>
    <message>
        <source> サイズ選択 </source>
        <translation> Size </translation>
    </message>
    <message>
        <source> 符号 </source>
        <translation> Sign </translation>
    </message>
    <message>
        <source>符号なし</source>
        <translation>Unsigned</translation>
    </message>
    <message>
        <source>符号あり</source>
        <translation>Signed</translation>
    </message>
    <message>
        <source> 検索方法 </source>
        <translation> Search type </translation>
    </message>
    <message>
        <source>完全一致検索</source>
        <translation>Exact value</translation>
    </message>
    <message>
        <source>比較検索</source>
        <translation>Comparison</translation>
    </message>
    <message>
        <source>値を入力:</source>
        <translation>Value:</translation>
    </message>
    <message>
        <source>値の範囲:</source>
        <translation>Value range:</translation>
    </message>
    <message>
        <source>ゲームに戻り、次の検索を行う準備ができたら戻ってください</source>
        <translation>Go back to the game, and come back here when you are ready for the next search</translation>
    </message>
    <message>
        <source> 比較方法を選択 </source>
        <translation> Comparison </translation>
    </message>
    <message>
        <source>新しい値 &gt; 古い値</source>
        <translation>New value &gt; old value</translation>
    </message>
    <message>
        <source>新しい値 &lt; 古い値</source>
        <translation>New value &lt; old value</translation>
    </message>
    <message>
        <source>新しい値 = 古い値</source>
        <translation>New value = old value</translation>
    </message>
    <message>
        <source>新しい値 != 古い値</source>
        <translation>New value != old value</translation>
    </message>
</context>
<context>
    <name>Commands</name>
    <message>
        <source>WAV録音停止</source>
        <translation>Stop WAV Recording</translation>
    </message>
    <message>
        <source>AVI録画停止</source>
        <translation>Stop AVI Recording</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>None</translation>
    </message>
    <message>
        <source>ROMを開く(&amp;O)...</source>
        <translation>&amp;Open ROM...</translation>
    </message>
    <message>
        <source>ROMを閉じる</source>
        <translation>Close ROM</translation>
    </message>
    <message>
        <source>ROM情報(&amp;I)</source>
        <translation>ROM &amp;Info</translation>
    </message>
    <message>
        <source>一時停止(&amp;P)</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>リセット(&amp;R)</source>
        <translation>&amp;Reset</translation>
    </message>
    <message>
        <source>音量オン/オフ</source>
        <translation>Sound On/Off</translation>
    </message>
    <message>
        <source>ステートセーブ(名前付き)...</source>
        <translation>Save State As...</translation>
    </message>
    <message>
        <source>ステートロード(名前付き)...</source>
        <translation>Load State From...</translation>
    </message>
    <message>
        <source>バックアップメモリ読込...</source>
        <translation>Import Backup Memory...</translation>
    </message>
    <message>
        <source>バックアップメモリ書出...</source>
        <translation>Export Backup Memory...</translation>
    </message>
    <message>
        <source>Trovix DB読込...</source>
        <translation>Import Trovix DB...</translation>
    </message>
    <message>
        <source>スクリーンショット保存(&amp;A)...</source>
        <translation>Save Screenshot &amp;As...</translation>
    </message>
    <message>
        <source>クイックスクリーンショット(&amp;Q)</source>
        <translation>&amp;Quick Screenshot</translation>
    </message>
    <message>
        <source>WAV録音</source>
        <translation>Record WAV</translation>
    </message>
    <message>
        <source>ユーザーSPU WAV録音</source>
        <translation>Record User SPU WAV</translation>
    </message>
    <message>
        <source>AVI録画</source>
        <translation>Record AVI</translation>
    </message>
    <message>
        <source>ムービー再生(&amp;P)...</source>
        <translation>&amp;Play Movie...</translation>
    </message>
    <message>
        <source>ムービー録画(&amp;R)...</source>
        <translation>&amp;Record Movie...</translation>
    </message>
    <message>
        <source>ムービー停止(&amp;S)</source>
        <translation>&amp;Stop Movie</translation>
    </message>
    <message>
        <source>終了(&amp;Q)	Alt F4</source>
        <translation>E&amp;xit	Alt F4</translation>
    </message>
    <message>
        <source>縦並び</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>横並び</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>単画面</source>
        <translation>One Screen</translation>
    </message>
    <message>
        <source>上画面優先(既定)</source>
        <translation>Upper Screen First (default)</translation>
    </message>
    <message>
        <source>下画面優先</source>
        <translation>Lower Screen First</translation>
    </message>
    <message>
        <source>メイン画面優先</source>
        <translation>Main Screen First</translation>
    </message>
    <message>
        <source>サブ画面優先</source>
        <translation>Sub Screen First</translation>
    </message>
    <message>
        <source>常に最前面(&amp;A)</source>
        <translation>&amp;Always on Top</translation>
    </message>
    <message>
        <source>サイズ固定(&amp;L)</source>
        <translation>&amp;Lock Window Size</translation>
    </message>
    <message>
        <source>縦方向中央揃え</source>
        <translation>Centre Vertically</translation>
    </message>
    <message>
        <source>なし	(0 px)</source>
        <translation>None	(0 px)</translation>
    </message>
    <message>
        <source>細枠	(5 px)</source>
        <translation>Border	(5 px)</translation>
    </message>
    <message>
        <source>DS(小)	(64 px)</source>
        <translation>DS (small)	(64 px)</translation>
    </message>
    <message>
        <source>DS(大)	(90 px)</source>
        <translation>DS (large)	(90 px)</translation>
    </message>
    <message>
        <source>枠ドラッグで調整</source>
        <translation>Drag the Border to Adjust</translation>
    </message>
    <message>
        <source>白</source>
        <translation>White</translation>
    </message>
    <message>
        <source>灰</source>
        <translation>Grey</translation>
    </message>
    <message>
        <source>黒</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>ウィンドウ型フルスクリーン</source>
        <translation>Windowed Full Screen</translation>
    </message>
    <message>
        <source>メニュー表示</source>
        <translation>Show Menu in Full Screen</translation>
    </message>
    <message>
        <source>カーソル自動非表示</source>
        <translation>Hide Cursor Automatically</translation>
    </message>
    <message>
        <source>アスペクト比維持(&amp;M)</source>
        <translation>&amp;Maintain Aspect Ratio</translation>
    </message>
    <message>
        <source>整数倍に合わせる(&amp;P)</source>
        <translation>&amp;Pad to Integer Scale</translation>
    </message>
    <message>
        <source>ツールバー表示(&amp;T)</source>
        <translation>Show &amp;Toolbar</translation>
    </message>
    <message>
        <source>FPS表示(&amp;F)</source>
        <translation>Show &amp;FPS</translation>
    </message>
    <message>
        <source>入力表示(&amp;I)</source>
        <translation>Show &amp;Input</translation>
    </message>
    <message>
        <source>グラフィカル入力表示(&amp;G)</source>
        <translation>Show &amp;Graphical Input</translation>
    </message>
    <message>
        <source>フレームカウンタ表示(&amp;C)</source>
        <translation>Show Frame &amp;Counter</translation>
    </message>
    <message>
        <source>ラグカウンタ表示(&amp;L)</source>
        <translation>Show &amp;Lag Counter</translation>
    </message>
    <message>
        <source>RTC表示(&amp;R)</source>
        <translation>Show &amp;RTC</translation>
    </message>
    <message>
        <source>マイク表示(&amp;M)</source>
        <translation>Show &amp;Microphone</translation>
    </message>
    <message>
        <source>HUD編集モード(&amp;E)</source>
        <translation>HUD &amp;Editing Mode</translation>
    </message>
    <message>
        <source>フォント設定(&amp;S)</source>
        <translation>HUD Font &amp;Settings</translation>
    </message>
    <message>
        <source>エミュレーション設定(&amp;E)</source>
        <translation>&amp;Emulation Settings</translation>
    </message>
    <message>
        <source>3D設定(&amp;3)</source>
        <translation>&amp;3D Settings</translation>
    </message>
    <message>
        <source>サウンド設定(&amp;S)</source>
        <translation>&amp;Sound Settings</translation>
    </message>
    <message>
        <source>ファームウェア設定(&amp;F)</source>
        <translation>&amp;Firmware Settings</translation>
    </message>
    <message>
        <source>マイク設定(&amp;M)</source>
        <translation>&amp;Microphone Settings</translation>
    </message>
    <message>
        <source>スロット1(&amp;1)</source>
        <translation>Slot &amp;1</translation>
    </message>
    <message>
        <source>スロット2 (GBAスロット)(&amp;2)</source>
        <translation>Slot &amp;2 (GBA Slot)</translation>
    </message>
    <message>
        <source>内部判定</source>
        <translation>Detect Save Type Internally</translation>
    </message>
    <message>
        <source>データベースから判定</source>
        <translation>Detect Save Type from the Database</translation>
    </message>
    <message>
        <source>全てRAMに読込(起動遅・メモリ大)(&amp;L)</source>
        <translation>&amp;Load Whole ROM into RAM (slow start, more memory)</translation>
    </message>
    <message>
        <source>ディスクからストリーム(即起動・メモリ小)(&amp;S)</source>
        <translation>&amp;Stream ROM from Disk (quick start, less memory)</translation>
    </message>
    <message>
        <source>Wi-Fi設定(&amp;W)</source>
        <translation>&amp;Wi-Fi Settings</translation>
    </message>
    <message>
        <source>パス設定(&amp;P)</source>
        <translation>&amp;Path Settings</translation>
    </message>
    <message>
        <source>バックグラウンド時一時停止</source>
        <translation>Pause in the Background</translation>
    </message>
    <message>
        <source>バックグラウンド時入力受付</source>
        <translation>Take Input in the Background</translation>
    </message>
    <message>
        <source>OpenGL(&amp;O)</source>
        <translation>&amp;OpenGL</translation>
    </message>
    <message>
        <source>The screens are always shown through OpenGL.</source>
        <translation>The screens are always shown through OpenGL.</translation>
    </message>
    <message>
        <source>フィルタ(&amp;F)</source>
        <translation>Display &amp;Filter</translation>
    </message>
    <message>
        <source>垂直同期(&amp;V)</source>
        <translation>&amp;Vertical Sync</translation>
    </message>
    <message>
        <source>FPS制限（等速）</source>
        <translation>Limit Frame Rate (Normal Speed)</translation>
    </message>
    <message>
        <source>2倍速</source>
        <translation>2x Speed</translation>
    </message>
    <message>
        <source>2.5倍速</source>
        <translation>2.5x Speed</translation>
    </message>
    <message>
        <source>3倍速</source>
        <translation>3x Speed</translation>
    </message>
    <message>
        <source>最大速</source>
        <translation>Maximum Speed</translation>
    </message>
    <message>
        <source>自動スキップ最小化(&amp;A)</source>
        <translation>&amp;Auto Frame Skip</translation>
    </message>
    <message>
        <source>&amp;0 (スキップなし)</source>
        <translation>&amp;0 (No Skipping)</translation>
    </message>
    <message>
        <source>コントローラ設定(&amp;C)</source>
        <translation>&amp;Controller Settings</translation>
    </message>
    <message>
        <source>ホットキー設定(&amp;H)</source>
        <translation>&amp;Hotkey Settings</translation>
    </message>
    <message>
        <source>逆アセンブラ(&amp;D)</source>
        <translation>&amp;Disassembler</translation>
    </message>
    <message>
        <source>メモリビューア(&amp;M)</source>
        <translation>&amp;Memory Viewer</translation>
    </message>
    <message>
        <source>レジスタビューア(&amp;R)</source>
        <translation>&amp;Register Viewer</translation>
    </message>
    <message>
        <source>パレットビューア(&amp;P)</source>
        <translation>&amp;Palette Viewer</translation>
    </message>
    <message>
        <source>タイルビューア(&amp;T)</source>
        <translation>&amp;Tile Viewer</translation>
    </message>
    <message>
        <source>マップビューア(&amp;A)</source>
        <translation>M&amp;ap Viewer</translation>
    </message>
    <message>
        <source>OAMビューア(&amp;O)</source>
        <translation>&amp;OAM Viewer</translation>
    </message>
    <message>
        <source>行列ビューア</source>
        <translation>Matrix Viewer</translation>
    </message>
    <message>
        <source>ライトビューア</source>
        <translation>Light Viewer</translation>
    </message>
    <message>
        <source>NitroFS表示(&amp;F)</source>
        <translation>View Nitro&amp;FS</translation>
    </message>
    <message>
        <source>サウンド状態(&amp;S)</source>
        <translation>&amp;Sound Viewer</translation>
    </message>
    <message>
        <source>一覧(&amp;L)</source>
        <translation>&amp;List Cheats</translation>
    </message>
    <message>
        <source>検索(&amp;S)</source>
        <translation>&amp;Search Cheats</translation>
    </message>
    <message>
        <source>無効化</source>
        <translation>Disable Cheats</translation>
    </message>
    <message>
        <source>RAMウォッチ...</source>
        <translation>RAM Watch...</translation>
    </message>
    <message>
        <source>RAM検索...</source>
        <translation>RAM Search...</translation>
    </message>
    <message>
        <source>メインGPU</source>
        <translation>Main GPU</translation>
    </message>
    <message>
        <source>サブGPU</source>
        <translation>Sub GPU</translation>
    </message>
    <message>
        <source>メインBG 0</source>
        <translation>Main BG 0</translation>
    </message>
    <message>
        <source>メインBG 1</source>
        <translation>Main BG 1</translation>
    </message>
    <message>
        <source>メインBG 2</source>
        <translation>Main BG 2</translation>
    </message>
    <message>
        <source>メインBG 3</source>
        <translation>Main BG 3</translation>
    </message>
    <message>
        <source>メインOBJ</source>
        <translation>Main OBJ</translation>
    </message>
    <message>
        <source>サブBG 0</source>
        <translation>Sub BG 0</translation>
    </message>
    <message>
        <source>サブBG 1</source>
        <translation>Sub BG 1</translation>
    </message>
    <message>
        <source>サブBG 2</source>
        <translation>Sub BG 2</translation>
    </message>
    <message>
        <source>サブBG 3</source>
        <translation>Sub BG 3</translation>
    </message>
    <message>
        <source>サブOBJ</source>
        <translation>Sub OBJ</translation>
    </message>
    <message>
        <source>有効</source>
        <translation>Show Console</translation>
    </message>
    <message>
        <source>常に最前面</source>
        <translation>Console Always on Top</translation>
    </message>
    <message>
        <source>新規スクリプトウィンドウ...</source>
        <translation>New Lua Script Window...</translation>
    </message>
    <message>
        <source>全スクリプトウィンドウを閉じる</source>
        <translation>Close All Lua Script Windows</translation>
    </message>
    <message>
        <source>バージョン情報(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>最近のROM(&amp;R)</source>
        <translation>&amp;Recent ROMs</translation>
    </message>
    <message>
        <source>ステートセーブ</source>
        <translation>Save State</translation>
    </message>
    <message>
        <source>ステートロード</source>
        <translation>Load State</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>画面配置</source>
        <translation>Screen Layout</translation>
    </message>
    <message>
        <source>画面優先</source>
        <translation>Screen Priority</translation>
    </message>
    <message>
        <source>回転</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>ウィンドウサイズ</source>
        <translation>Window Size</translation>
    </message>
    <message>
        <source>画面比率</source>
        <translation>Screen Size Ratio</translation>
    </message>
    <message>
        <source>画面間隔</source>
        <translation>Screen Gap</translation>
    </message>
    <message>
        <source>フィルタ</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>入力(&amp;I)</source>
        <translation>C&amp;ontroller</translation>
    </message>
    <message>
        <source>ツール(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>垂直同期の変更は次回の起動から使われます。</source>
        <translation>The vertical sync change takes effect from the next start.</translation>
    </message>
    <message>
        <source>バージョン情報 ZK</source>
        <translation>About ZK</translation>
    </message>
    <message>
        <source>公式サイト(&amp;W)</source>
        <translation>&amp;Web Site</translation>
    </message>
    <message>
        <source>このビルドには開くWebアドレスがありません。</source>
        <translation>This build has no web address to open.</translation>
    </message>
    <message>
        <source>日本語版+倍速固定追加(&amp;J)</source>
        <translation>&amp;Japanese Edition + Fixed Fast Speed</translation>
    </message>
    <message>
        <source>バグ報告(&amp;S)</source>
        <translation>&amp;Submit a Bug Report</translation>
    </message>
    <message>
        <source>設定(&amp;C)</source>
        <translation>&amp;Config</translation>
    </message>
    <message>
        <source>フレームスキップ(&amp;R)</source>
        <translation>F&amp;rame Skip</translation>
    </message>
    <message>
        <source>チート</source>
        <translation>Cheats</translation>
    </message>
    <message>
        <source>コンソール</source>
        <translation>Console</translation>
    </message>
    <message>
        <source>スクリプト</source>
        <translation>Scripts</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>コンソール</source>
        <translation>Console</translation>
    </message>
    <message>
        <source>(%1 行が失われました)
</source>
        <translation>(%1 lines lost)
</translation>
    </message>
</context>
<context>
    <name>Desktop</name>
    <message>
        <source>ROMを開く</source>
        <translation>Open ROM</translation>
    </message>
    <message>
        <source>ビルド日時: </source>
        <translation>Built: </translation>
    </message>
    <message>
        <source>ベース: </source>
        <translation>Based on: </translation>
    </message>
    <message>
        <source>日本語UI / 倍速固定追加</source>
        <translation>Japanese UI / fixed speed items added</translation>
    </message>
    <message>
        <source>VexLora++ZK バージョン情報</source>
        <translation>About VexLora++ZK</translation>
    </message>
    <message>
        <source>ホームフォルダがないため、設定とセーブを置くフォルダがありません。環境変数 HOME にホームフォルダを設定してから起動してください。</source>
        <translation>There is no home folder, so the settings and the saves have no folder to go in. Set the environment variable HOME to your home folder and start the program again.</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>EmulationSettingsDialog</name>
    <message>
        <source>エミュレーション設定</source>
        <translation>Emulation Settings</translation>
    </message>
    <message>
        <source>高度なバスレベルタイミング有効 (互換性向上、速度低下)</source>
        <translation>Advanced bus-level timing (more compatible, slower)</translation>
    </message>
    <message>
        <source>ゲーム固有ハック有効 (特定ゲームの不具合回避)</source>
        <translation>Game-specific hacks (work around faults of certain games)</translation>
    </message>
    <message>
        <source>動的リコンパイラを使用 (JIT高速化)</source>
        <translation>Use the dynamic recompiler (JIT, faster)</translation>
    </message>
    <message>
        <source>8MBデバッガモードで起動</source>
        <translation>Boot as an 8 MB debug console</translation>
    </message>
    <message>
        <source>Ensataエミュレート</source>
        <translation>Emulate Ensata</translation>
    </message>
    <message>
        <source>外部BIOSイメージを使用 (実機互換性向上)</source>
        <translation>Use external BIOS images (closer to the hardware)</translation>
    </message>
    <message>
        <source>BIOSイメージでSWIをエミュレート (それ以外はHLE)</source>
        <translation>Run SWIs from the BIOS images (otherwise HLE)</translation>
    </message>
    <message>
        <source>DelayLoop SWIパッチ (速度ハック)</source>
        <translation>Patch the DelayLoop SWI (speed hack)</translation>
    </message>
    <message>
        <source>外部ファームウェアイメージを使用</source>
        <translation>Use an external firmware image</translation>
    </message>
    <message>
        <source>ファームウェアから起動 (実機と同じ起動)</source>
        <translation>Boot from the firmware (as the hardware boots)</translation>
    </message>
    <message>
        <source>ユーザー設定をファイルから読込</source>
        <translation>Read the user settings from the file</translation>
    </message>
    <message>
        <source>ブロックサイズ [1..100]</source>
        <translation>Block size [1..100]</translation>
    </message>
    <message>
        <source>ARM9 BIOSイメージ:</source>
        <translation>ARM9 BIOS image:</translation>
    </message>
    <message>
        <source>ARM7 BIOSイメージ:</source>
        <translation>ARM7 BIOS image:</translation>
    </message>
    <message>
        <source>ファームウェアイメージ:</source>
        <translation>Firmware image:</translation>
    </message>
</context>
<context>
    <name>FirmwareSettingsDialog</name>
    <message>
        <source>ファームウェア設定</source>
        <translation>Firmware Settings</translation>
    </message>
    <message>
        <source>ニックネーム:</source>
        <translation>Nickname:</translation>
    </message>
    <message>
        <source>メッセージ:</source>
        <translation>Message:</translation>
    </message>
    <message>
        <source>好きな色:</source>
        <translation>Favourite colour:</translation>
    </message>
    <message>
        <source>誕生月:</source>
        <translation>Birth month:</translation>
    </message>
    <message>
        <source>誕生日:</source>
        <translation>Birth day:</translation>
    </message>
    <message>
        <source>言語:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>MACアドレス:</source>
        <translation>MAC address:</translation>
    </message>
</context>
<context>
    <name>HotkeyDialog</name>
    <message>
        <source>メイン</source>
        <translation>Main</translation>
    </message>
    <message>
        <source>ツール</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>ムービー</source>
        <translation>Movie</translation>
    </message>
    <message>
        <source>ステートセーブ</source>
        <translation>Savestates</translation>
    </message>
    <message>
        <source>セーブスロット</source>
        <translation>Save Slots</translation>
    </message>
    <message>
        <source>連射</source>
        <translation>Turbo</translation>
    </message>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>ホットキー設定</source>
        <translation>Hotkey Settings</translation>
    </message>
    <message>
        <source>青=既にマッピング済
桃=ゲームボタンと競合
赤=Windows予約済
Escキーで無効化可能</source>
        <translation>Blue = already mapped
Pink = conflicts with a game button
Red = reserved by Windows
Esc clears a binding</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Hotkeys</name>
    <message>
        <source>スロットに保存</source>
        <translation>Save to Slot</translation>
    </message>
    <message>
        <source>スロットから読込</source>
        <translation>Load from Slot</translation>
    </message>
    <message>
        <source>保存スロット選択</source>
        <translation>Select Save Slot</translation>
    </message>
    <message>
        <source>クイックセーブ</source>
        <translation>Quick Save</translation>
    </message>
    <message>
        <source>クイックロード</source>
        <translation>Quick Load</translation>
    </message>
    <message>
        <source>次のセーブスロット</source>
        <translation>Next Save Slot</translation>
    </message>
    <message>
        <source>前のセーブスロット</source>
        <translation>Previous Save Slot</translation>
    </message>
    <message>
        <source>回転 0度</source>
        <translation>Rotate 0°</translation>
    </message>
    <message>
        <source>回転 90度</source>
        <translation>Rotate 90°</translation>
    </message>
    <message>
        <source>回転 180度</source>
        <translation>Rotate 180°</translation>
    </message>
    <message>
        <source>回転 270度</source>
        <translation>Rotate 270°</translation>
    </message>
    <message>
        <source>カーソル切替</source>
        <translation>Toggle Cursor</translation>
    </message>
    <message>
        <source>ROM開く</source>
        <translation>Open ROM</translation>
    </message>
    <message>
        <source>ROM再読込</source>
        <translation>Reload ROM</translation>
    </message>
    <message>
        <source>リセット</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>一時停止</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>CPUモード</source>
        <translation>CPU Mode</translation>
    </message>
    <message>
        <source>JITブロックサイズ減少</source>
        <translation>Decrease JIT Block Size</translation>
    </message>
    <message>
        <source>JITブロックサイズ増加</source>
        <translation>Increase JIT Block Size</translation>
    </message>
    <message>
        <source>コマ送り</source>
        <translation>Frame Advance</translation>
    </message>
    <message>
        <source>早送り</source>
        <translation>Fast Forward</translation>
    </message>
    <message>
        <source>早送り切替</source>
        <translation>Toggle Fast Forward</translation>
    </message>
    <message>
        <source>速度上げる</source>
        <translation>Increase Speed</translation>
    </message>
    <message>
        <source>速度下げる</source>
        <translation>Decrease Speed</translation>
    </message>
    <message>
        <source>FPS制限切替</source>
        <translation>Toggle Frame Limit</translation>
    </message>
    <message>
        <source>マイク</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>マイク前サンプル</source>
        <translation>Previous Mic Sample</translation>
    </message>
    <message>
        <source>マイク次サンプル</source>
        <translation>Next Mic Sample</translation>
    </message>
    <message>
        <source>筆圧上げる</source>
        <translation>Increase Stylus Pressure</translation>
    </message>
    <message>
        <source>筆圧下げる</source>
        <translation>Decrease Stylus Pressure</translation>
    </message>
    <message>
        <source>ムービー再生</source>
        <translation>Play Movie</translation>
    </message>
    <message>
        <source>ムービー録画</source>
        <translation>Record Movie</translation>
    </message>
    <message>
        <source>ムービー停止</source>
        <translation>Stop Movie</translation>
    </message>
    <message>
        <source>読取専用切替</source>
        <translation>Toggle Read-Only</translation>
    </message>
    <message>
        <source>連射 右</source>
        <translation>Turbo Right</translation>
    </message>
    <message>
        <source>連射 左</source>
        <translation>Turbo Left</translation>
    </message>
    <message>
        <source>連射 下</source>
        <translation>Turbo Down</translation>
    </message>
    <message>
        <source>連射 上</source>
        <translation>Turbo Up</translation>
    </message>
    <message>
        <source>連射 Select</source>
        <translation>Turbo Select</translation>
    </message>
    <message>
        <source>連射 Start</source>
        <translation>Turbo Start</translation>
    </message>
    <message>
        <source>連射 B</source>
        <translation>Turbo B</translation>
    </message>
    <message>
        <source>連射 A</source>
        <translation>Turbo A</translation>
    </message>
    <message>
        <source>連射 Y</source>
        <translation>Turbo Y</translation>
    </message>
    <message>
        <source>連射 X</source>
        <translation>Turbo X</translation>
    </message>
    <message>
        <source>連射 R</source>
        <translation>Turbo R</translation>
    </message>
    <message>
        <source>連射 L</source>
        <translation>Turbo L</translation>
    </message>
    <message>
        <source>オートホールド</source>
        <translation>Auto-Hold</translation>
    </message>
    <message>
        <source>オートホールド解除</source>
        <translation>Clear Auto-Hold</translation>
    </message>
    <message>
        <source>ラスタライザ切替</source>
        <translation>Toggle Rasterizer</translation>
    </message>
    <message>
        <source>スクリーンショット保存</source>
        <translation>Save Screenshot</translation>
    </message>
    <message>
        <source>クイックスクリーンショット</source>
        <translation>Quick Screenshot</translation>
    </message>
    <message>
        <source>WAV録音</source>
        <translation>Record WAV</translation>
    </message>
    <message>
        <source>AVI録画</source>
        <translation>Record AVI</translation>
    </message>
    <message>
        <source>フレーム表示切替</source>
        <translation>Toggle Frame Counter</translation>
    </message>
    <message>
        <source>FPS表示切替</source>
        <translation>Toggle FPS Display</translation>
    </message>
    <message>
        <source>入力表示切替</source>
        <translation>Toggle Input Display</translation>
    </message>
    <message>
        <source>ラグ表示切替</source>
        <translation>Toggle Lag Counter</translation>
    </message>
    <message>
        <source>ラグカウンタリセット</source>
        <translation>Reset Lag Counter</translation>
    </message>
    <message>
        <source>タッチペンオートホールド</source>
        <translation>Stylus Auto-Hold</translation>
    </message>
    <message>
        <source>画面配置モード</source>
        <translation>Screen Layout Mode</translation>
    </message>
    <message>
        <source>画面入替</source>
        <translation>Swap Screens</translation>
    </message>
    <message>
        <source>チート一覧</source>
        <translation>Cheat List</translation>
    </message>
    <message>
        <source>チート検索</source>
        <translation>Cheat Search</translation>
    </message>
    <message>
        <source>チート切替</source>
        <translation>Toggle Cheats</translation>
    </message>
    <message>
        <source>新規Luaウィンドウ</source>
        <translation>New Lua Script Window</translation>
    </message>
    <message>
        <source>Luaウィンドウ全閉</source>
        <translation>Close All Lua Windows</translation>
    </message>
    <message>
        <source>最近のLuaスクリプト</source>
        <translation>Most Recent Lua Script</translation>
    </message>
    <message>
        <source>音量上げる</source>
        <translation>Increase Volume</translation>
    </message>
    <message>
        <source>音量下げる</source>
        <translation>Decrease Volume</translation>
    </message>
    <message>
        <source>メインGPU切替</source>
        <translation>Toggle Main GPU</translation>
    </message>
    <message>
        <source>メインBG0レイヤー切替</source>
        <translation>Toggle Main BG 0 Layer</translation>
    </message>
    <message>
        <source>メインBG1レイヤー切替</source>
        <translation>Toggle Main BG 1 Layer</translation>
    </message>
    <message>
        <source>メインBG2レイヤー切替</source>
        <translation>Toggle Main BG 2 Layer</translation>
    </message>
    <message>
        <source>メインBG3レイヤー切替</source>
        <translation>Toggle Main BG 3 Layer</translation>
    </message>
    <message>
        <source>メインOBJレイヤー切替</source>
        <translation>Toggle Main OBJ Layer</translation>
    </message>
    <message>
        <source>サブGPU切替</source>
        <translation>Toggle Sub GPU</translation>
    </message>
    <message>
        <source>サブBG0レイヤー切替</source>
        <translation>Toggle Sub BG 0 Layer</translation>
    </message>
    <message>
        <source>サブBG1レイヤー切替</source>
        <translation>Toggle Sub BG 1 Layer</translation>
    </message>
    <message>
        <source>サブBG2レイヤー切替</source>
        <translation>Toggle Sub BG 2 Layer</translation>
    </message>
    <message>
        <source>サブBG3レイヤー切替</source>
        <translation>Toggle Sub BG 3 Layer</translation>
    </message>
    <message>
        <source>サブOBJレイヤー切替</source>
        <translation>Toggle Sub OBJ Layer</translation>
    </message>
</context>
<context>
    <name>HudFontDialog</name>
    <message>
        <source>HUDフォント設定</source>
        <translation>HUD Font Settings</translation>
    </message>
</context>
<context>
    <name>InternalCheatDialog</name>
    <message>
        <source>チート追加</source>
        <translation>Add Cheat</translation>
    </message>
    <message>
        <source>有効</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source> サイズ選択 </source>
        <translation> Size </translation>
    </message>
    <message>
        <source>1バイト</source>
        <translation>1 byte</translation>
    </message>
    <message>
        <source>2バイト</source>
        <translation>2 bytes</translation>
    </message>
    <message>
        <source>3バイト</source>
        <translation>3 bytes</translation>
    </message>
    <message>
        <source>4バイト</source>
        <translation>4 bytes</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>アドレス:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>値:</source>
        <translation>Value:</translation>
    </message>
    <message>
        <source>説明:</source>
        <translation>Description:</translation>
    </message>
</context>
<context>
    <name>LightViewWindow</name>
    <message>
        <source>ライトビューア</source>
        <translation>Light Viewer</translation>
    </message>
</context>
<context>
    <name>LuaScriptWindow</name>
    <message>
        <source>Luaスクリプト</source>
        <translation>Lua Script</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>言語(&amp;G)</source>
        <translation>Lan&amp;guage</translation>
    </message>
    <message>
        <source>自動 (ロケールに従う)</source>
        <translation>Automatic (from the locale)</translation>
    </message>
    <message>
        <source>新しい言語は次回の起動から使われます。</source>
        <translation>The new language is used from the next start of VexLora.</translation>
    </message>
    <message>
        <source>最近のROMリストをクリア</source>
        <translation>Clear Recent ROM List</translation>
    </message>
</context>
<context>
    <name>MapViewWindow</name>
    <message>
        <source>マップビューア</source>
        <translation>Map Viewer</translation>
    </message>
</context>
<context>
    <name>MatrixViewWindow</name>
    <message>
        <source>行列ビューア</source>
        <translation>Matrix Viewer</translation>
    </message>
</context>
<context>
    <name>MicSettingsDialog</name>
    <message>
        <source>マイクシミュレーション設定</source>
        <translation>Microphone Simulation Settings</translation>
    </message>
</context>
<context>
    <name>MovieRecordDialog</name>
    <message>
        <source>ムービー録画</source>
        <translation>Record Movie</translation>
    </message>
</context>
<context>
    <name>MovieReplayDialog</name>
    <message>
        <source>ムービー再生</source>
        <translation>Play Movie</translation>
    </message>
    <message>
        <source>参照...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>読取専用で開く(&amp;R)</source>
        <translation>Open &amp;read-only</translation>
    </message>
    <message>
        <source>ファイル:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>長さ:</source>
        <translation>Length:</translation>
    </message>
    <message>
        <source>フレーム:</source>
        <translation>Frames:</translation>
    </message>
    <message>
        <source>再記録回数:</source>
        <translation>Rerecords:</translation>
    </message>
    <message>
        <source>使用ROM:</source>
        <translation>ROM used:</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>OamViewWindow</name>
    <message>
        <source>OAMビューア</source>
        <translation>OAM Viewer</translation>
    </message>
</context>
<context>
    <name>PadConfigDialog</name>
    <message>
        <source>上</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>下</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>左上</source>
        <translation>Up Left</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Up Right</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Down Right</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Down Left</translation>
    </message>
    <message>
        <source>フタ閉じ</source>
        <translation>Close Lid</translation>
    </message>
    <message>
        <source>デバッグ</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>コントローラ設定</source>
        <translation>Controller Settings</translation>
    </message>
    <message>
        <source>左+右/上+下を許可</source>
        <translation>Allow Left+Right / Up+Down</translation>
    </message>
    <message>
        <source>上画面のタッチペン無効</source>
        <translation>No stylus on the upper screen</translation>
    </message>
    <message>
        <source>画面外のタッチペン無効</source>
        <translation>No stylus outside the screen</translation>
    </message>
    <message>
        <source>青=既にマッピング済
桃=ホットキーと競合
赤=Windows予約済
Escキーで無効化可能</source>
        <translation>Blue = already mapped
Pink = conflicts with a hotkey
Red = reserved by Windows
Esc clears a binding</translation>
    </message>
</context>
<context>
    <name>PaletteViewWindow</name>
    <message>
        <source>パレットビューア</source>
        <translation>Palette Viewer</translation>
    </message>
</context>
<context>
    <name>PathSettingsDialog</name>
    <message>
        <source>セーブRAM: 自動保存</source>
        <translation>Save RAM: autosave</translation>
    </message>
    <message>
        <source>セーブRAM: 入出力</source>
        <translation>Save RAM: import/export</translation>
    </message>
    <message>
        <source>ステートセーブ</source>
        <translation>Savestates</translation>
    </message>
    <message>
        <source>ステートセーブ: スロット</source>
        <translation>Savestates: slots</translation>
    </message>
    <message>
        <source>スクリーンショット</source>
        <translation>Screenshots</translation>
    </message>
    <message>
        <source>AVIファイル</source>
        <translation>AVI files</translation>
    </message>
    <message>
        <source>チート</source>
        <translation>Cheats</translation>
    </message>
    <message>
        <source>パス設定</source>
        <translation>Path Settings</translation>
    </message>
    <message>
        <source>最後に開いたフォルダを自動使用</source>
        <translation>Use the last folder opened</translation>
    </message>
    <message>
        <source>ndsファイルを関連付け</source>
        <translation>Associate .nds files</translation>
    </message>
    <message>
        <source>ROM読込時にLuaスクリプトを自動読込</source>
        <translation>Load Lua scripts automatically with a ROM</translation>
    </message>
    <message>
        <source>既定値</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>書式:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>R4チートDBファイル名</source>
        <translation>R4 cheat database file name</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>RamWatchWindow</name>
    <message>
        <source>入力プロンプト</source>
        <translation>Input Prompt</translation>
    </message>
    <message>
        <source>RAMウォッチ</source>
        <translation>RAM Watch</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>新規リスト(&amp;N)</source>
        <translation>&amp;New List</translation>
    </message>
    <message>
        <source>開く(&amp;O)...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;V)...</source>
        <translation>Sa&amp;ve As...</translation>
    </message>
    <message>
        <source>ファイル追加(&amp;A)...</source>
        <translation>&amp;Append File...</translation>
    </message>
    <message>
        <source>最近のファイル</source>
        <translation>Recent Files</translation>
    </message>
    <message>
        <source>自動読込(&amp;L)</source>
        <translation>Auto-&amp;load</translation>
    </message>
    <message>
        <source>ウィンドウ位置を保存</source>
        <translation>Save Window Position</translation>
    </message>
    <message>
        <source>閉じる(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>ウォッチ</source>
        <translation>Watches</translation>
    </message>
    <message>
        <source>新規ウォッチ(&amp;N)</source>
        <translation>&amp;New Watch</translation>
    </message>
    <message>
        <source>ウォッチ編集(&amp;E)</source>
        <translation>&amp;Edit Watch</translation>
    </message>
    <message>
        <source>ウォッチ削除(&amp;R)</source>
        <translation>&amp;Remove Watch</translation>
    </message>
    <message>
        <source>ウォッチ複製</source>
        <translation>Duplicate Watch</translation>
    </message>
    <message>
        <source>上へ移動</source>
        <translation>Move Up</translation>
    </message>
    <message>
        <source>下へ移動</source>
        <translation>Move Down</translation>
    </message>
    <message>
        <source>ウォッチ編集</source>
        <translation>Edit Watch</translation>
    </message>
</context>
<context>
    <name>Render3DSettingsDialog</name>
    <message>
        <source>3D設定</source>
        <translation>3D Settings</translation>
    </message>
    <message>
        <source>既定値</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>高精度カラー補間 (色の遷移がなめらかになる)</source>
        <translation>High-precision colour interpolation (smoother colour changes)</translation>
    </message>
    <message>
        <source>テキストハック有効</source>
        <translation>Text hack</translation>
    </message>
    <message>
        <source>ラインハック有効</source>
        <translation>Line hack</translation>
    </message>
    <message>
        <source>テクスチャ色段差除去 (グラデーション改善)</source>
        <translation>Texture deposterization (smoother gradients)</translation>
    </message>
    <message>
        <source>エッジマーキング有効 (輪郭線を描画)</source>
        <translation>Edge marking (draws outlines)</translation>
    </message>
    <message>
        <source>フォグ有効 (霧効果を描画)</source>
        <translation>Fog (draws the fog effect)</translation>
    </message>
    <message>
        <source>テクスチャ有効 (模様を描画)</source>
        <translation>Textures (draws the patterns)</translation>
    </message>
    <message>
        <source>テクスチャ平滑化</source>
        <translation>Texture smoothing</translation>
    </message>
    <message>
        <source>影ポリゴン有効</source>
        <translation>Shadow polygons</translation>
    </message>
    <message>
        <source>特殊ゼロαブレンド有効</source>
        <translation>Special zero-alpha blending</translation>
    </message>
    <message>
        <source>NDS式深度計算有効</source>
        <translation>NDS-style depth calculation</translation>
    </message>
    <message>
        <source>深度等値ポリゴン面判定有効</source>
        <translation>Depth-equal polygon facing</translation>
    </message>
    <message>
        <source>解像度倍率</source>
        <translation>Resolution multiplier</translation>
    </message>
    <message>
        <source>色深度</source>
        <translation>Colour depth</translation>
    </message>
    <message>
        <source>テクスチャ拡大</source>
        <translation>Texture upscaling</translation>
    </message>
    <message>
        <source>マルチサンプル</source>
        <translation>Multisampling</translation>
    </message>
</context>
<context>
    <name>RomFsViewer</name>
    <message>
        <source>NITROファイルシステム</source>
        <translation>NitroFS</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>ファイル抽出(&amp;F)...</source>
        <translation>Extract &amp;File...</translation>
    </message>
    <message>
        <source>全て抽出(&amp;A)...</source>
        <translation>Extract &amp;All...</translation>
    </message>
    <message>
        <source>閉じる(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
</context>
<context>
    <name>RomInfoWindow</name>
    <message>
        <source>ROM情報</source>
        <translation>ROM Info</translation>
    </message>
    <message>
        <source>ゲームタイトル:</source>
        <translation>Game title:</translation>
    </message>
    <message>
        <source>ゲームコード:</source>
        <translation>Game code:</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ARM9 &amp;&amp; ARM7 binaries</source>
        <translation>ARM9 &amp;&amp; ARM7 binaries</translation>
    </message>
</context>
<context>
    <name>SaveSizeDialog</name>
    <message>
        <source>バックアップメモリ読込</source>
        <translation>Import Backup Memory</translation>
    </message>
</context>
<context>
    <name>Slot1Dialog</name>
    <message>
        <source>スロット1</source>
        <translation>Slot 1</translation>
    </message>
</context>
<context>
    <name>Slot2Dialog</name>
    <message>
        <source>GBAスロット</source>
        <translation>GBA Slot</translation>
    </message>
</context>
<context>
    <name>SoundSettingsDialog</name>
    <message>
        <source>サウンド設定</source>
        <translation>Sound Settings</translation>
    </message>
    <message>
        <source>デュアルSPU 同期/非同期 (従来方式)</source>
        <translation>Dual SPU synchronous/asynchronous (traditional)</translation>
    </message>
    <message>
        <source>同期 (ストリーム再生時に必要な場合あり)</source>
        <translation>Synchronous (may be needed for streamed sound)</translation>
    </message>
    <message>
        <source>高度SPUロジック (変更後要ゲーム再起動)</source>
        <translation>Advanced SPU logic (restart the game after a change)</translation>
    </message>
    <message>
        <source>出力</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>バッファサイズ</source>
        <translation>Buffer size</translation>
    </message>
    <message>
        <source>補間</source>
        <translation>Interpolation</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
</context>
<context>
    <name>SoundViewWindow</name>
    <message>
        <source>サウンドビューア</source>
        <translation>Sound Viewer</translation>
    </message>
</context>
<context>
    <name>TileViewWindow</name>
    <message>
        <source>タイルビューア</source>
        <translation>Tile Viewer</translation>
    </message>
</context>
<context>
    <name>WifiSettingsDialog</name>
    <message>
        <source>Wi-Fi設定</source>
        <translation>Wi-Fi Settings</translation>
    </message>
    <message>
        <source>Wi-Fiエミュレーション有効</source>
        <translation>Wi-Fi emulation</translation>
    </message>
    <message>
        <source>互換モード</source>
        <translation>Compatibility mode</translation>
    </message>
</context>
</TS>
