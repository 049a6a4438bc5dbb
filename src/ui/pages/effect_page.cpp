/*
 * Builds the Effect page and binds its controls to option fields by name, so FillFrom and ReadInto
 * can hand the whole page to FillFields and ReadFields. Filter switches sit beside colour
 * switches, with the rotation switches below. Blur and sharpening each get a read-only level edit
 * stepped by an UpDown whose bounds come from the field's limits. Brightness and contrast each get
 * a slider and a read-only signed text that mirrors it. ApplySwitches enables each dependent
 * control from its checkbox, both after a fill and on every click of those checkboxes, and the
 * auto-rotate switch asks the host to redo the selected photo.
 */
#include "ui/pages/effect_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "ui/controls/edit_read_only.h"
#include "ui/controls/up_down.h"
#include "ui/page_host.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr UiText kTitle{"Effect", "효과"};
constexpr UiText kFilterGroup{"Filter", "Filter"};
constexpr UiText kColorGroup{"Color", "Color"};
constexpr UiText kRotateGroup{"Rotate", "Rotate"};
constexpr UiText kBlur{"Blur Effect", "Blur 효과"};
constexpr UiText kBlurLevel{"Level (1~3):", "Level (1~3):"};
constexpr UiText kSharpen{"Sharpen Effect (Unsharp Mask)", "Sharpen 효과 (Unsharp Mask)"};
constexpr UiText kSharpenLevel{"Level (1~9):", "Level (1~9):"};
constexpr UiText kEmboss{"Emboss Effect", "Emboss 효과"};
constexpr UiText kAutoLevel{"Auto Level Effect", "Auto Level 효과"};
constexpr UiText kAutoContrast{"Auto Contrast Effect", "Auto Contrast 효과"};
constexpr UiText kNegative{"Negative Effect (Invert)", "Negative 효과 (Invert)"};
constexpr UiText kGrayscale{"Grayscale (B/W)", "Grayscale 변환 (흑백)"};
constexpr UiText kBrightness{"Brightness", "Brightness"};
constexpr UiText kContrast{"Contrast", "Contrast"};
constexpr UiText kRotate{"Rotate Image", "Rotate (회전)"};
constexpr UiText kNoAutoRotate{"Do not use Auto Rotate", "자동회전 기능 끔"};

constexpr int kLevelEditWidthPx = 26;
constexpr int kMirrorEditWidthPx = 34;
constexpr int kLevelIndentPx = 20;
constexpr int kBarMinWidthPx = 90;

}  // namespace

EffectPage::EffectPage(PageHost& host, QWidget* parent) : PageBase(host, parent) {
    setObjectName(QStringLiteral("438"));
    // Filter and colour side by side; the rotation switches fit one row below them.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 4, 8, 4);
    root->setSpacing(4);
    // The upper row holds the filter and colour groups; the rotate group goes under it in the root
    // layout.
    auto* upper = new QHBoxLayout;

    // Filter: a switch, and for blur and sharpening a level below it that only the arrows change.
    QGroupBox* filterGroup = MakeGroup(kFilterGroup);
    auto* filter = new QGridLayout(filterGroup);
    filter->setVerticalSpacing(2);
    // Column 0 stays empty in level rows, so its minimum width indents the level label under its
    // checkbox.
    filter->setColumnMinimumWidth(0, kLevelIndentPx);
    // Column 3 only receives the checkboxes' span, and its stretch takes the spare width so the
    // level edits stay narrow.
    filter->setColumnStretch(3, 1);
    int filterRow = 0;
    // Each call adds two rows: the checkbox across all four columns, then the label in column 1
    // and the edit with its arrows in column 2. filterRow therefore advances by two per call.
    const auto levelRows = [&](int checkId, std::string_view checkField, const UiText& check, const UiText& label,
                               int editId, int upDownId, std::string_view field) {
        filter->addWidget(Bind(MakeCheckBox(checkId, check), checkField), filterRow++, 0, 1, 4);
        filter->addWidget(MakeLabel(label), filterRow, 1);
        auto* edit = BindField(new EditReadOnly(this), field, editId);
        edit->setFixedWidth(kLevelEditWidthPx);
        // The arrows' bounds come from the option field's own minimum and maximum, converted to
        // int, not from the label text.
        const engine::OptionField& range = FieldNamed(field);
        auto* upDown = Named(new UpDown(*edit, static_cast<int>(range.minimum), static_cast<int>(range.maximum), this),
                             upDownId);
        // The arrows take the edit's height so the pair lines up as one control.
        upDown->setFixedHeight(edit->sizeHint().height());
        auto* pair = new QHBoxLayout;
        // Zero spacing makes the arrows sit directly against the edit.
        pair->setSpacing(0);
        pair->addWidget(edit);
        pair->addWidget(upDown);
        filter->addLayout(pair, filterRow++, 2);
    };
    levelRows(kBlurCheck, "blurEnabled", kBlur, kBlurLevel, kBlurLevelEdit, kBlurUpDown, "blurLevel");
    levelRows(kSharpenCheck, "sharpenEnabled", kSharpen, kSharpenLevel, kSharpenLevelEdit, kSharpenUpDown,
              "sharpenLevel");
    filter->addWidget(Bind(MakeCheckBox(kEmbossCheck, kEmboss), "embossEnabled"), filterRow++, 0, 1, 4);
    // A stretch row below the last switch keeps the filter rows packed at the top.
    filter->setRowStretch(filterRow, 1);
    upper->addWidget(filterGroup);

    // Colour: four switches, then brightness and contrast with their trackbars and values.
    QGroupBox* colorGroup = MakeGroup(kColorGroup);
    auto* color = new QGridLayout(colorGroup);
    color->setVerticalSpacing(2);
    int row = 0;
    // Only the first tuple names std::tuple; the other braced entries take its type. Each switch
    // spans all three colour columns.
    for (const auto& [id, text, field] :
         {std::tuple{kAutoLevelCheck, kAutoLevel, "autoLevel"}, {kAutoContrastCheck, kAutoContrast, "autoContrast"},
          {kNegativeCheck, kNegative, "negative"}, {kGrayscaleCheck, kGrayscale, "grayscale"}})
        color->addWidget(Bind(MakeCheckBox(id, text), field), row++, 0, 1, 3);
    // Each of these rows holds the checkbox in column 0, the slider in column 1 and the mirrored
    // value in column 2.
    for (const auto& [checkId, checkField, text, barId, textId, field] :
         {std::tuple{kBrightnessCheck, "brightnessEnabled", kBrightness, kBrightnessBar, kBrightnessText, "brightness"},
          {kContrastCheck, "contrastEnabled", kContrast, kContrastBar, kContrastText, "contrast"}}) {
        color->addWidget(Bind(MakeCheckBox(checkId, text), checkField), row, 0);
        auto* bar = BindField(new QSlider(Qt::Horizontal, this), field, barId);
        bar->setMinimumWidth(kBarMinWidthPx);
        color->addWidget(bar, row, 1);
        // The mirror gets only an id and no field, so it is written here and in FillFrom and never
        // read back into the options.
        auto* mirror = Named(new EditReadOnly(this), textId);
        mirror->setFixedWidth(kMirrorEditWidthPx);
        color->addWidget(mirror, row, 2);
        // The mirror updates on every slider move, formatted by SignedText.
        connect(bar, &QSlider::valueChanged, mirror, [mirror](int value) { mirror->setText(SignedText(value)); });
        ++row;
    }
    // Column 1 takes the spare width, so the sliders grow and the mirrors keep their fixed width.
    color->setColumnStretch(1, 1);
    color->setRowStretch(row, 1);
    // The stretch factor lets the colour group take the row's spare width instead of the filter
    // group.
    upper->addWidget(colorGroup, 1);
    root->addLayout(upper, 1);

    QGroupBox* rotateGroup = MakeGroup(kRotateGroup);
    auto* rotate = new QHBoxLayout(rotateGroup);
    rotate->addWidget(Bind(MakeCheckBox(kRotateCheck, kRotate), "rotateEnabled"));
    rotate->addWidget(Bind(MakeDropList(kRotationList), "rotation"));
    rotate->addSpacing(16);
    rotate->addWidget(Bind(MakeCheckBox(kNoAutoRotateCheck, kNoAutoRotate), "noAutoRotate"));
    rotate->addStretch(1);
    root->addWidget(rotateGroup);

    // clicked comes only from the user, so FillFrom calls ApplySwitches itself after setting the
    // boxes.
    for (const int id : {kBlurCheck, kSharpenCheck, kRotateCheck, kBrightnessCheck, kContrastCheck})
        connect(Control<QCheckBox>(id), &QCheckBox::clicked, this, &EffectPage::ApplySwitches);
    // The host redoes the selected photo at once instead of waiting for another list selection.
    connect(Control<QCheckBox>(kNoAutoRotateCheck), &QCheckBox::clicked, this, [this] { Host().RefreshSelectedPhoto(); });
}

QString EffectPage::Title() const { return Tr(kTitle); }

void EffectPage::FillFrom(const engine::ConversionOptions& options) {
    FillFields(*this, options);
    // The values beside the trackbars show them even when the fill did not move the bars.
    Control<QLineEdit>(kBrightnessText)->setText(SignedText(options.brightness));
    Control<QLineEdit>(kContrastText)->setText(SignedText(options.contrast));
    // The fill sets check states without emitting clicked, so the enable states are brought in
    // line here.
    ApplySwitches();
}

// Only bound fields are read; the mirrors and enable states stay on the page.
void EffectPage::ReadInto(engine::ConversionOptions& options) const { ReadFields(*this, options); }

// Emboss, auto level, auto contrast, negative, greyscale and the auto-rotate switch govern no
// other control, so they do not appear here.
void EffectPage::ApplySwitches() {
    SetEnabled({kBlurLevelEdit, kBlurUpDown}, IsTicked(kBlurCheck));
    SetEnabled({kSharpenLevelEdit, kSharpenUpDown}, IsTicked(kSharpenCheck));
    SetEnabled({kRotationList}, IsTicked(kRotateCheck));
    SetEnabled({kBrightnessBar, kBrightnessText}, IsTicked(kBrightnessCheck));
    SetEnabled({kContrastBar, kContrastText}, IsTicked(kContrastCheck));
}

}  // namespace km::ui
