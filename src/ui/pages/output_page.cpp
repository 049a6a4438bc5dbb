/*
 * Builds the Output page's controls and binds each option control to its field by name, so
 * FillFrom and ReadInto move values through FillFields and ReadFields. Clicks and list changes run
 * small Apply…Rule methods that enable or disable the controls that depend on another one. Any
 * change to the renaming controls or the file type refreshes the example name. FillFrom must fill
 * the fields before running the rules, because every rule reads the controls' current state.
 * ReadInto reads the fields back, settles the folder mode and cleans both folder names, writing
 * the cleaned text back into the edits.
 */
#include "ui/pages/output_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "engine/option_fields.h"
#include "engine/output_naming.h"
#include "ui/controls/edit_file_path.h"
#include "ui/controls/edit_read_only.h"
#include "ui/controls/my_combo_box.h"
#include "ui/controls/path_dialog.h"
#include "ui/dialogs/help_dialog.h"
#include "ui/page_host.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr UiText kTitle{"Output", "출력"};
constexpr UiText kQualityGroup{"Quality", "저장품질"};
constexpr UiText kFolderGroup{"Save Folder", "저장 폴더"};
constexpr UiText kOptionGroup{"Option", "옵션"};
constexpr UiText kFileTypeGroup{"File Type", "파일형식"};
// The radio text and the label after the name edit frame the name into one sentence: the English
// row reads Make, then the edit, then "folder under the first file of list, then save there".
constexpr UiText kFirstFolder{"Make", "리스트 첫번째 파일이 속한 폴더 밑에"};
constexpr UiText kFirstFolderAfter{"folder under the first file of list, then save there", "폴더를 만들어 저장"};
constexpr UiText kEachFolder{"Make", "각 파일이 속한 폴더 밑에"};
constexpr UiText kEachFolderAfter{"folder under current directory, then save there", "폴더를 만들어 저장"};
constexpr UiText kSaveHere{"Save at this folder", "직접 지정"};
constexpr UiText kBrowse{"Browser", "열기"};
constexpr UiText kSubFolder{"Make sub-folder under the directory, then save there",
                            "지정한 폴더 아래에 서브폴더를 만들어 저장"};
constexpr UiText kHelp{"Help", "도움말"};
constexpr UiText kRename{"File name conversion", "변환한 파일명을 일괄 변경 (체크하지 않으면 원본파일명으로 저장)"};
constexpr UiText kPrefix{"Prefix", "접두사"};
constexpr UiText kPostfix{"Postfix", "접미사"};
// %1 takes the example file name built in UpdateExampleName.
constexpr UiText kExample{"Ex. %1", "예) %1"};
constexpr UiText kHtml{"Generate HTML", "HTML 자동 생성"};
constexpr UiText kUrl{"URL Path", "URL 경로"};
constexpr UiText kNoExif{"Do not save Exif Information", "Exif 정보 저장하지 않기"};
constexpr UiText kSetDpi{"Set DPI", "DPI 설정"};
constexpr UiText kPickerCaption{"Select Folder", "폴더 선택"};
constexpr UiText kPickerPrompt{"Please select folder for saving files", "저장할 폴더를 선택하십시오"};
// Korean UI only, on the quality bar and its text.
constexpr const char* kQualityToolTip = "권장품질: 일반적인 용도=90~95%, 인화용=95% 이상";

constexpr int kFolderEditWidthPx = 62;
constexpr int kNameEditWidthPx = 62;
// Used as both the tick interval and the page step, so a page key moves the quality by exactly one
// tick of 10.
constexpr int kQualityTickStep = 10;
constexpr int kQualityBarHeightPx = 44;

}  // namespace

OutputPage::OutputPage(PageHost& host, QWidget* parent) : PageBase(host, parent) {
    setObjectName(QStringLiteral("539"));
    auto* root = new QVBoxLayout(this);
    // Tight: the page is the size of the original dialog and every row of it is used.
    root->setContentsMargins(8, 2, 8, 0);
    root->setSpacing(1);
    auto* upper = new QHBoxLayout;

    // Where the results go: three modes, each with the controls it uses on its own row. Rows
    // of their own (not a grid) keep the long sentences of the first two from being cut.
    QGroupBox* folderGroup = MakeGroup(kFolderGroup);
    auto* folder = new QVBoxLayout(folderGroup);
    folder->setContentsMargins(6, 1, 6, 2);
    folder->setSpacing(2);
    // The group makes the three mode radios exclusive, so ticking one unticks the others.
    auto* modes = new QButtonGroup(this);
    // Each radio binds to the single folderMode field together with its mode number (0, 1 or 2). A
    // click re-runs the folder rule, so only the controls of the ticked mode stay enabled.
    const auto modeRadio = [&](int id, int mode, const UiText& text) {
        auto* radio = BindField(new QRadioButton(Tr(text), this), "folderMode", id, FieldSlot::Single, mode);
        modes->addButton(radio);
        connect(radio, &QRadioButton::clicked, this, &OutputPage::ApplyFolderModeRule);
        return radio;
    };
    const auto folderRow = [&](int radioId, int mode, const UiText& radio, int editId, std::string_view field,
                               const UiText& after) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        // The texts keep their whole width; all the room the row has left goes to the name.
        QRadioButton* button = modeRadio(radioId, mode, radio);
        button->setSizePolicy(QSizePolicy::Fixed, button->sizePolicy().verticalPolicy());
        row->addWidget(button);
        auto* edit = BindField(new EditFilePath(this), field, editId);
        // The minimum width keeps the name edit usable when the long texts on either side take
        // most of the row.
        edit->setMinimumWidth(kFolderEditWidthPx);
        row->addWidget(edit, 1);
        QLabel* label = MakeLabel(after);
        label->setSizePolicy(QSizePolicy::Fixed, label->sizePolicy().verticalPolicy());
        row->addWidget(label);
        folder->addLayout(row);
    };
    folderRow(kFirstFolderRadio, 0, kFirstFolder, kFirstFolderEdit, "firstFileFolderName", kFirstFolderAfter);
    folderRow(kEachFolderRadio, 1, kEachFolder, kEachFolderEdit, "eachFileFolderName", kEachFolderAfter);
    auto* here = new QHBoxLayout;
    here->setSpacing(4);
    // Mode 2 has no name edit; its target is the read-only path, which the user changes only
    // through Browse.
    here->addWidget(modeRadio(kSaveHereRadio, 2, kSaveHere));
    here->addWidget(BindField(new EditReadOnly(this), "outputPath", kOutputPathEdit), 1);
    here->addWidget(MakeButton(kBrowseButton, kBrowse));
    folder->addLayout(here);
    auto* sub = new QHBoxLayout;
    sub->setSpacing(4);
    // Stretch 1 on the check box pushes the Help button to the right end of the row.
    sub->addWidget(Bind(MakeCheckBox(kSubFolderCheck, kSubFolder), "makeSubFolder"), 1);
    sub->addWidget(MakeButton(kHelpButton, kHelp));
    folder->addLayout(sub);
    upper->addWidget(folderGroup, 1);

    QGroupBox* qualityGroup = MakeGroup(kQualityGroup);
    auto* quality = new QVBoxLayout(qualityGroup);
    quality->setContentsMargins(2, 2, 2, 4);
    quality->setSpacing(0);
    // The slider is bound to jpegQuality, so its range comes from the field table rather than from
    // this page.
    auto* bar = BindField(new QSlider(Qt::Vertical, this), "jpegQuality", kQualityBar);
    bar->setTickInterval(kQualityTickStep);
    bar->setPageStep(kQualityTickStep);
    bar->setTickPosition(QSlider::TicksBothSides);
    bar->setMinimumHeight(kQualityBarHeightPx);
    quality->addWidget(bar, 1, Qt::AlignHCenter);
    // The 95 % text only stands until FillFrom calls ShowQuality with the slider's value.
    QLabel* qualityText = MakeLabel({"95 %", "95 %"}, kQualityText);
    qualityText->setAlignment(Qt::AlignCenter);
    quality->addWidget(qualityText);
    upper->addWidget(qualityGroup);
    root->addLayout(upper);

    // Renaming and the HTML page.
    QGroupBox* optionGroup = MakeGroup(kOptionGroup);
    auto* option = new QGridLayout(optionGroup);
    option->setContentsMargins(6, 1, 6, 2);
    option->setVerticalSpacing(2);
    option->setHorizontalSpacing(4);
    // The check spans all six columns of the grid that the prefix row below uses.
    option->addWidget(Bind(MakeCheckBox(kRenameCheck, kRename), "renameFiles"), 0, 0, 1, 6);
    option->addWidget(MakeLabel(kPrefix), 1, 0);
    QLineEdit* prefix = BindField(new QLineEdit(this), "fileNamePrefix", kPrefixEdit);
    prefix->setFixedWidth(kNameEditWidthPx);
    option->addWidget(prefix, 1, 1);
    auto* schemes = BindField(new MyComboBox(this), "namingScheme", kSchemeList);
    option->addWidget(schemes, 1, 2);
    option->addWidget(MakeLabel(kPostfix), 1, 3);
    QLineEdit* postfix = BindField(new QLineEdit(this), "fileNamePostfix", kPostfixEdit);
    postfix->setFixedWidth(kNameEditWidthPx);
    option->addWidget(postfix, 1, 4);
    // Plain text format keeps a prefix or postfix that contains markup from being rendered as rich
    // text in the example.
    QLabel* example = MakeLabel({"", ""}, kExampleName);
    example->setTextFormat(Qt::PlainText);
    option->addWidget(example, 1, 5);
    option->setColumnStretch(5, 1);
    auto* html = new QHBoxLayout;
    html->addWidget(Bind(MakeCheckBox(kHtmlCheck, kHtml), "generateHtml"));
    html->addSpacing(8);
    html->addWidget(MakeLabel(kUrl));
    html->addWidget(BindField(new QLineEdit(this), "htmlUrl", kUrlEdit), 1);
    option->addLayout(html, 2, 0, 1, 6);
    root->addWidget(optionGroup);

    // The type and its resolution on one row, what the carried Exif keeps on the next.
    QGroupBox* typeGroup = MakeGroup(kFileTypeGroup);
    auto* type = new QVBoxLayout(typeGroup);
    type->setContentsMargins(6, 1, 6, 2);
    type->setSpacing(1);
    auto* typeRow = new QHBoxLayout;
    typeRow->setSpacing(4);
    // MakeDropList creates the list empty; its items are added once, by FillItemsOnce.
    typeRow->addWidget(Bind(MakeDropList(kFileTypeList), "fileType"));
    typeRow->addSpacing(10);
    typeRow->addWidget(Bind(MakeCheckBox(kDpiCheck, kSetDpi), "setDpi"));
    typeRow->addWidget(Bind(MakeDropList(kDpiList), "dpiChoice"));
    typeRow->addStretch(1);
    type->addLayout(typeRow);
    auto* exifRow = new QHBoxLayout;
    exifRow->setSpacing(10);
    exifRow->addWidget(Bind(MakeCheckBox(kNoExifCheck, kNoExif), "noExif"));
    // This check takes its text from the field table's meaning of removeLocation instead of from a
    // pair written here.
    exifRow->addWidget(Bind(MakeCheckBox(kRemoveLocationCheck, FieldNamed("removeLocation").meaning), "removeLocation"));
    exifRow->addStretch(1);
    type->addLayout(exifRow);
    root->addWidget(typeGroup);
    root->addStretch(1);

    // Changes to renaming and file type also refresh the example, since the sample name depends on
    // both; prefix, postfix and scheme changes refresh only the example.
    connect(bar, &QSlider::valueChanged, this, &OutputPage::ShowQuality);
    connect(Control<QCheckBox>(kHtmlCheck), &QCheckBox::clicked, this, &OutputPage::ApplyHtmlRule);
    connect(Control<QCheckBox>(kNoExifCheck), &QCheckBox::clicked, this, &OutputPage::ApplyExifRule);
    connect(Control<QCheckBox>(kRenameCheck), &QCheckBox::clicked, this, [this] {
        ApplyRenameRule();
        UpdateExampleName();
    });
    connect(Control<QComboBox>(kFileTypeList), &QComboBox::currentIndexChanged, this, [this] {
        ApplyFileTypeRule();
        UpdateExampleName();
    });
    connect(schemes, &QComboBox::currentIndexChanged, this, &OutputPage::UpdateExampleName);
    connect(prefix, &QLineEdit::textChanged, this, &OutputPage::UpdateExampleName);
    connect(postfix, &QLineEdit::textChanged, this, &OutputPage::UpdateExampleName);
    // Unticking Set DPI moves the list back to item 0 before it is disabled. This is the same
    // reset FillFrom makes, so a disabled list never keeps a chosen resolution.
    connect(Control<QCheckBox>(kDpiCheck), &QCheckBox::clicked, this, [this] {
        if (!IsTicked(kDpiCheck)) Select(Control<QComboBox>(kDpiList), 0);
        ApplyDpiRule();
    });
    connect(Control<QPushButton>(kBrowseButton), &QPushButton::clicked, this, &OutputPage::Browse);
    connect(Control<QPushButton>(kHelpButton), &QPushButton::clicked, this, [this] {
        HelpDialog help(HelpTopic::SubFolder, this);
        help.exec();
    });
    // The quality advice tooltip exists only in Korean, so the English UI gets none.
    if (IsKorean()) {
        Host().AddToolTip(bar, QString::fromUtf8(kQualityToolTip));
        Host().AddToolTip(qualityText, QString::fromUtf8(kQualityToolTip));
    }
}

QString OutputPage::Title() const { return Tr(kTitle); }

// FillFields sets every bound control first, and each rule after it reads those controls; a rule
// moved above it would enable or disable from stale state.
void OutputPage::FillFrom(const engine::ConversionOptions& options) {
    FillFields(*this, options);
    // With "Set DPI" off the choice shows "Keep source dpi", which the read step then keeps.
    if (!options.setDpi) Select(Control<QComboBox>(kDpiList), 0);
    // Called directly because valueChanged does not fire when the filled value equals the slider's
    // current one, which would leave the 95 % text standing.
    ShowQuality(Control<QSlider>(kQualityBar)->value());
    ApplyFolderModeRule();
    ApplyRenameRule();
    ApplyFileTypeRule();
    ApplyHtmlRule();
    ApplyDpiRule();
    ApplyExifRule();
    UpdateExampleName();
}

void OutputPage::ReadInto(engine::ConversionOptions& options) const {
    ReadFields(*this, options);
    // A mode no radio button stands for reads as the folder of its own.
    if (!IsTicked(kFirstFolderRadio) && !IsTicked(kEachFolderRadio)) options.folderMode = 2;
    // Pasted text can hold what the keys refuse: the names are cleaned and shown cleaned.
    const std::pair<int, std::string engine::ConversionOptions::*> names[] = {
        {kFirstFolderEdit, &engine::ConversionOptions::firstFileFolderName},
        {kEachFolderEdit, &engine::ConversionOptions::eachFileFolderName}};
    // Each pair holds a control id and a member pointer to the matching string, so one loop cleans
    // both names with CleanFolderName and shows the cleaned text in the edit.
    for (const auto& [id, field] : names) {
        options.*field = engine::CleanFolderName(options.*field);
        Control<QLineEdit>(id)->setText(ToQString(options.*field));
    }
}

// Reads the radios rather than the options; when neither of the first two is ticked it returns 2,
// the same fallback ReadInto uses.
int OutputPage::FolderMode() const {
    if (IsTicked(kFirstFolderRadio)) return 0;
    if (IsTicked(kEachFolderRadio)) return 1;
    return 2;
}

// The picker starts at the current output path or, when that is empty, at the last opened folder
// from the app settings. Cancelling or choosing no folder leaves the path unchanged.
void OutputPage::Browse() {
    const QString current = Control<QLineEdit>(kOutputPathEdit)->text();
    const QString start = current.isEmpty() ? ToQString(Host().AppSettings().lastOpenedFolder) : current;
    PathDialog picker(this, Tr(kPickerCaption), Tr(kPickerPrompt), start);
    picker.setObjectName(QStringLiteral("PathDialog"));
    if (picker.exec() != QDialog::Accepted || picker.ChosenFolder().isEmpty()) return;
    Control<QLineEdit>(kOutputPathEdit)->setText(picker.ChosenFolder());
}

// Builds a fresh options object that holds only the naming inputs as the controls show them, with
// every other field at its default. It then asks the engine for the name a sample photo would get
// with today's local date.
void OutputPage::UpdateExampleName() {
    engine::ConversionOptions sample;
    sample.renameFiles = Ticked(Control<QCheckBox>(kRenameCheck));
    sample.fileNamePrefix = ToUtf8(Control<QLineEdit>(kPrefixEdit)->text());
    sample.fileNamePostfix = ToUtf8(Control<QLineEdit>(kPostfixEdit)->text());
    // Selection returns -1 when nothing is selected; std::max turns that into item 0.
    sample.namingScheme = std::max(Selection(Control<QComboBox>(kSchemeList)), 0);
    sample.fileType = std::max(Selection(Control<QComboBox>(kFileTypeList)), 0);
    const QString name = ToQString(engine::ExampleOutputName(sample, engine::TodayLocalDate()));
    Control<QLabel>(kExampleName)->setText(Tr(kExample).arg(name));
}

// Each mode enables only its own controls: mode 2 the path, Browse and the sub-folder check, mode
// 0 the first-file name, mode 1 the each-file name. For example, with mode 1 ticked, only the
// each-file name edit among these is enabled.
void OutputPage::ApplyFolderModeRule() {
    const int mode = FolderMode();
    SetEnabled({kOutputPathEdit, kBrowseButton, kSubFolderCheck}, mode == 2);
    SetEnabled({kFirstFolderEdit}, mode == 0);
    SetEnabled({kEachFolderEdit}, mode == 1);
}

void OutputPage::ApplyRenameRule() {
    // The prefix, scheme and postfix are usable only while renaming is ticked.
    SetEnabled({kPrefixEdit, kSchemeList, kPostfixEdit}, IsTicked(kRenameCheck));
}

void OutputPage::ApplyHtmlRule() { SetEnabled({kUrlEdit}, IsTicked(kHtmlCheck)); }

// The engine decides which file types take a quality, and the slider and its text follow that
// decision.
void OutputPage::ApplyFileTypeRule() {
    // No selection counts as JPEG.
    const int fileType = std::max(Selection(Control<QComboBox>(kFileTypeList)), 0);
    SetEnabled({kQualityBar, kQualityText}, engine::FileTypeTakesQuality(fileType));
}

void OutputPage::ApplyDpiRule() { SetEnabled({kDpiList}, IsTicked(kDpiCheck)); }

// Without Exif there is no location to take out.
void OutputPage::ApplyExifRule() { SetEnabled({kRemoveLocationCheck}, !IsTicked(kNoExifCheck)); }

// For example, a slider value of 90 shows as "90 %".
void OutputPage::ShowQuality(int quality) { Control<QLabel>(kQualityText)->setText(QStringLiteral("%1 %").arg(quality)); }

}  // namespace km::ui
