#include "ui/pages/effect_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "engine/engine_texts.h"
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
constexpr int kLevelChars = 2;
constexpr int kLevelIndentPx = 20;
constexpr int kBarMinWidthPx = 90;

}  // namespace

int RotationIndexFor(int code) {
    for (std::size_t i = 0; i < engine::kRotationItems.size(); ++i)
        if (engine::kRotationItems[i].code == code) return static_cast<int>(i);
    return 0;
}

EffectPage::EffectPage(PageHost& host, QWidget* parent) : PageBase(host, parent) {
    setObjectName(QStringLiteral("438"));
    // Filter and colour side by side; the rotation switches fit one row below them.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 4, 8, 4);
    root->setSpacing(4);
    auto* upper = new QHBoxLayout;

    // Filter: a switch, and for blur and sharpening a level below it that only the arrows change.
    QGroupBox* filterGroup = MakeGroup(kFilterGroup);
    auto* filter = new QGridLayout(filterGroup);
    filter->setVerticalSpacing(2);
    filter->setColumnMinimumWidth(0, kLevelIndentPx);
    filter->setColumnStretch(3, 1);
    int filterRow = 0;
    const auto levelRows = [&](int checkId, const UiText& check, const UiText& label, int editId, int upDownId,
                               std::string_view field) {
        filter->addWidget(MakeCheckBox(checkId, check), filterRow++, 0, 1, 4);
        filter->addWidget(MakeLabel(label), filterRow, 1);
        auto* edit = Named(new EditReadOnly(this), editId);
        edit->setMaxLength(kLevelChars);
        edit->setFixedWidth(kLevelEditWidthPx);
        const engine::OptionField& range = FieldNamed(field);
        auto* upDown = Named(new UpDown(*edit, static_cast<int>(range.minimum), static_cast<int>(range.maximum), this),
                             upDownId);
        upDown->setFixedHeight(edit->sizeHint().height());
        auto* pair = new QHBoxLayout;
        pair->setSpacing(0);
        pair->addWidget(edit);
        pair->addWidget(upDown);
        filter->addLayout(pair, filterRow++, 2);
    };
    levelRows(kBlurCheck, kBlur, kBlurLevel, kBlurLevelEdit, kBlurUpDown, "blurLevel");
    levelRows(kSharpenCheck, kSharpen, kSharpenLevel, kSharpenLevelEdit, kSharpenUpDown, "sharpenLevel");
    filter->addWidget(MakeCheckBox(kEmbossCheck, kEmboss), filterRow++, 0, 1, 4);
    filter->setRowStretch(filterRow, 1);
    upper->addWidget(filterGroup);

    // Colour: four switches, then brightness and contrast with their trackbars and values.
    QGroupBox* colorGroup = MakeGroup(kColorGroup);
    auto* color = new QGridLayout(colorGroup);
    color->setVerticalSpacing(2);
    int row = 0;
    for (const auto& [id, text] : {std::pair{kAutoLevelCheck, kAutoLevel}, {kAutoContrastCheck, kAutoContrast},
                                   {kNegativeCheck, kNegative}, {kGrayscaleCheck, kGrayscale}})
        color->addWidget(MakeCheckBox(id, text), row++, 0, 1, 3);
    for (const auto& [checkId, text, barId, textId, field] :
         {std::tuple{kBrightnessCheck, kBrightness, kBrightnessBar, kBrightnessText, "brightness"},
          {kContrastCheck, kContrast, kContrastBar, kContrastText, "contrast"}}) {
        color->addWidget(MakeCheckBox(checkId, text), row, 0);
        auto* bar = Named(new QSlider(Qt::Horizontal, this), barId);
        const engine::OptionField& range = FieldNamed(field);
        bar->setRange(static_cast<int>(range.minimum), static_cast<int>(range.maximum));
        bar->setMinimumWidth(kBarMinWidthPx);
        color->addWidget(bar, row, 1);
        auto* mirror = Named(new EditReadOnly(this), textId);
        mirror->setFixedWidth(kMirrorEditWidthPx);
        color->addWidget(mirror, row, 2);
        connect(bar, &QSlider::valueChanged, mirror, [mirror](int value) { mirror->setText(SignedText(value)); });
        ++row;
    }
    color->setColumnStretch(1, 1);
    color->setRowStretch(row, 1);
    upper->addWidget(colorGroup, 1);
    root->addLayout(upper, 1);

    QGroupBox* rotateGroup = MakeGroup(kRotateGroup);
    auto* rotate = new QHBoxLayout(rotateGroup);
    rotate->addWidget(MakeCheckBox(kRotateCheck, kRotate));
    rotate->addWidget(MakeDropList(kRotationList));
    rotate->addSpacing(16);
    rotate->addWidget(MakeCheckBox(kNoAutoRotateCheck, kNoAutoRotate));
    rotate->addStretch(1);
    root->addWidget(rotateGroup);

    for (const int id : {kBlurCheck, kSharpenCheck, kRotateCheck, kBrightnessCheck, kContrastCheck})
        connect(Control<QCheckBox>(id), &QCheckBox::clicked, this, &EffectPage::ApplySwitches);
    connect(Control<QCheckBox>(kNoAutoRotateCheck), &QCheckBox::clicked, this, [this] { Host().RefreshSelectedPhoto(); });
}

QString EffectPage::Title() const { return Tr(kTitle); }

void EffectPage::FillFrom(const engine::ConversionOptions& options) {
    auto* rotations = Control<QComboBox>(kRotationList);
    if (rotations->count() == 0)
        for (const engine::RotationItem& item : engine::kRotationItems) rotations->addItem(Tr(item.text));

    const std::pair<int, int> switches[] = {
        {kBlurCheck, options.blurEnabled},        {kSharpenCheck, options.sharpenEnabled},
        {kEmbossCheck, options.embossEnabled},    {kAutoLevelCheck, options.autoLevel},
        {kAutoContrastCheck, options.autoContrast}, {kNegativeCheck, options.negative},
        {kGrayscaleCheck, options.grayscale},     {kBrightnessCheck, options.brightnessEnabled},
        {kContrastCheck, options.contrastEnabled}, {kRotateCheck, options.rotateEnabled},
        {kNoAutoRotateCheck, options.noAutoRotate}};
    for (const auto& [id, value] : switches) SetTicked(Control<QCheckBox>(id), value);
    SetNumber(Control<QLineEdit>(kBlurLevelEdit), options.blurLevel);
    SetNumber(Control<QLineEdit>(kSharpenLevelEdit), options.sharpenLevel);
    for (const auto& [barId, textId, value] : {std::tuple{kBrightnessBar, kBrightnessText, options.brightness},
                                               {kContrastBar, kContrastText, options.contrast}}) {
        Control<QSlider>(barId)->setValue(value);
        Control<QLineEdit>(textId)->setText(SignedText(value));
    }
    Select(rotations, RotationIndexFor(options.rotation));
    ApplySwitches();
}

void EffectPage::ReadInto(engine::ConversionOptions& options) const {
    const std::pair<int, int*> switches[] = {
        {kBlurCheck, &options.blurEnabled},        {kSharpenCheck, &options.sharpenEnabled},
        {kEmbossCheck, &options.embossEnabled},    {kAutoLevelCheck, &options.autoLevel},
        {kAutoContrastCheck, &options.autoContrast}, {kNegativeCheck, &options.negative},
        {kGrayscaleCheck, &options.grayscale},     {kBrightnessCheck, &options.brightnessEnabled},
        {kContrastCheck, &options.contrastEnabled}, {kRotateCheck, &options.rotateEnabled},
        {kNoAutoRotateCheck, &options.noAutoRotate}};
    for (const auto& [id, field] : switches) *field = Ticked(Control<QCheckBox>(id));
    options.blurLevel = NumberIn(Control<QLineEdit>(kBlurLevelEdit));
    options.sharpenLevel = NumberIn(Control<QLineEdit>(kSharpenLevelEdit));
    options.brightness = Control<QSlider>(kBrightnessBar)->value();
    options.contrast = Control<QSlider>(kContrastBar)->value();
    // Without a selection the stored code stays.
    const int rotation = Selection(Control<QComboBox>(kRotationList));
    if (rotation >= 0) options.rotation = engine::kRotationItems[static_cast<std::size_t>(rotation)].code;
}

void EffectPage::ApplySwitches() {
    SetEnabled({kBlurLevelEdit, kBlurUpDown}, IsTicked(kBlurCheck));
    SetEnabled({kSharpenLevelEdit, kSharpenUpDown}, IsTicked(kSharpenCheck));
    SetEnabled({kRotationList}, IsTicked(kRotateCheck));
    SetEnabled({kBrightnessBar, kBrightnessText}, IsTicked(kBrightnessCheck));
    SetEnabled({kContrastBar, kContrastText}, IsTicked(kContrastCheck));
}

}  // namespace km::ui
