/*
 * Builds the Signature page, which edits eight signature marks through two strips of four tabs:
 * image marks sit in the even mark slots and text marks in the odd ones. One panel of image
 * controls and one panel of text controls move onto whichever tab is chosen. FillFrom loads the
 * marks of the chosen tabs into those controls and ReadInto writes them back; TabChanged runs
 * ReadInto, records the new tab and then runs FillFrom, so edits on the old tab reach the options
 * before the new marks are shown. Mark texts pass through SignatureMark::SetTexts, which keeps
 * them within fixed byte limits in the UI language's ANSI code page or in UTF-8. The helpers, the
 * text edit's validator and the choosers all test a value against that before accepting it, and
 * enable rules tie the controls to the use boxes, the text type and the shadow box.
 */
#include "ui/pages/signature_page.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "imaging/font_description.h"
#include "platform/codepage.h"
#include "platform/graphics/text_render.h"
#include "ui/controls/static_color.h"
#include "ui/dialogs/help_dialog.h"
#include "ui/dialogs/message_box.h"
#include "ui/file_sources.h"
#include "ui/page_host.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

using P = SignaturePage;

constexpr UiText kTitle{"Signature", "서명"};
constexpr UiText kImageTab{"Image %1", "Image %1"};
constexpr UiText kTextTab{"Text %1", "Text %1"};
constexpr UiText kUseImage{"Use Image %1", "Image %1 사용"};
constexpr UiText kUseText{"Use Text %1", "Text %1 사용"};
constexpr UiText kFile{"File", "파일"};
constexpr UiText kBrowse{"Browser", "열기"};
constexpr UiText kPosition{"Position", "위치"};
constexpr UiText kTransparency{"Transparency", "투명도"};
constexpr UiText kPercent{"%", "%"};
constexpr UiText kXOffset{"X Offset", "X Offset"};
constexpr UiText kYOffset{"Y Offset", "Y Offset"};
constexpr UiText kInitOffset{"Init Offset", "Init Offset"};
constexpr UiText kXSize{"X Size", "X 크기"};
constexpr UiText kYSize{"Y Size", "Y 크기"};
constexpr UiText kInitSize{"Init Size", "Init Size"};
constexpr UiText kType{"Type", "종류"};
constexpr UiText kHelp{"Help", "Help"};
constexpr UiText kFont{"Font", "글꼴"};
constexpr UiText kChoose{"...", "..."};
constexpr UiText kColor{"Color", "색상"};
constexpr UiText kShadow{"Shadow", "그림자"};
constexpr UiText kOpenCaption{"Open", "열기"};
constexpr UiText kTextNotKept{
    "This text is too long to be kept in the settings: a mark holds 519 bytes of text, and a letter "
    "that the code page of the user interface cannot hold takes 3 bytes.",
    "이 텍스트는 너무 길어 설정에 저장할 수 없습니다. 마크 텍스트는 519바이트까지 저장되며, "
    "UI 언어의 코드 페이지에 없는 글자는 한 글자에 3바이트를 차지합니다."};
constexpr UiText kPathNotKept{
    "This picture cannot be used as a mark: its path is too long to be kept in the settings, or its "
    "name is not valid text.\n%1",
    "이 그림은 마크로 쓸 수 없습니다. 경로가 너무 길어 설정에 저장할 수 없거나 "
    "이름에 올바르지 않은 문자가 있습니다.\n%1"};
constexpr UiText kFontNotKept{
    "The font \"%1\" cannot be kept in the settings: its name is longer than 63 bytes or holds a comma.",
    "글꼴 \"%1\" 은(는) 설정에 저장할 수 없습니다. 이름이 63바이트보다 길거나 쉼표가 들어 있습니다."};

// Korean only, like every tooltip of the main window.
constexpr std::pair<int, const char*> kToolTips[] = {
    {P::kBrowseButton, "붙여 넣을 이미지 파일을 선택합니다"},
    {P::kImageInitOffsetButton, "이미지 파일의 위치(Offset)를 초기화합니다"},
    {P::kImageInitSizeButton, "이미지 파일의 크기를 초기화합니다"},
    {P::kHelpButton, "Text에 입력할 수 있는 Exif 항목을 보여줍니다"},
    {P::kTextInitOffsetButton, "Text의 위치(Offset)를 초기화합니다"},
    {P::kFontButton, "Text의 글꼴을 선택합니다"},
    {P::kColorButton, "Text의 색상을 선택합니다"},
    {P::kShadowColorButton, "Text의 그림자 색상을 선택합니다"},
};

// The controls each use switch enables (the up-downs belong to their transparency controls).
constexpr std::initializer_list<int> kImageControls{
    P::kImagePositionList, P::kImageOffsetXEdit, P::kImageOffsetYEdit, P::kImageFileEdit,
    P::kImageTransparency, P::kBrowseButton,     P::kImageWidthEdit,   P::kImageHeightEdit,
    P::kImageInitSizeButton, P::kImageInitOffsetButton};
constexpr std::initializer_list<int> kTextControls{
    P::kTextPositionList, P::kTextOffsetXEdit, P::kTextOffsetYEdit, P::kTextEdit,
    P::kTextTransparency, P::kTextTypeList,    P::kFontEdit,         P::kShadowCheck,
    P::kFontButton,       P::kColorButton,     P::kShadowColorButton, P::kDrawingList,
    P::kTextInitOffsetButton};
// Ticking the text mark's use leaves these two to their own switches.
constexpr std::initializer_list<int> kTextControlsOwnSwitch{
    P::kTextPositionList, P::kTextOffsetXEdit, P::kTextOffsetYEdit, P::kTextTransparency,
    P::kTextTypeList,     P::kFontEdit,        P::kShadowCheck,      P::kFontButton,
    P::kColorButton,      P::kDrawingList,     P::kTextInitOffsetButton};

// Tabs per strip, so the two strips reach eight marks: tab t's image mark is marks[2*t] and its
// text mark is marks[2*t+1]. For example, tab index 3 maps to marks[6] and marks[7].
constexpr int kTabCount = 4;
// The text edit's limit; the stored field may still cut a long double-byte text.
constexpr int kTextMaxChars = 260;
// Characters the read step takes from the text edits before the code page conversion.
constexpr int kSourceReadChars = 518;
// The font edit's text is cut to this many characters before it is stored, and to kFontParseChars
// before ChooseMarkFont parses it.
constexpr int kFontReadChars = 126;
constexpr int kFontParseChars = 127;
constexpr int kTypeListChars = 10;
constexpr int kOffsetEditPx = 48, kSizeEditPx = 40, kSpinPx = 52, kChooseButtonPx = 26;

constexpr int kRowSpacing = 4, kGroupGap = 10;
constexpr QSize kSwatchSize{36, 18};

// A "%" label put after the transparency values and the size values.
QLabel* Unit(QWidget* parent) { return new QLabel(Tr(kPercent), parent); }

QHBoxLayout* Row() {
    auto* row = new QHBoxLayout;
    row->setSpacing(kRowSpacing);
    return row;
}

// Zero margins, because the panel sits inside a tab page whose layout already adds margins of 6
// and 3 pixels.
QVBoxLayout* Rows(QWidget* panel) {
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(3);
    return rows;
}

// Read-only texts show their start, as the file name or the face comes first.
void SetShownText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
}

// The text tab pages are empty: one panel of controls moves to the page being shown, as the
// controls of a tab strip stand over whichever tab is chosen.
void ShowTab(QTabWidget* tabs, QWidget* panel, int index) {
    {
        // Without the blocker, setCurrentIndex would emit currentChanged and run TabChanged, which
        // calls FillFrom and this function again. The page would then re-enter its own fill and
        // save marks that are only half shown.
        const QSignalBlocker quiet(tabs);
        tabs->setCurrentIndex(index);
    }
    QWidget* page = tabs->widget(index);
    // Adding the panel to the new page's layout reparents it and takes it off the previous page.
    // Qt hides a widget when its parent changes, so show() must follow.
    if (panel->parentWidget() != page) page->layout()->addWidget(panel);
    panel->show();
}

// Each page gets an empty layout to hold the moving panel; the tab captions come from %1 filled
// with i+1, giving "Image 1" to "Image 4" for the image strip.
QTabWidget* MakeTabs(const UiText& tabText, QWidget* parent) {
    auto* tabs = new QTabWidget(parent);
    for (int i = 0; i < kTabCount; ++i) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(6, 3, 6, 3);
        tabs->addTab(page, Tr(tabText).arg(i + 1));
    }
    return tabs;
}

// A value only the arrows change.
QSpinBox* MakeTransparency(QWidget* page, int id, FieldSlot slot) {
    auto* spin = BindField(new QSpinBox(page), "markTransparency", id, slot);
    // The spin box's own line edit is read-only and its context menu is dropped, so typing and
    // pasting are refused and only stepping changes the value.
    spin->findChild<QLineEdit*>()->setReadOnly(true);
    spin->setContextMenuPolicy(Qt::NoContextMenu);
    spin->setFixedWidth(kSpinPx);
    return spin;
}

}  // namespace

// The stored text is decoded by the current UI language, the same language SetMarkTexts stores
// with, so a text read back matches what the edits held if nothing was cut.
QString MarkSourceText(const engine::SignatureMark& mark) {
    return ToQString(mark.SourceText(platform::CurrentUiLanguage()));
}

QString MarkFontText(const engine::SignatureMark& mark) { return ToQString(mark.FontText(platform::CurrentUiLanguage())); }

// Works on a throwaway mark, cutting the inputs to the same 518 and 126 characters the read step
// uses, so the answer matches what ReadInto would store.
bool MarkCanKeep(const QString& source, const QString& font) {
    engine::SignatureMark probe;
    return probe.SetTexts(ToUtf8(source.left(kSourceReadChars)), ToUtf8(font.left(kFontReadChars)),
                          platform::CurrentUiLanguage());
}

void SetMarkTexts(engine::SignatureMark& mark, const QString& source, const QString& font) {
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    std::string sourceText = ToUtf8(source.left(kSourceReadChars)), fontText = ToUtf8(font.left(kFontReadChars));
    // When SetTexts accepts both whole texts, nothing is cut and the function ends here.
    if (mark.SetTexts(sourceText, fontText, language)) return;
    // Cut in the code page SetTexts chose; a shorter text may fit the ANSI one, never worse.
    const platform::CodePage ansi = platform::AnsiCodePage(language);
    // The ANSI code page is used only when it can hold both texts; otherwise both are cut as
    // UTF-8, where a letter the ANSI page lacks costs more bytes.
    const platform::CodePage codePage = platform::AnsiCanHold(sourceText, ansi) && platform::AnsiCanHold(fontText, ansi)
                                            ? ansi
                                            : platform::CodePage::Utf8;
    // Each text is encoded, cut by AnsiPrefixLength to at most one byte below its field size
    // without splitting a character, and decoded again. For example, with a 10-byte limit, four
    // 3-byte UTF-8 letters (12 bytes) keep a 9-byte prefix, which is three letters.
    for (auto [text, maxBytes] : {std::pair{&sourceText, engine::SignatureMark::kSourceBytes - 1},
                                  std::pair{&fontText, engine::SignatureMark::kFontBytes - 1}}) {
        std::string bytes = platform::Utf8ToAnsi(*text, codePage);
        bytes.resize(platform::AnsiPrefixLength(bytes, maxBytes, codePage));
        *text = platform::AnsiToUtf8(bytes, codePage);
    }
    // The second call stores the cut texts; its result is not checked.
    mark.SetTexts(sourceText, fontText, language);
}

QString MarkTextNotKeptMessage() { return Tr(kTextNotKept); }

namespace {

// Refuses an edit's change that a mark could not keep; the message comes after the keystroke.
class MarkTextValidator : public QValidator {
public:
    MarkTextValidator(QLineEdit* edit, const QLineEdit* fontEdit) : QValidator(edit), edit_(edit), fontEdit_(fontEdit) {}
    // Tests the candidate text against the font edit's current text. Returning Invalid makes the
    // QLineEdit reject the keystroke or paste, leaving the text as it was.
    State validate(QString& input, int&) const override {
        if (MarkCanKeep(input, fontEdit_->text())) return Acceptable;
        QPointer<QLineEdit> edit = edit_;
        // The warning is posted with a zero-delay timer, so the dialog opens after validate
        // returns rather than inside the edit's input handling; the QPointer skips it if the edit
        // is gone by then.
        QTimer::singleShot(0, edit_, [edit] {
            if (edit) ShowWarning(edit->window(), Tr(kTextNotKept));
        });
        return Invalid;
    }

private:
    QLineEdit* edit_;
    const QLineEdit* fontEdit_;
};

}  // namespace

// The validator is parented to the edit, so it is deleted along with it.
void RefuseUnkeptMarkText(QLineEdit* edit, const QLineEdit* fontEdit) {
    edit->setValidator(new MarkTextValidator(edit, fontEdit));
}

SignaturePage::SignaturePage(PageHost& host, QWidget* parent) : PageBase(host, parent) {
    setObjectName(QStringLiteral("337"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 4, 6, 4);
    root->setSpacing(4);

    imageTabs_ = Named(MakeTabs(kImageTab, this), kImageTabs);
    imagePanel_ = new QWidget(this);
    BuildImageControls(imagePanel_);
    root->addWidget(imageTabs_);
    textTabs_ = Named(MakeTabs(kTextTab, this), kTextTabs);
    textPanel_ = new QWidget(this);
    BuildTextControls(textPanel_);
    root->addWidget(textTabs_);
    // Both strips start on their first tab until FillFrom shows the tabs the options name.
    ShowTab(imageTabs_, imagePanel_, 0);
    ShowTab(textTabs_, textPanel_, 0);
    SetUseCaptions();

    // Only a user's tab change reaches TabChanged, because ShowTab blocks the signal for changes
    // made in code.
    connect(imageTabs_, &QTabWidget::currentChanged, this, [this](int tab) { TabChanged(imageTabs_, tab); });
    connect(textTabs_, &QTabWidget::currentChanged, this, [this](int tab) { TabChanged(textTabs_, tab); });
    connect(Control<QCheckBox>(kImageUseCheck), &QCheckBox::clicked, this, &SignaturePage::ApplyImageUseRule);
    connect(Control<QCheckBox>(kTextUseCheck), &QCheckBox::clicked, this, &SignaturePage::ApplyTextUseRule);
    // The clicked and activated signals fire only on user action, not on values set by FillFrom,
    // which applies the same enable rules itself. The shadow color button follows the shadow box,
    // and the text edit is enabled only for type 0.
    connect(Control<QCheckBox>(kShadowCheck), &QCheckBox::clicked, this,
            [this](bool ticked) { SetEnabled({kShadowColorButton}, ticked); });
    connect(Control<QComboBox>(kTextTypeList), &QComboBox::activated, this,
            [this](int type) { SetEnabled({kTextEdit}, type == 0); });
    // Builds one slot for each pair of offset edits. Choosing a new position, or pressing Init
    // Offset, sets both offsets back to 0.
    const auto zero = [this](int xId, int yId) {
        return [this, xId, yId] {
            SetNumber(Control<QLineEdit>(xId), 0);
            SetNumber(Control<QLineEdit>(yId), 0);
        };
    };
    connect(Control<QComboBox>(kImagePositionList), &QComboBox::activated, this, zero(kImageOffsetXEdit, kImageOffsetYEdit));
    connect(Control<QComboBox>(kTextPositionList), &QComboBox::activated, this, zero(kTextOffsetXEdit, kTextOffsetYEdit));
    connect(Control<QPushButton>(kImageInitOffsetButton), &QPushButton::clicked, this,
            zero(kImageOffsetXEdit, kImageOffsetYEdit));
    connect(Control<QPushButton>(kTextInitOffsetButton), &QPushButton::clicked, this,
            zero(kTextOffsetXEdit, kTextOffsetYEdit));
    // Init Size resets both size edits to 100, the value shown with a "%" label.
    connect(Control<QPushButton>(kImageInitSizeButton), &QPushButton::clicked, this, [this] {
        SetNumber(Control<QLineEdit>(kImageWidthEdit), 100);
        SetNumber(Control<QLineEdit>(kImageHeightEdit), 100);
    });
    connect(Control<QPushButton>(kBrowseButton), &QPushButton::clicked, this, &SignaturePage::ChooseImageFile);
    connect(Control<QPushButton>(kFontButton), &QPushButton::clicked, this, &SignaturePage::ChooseFont);
    connect(Control<QPushButton>(kColorButton), &QPushButton::clicked, this, [this] { ChooseColor(kColorSwatch); });
    connect(Control<QPushButton>(kShadowColorButton), &QPushButton::clicked, this,
            [this] { ChooseColor(kShadowColorSwatch); });
    connect(Control<QPushButton>(kHelpButton), &QPushButton::clicked, this, &SignaturePage::ShowPlaceholderHelp);

    // Tooltips are added only when IsKorean is true, since the tooltip texts exist only in Korean.
    if (IsKorean())
        for (const auto& [id, text] : kToolTips) Host().AddToolTip(Control(id), QString::fromUtf8(text));
}

// Shared by both marks: the same field names are bound with a different FieldSlot, so the image
// and text rows write different marks.
QHBoxLayout* SignaturePage::PositionRow(FieldSlot slot, int listId, int xId, int yId, int initId) {
    QHBoxLayout* row = Row();
    row->addWidget(MakeLabel(kPosition));
    row->addWidget(Bind(MakeDropList(listId), "markPosition", slot));
    row->addSpacing(kGroupGap);
    row->addWidget(MakeLabel(kXOffset));
    row->addWidget(MakeNumberEdit(xId, "markOffsetX", slot));
    row->addSpacing(kGroupGap);
    row->addWidget(MakeLabel(kYOffset));
    row->addWidget(MakeNumberEdit(yId, "markOffsetY", slot));
    row->addSpacing(kGroupGap);
    row->addWidget(MakeButton(initId, kInitOffset));
    row->addStretch(1);
    for (const int id : {xId, yId}) Control(id)->setFixedWidth(kOffsetEditPx);
    return row;
}

// Returns the row still open, so the caller appends the size controls (image) or the font controls
// (text) after the transparency value.
QHBoxLayout* SignaturePage::TransparencyRow(FieldSlot slot, int id) {
    QHBoxLayout* row = Row();
    row->addWidget(MakeLabel(kTransparency));
    row->addWidget(MakeTransparency(this, id, slot));
    row->addWidget(Unit(this));
    row->addSpacing(kGroupGap);
    return row;
}

void SignaturePage::BuildImageControls(QWidget* panel) {
    QVBoxLayout* rows = Rows(panel);

    QHBoxLayout* file = Row();
    file->addWidget(Bind(MakeCheckBox(kImageUseCheck, kUseImage), "markEnabled", FieldSlot::ImageMark));
    file->addSpacing(kGroupGap);
    file->addWidget(MakeLabel(kFile));
    // The path edit is read-only with no context menu, so only Browse sets it, after
    // ChooseImageFile's checks. Its length limit comes from the markSource field's maximum.
    auto* path = BindField(new QLineEdit(this), "markSource", kImageFileEdit, FieldSlot::ImageMark);
    path->setReadOnly(true);
    path->setContextMenuPolicy(Qt::NoContextMenu);
    path->setMaxLength(static_cast<int>(FieldNamed("markSource").maximum));
    file->addWidget(path, 1);
    file->addWidget(MakeButton(kBrowseButton, kBrowse));
    rows->addLayout(file);

    rows->addLayout(PositionRow(FieldSlot::ImageMark, kImagePositionList, kImageOffsetXEdit, kImageOffsetYEdit,
                                kImageInitOffsetButton));

    QHBoxLayout* size = TransparencyRow(FieldSlot::ImageMark, kImageTransparency);
    size->addWidget(MakeLabel(kXSize));
    size->addWidget(MakeNumberEdit(kImageWidthEdit, "imageMarkWidth", FieldSlot::ImageMark));
    size->addWidget(Unit(this));
    size->addSpacing(kGroupGap);
    size->addWidget(MakeLabel(kYSize));
    size->addWidget(MakeNumberEdit(kImageHeightEdit, "imageMarkHeight", FieldSlot::ImageMark));
    size->addWidget(Unit(this));
    size->addSpacing(kGroupGap);
    size->addWidget(MakeButton(kImageInitSizeButton, kInitSize));
    size->addStretch(1);
    rows->addLayout(size);
    for (const int id : {kImageWidthEdit, kImageHeightEdit}) Control(id)->setFixedWidth(kSizeEditPx);
}

void SignaturePage::BuildTextControls(QWidget* panel) {
    QVBoxLayout* rows = Rows(panel);

    QHBoxLayout* text = Row();
    text->addWidget(Bind(MakeCheckBox(kTextUseCheck, kUseText), "markEnabled", FieldSlot::TextMark));
    text->addSpacing(kGroupGap);
    text->addWidget(MakeLabel(kType));
    // Narrow: the custom text needs the room; the list opens as wide as its longest item.
    QComboBox* type = Bind(MakeDropList(kTextTypeList), "markTextClass", FieldSlot::TextMark);
    type->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    type->setMinimumContentsLength(kTypeListChars);
    text->addWidget(type);
    // The custom text binds the same "markSource" field as the image path, but in the text mark's
    // slot.
    auto* edit = BindField(new QLineEdit(this), "markSource", kTextEdit, FieldSlot::TextMark);
    edit->setMaxLength(kTextMaxChars);
    text->addWidget(edit, 1);
    text->addWidget(MakeButton(kHelpButton, kHelp));
    rows->addLayout(text);

    rows->addLayout(PositionRow(FieldSlot::TextMark, kTextPositionList, kTextOffsetXEdit, kTextOffsetYEdit,
                                kTextInitOffsetButton));

    QHBoxLayout* font = TransparencyRow(FieldSlot::TextMark, kTextTransparency);
    font->addWidget(MakeLabel(kFont));
    // The font edit is read-only, so only ChooseFont sets it; its limit is the font description's
    // byte maximum.
    auto* description = BindField(new QLineEdit(this), "markFont", kFontEdit, FieldSlot::TextMark);
    description->setReadOnly(true);
    description->setContextMenuPolicy(Qt::NoContextMenu);
    description->setMaxLength(static_cast<int>(imaging::kFontDescriptionMaxBytes));
    font->addWidget(description, 1);
    font->addWidget(MakeButton(kFontButton, kChoose));
    rows->addLayout(font);
    // The validator is installed once the font edit exists, because every change to the text is
    // tested against the font edit's current text.
    RefuseUnkeptMarkText(edit, description);

    QHBoxLayout* colors = Row();
    colors->addWidget(MakeLabel(kColor));
    // Adds a color swatch bound to its field, followed by its "..." button; the text color and the
    // shadow color both use it.
    const auto swatch = [&](int swatchId, std::string_view field, int buttonId) {
        auto* color = BindField(new StaticColor(this), field, swatchId, FieldSlot::TextMark);
        color->setFixedSize(kSwatchSize);
        colors->addWidget(color);
        colors->addWidget(MakeButton(buttonId, kChoose));
    };
    swatch(kColorSwatch, "markColor", kColorButton);
    colors->addSpacing(kGroupGap);
    colors->addWidget(Bind(MakeCheckBox(kShadowCheck, kShadow), "markShadow", FieldSlot::TextMark));
    swatch(kShadowColorSwatch, "markShadowColor", kShadowColorButton);
    colors->addStretch(1);
    // The drawing list is not bound to a field: FillFrom fills and selects it and ReadInto reads
    // it back by hand through markKind.
    colors->addWidget(MakeDropList(kDrawingList));
    rows->addLayout(colors);

    for (const int id : {kFontButton, kColorButton, kShadowColorButton}) Control(id)->setFixedWidth(kChooseButtonPx);
}

QString SignaturePage::Title() const { return Tr(kTitle); }

// The captions name the shown tab; for example, shownImageTab_ 2 gives "Use Image 3".
void SignaturePage::SetUseCaptions() {
    Control<QCheckBox>(kImageUseCheck)->setText(Tr(kUseImage).arg(shownImageTab_ + 1));
    Control<QCheckBox>(kTextUseCheck)->setText(Tr(kUseText).arg(shownTextTab_ + 1));
}

void SignaturePage::FillFrom(const engine::ConversionOptions& options) {
    // Clamping keeps an out-of-range stored tab, such as 7 or -1, from indexing past the marks;
    // those values show tab index 3 or 0.
    const int i = std::clamp(options.imageMarkTab, 0, kTabCount - 1);
    const int t = std::clamp(options.textMarkTab, 0, kTabCount - 1);
    ShowTab(imageTabs_, imagePanel_, i);
    ShowTab(textTabs_, textPanel_, t);
    // The shown tabs are recorded before the fill, so a later ReadInto writes back into the same
    // marks that were shown.
    shownImageTab_ = i;
    shownTextTab_ = t;
    SetUseCaptions();
    FillFields(*this, options, {i, t});
    for (const int id : {kImageFileEdit, kFontEdit}) Control<QLineEdit>(id)->setCursorPosition(0);
    // The kinds' names start with the image mark's; the list holds the text mark's two.
    FillItemsOnce(Control<QComboBox>(kDrawingList), FieldNamed("markKind").items.subspan(1));
    // Items start from the second markKind name. A stored markKind of 1 selects row 0, and any
    // other value selects row 1.
    Select(Control<QComboBox>(kDrawingList), options.marks[2 * t + 1].markKind == 1 ? 0 : 1);

    const engine::SignatureMark& text = options.marks[2 * t + 1];
    // Filling the controls emits no clicked signal, so the rules run here. The text mark's type
    // and shadow are read from the options rather than from the controls.
    ApplyImageUseRule();
    const bool textUsed = IsTicked(kTextUseCheck);
    SetEnabled(kTextControls, textUsed);
    if (textUsed) {
        if (text.markTextClass != 0) SetEnabled({kTextEdit}, false);
        if (!text.markShadow) SetEnabled({kShadowColorButton}, false);
    }
}

void SignaturePage::ReadInto(engine::ConversionOptions& options) const {
    // ReadInto writes to the tabs that were shown, not to the tabs the options name, so TabChanged
    // can call it before recording the new tab.
    const int i = shownImageTab_, t = shownTextTab_;
    engine::SignatureMark& image = options.marks[2 * i];
    engine::SignatureMark& text = options.marks[2 * t + 1];
    // Fields the page does not show read as 0.
    image = {};
    text = {};
    // The texts are then set through SetMarkTexts, which cuts what does not fit; the image mark
    // passes no font.
    ReadFields(*this, options, {i, t});
    SetMarkTexts(image, Control<QLineEdit>(kImageFileEdit)->text(), QString());
    SetMarkTexts(text, Control<QLineEdit>(kTextEdit)->text(), Control<QLineEdit>(kFontEdit)->text());
    // No selection reads as 0, which the next fill shows as "None".
    text.markKind = Selection(Control<QComboBox>(kDrawingList)) + 1;
    options.imageMarkTab = i;
    options.textMarkTab = t;
}

void SignaturePage::TabChanged(QTabWidget* tabs, int newTab) {
    engine::ConversionOptions& options = Host().Options();
    ReadInto(options);
    (tabs == imageTabs_ ? options.imageMarkTab : options.textMarkTab) = newTab;
    FillFrom(options);
}

// Every image control follows the image use box; there are no inner switches to respect.
void SignaturePage::ApplyImageUseRule() { SetEnabled(kImageControls, IsTicked(kImageUseCheck)); }

void SignaturePage::ApplyTextUseRule() {
    if (!IsTicked(kTextUseCheck)) {
        SetEnabled(kTextControls, false);
        return;
    }
    // kTextControlsOwnSwitch leaves out the text edit and the shadow color button, which are then
    // enabled only if the type is 0 and the shadow box is ticked.
    SetEnabled(kTextControlsOwnSwitch, true);
    if (Selection(Control<QComboBox>(kTextTypeList)) == 0) SetEnabled({kTextEdit}, true);
    if (IsTicked(kShadowCheck)) SetEnabled({kShadowColorButton}, true);
}

bool SignaturePage::ChooseImageFile() {
    QLineEdit* path = Control<QLineEdit>(kImageFileEdit);
    // The picture's own folder, the last folder used, else the user's pictures folder: a folder
    // that does not exist (the never-created default "ClipArt") would open the program's
    // folder with its name typed in.
    QStringList candidates;
    if (!path->text().isEmpty()) candidates << QFileInfo(path->text()).absolutePath();
    candidates << ToQString(Host().AppSettings().lastClipFolder)
               << QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) << QDir::homePath();
    QString start;
    // The first candidate that is an existing folder wins; if none is, the dialog starts with an
    // empty folder.
    for (const QString& folder : candidates)
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            start = folder;
            break;
        }
    QFileDialog dialog(this, Tr(kOpenCaption), start);
    dialog.setObjectName(QStringLiteral("ImageMarkDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails | QFileDialog::ReadOnly);
    dialog.setNameFilters(NameFiltersFrom(PhotoFilterText()));
    ShowFileColumnsWhole(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = dialog.selectedFiles().first();
    // The path must come back whole from the settings, and name this very file.
    engine::SignatureMark probe;
    SetMarkTexts(probe, chosen, QString());
    std::error_code error;
    if (!MarkCanKeep(chosen, QString()) || MarkSourceText(probe) != chosen ||
        !std::filesystem::is_regular_file(ToPath(chosen), error)) {
        ShowWarning(this, Tr(kPathNotKept).arg(chosen));
        return false;
    }
    SetShownText(path, chosen);
    // The folder is remembered for the next Browse, and a new picture starts at 100 for both
    // sizes.
    Host().AppSettings().lastClipFolder = ToUtf8(QFileInfo(chosen).absolutePath());
    SetNumber(Control<QLineEdit>(kImageWidthEdit), 100);
    SetNumber(Control<QLineEdit>(kImageHeightEdit), 100);
    return true;
}

bool SignaturePage::ChooseFont() {
    QLineEdit* edit = Control<QLineEdit>(kFontEdit);
    // Returns false when the user cancels or the face cannot be described, leaving the edit
    // unchanged.
    const std::optional<QString> chosen = ChooseMarkFont(this, edit->text());
    if (!chosen) return false;
    // A face the code page cannot hold puts the text into UTF-8 too, where it may not fit.
    if (!MarkCanKeep(Control<QLineEdit>(kTextEdit)->text(), *chosen)) {
        ShowWarning(this, Tr(kTextNotKept));
        return false;
    }
    SetShownText(edit, *chosen);
    return true;
}

std::optional<QString> ChooseMarkFont(QWidget* parent, const QString& current) {
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    // The edit shows UTF-8 whatever code page the mark keeps it in.
    const imaging::FontDescription parsed =
        imaging::ParseFontDescription(ToUtf8(current.left(kFontParseChars)), platform::CodePage::Utf8);
    const std::string& face = parsed.face;
    // A usual Windows face is shown as the installed face that draws it.
    const std::string shownFamily = platform::InstalledFamily(face);
    QFont initial(ToQString(shownFamily.empty() ? face : shownFamily));
    // A parsed size is used only when it is positive; otherwise the dialog keeps QFont's default
    // size.
    if (parsed.sizePoints > 0) initial.setPointSize(parsed.sizePoints);
    initial.setWeight(static_cast<QFont::Weight>(imaging::EffectiveWeight(parsed)));
    initial.setItalic(parsed.italic);

    QFontDialog dialog(initial, parent);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QFont chosen = dialog.selectedFont();
    // The point size is rounded, or derived from the pixel size when no point size is set. For
    // example, 16 px at 96 dpi gives 16*72/96 = 12 pt.
    const int size = chosen.pointSizeF() > 0 ? qRound(chosen.pointSizeF())
                                             : qRound(chosen.pixelSize() * 72.0 / parent->logicalDpiY());
    // Keeping the stand-in keeps the face the description named.
    const std::string family = ToUtf8(chosen.family()) == shownFamily && !face.empty() ? face : ToUtf8(chosen.family());
    // In the code page the mark will keep it in: the ANSI one where it holds the face.
    const platform::CodePage codePage =
        platform::AnsiCanHold(family, language) ? platform::AnsiCodePage(language) : platform::CodePage::Utf8;
    const auto description =
        imaging::BuildFontDescriptionAnsi(family, size, chosen.weight(), chosen.italic(), codePage);
    // A face the description cannot hold (a comma in its name) leaves the font as it was.
    if (!description) {
        ShowWarning(parent, Tr(kFontNotKept).arg(ToQString(family)));
        return std::nullopt;
    }
    return ToQString(platform::AnsiToUtf8(*description, codePage));
}

// The swatch's stored color is converted to a QColor for the dialog and back on acceptance;
// cancelling leaves the swatch unchanged and returns false.
bool SignaturePage::ChooseColor(int swatchId) {
    auto* swatch = Control<StaticColor>(swatchId);
    QColorDialog dialog(FromColorRef(swatch->Color()), this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    swatch->SetColor(ToColorRef(dialog.selectedColor()));
    return true;
}

// A modal help dialog listing the placeholders the text mark accepts.
void SignaturePage::ShowPlaceholderHelp() {
    HelpDialog help(HelpTopic::Placeholders, this);
    help.exec();
}

}  // namespace km::ui
