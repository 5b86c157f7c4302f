/*
 * Six settings dialogs (sound, Wi-Fi, microphone, emulation, 3D and HUD font) carry values between
 * their widgets and plain value structs or an index. Constructors fill the widgets from a Read
 * function, and accept() gathers the widgets again and passes the result to the matching Apply
 * function. Sound, microphone and emulation run a Check function in between; when it refuses a
 * field, accept() returns early, so the dialog stays open and Apply is not called. Widgets that
 * depend on another setting are enabled or disabled as that setting changes.
 */
#include "frontend/qt/dialogs/settings_dialogs.h"
#include "frontend/qt/ini_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "frontend/qt/ini_file.h"
#include "osd/draw_target.h"
#include "system/sound_output.h"
#include "system/wifi_link.h"
#include "utils/paths.h"

// Shared beyond its class: the sound and microphone dialogs pass it to RefuseField() as well.
bool EmulationSettingsDialog::quietErrors = false;

namespace {

// A free function has no tr() context of its own, so the Cancel text is looked up under "Dialogs"
// for each of the dialogs. The signals call the virtual accept() and reject(), which reaches the
// overrides.
QDialogButtonBox* AddOkCancel(QDialog* d, QLayout* layout) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->button(QDialogButtonBox::Ok)->setText("&OK");
    box->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("Dialogs", "キャンセル"));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    layout->addWidget(box);
    return box;
}

// Qt reads the std::string as UTF-8, and S() writes UTF-8, so a path with non-ASCII characters
// survives the trip through an edit field.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

std::string S(const QString& s) {
    return s.toStdString();
}

// A file chosen for an edit; its folder becomes the path kind's folder ("PathSettings" key).
void BrowseInto(QWidget* parent, IniFile& ini, QLineEdit* edit, int kind, const QString& filter) {
    const QString folder = Q(pathSettings.GetPathString(kind));
    const QString name = QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    // Cancelling the file dialog leaves the remembered folder and the field as they were.
    if (name.isEmpty()) return;
    const std::string dir = Path_GetDirectory(S(name));
    // The folder is remembered at once, in the live path settings and in the settings file, so it
    // stays even if the settings dialog is then cancelled. The chosen file name, in contrast, is
    // just text in the field until OK.
    pathSettings.SetPathString(kind, dir);
    ini.Set(Setting::PATH_SETTING, dir, PathSettings::KindIniKey(kind));
    edit->setText(name);
}

} // namespace

// The reference vol is the caller's own volume; it is written at the end of accept() and nowhere
// else here.
SoundSettingsDialog::SoundSettingsDialog(DialogHost& h, int& vol, QWidget* parent)
    : QDialog(parent), host(h), volume(vol) {
    setWindowTitle(tr("サウンド設定"));
    const SoundDialogValues v = SoundDialog_Read(host, host.CoreSettingsNow(), volume);
    outputs = new QComboBox(this);
    // The silent output is put first by hand and skipped in the loop, so it is listed once and
    // index 0 is valid even if there are no other outputs.
    outputs->addItem("None", SNDCORE_DUMMY);
    for (const SoundOutputChoice& c : SoundOutput_Choices())
        if (c.id != SNDCORE_DUMMY) outputs->addItem(c.name, c.id);
    // findData() gives -1 when the configured output is not among the choices; max() turns that
    // into index 0, "None".
    outputs->setCurrentIndex(std::max(0, outputs->findData(v.outputId)));
    buffer = new QLineEdit(Q(v.bufferText), this);
    buffer->setObjectName("buffer");
    buffer->setMaxLength(5);
    interpolation = new QComboBox(this);
    for (const char* name : SPU_INTERPOLATION_NAMES)
        interpolation->addItem(name);
    // The stored value is the list index itself, so the order of SPU_INTERPOLATION_NAMES must not
    // change on its own.
    interpolation->setCurrentIndex(v.interpolation);
    volumeBar = new QSlider(Qt::Horizontal, this);
    volumeBar->setRange(0, 100);
    volumeBar->setValue(v.volume);
    volumeLabel = new QLabel(QString::number(v.volume), this);
    connect(volumeBar, &QSlider::valueChanged, volumeLabel, [this](int p) { volumeLabel->setNum(p); });
    modeDual = new QRadioButton(tr("デュアルSPU 同期/非同期 (従来方式)"), this);
    modeSync = new QRadioButton(tr("同期 (ストリーム再生時に必要な場合あり)"), this);
    (v.synchMode == 0 ? modeDual : modeSync)->setChecked(true);
    // Radio buttons exclude each other within one parent. The box gives the three methods a parent
    // of their own, so choosing one does not clear the mode buttons above, and it lets the group
    // be disabled as a whole.
    auto* methodBox = new QGroupBox(this);
    methodBox->setObjectName("methodGroup");
    auto* methodLayout = new QHBoxLayout(methodBox);
    const char* letters[3] = {"N", "Z", "P"};
    for (int i = 0; i < 3; i++) {
        methods[i] = new QRadioButton(letters[i], methodBox);
        methodLayout->addWidget(methods[i]);
    }
    // A stored method outside 0 to 2 selects the first button instead of reading past the array.
    methods[v.synchMethod >= 0 && v.synchMethod <= 2 ? v.synchMethod : 0]->setChecked(true);
    // clicked is emitted for the user's clicks but not for setChecked(), so the constructor calls
    // UpdateMethodGroup() itself once the buttons are set.
    connect(modeDual, &QRadioButton::clicked, this, [this] { UpdateMethodGroup(); });
    connect(modeSync, &QRadioButton::clicked, this, [this] { UpdateMethodGroup(); });
    advanced = new QCheckBox(tr("高度SPUロジック (変更後要ゲーム再起動)"), this);
    advanced->setChecked(v.advanced);
    auto* form = new QFormLayout;
    form->addRow(tr("出力"), outputs);
    form->addRow(tr("バッファサイズ"), buffer);
    form->addRow(tr("補間"), interpolation);
    auto* volumeRow = new QHBoxLayout;
    volumeRow->addWidget(volumeBar);
    volumeRow->addWidget(volumeLabel);
    form->addRow(tr("音量"), volumeRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(modeDual);
    layout->addWidget(modeSync);
    layout->addWidget(methodBox);
    layout->addWidget(advanced);
    AddOkCancel(this, layout);
    UpdateMethodGroup();
    // The volume is heard as it is moved.
    preview = new QTimer(this);
    connect(preview, &QTimer::timeout, this, [this] { host.SetVolume(volumeBar->value()); });
    // The slider is read twice a second rather than at each step, so a change is heard up to half
    // a second later.
    preview->start(500);
}

// The methods apply to the synchronous mode alone. The three buttons share one group box as their
// parent, so the loop sets the same box three times.
void SoundSettingsDialog::UpdateMethodGroup() {
    for (QRadioButton* m : methods)
        m->parentWidget()->setEnabled(modeSync->isChecked());
}

void SoundSettingsDialog::accept() {
    SoundDialogValues v;
    v.outputId = outputs->currentData().toInt();
    v.bufferText = S(buffer->text());
    v.volume = volumeBar->value();
    v.synchMode = modeSync->isChecked() ? 1 : 0;
    // Mirrors the constructor's numbering: N is 0, Z is 1 and P is 2, with 0 as the result if
    // neither of the last two is checked.
    v.synchMethod = methods[1]->isChecked() ? 1 : methods[2]->isChecked() ? 2 : 0;
    v.interpolation = interpolation->currentIndex();
    v.advanced = advanced->isChecked();
    // The error converts to true when there is something to refuse. The preview timer is still
    // running at this point, which suits a dialog that stays open.
    if (const FieldError e = SoundDialog_Check(v)) {
        RefuseField(this, buffer, Q(e.text), EmulationSettingsDialog::quietErrors);
        return;
    }
    // Stopped before the values are applied, so that a late tick cannot set the volume again from
    // the slider.
    preview->stop();
    // The dialog closes before the values are applied. That works because v is a local copy of
    // what the widgets held.
    QDialog::accept();
    SoundDialog_Apply(host, v);
    volume = v.volume;
}

WifiSettingsDialog::WifiSettingsDialog(DialogHost& h, u32 level, int adapter, QWidget* parent)
    : QDialog(parent), host(h) {
    setWindowTitle(tr("Wi-Fi設定"));
    const WifiDialogValues v = WifiDialog_Read(host.Ini(), level, adapter);
    enabled = new QCheckBox(tr("Wi-Fiエミュレーション有効"), this);
    compatibility = new QCheckBox(tr("互換モード"), this);
    enabled->setChecked(v.enabled);
    compatibility->setChecked(v.compatibility);
    adapters = new QComboBox(this);
    std::vector<std::string> list;
    const bool library = WifiLink_CaptureLibraryLoaded();
    // The adapters are asked for only when the capture library is loaded; otherwise n is -1, the
    // same value range as a failed search.
    const int n = library ? WifiLink_ListAdapters(list) : -1;
    if (n <= 0) {
        // The library is tested first, because a missing library also makes n negative and would
        // read as a failed search.
        adapters->addItem(!library ? "Error: Could not load libpcap."
                          : n < 0  ? "Error: Searching for a device failed."
                                   : "No devices were found.");
        // The message takes the place of the adapters in the list, so the list is disabled to keep
        // it from looking like a choice.
        adapters->setEnabled(false);
        adapters->setCurrentIndex(0);
    } else {
        for (const std::string& a : list)
            adapters->addItem(Q(a));
        // A stored position that no longer exists, such as 3 with two adapters present, falls back
        // to the first adapter.
        adapters->setCurrentIndex(v.adapter >= 0 && v.adapter < n ? v.adapter : 0);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enabled);
    layout->addWidget(compatibility);
    layout->addWidget(adapters);
    AddOkCancel(this, layout);
}

void WifiSettingsDialog::accept() {
    WifiDialogValues v;
    v.enabled = enabled->isChecked();
    v.compatibility = compatibility->isChecked();
    // The adapter is identified by its position in the list, not by its name.
    v.adapter = adapters->currentIndex();
    QDialog::accept();
    WifiDialog_Apply(host, v);
}

MicSettingsDialog::MicSettingsDialog(DialogHost& h, QWidget* parent) : QDialog(parent), host(h) {
    setWindowTitle(tr("マイクシミュレーション設定"));
    const MicDialogValues v = MicDialog_Read(host.Ini());
    physical = new QRadioButton("Use connected physical microphone (NOT suitable for TAS)", this);
    internalNoise = new QRadioButton("Use internal noise sample", this);
    whiteNoise = new QRadioButton("Use rand() whitenoise (NOT suitable for TAS)", this);
    samples = new QRadioButton("Use Microphone Samples", this);
    // Indexed by the mode number: 0 internal noise, 1 samples, 2 white noise, 3 physical
    // microphone. The buttons are shown in a different order, so this array and the chain in
    // accept() are what tie them to the numbers. v.mode has to be within 0 to 3.
    QRadioButton* byMode[4] = {internalNoise, samples, whiteNoise, physical};
    byMode[v.mode]->setChecked(true);
    file = new QLineEdit(Q(v.sampleFile), this);
    file->setObjectName("sampleFile");
    file->setMaxLength(259);
    browse = new QPushButton("Browse...", this);
    // Mode 1 is the sample mode, the one that uses the file.
    file->setEnabled(v.mode == 1);
    browse->setEnabled(v.mode == 1);
    for (QRadioButton* r : {samples, whiteNoise, internalNoise})
        connect(r, &QRadioButton::clicked, this, [this] {
            file->setEnabled(samples->isChecked());
            browse->setEnabled(samples->isChecked());
        });
    // The browse button starts in the folder for sound samples and moves that folder to wherever
    // the file was chosen.
    connect(browse, &QPushButton::clicked, this, [this] {
        BrowseInto(this, host.Ini(), file, PathSettings::SoundSamples,
                   "8bit PCM mono WAV file(*.wav) (*.wav)");
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(physical);
    layout->addWidget(new QLabel("- These modes require use of the mic hotkey -", this));
    for (QRadioButton* r : {internalNoise, whiteNoise, samples})
        layout->addWidget(r);
    auto* row = new QHBoxLayout;
    row->addWidget(file);
    row->addWidget(browse);
    layout->addLayout(row);
    AddOkCancel(this, layout);
}

void MicSettingsDialog::accept() {
    MicDialogValues v;
    // The reverse of byMode in the constructor; the physical microphone is what remains when the
    // other three are unchecked.
    v.mode = samples->isChecked() ? 1 : whiteNoise->isChecked() ? 2 : internalNoise->isChecked() ? 0 : 3;
    v.sampleFile = S(file->text());
    // A refusal is reported on the sample file field, the one text entry of this dialog. Past this
    // point the dialog closes first and the values are applied after it.
    if (const FieldError e = MicDialog_Check(v)) {
        RefuseField(this, file, Q(e.text), EmulationSettingsDialog::quietErrors);
        return;
    }
    QDialog::accept();
    MicDialog_Apply(host, v);
}

EmulationSettingsDialog::EmulationSettingsDialog(DialogHost& h, QWidget* parent) : QDialog(parent), host(h) {
    setWindowTitle(tr("エミュレーション設定"));
    const EmulationDialogValues v = EmulationDialog_Read(host.CoreSettingsNow());
    // Makes a check box that already has its state. The toggled connections are made later, so
    // these first states do not call UpdateEnabling() while some of its widgets are still missing.
    auto box = [this](const QString& text, bool on) {
        auto* b = new QCheckBox(text, this);
        b->setChecked(on);
        return b;
    };
    advancedTiming = box(tr("高度なバスレベルタイミング有効 (互換性向上、速度低下)"), v.advancedTiming);
    gameHacks = box(tr("ゲーム固有ハック有効 (特定ゲームの不具合回避)"), v.gameHacks);
    jit = box(tr("動的リコンパイラを使用 (JIT高速化)"), v.jit);
    jitSize = new QLineEdit(Q(v.jitSizeText), this);
    // Three characters are enough for the largest allowed block size, 100; EmulationDialog_Check()
    // still has to judge the text.
    jitSize->setMaxLength(3);
    debugConsole = box(tr("8MBデバッガモードで起動"), v.debugConsole);
    ensata = box(tr("Ensataエミュレート"), v.ensata);
    useBios = box(tr("外部BIOSイメージを使用 (実機互換性向上)"), v.useExtBios);
    arm9 = new QLineEdit(Q(v.arm9Bios), this);
    arm7 = new QLineEdit(Q(v.arm7Bios), this);
    swiFromBios = box(tr("BIOSイメージでSWIをエミュレート (それ以外はHLE)"), v.swiFromBios);
    patchSwi3 = box(tr("DelayLoop SWIパッチ (速度ハック)"), v.patchSwi3);
    useFirmware = box(tr("外部ファームウェアイメージを使用"), v.useExtFirmware);
    firmware = new QLineEdit(Q(v.firmwareFile), this);
    bootFromFirmware = box(tr("ファームウェアから起動 (実機と同じ起動)"), v.bootFromFirmware);
    firmwareSettings = box(tr("ユーザー設定をファイルから読込"), v.useExtFirmwareSettings);
    for (QLineEdit* e : {arm9, arm7, firmware})
        e->setMaxLength(255);
    jitSize->setObjectName("jitSize");
    arm9->setObjectName("arm9Bios");
    arm7->setObjectName("arm7Bios");
    firmware->setObjectName("firmwareFile");
    browse9 = new QPushButton("...", this);
    browse7 = new QPushButton("...", this);
    browseFirmware = new QPushButton("...", this);
    const QString filter = "Binary file (*.bin) (*.bin)";
    // The three browse buttons share the Firmware path kind, so a file chosen for one field sets
    // the folder in which the other two start.
    connect(browse9, &QPushButton::clicked, this,
            [this, filter] { BrowseInto(this, host.Ini(), arm9, PathSettings::Firmware, filter); });
    connect(browse7, &QPushButton::clicked, this,
            [this, filter] { BrowseInto(this, host.Ini(), arm7, PathSettings::Firmware, filter); });
    connect(browseFirmware, &QPushButton::clicked, this,
            [this, filter] { BrowseInto(this, host.Ini(), firmware, PathSettings::Firmware, filter); });
    // These are the three boxes other widgets depend on. toggled, unlike clicked, also reports
    // changes made by code.
    for (QCheckBox* b : {useBios, useFirmware, jit})
        connect(b, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });

    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* b : {advancedTiming, gameHacks, jit})
        layout->addWidget(b);
    auto* form = new QFormLayout;
    form->addRow(tr("ブロックサイズ [1..100]"), jitSize);
    layout->addLayout(form);
    for (QCheckBox* b : {debugConsole, ensata, useBios})
        layout->addWidget(b);
    // Puts a field and its browse button side by side as one row of the form.
    auto fileRow = [this](QFormLayout* f, const QString& label, QLineEdit* e, QPushButton* b) {
        auto* row = new QHBoxLayout;
        row->addWidget(e);
        row->addWidget(b);
        f->addRow(label, row);
        (void)this;
    };
    auto* bios = new QFormLayout;
    fileRow(bios, tr("ARM9 BIOSイメージ:"), arm9, browse9);
    fileRow(bios, tr("ARM7 BIOSイメージ:"), arm7, browse7);
    layout->addLayout(bios);
    layout->addWidget(swiFromBios);
    layout->addWidget(patchSwi3);
    layout->addWidget(useFirmware);
    auto* fw = new QFormLayout;
    fileRow(fw, tr("ファームウェアイメージ:"), firmware, browseFirmware);
    layout->addLayout(fw);
    layout->addWidget(bootFromFirmware);
    layout->addWidget(firmwareSettings);
    AddOkCancel(this, layout);
    // Brings the dependent widgets in line with the values just read, now that they all exist.
    UpdateEnabling();
}

// Disabling a widget does not clear it: accept() still reads its text or check mark, so a file
// name survives while its option is off.
void EmulationSettingsDialog::UpdateEnabling() {
    const bool bios = useBios->isChecked(), fw = useFirmware->isChecked();
    // The list type is spelled out because the widgets are of different classes and the compiler
    // could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{arm9, browse9, arm7, browse7, swiFromBios, patchSwi3})
        w->setEnabled(bios);
    firmware->setEnabled(fw);
    browseFirmware->setEnabled(fw);
    // Booting from the firmware needs both external images: with the BIOS box on and the firmware
    // box off it stays disabled.
    bootFromFirmware->setEnabled(bios && fw);
    firmwareSettings->setEnabled(fw);
    jitSize->setEnabled(jit->isChecked());
}

void EmulationSettingsDialog::accept() {
    EmulationDialogValues v;
    v.advancedTiming = advancedTiming->isChecked();
    v.gameHacks = gameHacks->isChecked();
    v.jit = jit->isChecked();
    v.jitSizeText = S(jitSize->text());
    v.debugConsole = debugConsole->isChecked();
    v.ensata = ensata->isChecked();
    v.useExtBios = useBios->isChecked();
    v.arm9Bios = S(arm9->text());
    v.arm7Bios = S(arm7->text());
    v.swiFromBios = swiFromBios->isChecked();
    v.patchSwi3 = patchSwi3->isChecked();
    v.useExtFirmware = useFirmware->isChecked();
    v.firmwareFile = S(firmware->text());
    v.bootFromFirmware = bootFromFirmware->isChecked();
    v.useExtFirmwareSettings = firmwareSettings->isChecked();
    // The check comes before the reset question: a refused size asks nothing and changes nothing.
    for (QLineEdit* f : {jitSize, arm9, arm7, firmware})
        ClearFieldMark(f);
    if (const FieldError e = EmulationDialog_Check(v)) {
        // Kept in a member so that the text of the refusal remains available after accept()
        // returns.
        lastError = Q(e.text);
        QLineEdit* const fields[] = {jitSize, arm9, arm7, firmware};
        // The array has to follow the order of the EMULATION_FIELD values: a refused block size
        // gives index 0 and jitSize, and the next value gives index 1 and arm9.
        RefuseField(this, fields[e.field - EMULATION_FIELD_JIT_SIZE], lastError, quietErrors);
        return;
    }
    // Applied while the dialog is still open, unlike in the sound, Wi-Fi and microphone dialogs,
    // which close first.
    EmulationDialog_Apply(host, v);
    QDialog::accept();
}

// The limit can be read only with a current OpenGL context, so a temporary context and an
// offscreen surface are made for the query. The result is 0 when one of them cannot be set up. A
// positive answer is cached and later calls return it at once; a 0 is not kept, so the next call
// tries again.
int LargestMultisampleCount() {
    static int cached = 0;
    if (cached > 0) return cached;
    QOpenGLContext context;
    if (!context.create()) return 0;
    QOffscreenSurface surface;
    // The surface takes the format the context really got, since the two have to be compatible for
    // makeCurrent() to succeed.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return 0;
    // Set to 0 because glGetIntegerv leaves the variable alone if it fails.
    GLint samples = 0;
    context.functions()->glGetIntegerv(0x8D57 /* GL_MAX_SAMPLES */, &samples);
    // After the query no context is current on this thread, so a caller that was drawing has to
    // make its own current again.
    context.doneCurrent();
    cached = samples > 0 ? samples : 0;
    return cached;
}

Render3DSettingsDialog::Render3DSettingsDialog(DialogHost& h, int rendererIndex, int scale, int largest,
                                               QWidget* parent)
    : QDialog(parent), host(h) {
    setWindowTitle(tr("3D設定"));
    Render3DDialogValues v =
        Render3DDialog_Read(host.Ini(), host.Render3DSettingsNow(), rendererIndex, scale);
    renderer = new QComboBox(this);
    for (const char* name : RENDERER_NAMES)
        renderer->addItem(name);
    // An index outside 0 to 3 selects entry 2, the same one the defaults button picks.
    renderer->setCurrentIndex(v.renderer >= 0 && v.renderer <= 3 ? v.renderer : 2);
    defaults = new QPushButton(tr("既定値"), this);
    // The button resets the renderer alone; the other options keep their state.
    connect(defaults, &QPushButton::clicked, this, [this] { renderer->setCurrentIndex(2); });
    auto box = [this](const QString& text, bool on) {
        auto* b = new QCheckBox(text, this);
        b->setChecked(on);
        return b;
    };
    hiResColor = box(tr("高精度カラー補間 (色の遷移がなめらかになる)"), v.highResolutionInterpolateColor);
    txtHack = box(tr("テキストハック有効"), v.txtHack);
    lineHack = box(tr("ラインハック有効"), v.lineHack);
    deposterize = box(tr("テクスチャ色段差除去 (グラデーション改善)"), v.textureDeposterize);
    edgeMark = box(tr("エッジマーキング有効 (輪郭線を描画)"), v.edgeMark);
    fog = box(tr("フォグ有効 (霧効果を描画)"), v.fog);
    texture = box(tr("テクスチャ有効 (模様を描画)"), v.texture);
    smooth = box(tr("テクスチャ平滑化"), v.textureSmooth);
    shadow = box(tr("影ポリゴン有効"), v.shadowPolygon);
    zeroAlpha = box(tr("特殊ゼロαブレンド有効"), v.specialZeroAlpha);
    ndsDepth = box(tr("NDS式深度計算有効"), v.ndsDepth);
    depthLEqual = box(tr("深度等値ポリゴン面判定有効"), v.depthLEqual);
    prescale = new QSpinBox(this);
    // The range is set before the value, because the spin box clamps to it: a stored factor of 20
    // would show as 16.
    prescale->setRange(1, 16);
    prescale->setValue(v.prescale);
    colourDepth = new QComboBox(this);
    for (const char* name : {"15 bit", "18 bit", "24 bit"})
        colourDepth->addItem(name);
    // Depth 15 gives index 0, 24 gives index 2, and 18 or an unexpected value gives index 1.
    // accept() turns the index back through GPU_BPP_VALUES, which must keep the order of the names
    // here.
    colourDepth->setCurrentIndex(v.gpuBpp == 15 ? 0 : v.gpuBpp == 24 ? 2 : 1);
    textureScale = new QComboBox(this);
    for (const char* name : {"1x", "2x", "4x"})
        textureScale->addItem(name);
    // The same mapping for the scale: 2 gives index 1, 4 gives index 2, and other values give
    // index 0. TEXTURE_SCALE_VALUES has to match this order.
    textureScale->setCurrentIndex(v.textureScale == 2 ? 1 : v.textureScale == 4 ? 2 : 0);
    // The stored sample count is brought within what largest permits before an entry is looked up
    // for it.
    const int configured = Render3DDialog_LimitMultisample(host.Ini(), v.multisample, largest);
    multisample = new QComboBox(this);
    // Kept as a member because the list shows text, and accept() needs the number behind the
    // chosen index.
    multisampleValues = Render3DDialog_MultisampleChoices(largest);
    for (int n : multisampleValues)
        multisample->addItem(n == 0 ? QString("Disabled") : QString("%1x").arg(n));
    // If the configured count is not among the choices, the first entry stays selected.
    int selected = 0;
    for (size_t i = 0; i < multisampleValues.size(); i++)
        if (multisampleValues[i] == configured) selected = (int)i;
    multisample->setCurrentIndex(selected);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(renderer);
    top->addWidget(defaults);
    layout->addLayout(top);
    for (QCheckBox* b : {hiResColor, txtHack, lineHack, deposterize, edgeMark, fog, texture, smooth, shadow,
                         zeroAlpha, ndsDepth, depthLEqual})
        layout->addWidget(b);
    auto* form = new QFormLayout;
    form->addRow(tr("解像度倍率"), prescale);
    form->addRow(tr("色深度"), colourDepth);
    form->addRow(tr("テクスチャ拡大"), textureScale);
    form->addRow(tr("マルチサンプル"), multisample);
    layout->addLayout(form);
    AddOkCancel(this, layout);
}

void Render3DSettingsDialog::accept() {
    Render3DDialogValues v;
    v.renderer = renderer->currentIndex();
    v.highResolutionInterpolateColor = hiResColor->isChecked();
    v.txtHack = txtHack->isChecked();
    v.lineHack = lineHack->isChecked();
    v.prescale = prescale->value();
    // A combo box without a selection reports -1; max() turns that into the first entry here and
    // in the two similar lines below.
    v.gpuBpp = GPU_BPP_VALUES[std::max(0, colourDepth->currentIndex())];
    v.textureScale = TEXTURE_SCALE_VALUES[std::max(0, textureScale->currentIndex())];
    v.textureDeposterize = deposterize->isChecked();
    v.edgeMark = edgeMark->isChecked();
    v.fog = fog->isChecked();
    v.texture = texture->isChecked();
    v.multisample = multisampleValues[(size_t)std::max(0, multisample->currentIndex())];
    v.textureSmooth = smooth->isChecked();
    v.shadowPolygon = shadow->isChecked();
    v.specialZeroAlpha = zeroAlpha->isChecked();
    v.ndsDepth = ndsDepth->isChecked();
    v.depthLEqual = depthLEqual->isChecked();
    // The settings are applied before the dialog closes.
    Render3DDialog_Apply(host, v);
    QDialog::accept();
}

HudFontDialog::HudFontDialog(DialogHost& h, QWidget* parent) : QDialog(parent), host(h) {
    setWindowTitle(tr("HUDフォント設定"));
    fonts = new QListWidget(this);
    for (const char* name : osdFontNames)
        fonts->addItem(name);
    // The row is the font's index in osdFontNames, so the list must stay in that order and
    // unsorted.
    fonts->setCurrentRow(HudFontDialog_Read(host.Ini()));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Select a HUD font", this));
    layout->addWidget(fonts);
    AddOkCancel(this, layout);
}

void HudFontDialog::accept() {
    // currentRow() is the same index that the constructor selected by, or -1 when no row is
    // current.
    HudFontDialog_Apply(host, fonts->currentRow());
    QDialog::accept();
}
