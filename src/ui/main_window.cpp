/*
 * Runs the main window: the file list, the option pages, the command buttons and the banner. The
 * constructor builds the layout and the command actions. Start then runs the startup sequence: it
 * loads the skin catalogue and the settings, fills the pages, shows the banner, places the window
 * and adds the command-line files. Options travel in two directions: RunFillStep writes options_
 * into the pages, and RunReadStep reads the pages back into options_ before each thumbnail,
 * conversion, preview and save. Keys are handled by an application-wide event filter that only
 * acts on widgets of this window. Shutdown saves the settings once, whether it is reached through
 * done or through the destructor.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDate>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QAction>
#include <QTextEdit>
#include <QVBoxLayout>

#include "engine/engine_texts.h"
#include "engine/output_naming.h"
#include "engine/run_wording.h"
#include "engine/selection_thumbnail.h"
#include "engine/text_format.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "settings/settings_store.h"
#include "skins/skin_catalogue.h"
#include "ui/application.h"
#include "ui/controls/path_dialog.h"
#include "ui/controls/picture_ex.h"
#include "ui/controls/path_label.h"
#include "ui/controls/tool_tip.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/done_dialog.h"
#include "ui/dialogs/exif_dialog.h"
#include "ui/dialogs/message_box.h"
#include "ui/dialogs/progress_dialog.h"
#include "ui/dialogs/skin_loader_dialog.h"
#include "ui/file_list.h"
#include "ui/file_sources.h"
#include "ui/main_window_texts.h"
#include "ui/preview/preview_dialog.h"
#include "ui/preview/preview_texts.h"
#include "ui/property_sheet.h"
#include "ui/ui_text.h"
#include "ui/window_placement.h"

namespace km::ui {

namespace {

// Each control's object name is its number as text. AttachToolTips finds the buttons again by
// these names.
enum ControlId : int {
    kExitButton = 1,
    kLoadFileButton = 1001,
    kFileListId = 1002,
    kLoadFolderButton = 1003,
    kPreviewButton = 1004,
    kConvertButton = 1005,
    kDeleteFileButton = 1006,
    kDeleteAllButton = 1007,
    kInitButton = 1008,
    kExifButton = 1009,
    kPathLabel = 1021,
    kSelectedLabel = 1024,
    kBannerId = 65535,
};

// The strip below the bottom buttons: their bottom edges lie 76 pixels above the window's
// bottom edge, the banner's top edge 67 pixels.
constexpr int kBannerStripPx = 76;
// The banner sits 12 pixels from the left edge and 67 pixels above the bottom edge. resizeEvent
// keeps it there.
constexpr int kBannerLeftPx = 12;
constexpr int kBannerTopFromBottomPx = 67;
constexpr int kFileListMinHeightPx = 150;
// The preview refuses a length below 10 pixels, as a conversion does.
constexpr int kMinPreviewLength = 10;

// The banner picture's file name, looked for in the program folder.
const char kBannerFile[] = "advs1.dat";
// Stored as bannerVer when no banner could be shown.
const char kUnshownBannerVersion[] = "20030501";
// The address used when the stored one is not a web address.
const char kDefaultCommunityAddress[] = "https://kelvamiron.example/community";

// Both installation warnings are Korean whatever the UI language.
QString BannerWarning(bool missing, const QString& address) {
    // missing picks the first line: a missing file or a damaged one. The address is placed in the
    // middle of the message.
    const QString first = missing ? QStringLiteral("실행에 필요한 파일을 찾을 수 없습니다. (프로그램 설치 오류)\n")
                                  : QStringLiteral("실행에 필요한 파일에 문제가 있습니다.\n");
    return first + QStringLiteral("계속해서 오류가 발생하면 ") + address + QStringLiteral(" 에서\n") +
           QStringLiteral("FAQ 문서의 설치 부분을 참조하여 문제를 해결하시기 바랍니다.");
}

QString ProgramCaption() {
    return ToQString(engine::CaptionText());
}

void RemoveFile(const std::filesystem::path& path) {
    std::error_code error;
    // Errors are ignored, so a missing file is simply left as it is.
    std::filesystem::remove(path, error);
}

QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// Where the typed letter or Delete belongs to the text being edited, not to the file list.
bool EditsText(const QWidget* widget) {
    // Walks up from the focused widget to its window, and the first editor-kind widget found
    // decides. For example, a line edit inside an editable combo box is found first and decides by
    // its own read-only flag. A non-editable combo box gives false.
    for (; widget; widget = widget->parentWidget()) {
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return !edit->isReadOnly();
        if (const auto* edit = qobject_cast<const QTextEdit*>(widget)) return !edit->isReadOnly();
        if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget)) return !edit->isReadOnly();
        if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
        if (widget->isWindow()) break;
    }
    return false;
}

}  // namespace

MainWindow::MainWindow(const StartUp& startUp, QWidget* parent)
    : QDialog(parent),
      programFolder_(startUp.programFolder),
      thumbTempPath_(startUp.programFolder / "~thumb.jpg"),
      store_(startUp.settingsStore),
      commandLineFiles_(startUp.commandLineFiles),
      run_(options_, &catalogue_, startUp.programFolder / "skin") {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(ProgramCaption());
    setWindowIcon(QIcon(QStringLiteral(":/art/kelvamiron.png")));
    // The window has no maximize button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    // The actions must exist before the buttons and the list menu are made, because AddButton and
    // SetMenu look them up through Action.
    CreateActions();
    toolTip_ = new ToolTip(this);

    auto* root = new QVBoxLayout(this);
    // The bottom margin is zero; the banner strip below is added at the end of the layout.
    root->setContentsMargins(10, 8, 10, 0);
    root->setSpacing(6);

    auto* pathRow = new QHBoxLayout;
    selectedLabel_ = new QLabel(Tr(kTextSelectedFile), this);
    selectedLabel_->setObjectName(QString::number(kSelectedLabel));
    pathLabel_ = new PathLabel(true, this);
    pathLabel_->setObjectName(QString::number(kPathLabel));
    pathRow->addWidget(selectedLabel_);
    pathRow->addWidget(pathLabel_, 1);
    root->addLayout(pathRow);

    auto* listRow = new QHBoxLayout;
    list_ = new FileList(this);
    // The list takes the height the window gains; Tab moves on to the buttons instead of
    // walking its cells.
    list_->setMinimumHeight(kFileListMinHeightPx);
    list_->setTabKeyNavigation(false);
    listRow->addWidget(list_, 1);
    auto* listButtons = new QVBoxLayout;
    // The four list buttons stack beside the list, with a stretch below them.
    for (const auto& [id, text] : {std::pair{kLoadFileButton, kTextLoadFile}, {kLoadFolderButton, kTextLoadFolder},
                                   {kDeleteFileButton, kTextDeleteFile}, {kDeleteAllButton, kTextDeleteAll}})
        listButtons->addWidget(AddButton(id, Tr(text)));
    listButtons->addStretch(1);
    listRow->addLayout(listButtons);
    root->addLayout(listRow, 1);

    sheet_ = new PropertySheet(*this, this);
    root->addWidget(sheet_);

    auto* commandRow = new QHBoxLayout;
    for (const auto& [id, text] : {std::pair{kExifButton, kTextExifInfo}, {kPreviewButton, kTextPreview},
                                   {kConvertButton, kTextConvert}, {kInitButton, kTextInitOptions}})
        commandRow->addWidget(AddButton(id, Tr(text)));
    commandRow->addStretch(1);
    QPushButton* exit = AddButton(kExitButton, Tr(kTextExit));
    // Exit is drawn as the default button, but the key filter keeps Enter from pressing it unless
    // it has focus.
    exit->setDefault(true);
    commandRow->addWidget(exit);
    root->addLayout(commandRow);
    // addSpacing comes after the layout's own spacing, so subtracting that spacing makes the strip
    // kBannerStripPx tall.
    root->addSpacing(kBannerStripPx - root->spacing());

    connect(list_, &FileList::selectedRowsChanged, this, [this] {
        // Selection changes caused by a sort do not remake the selected photo's thumbnail.
        if (!list_->IsSorting()) SelectionChanged();
    });
    // In the UI language, with the keys that do the same beside the commands that have one.
    list_->SetMenu({Action(Command::DeleteFile), Action(Command::DeleteAll), nullptr, Action(Command::ExifInfo), nullptr,
                    Action(Command::About)});
    // Installed on the whole application, so key presses on any child reach eventFilter first. The
    // destructor removes it.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    // After done, shutDown_ is set, so this call saves nothing a second time.
    Shutdown();
}

// One action per command. The keys a Linux user tries first are the actions' shortcuts in the
// whole window. Delete and A act where the focus is (never in a text being edited), so the key
// filter triggers their actions instead; the list's menu still shows Delete beside its command.
void MainWindow::CreateActions() {
    // One row per command: its text, the member function it runs, and its shortcuts.
    const struct {
        Command command;
        UiText text;
        void (MainWindow::*run)();
        QList<QKeySequence> keys;
    } commands[] = {
        {Command::LoadFile, kTextLoadFile, &MainWindow::LoadFile, {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {Command::LoadFolder, kTextLoadFolder, &MainWindow::LoadFolder, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}},
        {Command::DeleteFile, kMenuDeleteFile, &MainWindow::DeleteFile, {}},
        {Command::DeleteAll, kMenuDeleteAll, &MainWindow::DeleteAll, {}},
        {Command::ExifInfo, kMenuExifInfo, &MainWindow::ShowExifInfo, {QKeySequence(Qt::CTRL | Qt::Key_I)}},
        {Command::Preview, kTextPreview, &MainWindow::OpenPreview, {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {Command::Convert, kTextConvert, &MainWindow::Convert,
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}},
        {Command::InitOptions, kTextInitOptions, &MainWindow::InitOptions, {}},
        {Command::Exit, kTextExit, &MainWindow::Exit, {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {Command::About, kTextAboutMenu, &MainWindow::ShowAbout, {}},
        {Command::HelpPage, {"", ""}, &MainWindow::ShowHelpPage, {QKeySequence(Qt::Key_F1)}},
        {Command::SelectAll, {"", ""}, &MainWindow::SelectAllFiles, {}},
    };
    for (const auto& [command, text, run, keys] : commands) {
        auto* action = new QAction(Tr(text), this);
        connect(action, &QAction::triggered, this, run);
        // Only actions with keys are added to the window, which makes their shortcuts work
        // anywhere in it.
        if (!keys.isEmpty()) {
            action->setShortcuts(keys);
            addAction(action);
        }
        // actions_ is indexed by the Command value.
        actions_[static_cast<std::size_t>(command)] = action;
    }
    // Set after the loop, so this action is not added to the window's actions. The key filter
    // handles Delete instead.
    Action(Command::DeleteFile)->setShortcut(QKeySequence(Qt::Key_Delete));  // shown in the menu only
}

void MainWindow::SelectAllFiles() { list_->SelectAllFiles(); }

FileListModel& MainWindow::Files() const { return list_->Files(); }

void MainWindow::Exit() { accept(); }

void MainWindow::ShowHelpPage() { sheet_->setCurrentIndex(kHelpPage); }

QPushButton* MainWindow::AddButton(int id, const QString& text) {
    // Maps each button id to the command its click triggers.
    const std::pair<int, Command> buttons[] = {
        {kLoadFileButton, Command::LoadFile}, {kLoadFolderButton, Command::LoadFolder},
        {kDeleteFileButton, Command::DeleteFile}, {kDeleteAllButton, Command::DeleteAll},
        {kExifButton, Command::ExifInfo},     {kConvertButton, Command::Convert},
        {kPreviewButton, Command::Preview},   {kInitButton, Command::InitOptions},
        {kExitButton, Command::Exit}};
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::number(id));
    // Focus never makes a button the default.
    button->setAutoDefault(false);
    button->setMinimumWidth(92);
    for (const auto& [buttonId, command] : buttons)
        if (buttonId == id) connect(button, &QPushButton::clicked, Action(command), &QAction::trigger);
    return button;
}

bool MainWindow::Start() {
    // Removes a thumbnail left by an earlier session.
    RemoveFile(thumbTempPath_);
    const std::filesystem::path skinFolder = programFolder_ / "skin";
    engine::PrepareProgramFolders(programFolder_);
    SetCaption(ProgramCaption());
    // A catalogue that fails to load leaves catalogueUsable_ false, and PrepareCatalogue deals
    // with that.
    if (auto loaded = skins::LoadSkinCatalogue(skinFolder, platform::CurrentUiLanguage())) {
        catalogue_ = std::move(*loaded);
        catalogueUsable_ = true;
    }
    std::vector<engine::ReplacedValue> replaced;
    // replaced collects the stored values that were out of range.
    LoadSettings(&replaced);
    settings::ApplyPixelLimit(app_.pixelLimitMegapixels);
    // Selecting the stored skin needs a catalogue, so it waits when none loaded.
    if (catalogueUsable_) engine::SelectStoredSkin(options_, catalogue_, skinFolder);
    RunFillStep();
    selectedInfo_.Clear();
    // The stored page is clamped to a valid page. For example, -1 gives page 0.
    sheet_->setCurrentIndex(std::clamp(app_.lastPage, 0, kPageCount - 1));
    StartBanner();
    // Returning false makes main exit with 1.
    if (!PrepareCatalogue()) return false;
    // Values the store held out of range took their defaults; the user hears which, once.
    ShowReplacedValues(this, replaced);
    // Files from the command line are added only after the window is placed and shown.
    PlaceWindow();
    AddCommandLineFiles();
    // May save the settings, since it runs after the pages have been filled.
    StoreVersionCheckDate();
    AttachToolTips();
    return true;
}

// Without a usable catalogue the window stays hidden until the loader has rebuilt it.
bool MainWindow::PrepareCatalogue() {
    const std::filesystem::path skinFolder = programFolder_ / "skin";
    // Warns about a folder with no definition files even when a catalogue did load.
    if (skins::ListDefinitionFiles(skinFolder).empty())
        ShowWarning(this, ToQString(skins::NoSkinFilesWarning(skinFolder)));
    if (catalogueUsable_) return true;
    // Has no parent, because the main window is not shown yet.
    SkinLoaderDialog loader(nullptr, skinFolder);
    auto rebuilt = loader.Run();
    if (!rebuilt) {
        // The stored frame and window position must survive the final save.
        pagesNotValid_ = true;
        return false;
    }
    catalogue_ = std::move(*rebuilt);
    catalogueUsable_ = true;
    engine::SelectStoredSkin(options_, catalogue_, skinFolder);
    // Only the frame page is refilled with the newly chosen skin.
    sheet_->Page(kFramePage)->FillFrom(options_);
    return true;
}

void MainWindow::StartBanner() {
    const QString file = FromPath(programFolder_ / kBannerFile);
    const bool found = platform::CanReadRegularFile(ToPath(file));
    if (!found) ShowWarning(this, BannerWarning(true, CommunityAddress()));
    // The layout is sized first, so height() gives the real bottom edge for the banner.
    adjustSize();
    banner_ = new PictureEx(this);
    banner_->setObjectName(QString::number(kBannerId));
    banner_->SetAddress(QUrl(CommunityAddress()));
    const bool loaded = found && banner_->Load(file);
    if (!loaded) {
        // A missing file has already been warned about, so only a file that exists but will not
        // load gets this second warning.
        if (found) ShowWarning(this, BannerWarning(false, CommunityAddress()));
        app_.bannerVer = kUnshownBannerVersion;
        // banner_ becomes null, which resizeEvent and Shutdown check for.
        delete banner_;
        banner_ = nullptr;
        return;
    }
    banner_->move(kBannerLeftPx, height() - kBannerTopFromBottomPx);
    banner_->show();
}

QString MainWindow::CommunityAddress() const {
    // The stored address is parsed in strict mode.
    const QUrl stored(ToQString(app_.bannerTexts[3]), QUrl::StrictMode);
    // Only a web address is opened: the setting must not start anything else.
    if (stored.isValid() && (stored.scheme() == QStringLiteral("https") || stored.scheme() == QStringLiteral("http")) &&
        !stored.host().isEmpty())
        return stored.toString();
    return QString::fromLatin1(kDefaultCommunityAddress);
}

void MainWindow::PlaceWindow() {
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, placement falls back to a 1024x768 work area.
    const QRect workArea = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Shown first, so that the size includes the window frame.
    show();
    // The new position is kept in app_, so the next save stores it.
    app_.windowPos = ui::PlaceWindow(app_.windowPos, workArea, frameGeometry().size());
    move(app_.windowPos.x, app_.windowPos.y);
    // From here on, RunReadStep takes the window position, and Shutdown runs its full path.
    windowShown_ = true;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (banner_) banner_->move(kBannerLeftPx, height() - kBannerTopFromBottomPx);
}

void MainWindow::AddCommandLineFiles() {
    // With no arguments, lastOpenedFolder keeps its stored value.
    if (commandLineFiles_.empty()) return;
    list_->SetSelectFirstAdded(true);
    std::error_code error;
    const std::filesystem::path first = std::filesystem::absolute(commandLineFiles_.front(), error);
    // The first argument's folder is remembered even when that file is refused.
    app_.lastOpenedFolder = first.parent_path().string();
    for (const std::filesystem::path& file : commandLineFiles_) {
        // Made absolute against the working folder, then lexically normalized. For example,
        // "./a/../b.jpg" becomes <cwd>/b.jpg.
        const std::filesystem::path full = std::filesystem::absolute(file, error).lexically_normal();
        // Command-line files use the name-ending rule; dropped files use the extension rule.
        if (HasAcceptedEnding(full) && CanRead(full)) list_->AddFile(FromPath(full));
    }
}

// The desktop's "connected" state: a network interface other than the loopback that is up and
// has an address.
void MainWindow::StoreVersionCheckDate() {
    bool connected = false;
    for (const QNetworkInterface& net : QNetworkInterface::allInterfaces()) {
        const auto flags = net.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) || net.addressEntries().isEmpty())
            continue;
        connected = true;
    }
    // Offline, neither a date is stored nor a save made.
    if (!connected) return;
    // The date is stored as eight digits, year first.
    app_.dateVer = ToUtf8(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // With pagesNotValid_ set, the read step keeps the position PlaceWindow computed instead of
    // reading pos() back.
    pagesNotValid_ = true;
    SaveSettings();
    pagesNotValid_ = false;
}

void MainWindow::AttachToolTips() {
    // Tooltips are attached only when the UI is Korean.
    if (!IsKorean()) return;
    const std::pair<int, const char*> tips[] = {
        {kLoadFileButton, kToolTipLoadFile}, {kLoadFolderButton, kToolTipLoadFolder},
        {kDeleteFileButton, kToolTipDeleteFile}, {kDeleteAllButton, kToolTipDeleteAll},
        {kExifButton, kToolTipExif}, {kPreviewButton, kToolTipPreview},
        {kConvertButton, kToolTipConvert}, {kInitButton, kToolTipInit}, {kExitButton, kToolTipExit}};
    for (const auto& [id, text] : tips)
        toolTip_->AddTool(findChild<QPushButton*>(QString::number(id)), QString::fromUtf8(text));
}

void MainWindow::AddToolTip(QWidget* control, const QString& text) { toolTip_->AddTool(control, text); }

void MainWindow::RemoveToolTip(QWidget* control) { toolTip_->RemoveTool(control); }

void MainWindow::SetCaption(const QString& caption) { setWindowTitle(caption); }

void MainWindow::SetSelectedPhotoSize(int width, int height) {
    selectedPhotoWidth_ = width;
    selectedPhotoHeight_ = height;
}

void MainWindow::LoadSettings(std::vector<engine::ReplacedValue>* replaced) {
    platform::Transaction reading(*store_, platform::Transaction::Mode::Read);  // one state for both
    settings::LoadAppSettings(*store_, app_, options_, programFolder_, platform::CurrentUiLanguage(), replaced);
    // The loaded values are kept and later handed to SaveAppSettings.
    storedValues_ = settings::LoadedValues(*store_, app_, options_);
}

bool MainWindow::SaveSettings() {
    // The pages are read first, so the save holds what the user sees.
    RunReadStep();
    return settings::SaveAppSettings(*store_, app_, options_, &storedValues_);
}

void MainWindow::ReloadSettings(std::vector<engine::ReplacedValue>* replaced) {
    LoadSettings(replaced);
    RunFillStep();
}

void MainWindow::RunFillStep() {
    for (const PageIndex index : kFillOrder) sheet_->Page(index)->FillFrom(options_);
}

void MainWindow::RunReadStep() {
    for (const PageIndex index : kReadOrder) sheet_->Page(index)->ReadInto(options_);
    app_.lastPage = sheet_->currentIndex();
    // The window position is taken only after the window has been shown and while the pages are
    // valid.
    if (!pagesNotValid_ && windowShown_) app_.windowPos = {pos().x(), pos().y()};
    // The steps per file are recomputed from the options just read.
    options_.stepsPerFile = engine::ComputeStepsPerFile(options_);
}

void MainWindow::LoadFile() {
    QFileDialog dialog(this, Tr(kTextOpenCaption), ToQString(app_.lastOpenedFolder));
    dialog.setObjectName(QStringLiteral("LoadFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The widget dialog is used so that ShowFileColumnsWhole finds its tree view.
    // HideNameFilterDetails hides the pattern text in the type list.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
                      QFileDialog::ReadOnly);
    dialog.setNameFilters(NameFiltersFrom(PhotoFilterText()));
    ShowFileColumnsWhole(dialog);
    dialog.setLabelText(QFileDialog::LookIn, Tr(kTextLookIn));
    dialog.setLabelText(QFileDialog::FileName, Tr(kTextFileNameLabel));
    dialog.setLabelText(QFileDialog::FileType, Tr(kTextFileTypeLabel));
    dialog.setLabelText(QFileDialog::Accept, Tr(kTextOpenButton));
    dialog.setLabelText(QFileDialog::Reject, Tr(kTextCancel));
    // Cancel adds nothing and leaves the folder setting as it was.
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList files = dialog.selectedFiles();
    list_->SetSelectFirstAdded(true);
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The folder of the first chosen file is remembered.
        if (i == 0) app_.lastOpenedFolder = ToUtf8(FolderOf(files[i]));
        // Files from the dialog skip the extension and readability tests; only duplicates are
        // refused.
        list_->AddFile(files[i]);
    }
}

void MainWindow::LoadFolder() {
    PathDialog picker(this, Tr(kTextAddingFolder), QString(), ToQString(app_.lastOpenedFolder));
    // Cancel or an empty choice leaves everything as it was.
    if (picker.exec() != QDialog::Accepted || picker.ChosenFolder().isEmpty()) return;
    app_.lastOpenedFolder = ToUtf8(picker.ChosenFolder());
    list_->SetSelectFirstAdded(true);
    // The picker's own checkbox decides whether sub-folders are scanned.
    for (const auto& file : ScanFolder(ToPath(picker.ChosenFolder()), picker.Recurse())) list_->AddFile(FromPath(file));
}

void MainWindow::DeleteFile() {
    list_->DeleteSelected();
    // DeleteSelected blocks the list's signal, so the selection is refreshed here.
    SelectionChanged();
}

void MainWindow::DeleteAll() {
    // Unlike DeleteFile, this clears the path label, the thumbnail and the size directly instead
    // of calling SelectionChanged.
    list_->DeleteAll();
    pathLabel_->SetText(QString());
    RemoveFile(thumbTempPath_);
    SetSelectedPhotoSize(0, 0);
    for (OptionPage* page : sheet_->Pages()) page->SelectedPhotoChanged();
}

void MainWindow::RefreshSelectedPhoto() { SelectionChanged(); }

void MainWindow::SelectionChanged() {
    const int row = list_->FirstSelected();
    const QString path = row >= 0 ? list_->PathAt(row) : QString();
    // The old size is cleared before the new photo is measured, so a failed thumbnail leaves 0 by
    // 0.
    SetSelectedPhotoSize(0, 0);
    if (path.isEmpty()) {
        RemoveFile(thumbTempPath_);
    } else {
        const std::filesystem::path photo = ToPath(path);
        // Selecting the temporary thumbnail file itself (the same path, ignoring case) returns
        // before any thumbnail is made from it.
        if (QString::compare(path, FromPath(thumbTempPath_), Qt::CaseInsensitive) == 0) return;
        // The pages are read first, so the thumbnail follows the current options, such as
        // auto-rotation.
        RunReadStep();
        selectedInfo_.Clear();
        const engine::SelectionThumbnail made =
            engine::MakeSelectionThumbnail(photo, thumbTempPath_, options_.noAutoRotate == 0, selectedInfo_);
        SetSelectedPhotoSize(made.photoWidth, made.photoHeight);
    }
    // The pages are told only after the new size is set.
    for (OptionPage* page : sheet_->Pages()) page->SelectedPhotoChanged();
    pathLabel_->SetText(path);
}

void MainWindow::ShowExifInfo() {
    const int row = list_->FirstSelected();
    if (row < 0) {
        ShowWarning(this, Tr(kTextSelectForExif));
        return;
    }
    // The dialog gets the list and the row, starting at the first selected photo.
    ExifDialog dialog(this, *list_, row);
    dialog.exec();
}

void MainWindow::Convert() {
    const int count = list_->Count();
    const std::filesystem::path skinFolder = programFolder_ / "skin";
    // The empty list is told before the pages are read, as the checks' first refusal.
    if (count < 1) {
        // With a count of 0, the engine's start check gives the message shown for an empty list.
        ShowWarning(this, ToQString(engine::CheckRunStart(options_, 0, &catalogue_, skinFolder)->message));
        return;
    }
    RunReadStep();
    if (const auto problem = engine::CheckRunStart(options_, count, &catalogue_, skinFolder)) {
        ShowWarning(this, ToQString(problem->message));
        return;
    }
    // The paths are copied before the run, and the worker captures them and the controls by value.
    // outcome is captured by reference and read after Run.
    const std::vector<std::filesystem::path> files = list_->Paths();
    engine::RunOutcome outcome;
    engine::RunControl control;
    control.jobs = app_.convertJobs;
    ProgressDialog progress(this, ProgressDialog::Mode::Convert, run_.State(),
                            [this, files, control, &outcome](engine::RunObserver& observer) {
                                outcome = run_.Convert(files, observer, control);
                            });
    progress.Run();
    // Refills the signature page after every run, refused or not.
    RunSignatureFillStep();
    SetCaption(ProgramCaption());
    if (outcome.refused) {
        ShowWarning(this, ToQString(outcome.refused->message));
        return;
    }
    // A cancelled run ends without any message.
    if (outcome.summary.cancelled) return;
    // Files that gave no result and marks left out are named rather than hidden behind
    // "finished successfully".
    std::vector<std::string> lines;
    for (const engine::FileOutcome& problem : outcome.summary.problems) lines.push_back(engine::OutcomeText(problem));
    for (const engine::RunWarning& warning : progress.Warnings()) lines.push_back(engine::WarningText(warning));
    if (!lines.empty()) {
        std::string text = engine::SummaryText(outcome.summary);
        // At most 20 lines are listed, with "..." when there are more. For example, 23 lines show
        // the first 20 and then "...".
        constexpr std::size_t kLinesShown = 20;
        for (std::size_t i = 0; i < lines.size() && i < kLinesShown; ++i) text += "\n" + lines[i];
        if (lines.size() > kLinesShown) text += "\n...";
        ShowWarning(this, ToQString(text));
        return;
    }
    // The done dialog appears only when there are no problems and no warnings.
    DoneDialog(this).exec();
}

// The marks stage puts a mark that lay wholly off the photo back at its anchor in the options;
// the signature page shows it, so the next read step keeps it there.
void MainWindow::RunSignatureFillStep() { sheet_->Page(kSignaturePage)->FillFrom(options_); }

engine::ConvertResult MainWindow::RenderPreview(int previewItem, bool readPages) {
    // A previewItem of -1 means the first selected row.
    const int row = previewItem >= 0 ? previewItem : list_->FirstSelected();
    std::optional<std::filesystem::path> file;
    // A row outside the list leaves file empty, and the preview still runs without a photo.
    if (row >= 0 && row < list_->Count()) file = ToPath(list_->PathAt(row));
    // OpenPreview has already read the pages and passes false.
    if (readPages) RunReadStep();
    engine::RunOutcome outcome;
    ProgressDialog progress(this, ProgressDialog::Mode::Preview, run_.State(),
                            [this, file, &outcome](engine::RunObserver& observer) { outcome = run_.Preview(file, observer); });
    progress.Run();
    RunSignatureFillStep();
    if (outcome.refused) {
        // A frame the catalogue no longer holds: nothing was rendered.
        ShowWarning(this, ToQString(outcome.refused->message));
        // A refusal is reported as Cancelled, so callers stop.
        return engine::ConvertResult::Cancelled;
    }
    // The status is read from the run state's atomic after the run.
    const auto status = static_cast<engine::ConvertResult>(run_.State().runStatus.load());
    // A photo too large for memory or over the pixel limit is told as a conversion tells it;
    // an unreadable one gets the preview's own message from the caller.
    if (status == engine::ConvertResult::Cancelled && !outcome.summary.problems.empty())
        ShowWarning(this, ProblemsText(outcome.summary));
    return status;
}

std::shared_ptr<engine::PreviewRendering> MainWindow::NewPreviewRendering(double scale) {
    return std::make_shared<engine::PreviewRendering>(run_, options_, scale);
}

double MainWindow::QuickLookScale(QSize bound) const {
    return engine::QuickLookScale(run_, options_, bound.width(), bound.height());
}

void MainWindow::TakePreviewRendering(engine::PreviewRendering& rendering) {
    run_.TakeRendering(rendering);
    // Refills the signature page, as after every run.
    RunSignatureFillStep();
}

QString MainWindow::ProblemsText(const engine::RunSummary& summary) {
    // With no problems the text is empty.
    if (summary.problems.empty()) return {};
    // Files that gave no result are named rather than hidden behind "finished successfully".
    std::string text = engine::SummaryText(summary);
    // The same 20-line cap as in Convert.
    constexpr std::size_t kLinesShown = 20;
    const auto& problems = summary.problems;
    for (std::size_t i = 0; i < problems.size() && i < kLinesShown; ++i) text += "\n" + engine::OutcomeText(problems[i]);
    if (problems.size() > kLinesShown) text += "\n...";
    return ToQString(text);
}

void MainWindow::OpenPreview() {
    if (list_->Count() < 1) {
        ShowWarning(this, Tr(kTextInsertFilesFirst));
        return;
    }
    // With no selection, the first row is selected and made current, so the preview has a photo.
    if (list_->FirstSelected() < 0) {
        list_->selectRow(0);
        list_->setCurrentIndex(list_->Files().index(0, 0));
    }
    RunReadStep();
    // The length is tested only while resizing is on. For example, 9 is refused and 10 is allowed.
    if (options_.resizeEnabled && options_.resizeLength < kMinPreviewLength) {
        ShowWarning(this, ToQString(engine::kTextResolutionTooSmall()));
        return;
    }
    engine::Converter& converter = Converter();
    // The turn is reset before the first render.
    converter.previewTurn = engine::Orientation::Normal;
    const engine::ConvertResult status = RenderPreview(-1, false);
    // Skipped means the photo could not be read, and this is where that message comes from.
    if (status == engine::ConvertResult::Skipped) {
        ShowWarning(this, Tr(kTextWrongImageFile));
        return;
    }
    if (status == engine::ConvertResult::Cancelled) return;
    {
        // Scoped so the dialog is gone before its cached pictures are cleared below.
        PreviewDialog preview(*this, list_->FirstSelected());
        preview.exec();
    }
    converter.previewPicture = {};
    converter.resultCanvas = {};
    converter.cachedPhoto.reset();
    converter.previewTurn = engine::Orientation::Normal;
    // The pages are refilled from options_ once the preview has closed.
    RunFillStep();
}

void MainWindow::InitOptions() {
    // Answering no changes nothing.
    if (!AskYesNo(this, Tr(kTextInitQuestion))) return;
    settings::FullReset(app_, options_, programFolder_, platform::CurrentUiLanguage());
    RunFillStep();
}

void MainWindow::ShowAbout() { AboutDialog(this).exec(); }

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The window's own background offers the About box (the title-bar menu of other systems).
    if (childAt(event->pos()) != nullptr && childAt(event->pos()) != selectedLabel_) {
        QDialog::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    menu.addAction(Action(Command::About));
    menu.exec(event->globalPos());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on widgets are looked at.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The filter is application-wide, so keys in other windows, such as dialogs, pass through
    // untouched.
    if (widget->window() != this) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused button is pressed, as Space does; elsewhere Enter does not end the window.
        if (auto* button = qobject_cast<QPushButton*>(widget); button && key->modifiers() == Qt::NoModifier) {
            if (button->isEnabled()) button->click();
        }
        // Enter is consumed whether or not a button took it.
        return true;
    // Eating Escape keeps QDialog from rejecting, and so closing, the window.
    case Qt::Key_Escape: return true;
    case Qt::Key_Delete:
        // A widget that edits text keeps its Delete key.
        if (EditsText(widget)) return false;
        Action(Command::DeleteFile)->trigger();
        return true;
    case Qt::Key_A:
        // Alt+A belongs to a button's mnemonic.
        if (EditsText(widget) || key->modifiers().testFlag(Qt::AltModifier)) return false;
        Action(Command::SelectAll)->trigger();
        // A closed list of choices still jumps to its item starting with the letter.
        return qobject_cast<QComboBox*>(widget) == nullptr;
    default: return false;
    }
}

void MainWindow::done(int result) {
    // Saves while the window is still up, before the base class closes it; Exit reaches here
    // through accept.
    Shutdown();
    QDialog::done(result);
}

void MainWindow::Shutdown() {
    // Runs once. A window that was never shown, such as after a cancelled skin loader, saves
    // without reading the pages, and only when pagesNotValid_ is set.
    if (shutDown_ || !windowShown_) {
        shutDown_ = true;
        if (!windowShown_ && pagesNotValid_) settings::SaveAppSettings(*store_, app_, options_, &storedValues_);
        return;
    }
    // The flag is set before saving, so a call from the destructor returns early.
    shutDown_ = true;
    // Said at once: the changes of this session are lost otherwise without a word.
    if (!SaveSettings())
        ShowWarning(this, ToQString(settings::StoreFailureMessage(settings::kSettingsNotSaved, *store_,
                                                                  platform::CurrentUiLanguage())));
    if (banner_) banner_->Stop();
    catalogue_ = {};
    RemoveFile(thumbTempPath_);
    // Frames enlarged for photo printing are dropped when their skin is still installed.
    const std::filesystem::path skinFolder = programFolder_ / "skin";
    std::error_code error;
    // Walks the temporary thumbnail folder and stops at the first error.
    for (std::filesystem::directory_iterator it(skinFolder / "thumbnail" / "temp", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) continue;
        // A temporary file goes only when the skin folder holds a readable file of the same name.
        if (platform::CanReadRegularFile(skinFolder / it->path().filename())) RemoveFile(it->path());
    }
}

}  // namespace km::ui
