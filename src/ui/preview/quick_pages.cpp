/*
 * Builds the four quick pages of the preview window and wires each control so that a change goes
 * straight into the main window's conversion options or preview settings. Pages keep no pointers
 * to their controls: each control gets its numeric id as its object name through Named, and
 * Control finds it again by that id. Fill copies the options into the controls with filling_ set,
 * so handlers driven by value-change signals skip writing back, while Quiet() stops every handler
 * during the preview's initialisation. After a change a handler renders through Render() or the
 * worker, then runs the main window's fill step or signature fill step so its own pages show the
 * same values.
 */
#include "ui/preview/quick_pages.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <initializer_list>

#include "engine/engine_texts.h"
#include "engine/text_format.h"
#include "imaging/font_description.h"
#include "skins/skin_catalogue.h"
#include "skins/skin_folder.h"
#include "ui/application.h"
#include "ui/controls/bitmap_button.h"
#include "ui/controls/edit_read_only.h"
#include "ui/controls/my_combo_box.h"
#include "ui/controls/skin_combo_box.h"
#include "ui/controls/static_color.h"
#include "ui/controls/up_down.h"
#include "ui/dialogs/message_box.h"
#include "ui/main_window.h"
#include "ui/pages/page_base.h"
#include "ui/pages/signature_page.h"
#include "ui/preview/preview_dialog.h"
#include "ui/preview/preview_texts.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

// Page size in dialog units, converted through DialogUnitsX/Y. The Korean template is narrower:
// 259 units wide instead of 302.
constexpr int kPageWidthUnits = 302, kKoreanPageWidthUnits = 259, kPageHeightUnits = 34;
// Width of the "..." choose buttons, in pixels rather than dialog units.
constexpr int kChooseButtonPx = 26;
constexpr QSize kSwatchSize{30, 18};
constexpr QSize kRotateButtonSize{31, 25};

// Creating the layout with the page as parent installs it as the page's layout. Margins are 6 left
// and right, 4 at the top and 2 at the bottom.
QVBoxLayout* Rows(QWidget* page) {
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(6, 4, 6, 2);
    rows->setSpacing(4);
    return rows;
}

// The new row is owned by rows once it is added, so callers need only fill it.
QHBoxLayout* Row(QVBoxLayout* rows) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    rows->addLayout(row);
    return row;
}

// Ids with no control on this page are skipped, because Control returns nullptr for them. This
// lets the pages share one helper.
void Enable(const QuickPage& page, std::initializer_list<int> ids, bool on) {
    for (const int id : ids)
        if (QWidget* control = page.Control(id)) control->setEnabled(on);
}

// A swatch in a sunken border, so that a colour like the page's own still shows as a box.
QWidget* Framed(StaticColor* swatch, QWidget* parent) {
    // Adding the swatch to the frame's layout reparents it to the frame.
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    // A Plain box draws its line in the foreground colour, so this style sheet makes the border
    // grey.
    frame->setStyleSheet(QStringLiteral("QFrame { color: #808080; }"));
    auto* inside = new QHBoxLayout(frame);
    // A one-pixel gap between the border and the swatch.
    inside->setContentsMargins(1, 1, 1, 1);
    swatch->setFixedSize(kSwatchSize);
    inside->addWidget(swatch);
    return frame;
}

// Loads from the Qt resource path ":/art/<name>.png". An unknown name gives a null pixmap.
QPixmap ArtPicture(const char* name) { return QPixmap(QStringLiteral(":/art/%1.png").arg(QString::fromLatin1(name))); }

}  // namespace

// --- shared ------------------------------------------------------------------------------

QuickPage::QuickPage(PreviewDialog& preview, QWidget* parent) : QWidget(parent), preview_(preview) {
    // The template's height at least; its width is only preferred, so that a narrow window
    // (a small screen at a large scale) can give the pages less, down to what their rows need.
    setMinimumHeight(DialogUnitsY(kPageHeightUnits));
}

// expandedTo keeps the larger value in each dimension. For example, rows that need 500 px keep
// 500, even if the template converts to 450 px.
QSize QuickPage::sizeHint() const {
    const int units = IsKorean() ? kKoreanPageWidthUnits : kPageWidthUnits;
    return QWidget::sizeHint().expandedTo(QSize(DialogUnitsX(units), DialogUnitsY(kPageHeightUnits)));
}

MainWindow& QuickPage::Main() const { return preview_.Main(); }

// True while the preview dialog is initialising.
bool QuickPage::Quiet() const { return preview_.Initialising(); }

// Because of this check, handlers can call Render() unconditionally.
void QuickPage::Render() const {
    if (!Quiet()) preview_.Render();
}

// On every show, a non-Korean page sets PageFont on itself and on each descendant, since
// findChildren searches recursively. Korean pages keep the font they inherit.
void QuickPage::showEvent(QShowEvent* event) {
    if (!IsKorean()) {
        const QFont font = PageFont();
        setFont(font);
        for (QWidget* child : findChildren<QWidget*>()) child->setFont(font);
    }
    QWidget::showEvent(event);
}

// --- frame and effects -------------------------------------------------------------------

QuickFramePage::QuickFramePage(PreviewDialog& preview, QWidget* parent) : QuickPage(preview, parent) {
    QVBoxLayout* rows = Rows(this);
    QHBoxLayout* top = Row(rows);
    top->addWidget(new QLabel(Tr(kTextQuickFrame), this));
    // Named kSkinList so that Fill and the take-back in FrameChosen can find it again.
    auto* skins = Named(new SkinComboBox(this), kSkinList);
    skins->setMinimumWidth(260);
    // The stretch of 1 gives the frame list the row's spare width.
    top->addWidget(skins, 1);
    QHBoxLayout* bottom = Row(rows);
    auto* sharpen = Named(new QCheckBox(Tr(kTextQuickSharpen), this), kSharpenCheck);
    bottom->addWidget(sharpen);
    bottom->addWidget(new QLabel(Tr(kTextQuickLevel), this));
    auto* level = Named(new EditReadOnly(this), kSharpenLevel);
    level->setFixedWidth(28);
    bottom->addWidget(level);
    // The arrows drive the read-only edit by reference and hold it between 1 and 9. The level
    // handler reads the edit's text, not the arrows.
    auto* upDown = Named(new UpDown(*level, 1, 9, this), kLevelUpDown);
    bottom->addWidget(upDown);
    bottom->addSpacing(10);
    // Each effect check is paired with its caption. Their ids must exist before the effect helper
    // below connects them.
    for (const auto& [id, text] : {std::pair{kAutoLevelCheck, kTextQuickAutoLevel}, {kAutoContrastCheck, kTextQuickAutoContrast},
                                   {kGrayscaleCheck, kTextQuickGrayscale}})
        bottom->addWidget(Named(new QCheckBox(Tr(text), this), id));
    bottom->addStretch(1);
    top->addStretch(0);

    // currentIndexChanged also fires when Fill sets the index or reloads the catalogue; filling_
    // keeps those from counting as a choice.
    connect(skins, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_) FrameChosen(index);
    });
    // clicked comes only from the user, not from setChecked, so Fill does not trigger this
    // handler. The level edit and arrows follow the flag.
    connect(sharpen, &QCheckBox::clicked, this, [this](bool on) {
        if (Quiet()) return;
        Main().Options().sharpenEnabled = on ? 1 : 0;
        Enable(*this, {kSharpenLevel, kLevelUpDown}, on);
        Render();
        Main().RunFillStep();
    });
    // textChanged fires on every setText, including those from the arrows and from Fill. Only six
    // characters are parsed, and a non-number gives 0; for example, "7" stores 7.
    connect(level, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (filling_ || Quiet()) return;
        Main().Options().sharpenLevel = text.left(6).toInt();
        Render();
        Main().RunFillStep();
    });
    // Binds a check to an int member of ConversionOptions through a member pointer, so that one
    // handler serves all three effects with 1 or 0.
    const auto effect = [this](int id, int engine::ConversionOptions::*field) {
        connect(Control<QCheckBox>(id), &QCheckBox::clicked, this, [this, field](bool on) {
            if (Quiet()) return;
            Main().Options().*field = on ? 1 : 0;
            Render();
            Main().RunFillStep();
        });
    };
    effect(kAutoLevelCheck, &engine::ConversionOptions::autoLevel);
    effect(kAutoContrastCheck, &engine::ConversionOptions::autoContrast);
    effect(kGrayscaleCheck, &engine::ConversionOptions::grayscale);
}

QString QuickFramePage::Title() const { return Tr(kTextQuickFrameTitle); }

// filling_ covers the level edit and the skin list, whose signals fire on programmatic changes.
void QuickFramePage::Fill() {
    filling_ = true;
    const engine::ConversionOptions& options = Main().Options();
    Control<QCheckBox>(kAutoLevelCheck)->setChecked(options.autoLevel != 0);
    Control<QCheckBox>(kAutoContrastCheck)->setChecked(options.autoContrast != 0);
    Control<QCheckBox>(kGrayscaleCheck)->setChecked(options.grayscale != 0);
    Control<QCheckBox>(kSharpenCheck)->setChecked(options.sharpenEnabled != 0);
    Enable(*this, {kSharpenLevel, kLevelUpDown}, options.sharpenEnabled != 0);
    Control<UpDown>(kLevelUpDown)->SetValue(options.sharpenLevel);
    auto* skins = Control<SkinComboBox>(kSkinList);
    // The catalogue is loaded in the current UI language before the index is set, since the list's
    // entries come from it.
    skins->SetCatalogue(Main().Catalogue(), platform::CurrentUiLanguage());
    skins->setCurrentIndex(options.frameIndex);
    filling_ = false;
}

void QuickFramePage::FrameChosen(int index) {
    if (Quiet()) return;
    engine::ConversionOptions& options = Main().Options();
    const auto& skins = Main().Catalogue().skins;
    // Ignores indices outside the catalogue, for example -1 while the list is cleared.
    if (index < 0 || index >= static_cast<int>(skins.size())) return;
    // The old values are kept so that takeBack can restore them.
    const int oldIndex = options.frameIndex;
    const std::string oldFile = options.frameFile;
    options.frameIndex = index;
    // Index 0 means no frame, so the file is empty; any other entry uses its definition path.
    options.frameFile = index == 0 ? std::string() : skins[index].definitionPath.string();
    // A frame that gives no picture is taken back, now (through the progress window) or when
    // the rendering on the worker ends.
    const auto takeBack = [this, oldIndex, oldFile](engine::ConvertResult status) {
        if (status != engine::ConvertResult::Cancelled && status != engine::ConvertResult::Skipped) return;
        engine::ConversionOptions& options = Main().Options();
        options.frameIndex = oldIndex;
        options.frameFile = oldFile;
        {
            // The blocker stops currentIndexChanged, so restoring the index does not call
            // FrameChosen again. It stops blocking at the closing brace.
            const QSignalBlocker quiet(Control<QComboBox>(kSkinList));
            Control<QComboBox>(kSkinList)->setCurrentIndex(oldIndex);
        }
        // A warning is shown only for a skipped frame; a cancelled one is restored silently.
        if (status == engine::ConvertResult::Skipped) ShowWarning(this, Tr(kTextWrongFrameFile));
        // The picture shown is the one with the frame that works.
        Preview().RenderViaWorker();
        Main().RunFillStep();
    };
    // The status returned at once passes through the same check as the later callback, so an
    // immediate Cancelled or Skipped restores the frame before this line returns.
    takeBack(Preview().RenderViaWorker(takeBack));
    Main().RunFillStep();
}

// --- colour and rotation -----------------------------------------------------------------

QuickColorPage::QuickColorPage(PreviewDialog& preview, QWidget* parent) : QuickPage(preview, parent) {
    // Two columns: the tone rows on the left take the spare width, and the rotation group sits on
    // the right.
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(6, 2, 6, 2);
    columns->setSpacing(10);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(4);
    columns->addLayout(rows, 1);
    // Builds one check/slider/value row and wires it. The slider runs from -30 to 30.
    const auto tone = [&](int checkId, const UiText& text, int sliderId, int textId) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* check = Named(new QCheckBox(Tr(text), this), checkId);
        check->setMinimumWidth(90);
        row->addWidget(check);
        auto* slider = Named(new QSlider(Qt::Horizontal, this), sliderId);
        slider->setRange(-30, 30);
        row->addWidget(slider, 1);
        auto* value = Named(new EditReadOnly(this), textId);
        value->setFixedWidth(36);
        value->setAlignment(Qt::AlignRight);
        row->addWidget(value);
        rows->addLayout(row);
        // Only kBrightnessCheck selects the brightness flag; the contrast call takes the other
        // branch.
        connect(check, &QCheckBox::clicked, this, [this, checkId, sliderId, textId](bool on) {
            if (Quiet()) return;
            engine::ConversionOptions& options = Main().Options();
            (checkId == kBrightnessCheck ? options.brightnessEnabled : options.contrastEnabled) = on ? 1 : 0;
            Enable(*this, {sliderId, textId}, on);
            Render();
            Main().RunFillStep();
        });
        // valueChanged also fires when Fill moves the slider, so SliderMoved checks filling_
        // itself.
        connect(slider, &QSlider::valueChanged, this, [this, sliderId] { SliderMoved(sliderId); });
    };
    tone(kBrightnessCheck, kTextQuickBrightness, kBrightnessSlider, kBrightnessText);
    tone(kContrastCheck, kTextQuickContrast, kContrastSlider, kContrastText);

    auto* group = new QGroupBox(Tr(kTextQuickRotate), this);
    auto* buttons = new QHBoxLayout(group);
    buttons->setContentsMargins(8, 2, 8, 4);
    buttons->setSpacing(6);
    struct Turning {
        int id;
        const char* up;
        const char* down;
        int degrees;
        UiText tip;  // the buttons show only a picture
    };
    // Counter-clockwise is passed as 270, that is, three quarter turns clockwise. Each entry also
    // gives the pictures for the button's up and down states.
    for (const Turning& t : {Turning{kClockwiseButton, "rotate-cw90-up", "rotate-cw90-down", 90, kToolTipTurnClockwise},
                             Turning{kCounterClockwiseButton, "rotate-ccw90-up", "rotate-ccw90-down", 270,
                                     kToolTipTurnCounterClockwise},
                             Turning{kHalfTurnButton, "rotate-180-up", "rotate-180-down", 180, kToolTipTurnHalf}}) {
        auto* button = Named(new BitmapButton(ArtPicture(t.up), ArtPicture(t.down), {}, {}, group), t.id);
        button->setFixedSize(kRotateButtonSize);
        button->setToolTip(Tr(t.tip));
        // The accessible name repeats the tooltip, since the button shows no text.
        button->setAccessibleName(Tr(t.tip));
        buttons->addWidget(button);
        // degrees is captured by value because t only lives for one loop pass.
        connect(button, &QAbstractButton::clicked, this, [this, degrees = t.degrees] { Turn(degrees); });
    }
    columns->addWidget(group);
}

QString QuickColorPage::Title() const { return Tr(kTextQuickColorTitle); }

void QuickColorPage::Fill() {
    filling_ = true;
    const engine::ConversionOptions& options = Main().Options();
    for (const auto& [check, slider, text, enabled, value] :
         {std::tuple{kBrightnessCheck, kBrightnessSlider, kBrightnessText, options.brightnessEnabled, options.brightness},
          std::tuple{kContrastCheck, kContrastSlider, kContrastText, options.contrastEnabled, options.contrast}}) {
        // The slider is set first. The explicit setText below covers an unchanged value, when
        // valueChanged does not fire.
        Control<QSlider>(slider)->setValue(value);
        Control<QLineEdit>(text)->setText(SignedText(value));
        Control<QCheckBox>(check)->setChecked(enabled != 0);
        Enable(*this, {slider, text}, enabled != 0);
    }
    filling_ = false;
}

// The text always follows the slider, even while filling or quiet. Only the write-back is skipped
// then.
void QuickColorPage::SliderMoved(int id) {
    const int textId = id == kBrightnessSlider ? kBrightnessText : kContrastText;
    const int value = Control<QSlider>(id)->value();
    Control<QLineEdit>(textId)->setText(SignedText(value));
    if (filling_ || Quiet()) return;
    engine::ConversionOptions& options = Main().Options();
    int& field = id == kBrightnessSlider ? options.brightness : options.contrast;
    // An unchanged value renders nothing. For example, Fill setting the slider to the stored value
    // returns here.
    if (field == value) return;
    field = value;
    Render();
    Main().RunFillStep();
}

// Turns the converter's preview by the given degrees and renders through the worker; the
// conversion options are not touched.
void QuickColorPage::Turn(int degrees) {
    if (Quiet()) return;
    Main().Converter().TurnPreview(degrees);
    Preview().RenderViaWorker();
}

// --- text mark ---------------------------------------------------------------------------

QuickTextPage::QuickTextPage(PreviewDialog& preview, QWidget* parent) : QuickPage(preview, parent) {
    QVBoxLayout* rows = Rows(this);
    QHBoxLayout* top = Row(rows);
    auto* tabs = Named(new QComboBox(this), kTextList);
    // Four text marks, captioned "Text 1" to "Text 4".
    for (int i = 1; i <= 4; ++i) tabs->addItem(ToQString(engine::FormatText(kTextQuickTextItem(), i)));
    top->addWidget(tabs);
    top->addWidget(new QLabel(Tr(kTextQuickType), this));
    auto* types = Named(new MyComboBox(this), kTypeList);
    // Type index 0 is the only type with free text: the edit and Apply are enabled just for it,
    // here and in SetUseRule.
    for (const UiText& type : engine::kMarkTextClassNames) types->addItem(Tr(type));
    types->setFixedWidth(96);
    top->addWidget(types);
    auto* text = Named(new QLineEdit(this), kTextEdit);
    top->addWidget(text, 1);
    auto* apply = Named(new QPushButton(Tr(kTextQuickApply), this), kApplyButton);
    // With auto-default off, a focused button does not become the dialog's default for Enter.
    apply->setAutoDefault(false);
    top->addWidget(apply);

    QHBoxLayout* bottom = Row(rows);
    auto* use = Named(new QCheckBox(Tr(kTextQuickUseText), this), kUseCheck);
    bottom->addWidget(use);
    bottom->addWidget(new QLabel(Tr(kTextQuickFont), this));
    auto* font = Named(new EditReadOnly(this), kFontEdit);
    bottom->addWidget(font, 1);
    RefuseUnkeptMarkText(text, font);
    // Makes a narrow "..." button named by the given id.
    const auto choose = [this](int id) {
        auto* button = Named(new QPushButton(QStringLiteral("..."), this), id);
        button->setAutoDefault(false);
        button->setFixedWidth(kChooseButtonPx);
        return button;
    };
    bottom->addWidget(choose(kFontButton));
    bottom->addSpacing(4);
    bottom->addWidget(new QLabel(Tr(kTextQuickColor), this));
    // Builds the colour and shadow-colour pairs, and puts the shadow check before the second pair.
    for (const auto& [swatchId, buttonId] : {std::pair{kColorSwatch, kColorButton}, {kShadowColorSwatch, kShadowColorButton}}) {
        if (swatchId == kShadowColorSwatch) {
            bottom->addSpacing(4);
            bottom->addWidget(Named(new QCheckBox(Tr(kTextQuickShadow), this), kShadowCheck));
        }
        bottom->addWidget(Framed(Named(new StaticColor(this), swatchId), this));
        bottom->addWidget(choose(buttonId));
    }

    // Stores the tab, then refills the controls from that tab's mark.
    connect(tabs, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        Main().Options().textMarkTab = index;
        FillText();
        Main().RunSignatureFillStep();
    });
    connect(types, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        Enable(*this, {kTextEdit, kApplyButton}, index == 0);
        // Text marks sit at the odd slots of marks and markEnabled: tab 0 uses slot 1, and tab 3
        // uses slot 7.
        Main().Options().marks[2 * Main().Options().textMarkTab + 1].markTextClass = index;
        AfterChange();
    });
    // FillText clears filling_ when it ends, so AfterChange still renders.
    connect(use, &QCheckBox::clicked, this, [this](bool on) {
        engine::ConversionOptions& options = Main().Options();
        options.markEnabled[2 * options.textMarkTab + 1] = on ? 1 : 0;
        FillText();
        AfterChange();
    });
    connect(apply, &QPushButton::clicked, this, &QuickTextPage::ApplyText);
    connect(Control<QCheckBox>(kShadowCheck), &QCheckBox::clicked, this, [this](bool on) {
        engine::ConversionOptions& options = Main().Options();
        options.marks[2 * options.textMarkTab + 1].markShadow = on ? 1 : 0;
        Enable(*this, {kShadowColorButton}, on);
        AfterChange();
    });
    connect(Control<QPushButton>(kFontButton), &QPushButton::clicked, this, [this] {
        auto* edit = Control<QLineEdit>(kFontEdit);
        // An empty optional means the font dialog was cancelled, which leaves everything
        // unchanged.
        const std::optional<QString> chosen = ChooseMarkFont(this, edit->text());
        if (!chosen) return;
        engine::ConversionOptions& options = Main().Options();
        engine::SignatureMark& mark = options.marks[2 * options.textMarkTab + 1];
        // A face the code page cannot hold puts the text into UTF-8 too, where it may not fit.
        if (!MarkCanKeep(MarkSourceText(mark), *chosen)) {
            ShowWarning(this, MarkTextNotKeptMessage());
            return;
        }
        edit->setText(*chosen);
        // Cursor at 0 shows the start of a long font description.
        edit->setCursorPosition(0);
        // Keeps the mark's source text and stores it with the new font.
        SetMarkTexts(mark, MarkSourceText(mark), *chosen);
        AfterChange();
    });
    connect(Control<QPushButton>(kColorButton), &QPushButton::clicked, this, [this] { ChooseColor(kColorSwatch); });
    connect(Control<QPushButton>(kShadowColorButton), &QPushButton::clicked, this,
            [this] { ChooseColor(kShadowColorSwatch); });
}

QString QuickTextPage::Title() const { return Tr(kTextQuickTextTitle); }

void QuickTextPage::Fill() {
    FillText();
    Main().RunSignatureFillStep();
}

void QuickTextPage::FillText() {
    filling_ = true;
    const engine::ConversionOptions& options = Main().Options();
    // The tab is clamped to 0..3, so the mark index stays between 1 and 7.
    const int tab = std::clamp(options.textMarkTab, 0, 3);
    const engine::SignatureMark& mark = options.marks[2 * tab + 1];
    const bool inUse = options.markEnabled[2 * tab + 1] != 0;
    // Setting the tab index fires currentIndexChanged, which filling_ blocks.
    Control<QComboBox>(kTextList)->setCurrentIndex(tab);
    Control<QCheckBox>(kUseCheck)->setText(ToQString(engine::FormatText(kTextQuickUseTextFormat(), tab + 1)));
    Control<QCheckBox>(kUseCheck)->setChecked(inUse);
    Control<QLineEdit>(kTextEdit)->setText(MarkSourceText(mark));
    Control<QLineEdit>(kFontEdit)->setText(MarkFontText(mark));
    Control<QLineEdit>(kFontEdit)->setCursorPosition(0);
    // The type handler is blocked here, so SetUseRule below applies its enabling rule instead.
    Control<QComboBox>(kTypeList)->setCurrentIndex(mark.markTextClass);
    Control<StaticColor>(kColorSwatch)->SetColor(mark.markColor);
    Control<StaticColor>(kShadowColorSwatch)->SetColor(mark.markShadowColor);
    Control<QCheckBox>(kShadowCheck)->setChecked(mark.markShadow != 0);
    SetUseRule(inUse);
    filling_ = false;
}

// All mark controls follow the use flag first. Then, with the mark in use, a non-zero type turns
// off only the edit (Apply stays on), and a mark with no shadow turns off the shadow-colour
// button. For example, type 2 with the shadow off leaves the edit and the shadow-colour button off
// and the rest on.
void QuickTextPage::SetUseRule(bool inUse) {
    Enable(*this, {kTextEdit, kTypeList, kFontEdit, kShadowCheck, kFontButton, kColorButton, kShadowColorButton,
                   kApplyButton},
           inUse);
    if (!inUse) return;
    const engine::ConversionOptions& options = Main().Options();
    const engine::SignatureMark& mark = options.marks[2 * std::clamp(options.textMarkTab, 0, 3) + 1];
    if (mark.markTextClass != 0) Enable(*this, {kTextEdit}, false);
    if (mark.markShadow == 0) Enable(*this, {kShadowColorButton}, false);
}

// Nothing renders while controls are being filled.
void QuickTextPage::AfterChange() {
    if (filling_) return;
    Render();
    Main().RunSignatureFillStep();
}

// The edit has no handler of its own, so typed text reaches the mark only through Apply, which
// keeps the mark's current font.
void QuickTextPage::ApplyText() {
    engine::ConversionOptions& options = Main().Options();
    engine::SignatureMark& mark = options.marks[2 * options.textMarkTab + 1];
    SetMarkTexts(mark, Control<QLineEdit>(kTextEdit)->text(), MarkFontText(mark));
    AfterChange();
}

void QuickTextPage::ChooseColor(int swatchId) {
    auto* swatch = Control<StaticColor>(swatchId);
    // A non-native dialog named "ColorDialog". Cancelling changes neither the swatch nor the mark.
    QColorDialog dialog(FromColorRef(swatch->Color()), this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return;
    swatch->SetColor(ToColorRef(dialog.selectedColor()));
    engine::ConversionOptions& options = Main().Options();
    engine::SignatureMark& mark = options.marks[2 * options.textMarkTab + 1];
    (swatchId == kColorSwatch ? mark.markColor : mark.markShadowColor) = swatch->Color();
    AfterChange();
}

// --- preview options ---------------------------------------------------------------------

QuickOptionPage::QuickOptionPage(PreviewDialog& preview, QWidget* parent) : QuickPage(preview, parent) {
    QVBoxLayout* rows = Rows(this);
    QHBoxLayout* top = Row(rows);
    auto* fit = Named(new QCheckBox(Tr(kTextQuickFit), this), kFitCheck);
    auto* exif = Named(new QCheckBox(Tr(kTextQuickViewExif), this), kViewExifCheck);
    top->addWidget(fit);
    top->addSpacing(10);
    top->addWidget(exif);
    top->addStretch(1);
    QHBoxLayout* bottom = Row(rows);
    auto* edit = Named(new QCheckBox(Tr(kTextQuickEditMarks), this), kEditMarksCheck);
    auto* background = Named(new QCheckBox(Tr(kTextQuickBackground), this), kBackgroundCheck);
    auto* swatch = Named(new StaticColor(this), kColorSwatch);
    auto* choose = Named(new QPushButton(QStringLiteral("..."), this), kColorButton);
    choose->setAutoDefault(false);
    choose->setFixedWidth(kChooseButtonPx);
    bottom->addWidget(edit);
    bottom->addSpacing(10);
    bottom->addWidget(background);
    bottom->addWidget(Framed(swatch, this));
    bottom->addWidget(choose);
    bottom->addStretch(1);

    // prefs binds to the main window's settings object, so every lambda that captures it writes
    // there directly.
    settings::PreviewOptions& prefs = Main().AppSettings().preview;
    connect(fit, &QCheckBox::clicked, this, [this, &prefs](bool on) {
        if (Quiet()) return;
        prefs.fitOnScreen = on ? 1 : 0;
        // Turning fit on resets the scroll position before the preview follows the fit setting.
        if (on) Preview().ResetScroll();
        Preview().FollowFitOption();
    });
    connect(edit, &QCheckBox::clicked, this, [this, &prefs](bool on) {
        if (Quiet()) return;
        prefs.editMarks = on ? 1 : 0;
        // Edit mode only needs a repaint, not a new rendering.
        Preview().update();
    });
    connect(exif, &QCheckBox::clicked, this, [this, &prefs](bool on) {
        if (Quiet()) return;
        prefs.viewExif = on ? 1 : 0;
        // The Exif panel changes the preview's layout before it repaints.
        Preview().Layout(false, on);
        Preview().update();
    });
    connect(background, &QCheckBox::clicked, this, [this, &prefs](bool on) {
        if (Quiet()) return;
        prefs.backgroundOn = on ? 1 : 0;
        // The swatch and its button follow the background switch.
        Enable(*this, {kColorButton, kColorSwatch}, on);
        Preview().update();
    });
    // No Quiet check here. The colour is stored even while the background is off.
    connect(choose, &QPushButton::clicked, this, [this, &prefs, swatch] {
        QColorDialog dialog(FromColorRef(swatch->Color()), this);
        dialog.setObjectName(QStringLiteral("ColorDialog"));
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted) return;
        swatch->SetColor(ToColorRef(dialog.selectedColor()));
        prefs.backgroundColor = swatch->Color();
        Preview().update();
    });
}

QString QuickOptionPage::Title() const { return Tr(kTextQuickOptionTitle); }

// Only clicked signals are connected on this page, so filling needs no filling_ guard.
void QuickOptionPage::Fill() {
    const settings::PreviewOptions& prefs = Main().AppSettings().preview;
    Control<QCheckBox>(kFitCheck)->setChecked(prefs.fitOnScreen != 0);
    Control<QCheckBox>(kEditMarksCheck)->setChecked(prefs.editMarks != 0);
    Control<QCheckBox>(kViewExifCheck)->setChecked(prefs.viewExif != 0);
    Control<QCheckBox>(kBackgroundCheck)->setChecked(prefs.backgroundOn != 0);
    Control<StaticColor>(kColorSwatch)->SetColor(prefs.backgroundColor);
    Enable(*this, {kColorButton, kColorSwatch}, prefs.backgroundOn != 0);
}

}  // namespace km::ui
