/*
 * Builds the Configuration page and runs its five button commands against the main window through
 * PageHost. The preset list holds the slot names read from the settings store. FillFrom rebuilds
 * that list and selects the application's last preset, and ReadInto writes only the selection back
 * to that setting, so the conversion options pass through untouched. Loading and saving a slot run
 * the host's read step before the store call, and loading also runs the fill step after it, so the
 * pages and the options agree. Export and import act on the whole store through a key file picked
 * in a dialog built here, with a wait cursor while the store works.
 */
#include "ui/pages/config_page.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/app_settings.h"
#include "settings/config_export.h"
#include "settings/preset_commands.h"
#include "settings/settings_store.h"
#include "ui/controls/my_combo_box.h"
#include "ui/dialogs/message_box.h"
#include "ui/dialogs/preset_title_dialog.h"
#include "ui/file_sources.h"
#include "ui/main_window_texts.h"
#include "ui/page_host.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr UiText kTitle{"Config", "설정"};
constexpr UiText kTransferGroup{"Import/Export Configuration", "전체설정값 가져오기/내보내기"};
constexpr UiText kTransferIntro{
    "Import configuration from file/ Export configuration to file (Copy configuration to another PC)",
    "전체설정값을 파일로 내보내기/ 파일에서 가져오기 (다른 PC로 전체 설정값 복사)"};
constexpr UiText kTransferScope{"The file includes current cofiguration and all the PRESET slot.",
                                "[가져오기/내보내기의 범위 : 현재 설정 및 PRESET 슬롯 전체를 포함함]"};
constexpr UiText kImportText{"Import Configuration", "전체설정값 가져오기"};
constexpr UiText kExportText{"Export Configuration", "전체설정값 내보내기"};

// The save dialog's own texts; the open dialog's are the Load File dialog's.
constexpr UiText kSaveAsCaption{"Save As", "다른 이름으로 저장"};
constexpr UiText kSaveAsType{"Save as type:", "파일 형식:"};
// The ampersand marks the letter Qt underlines as the button's keyboard shortcut.
constexpr UiText kSave{"&Save", "저장(&S)"};

// A file dialog for the key file in the UI language; empty when cancelled.
QString AskKeyFile(QWidget* parent, bool save, const QString& startFolder) {
    // The save mode has its own caption and labels; the open mode reuses the shared Load File
    // texts.
    QFileDialog dialog(parent, Tr(save ? kSaveAsCaption : kTextOpenCaption), startFolder);
    // Separate object names let the export and import dialogs be told apart.
    dialog.setObjectName(save ? QStringLiteral("ExportDialog") : QStringLiteral("ImportDialog"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet, while opening requires an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The overwrite question comes afterwards, for the name with ".reg" added.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                      QFileDialog::HideNameFilterDetails);
    // The settings layer's single filter string is split into the list of name filters Qt expects.
    dialog.setNameFilters(NameFiltersFrom(ToQString(settings::kKeyFileFilter)));
    ShowFileColumnsWhole(dialog);
    dialog.setLabelText(QFileDialog::LookIn, Tr(kTextLookIn));
    dialog.setLabelText(QFileDialog::FileName, Tr(kTextFileNameLabel));
    dialog.setLabelText(QFileDialog::FileType, Tr(save ? kSaveAsType : kTextFileTypeLabel));
    dialog.setLabelText(QFileDialog::Accept, Tr(save ? kSave : kTextOpenButton));
    dialog.setLabelText(QFileDialog::Reject, Tr(kTextCancel));
    // Cancelling, or accepting with no file selected, yields an empty string, which each caller
    // treats as "do nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // Only the first selected file counts; both file modes allow just one.
    return dialog.selectedFiles().front();
}

// Message texts from the settings layer are std::string; this converts them for the message boxes.
QString ToMessage(const std::string& text) { return ToQString(text); }

}  // namespace

// Lays out the preset group above the transfer group, then connects each button to its command.
ConfigPage::ConfigPage(PageHost& host, QWidget* parent) : PageBase(host, parent) {
    setObjectName(QStringLiteral("643"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 6);
    root->setSpacing(6);

    QGroupBox* presetGroup = MakeGroup(settings::kPresetGroupText);
    auto* preset = new QVBoxLayout(presetGroup);
    preset->addWidget(MakeLabel(settings::kPresetIntroText));
    auto* slotRow = new QHBoxLayout;
    slotRow->addWidget(MakeLabel(settings::kSelectSlotText));
    // The list is given the id kPresetList, which the methods below use to find it again through
    // Control.
    auto* list = Named(new MyComboBox(this), kPresetList);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The list stays at least sixteen characters wide, however short the slot names are.
    list->setMinimumContentsLength(16);
    // A stretch factor of 1 gives the list the row's spare width.
    slotRow->addWidget(list, 1);
    preset->addLayout(slotRow);
    auto* presetButtons = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right edge.
    presetButtons->addStretch(1);
    presetButtons->addWidget(MakeButton(kChangeTitleButton, settings::kChangeTitleButton));
    presetButtons->addWidget(MakeButton(kLoadButton, settings::kLoadButton));
    presetButtons->addWidget(MakeButton(kSaveButton, settings::kSaveButton));
    preset->addLayout(presetButtons);
    root->addWidget(presetGroup);

    QGroupBox* transferGroup = MakeGroup(kTransferGroup);
    auto* transfer = new QVBoxLayout(transferGroup);
    QLabel* intro = MakeLabel(kTransferIntro);
    intro->setWordWrap(true);
    transfer->addWidget(intro);
    transfer->addWidget(MakeLabel(kTransferScope));
    auto* transferButtons = new QHBoxLayout;
    transferButtons->addStretch(1);
    transferButtons->addWidget(MakeButton(kImportButton, kImportText));
    transferButtons->addWidget(MakeButton(kExportButton, kExportText));
    transfer->addLayout(transferButtons);
    root->addWidget(transferGroup);
    // The final stretch keeps both groups at the top when the page is taller than they need.
    root->addStretch(1);

    // Only the user's choice counts: refilling the list must not move the last preset.
    connect(list, &QComboBox::activated, this, [this](int index) { Host().AppSettings().lastPreset = index; });
    connect(Control<QPushButton>(kChangeTitleButton), &QPushButton::clicked, this, &ConfigPage::ChangeTitle);
    connect(Control<QPushButton>(kLoadButton), &QPushButton::clicked, this, &ConfigPage::LoadSlot);
    connect(Control<QPushButton>(kSaveButton), &QPushButton::clicked, this, &ConfigPage::SaveSlot);
    connect(Control<QPushButton>(kImportButton), &QPushButton::clicked, this, &ConfigPage::ImportConfiguration);
    connect(Control<QPushButton>(kExportButton), &QPushButton::clicked, this, &ConfigPage::ExportConfiguration);
}

QString ConfigPage::Title() const { return Tr(kTitle); }

// The list is rebuilt on every fill, so titles changed through the store show up; the options
// argument is not used.
void ConfigPage::FillFrom(const engine::ConversionOptions&) {
    auto* list = Control<QComboBox>(kPresetList);
    list->clear();
    // Names are added in slot order, so an item's index is its slot number, which SelectedSlot and
    // ChangeTitle rely on.
    for (const std::string& name : settings::PresetSlotNames(Host().SettingsStore())) list->addItem(ToQString(name));
    Select(list, Host().AppSettings().lastPreset);
}

// The method is const, yet it writes through the host into the application settings, not into the
// options.
void ConfigPage::ReadInto(engine::ConversionOptions&) const { Host().AppSettings().lastPreset = SelectedSlot(); }

// Each command below treats a negative result as "no slot chosen" and returns without acting.
int ConfigPage::SelectedSlot() const { return Selection(Control<QComboBox>(kPresetList)); }

QString ConfigPage::SelectedName() const { return Control<QComboBox>(kPresetList)->currentText(); }

void ConfigPage::ChangeTitle() {
    const int slot = SelectedSlot();
    if (slot < 0) return;
    platform::Registry& store = Host().SettingsStore();
    // The language is read once and captured by the title callback, so every attempt uses the same
    // language.
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    // The dialog passes each proposed title here, and the store is changed inside the callback. An
    // empty return means the store took the title; any other text explains why it did not.
    PresetTitleDialog dialog(this, SelectedName(), [&](const QString& title) {
        const settings::TitleChange change = settings::ChangePresetTitle(store, slot, ToUtf8(title), language);
        if (change.accepted) return QString();
        // When the refusal carries no warning of its own, the store's generic "settings not saved"
        // failure text is used instead.
        return change.warning.empty() ? ToMessage(settings::StoreFailureMessage(settings::kSettingsNotSaved, store, language))
                                      : ToMessage(change.warning);
    });
    if (dialog.exec() != QDialog::Accepted) return;
    auto* list = Control<QComboBox>(kPresetList);
    // The store already holds the new title, so only this item is renamed instead of refilling the
    // whole list.
    list->setItemText(slot, dialog.Title());
    list->setCurrentIndex(slot);
}

void ConfigPage::LoadSlot() {
    const int slot = SelectedSlot();
    if (slot < 0) return;
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    const QString name = SelectedName();
    const QString caption = Tr(settings::kLoadCaption);
    if (!AskYesNo(this, ToMessage(settings::LoadSlotQuestion(ToUtf8(name), language)), caption)) return;
    // Options the slot leaves alone keep what the pages show now.
    Host().RunReadStep();
    std::vector<engine::ReplacedValue> replaced;
    // When the optional is set, it holds a warning that is shown only after the pages are
    // refilled. replaced collects the values that were substituted while loading.
    const std::optional<std::string> empty = settings::LoadPresetSlot(
        Host().SettingsStore(), slot, ToUtf8(name), Host().Options(), Host().ProgramFolder(), language, &replaced);
    // The fill step makes the pages show the options that were just loaded.
    Host().RunFillStep();
    if (empty) ShowWarning(this, ToMessage(*empty), caption);
    ShowReplacedValues(this, replaced, caption);
}

void ConfigPage::SaveSlot() {
    const int slot = SelectedSlot();
    if (slot < 0) return;
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    const QString caption = Tr(settings::kSaveCaption);
    if (!AskYesNo(this, ToMessage(settings::SaveSlotQuestion(ToUtf8(SelectedName()), language)), caption)) return;
    // The read step comes first, so the slot gets what the pages show now rather than the options
    // from the last read.
    Host().RunReadStep();
    platform::Registry& store = Host().SettingsStore();
    // On a refused save the warning carries the store's own failure details.
    if (!settings::SavePresetSlot(store, slot, Host().Options()))
        ShowWarning(this, ToMessage(settings::StoreFailureMessage(settings::kSettingsNotSaved, store, language)),
                    caption);
}

void ConfigPage::ExportConfiguration() {
    // The dialog opens in the folder the application last opened files from.
    const QString chosen = AskKeyFile(this, true, ToQString(Host().AppSettings().lastOpenedFolder));
    if (chosen.isEmpty()) return;
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    // The target gives the final path, which may have ".reg" added, and says whether an overwrite
    // question is already due.
    const settings::ExportTarget target = settings::ChooseExportTarget(ToUtf8(chosen));
    // The dialog left the overwrite question to us: asked for any existing file, whether
    // chosen as it is or named by adding ".reg".
    std::error_code error;
    // The error_code overload of exists does not throw; when the check fails it returns false and
    // no question is asked.
    if ((target.askOverwrite || std::filesystem::exists(ToPath(ToQString(target.path)), error)) &&
        !AskYesNo(this, Tr(settings::kOverwriteQuestion)))
        return;
    platform::Registry& store = Host().SettingsStore();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const settings::ConfigResult result =
        settings::ExportConfiguration(store, target.path, language, [&] { return Host().SaveSettings(); });
    // The normal cursor returns before any message box appears.
    QApplication::restoreOverrideCursor();
    if (result.ok) ShowInformation(this, ToMessage(result.message));
    else ShowWarning(this, ToMessage(result.message));
}

void ConfigPage::ImportConfiguration() {
    // The confirmation comes before the file is chosen, so declining never opens the dialog.
    if (!AskYesNo(this, Tr(settings::kImportQuestion))) return;
    const QString chosen = AskKeyFile(this, false, ToQString(Host().AppSettings().lastOpenedFolder));
    if (chosen.isEmpty()) return;
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    platform::Registry& store = Host().SettingsStore();
    // The values this computer keeps (last folders, window, last preset) are stored first, so
    // the reload after the import finds them as they are now.
    Host().SaveSettings();
    std::vector<engine::ReplacedValue> replaced;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const settings::ConfigResult result =
        settings::ImportConfiguration(store, ToUtf8(chosen), language, [&] { Host().ReloadSettings(&replaced); });
    QApplication::restoreOverrideCursor();
    if (!result.ok) ShowWarning(this, ToMessage(result.message));
    else if (!result.message.empty()) ShowInformation(this, ToMessage(result.message));
    // Replaced values are shown after both success and failure; the vector stays empty if the
    // reload callback never ran.
    ShowReplacedValues(this, replaced);
}

}  // namespace km::ui
