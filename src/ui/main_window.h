// The program's one window: the file list, the property sheet of option pages, the command
// buttons and the banner. It owns every value (options, application settings, skin catalogue,
// run state) and coordinates the dialogs; the engine does the work.
#pragma once
#include <QDialog>

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/pipeline.h"
#include "engine/run.h"
#include "metadata/photo_info.h"
#include "settings/app_settings.h"
#include "skins/skin_catalogue.h"
#include "ui/page_host.h"

class QAction;
class QLabel;
class QPushButton;

namespace km::ui {

class FileList;
class FileListModel;
class PictureEx;
class PropertySheet;
class PathLabel;
class ToolTip;

struct StartUp {
    std::filesystem::path programFolder;           // skins, banner, temporary picture
    platform::Registry* settingsStore = nullptr;   // the options and application values
    std::vector<std::filesystem::path> commandLineFiles;
};

class MainWindow : public QDialog, public PageHost {
public:
    explicit MainWindow(const StartUp& startUp, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// The start-up steps that may talk to the user (banner warnings, the skin catalogue
    /// rebuild) and end with the window placed and shown. False when the program must end.
    bool Start();

    /// The commands as actions: the buttons, the menus and the keys all trigger these.
    enum class Command : int {
        LoadFile, LoadFolder, DeleteFile, DeleteAll, ExifInfo, Preview, Convert, InitOptions, Exit,
        About, HelpPage, SelectAll, Count
    };
    QAction* Action(Command command) const { return actions_[static_cast<std::size_t>(command)]; }

    // Commands (reached through their actions).
    void LoadFile();
    void LoadFolder();
    void DeleteFile();
    void DeleteAll();
    void ShowExifInfo();
    void Convert();
    void InitOptions();
    void ShowAbout();
    void Exit();
    /// F1: the Help page of the sheet.
    void ShowHelpPage();
    void SelectAllFiles();
    /// The Preview button: checks, the first rendering, the preview window, and the pages
    /// refilled with what the window changed.
    void OpenPreview();
    /// The preview worker in the progress window's preview mode for the selected photo
    /// (previewItem < 0) or the given list item; the result stays in the converter. The read
    /// step runs first unless readPages is false (the preview window keeps the pages in step).
    engine::ConvertResult RenderPreview(int previewItem = -1, bool readPages = true);
    /// A re-render of the photo the last preview kept with the options as they are now, to
    /// run on a worker; TakePreviewRendering makes its result the preview's. A scale below 1
    /// makes a quick look of that size (only to be shown, never taken).
    std::shared_ptr<engine::PreviewRendering> NewPreviewRendering(double scale = 1.0);
    /// The scale of a quick look that fits the kept photo into bound device pixels (1: none).
    double QuickLookScale(QSize bound) const;
    void TakePreviewRendering(engine::PreviewRendering& rendering);
    /// The message a conversion gives for files that gave no result (empty when none).
    static QString ProblemsText(const engine::RunSummary& summary);
    /// The signature page shows the marks of the options again (after the marks changed).
    void RunSignatureFillStep();

    // PageHost
    const std::filesystem::path& ProgramFolder() const override { return programFolder_; }
    const std::filesystem::path& SelectedPhotoThumbnail() const override { return thumbTempPath_; }
    int SelectedPhotoWidth() const override { return selectedPhotoWidth_; }
    int SelectedPhotoHeight() const override { return selectedPhotoHeight_; }
    void SetSelectedPhotoSize(int width, int height) override;
    skins::SkinCatalogue& Catalogue() override { return catalogue_; }
    platform::Registry& SettingsStore() override { return *store_; }
    settings::AppSettings& AppSettings() override { return app_; }
    bool PagesNotValid() const override { return pagesNotValid_; }
    void RunReadStep() override;
    void RunFillStep() override;
    bool SaveSettings() override;
    void ReloadSettings(std::vector<engine::ReplacedValue>* replaced) override;
    void RefreshSelectedPhoto() override;
    void AddToolTip(QWidget* control, const QString& text) override;
    void RemoveToolTip(QWidget* control) override;

    engine::ConversionOptions& Options() override { return options_; }
    engine::Converter& Converter() { return run_.Pipeline(); }
    const engine::RunState& RunState() const { return run_.State(); }
    FileList& List() const { return *list_; }
    /// The photos of the list, which the preview walks too.
    FileListModel& Files() const;
    PropertySheet& Sheet() const { return *sheet_; }
    PictureEx* Banner() const { return banner_; }
    ToolTip& ToolTips() const { return *toolTip_; }
    /// The address the banner and the installation warnings name.
    QString CommunityAddress() const override;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* AddButton(int id, const QString& text);
    void CreateActions();
    void SelectionChanged();
    void AddCommandLineFiles();
    bool PrepareCatalogue();
    void StartBanner();
    void PlaceWindow();
    void StoreVersionCheckDate();
    void AttachToolTips();
    void SetCaption(const QString& caption);
    void Shutdown();
    void LoadSettings(std::vector<engine::ReplacedValue>* replaced);

    std::array<QAction*, static_cast<std::size_t>(Command::Count)> actions_{};
    std::filesystem::path programFolder_;
    std::filesystem::path thumbTempPath_;
    platform::Registry* store_;
    std::vector<std::filesystem::path> commandLineFiles_;
    engine::ConversionOptions options_;
    settings::AppSettings app_;
    // The base key's values as the store held them when this window last loaded or saved:
    // only what differs from them is written, so changes of other programs stay.
    settings::StoredValues storedValues_;
    skins::SkinCatalogue catalogue_;
    bool catalogueUsable_ = false;
    engine::ConversionRun run_;
    metadata::PhotoInfo selectedInfo_;
    bool pagesNotValid_ = false;
    bool windowShown_ = false;
    bool shutDown_ = false;
    int selectedPhotoWidth_ = 0, selectedPhotoHeight_ = 0;

    QLabel* selectedLabel_;
    PathLabel* pathLabel_;
    FileList* list_;
    PropertySheet* sheet_;
    PictureEx* banner_ = nullptr;
    ToolTip* toolTip_;
    std::vector<QPushButton*> bottomButtons_;
};

}  // namespace km::ui
