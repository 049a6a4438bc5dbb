/*
 * Builds the Resize page: a resize group with two length rows, multi-pass and algorithm choices,
 * and a crop group, with each control bound to its option field by name. Ticking the resize,
 * vertical or crop check re-runs a rule that enables the controls that depend on it. FillFrom
 * fills the fields, applies the rules, then locks the resize and crop checks when photo-print mode
 * is on; ReadInto reads the fields back.
 */
#include "ui/pages/resize_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr UiText kTitle{"Resize", "크기 조정"};
// The group titles stay English in both languages.
constexpr UiText kResizeGroup{"Resize", "Resize"};
constexpr UiText kCropGroup{"Crop", "Crop"};
constexpr UiText kResize{"Resize :  Length of", "Resize 실행 :"};
constexpr UiText kVertical{"Vertical picture resize :  Length of", "세로 사진은 따로 Resize :"};
constexpr UiText kTo{"to", "의 길이를"};
constexpr UiText kPixel{"pixel", "pixel로 resize 실행"};
constexpr UiText kVerticalPixel{"pixel", "pixel로 resize"};
constexpr UiText kOtherAxis{"Length of the other axis is determined by the ratio of above axis to the other.",
                            "한축의 길이를 위의 값으로 설정하면 나머지 축의 길이는 자동으로 비율조정됨"};
constexpr UiText kMultiPass{"Multi-pass Resize (Advaned option for anti-aliasing image)",
                            "다단계 Resize 실행 (고급 : Aliasing을 최대한 방지)"};
constexpr UiText kAlgorithm{"Resize algorithm", "Resize 알고리즘"};
constexpr UiText kCrop{"Crop", "Crop 실행 :"};
constexpr UiText kRatio{"Ratio", "비율"};
constexpr UiText kCropArea{"Crop area", "Crop 영역"};

constexpr int kLengthEditWidthPx = 44;

}  // namespace

ResizePage::ResizePage(PageHost& host, QWidget* parent) : PageBase(host, parent) {
    setObjectName(QStringLiteral("242"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 6);

    QGroupBox* resizeGroup = MakeGroup(kResizeGroup);
    auto* resize = new QVBoxLayout(resizeGroup);
    resize->setSpacing(4);
    // The two length rows share their columns so their lists and edits line up.
    auto* lengths = new QGridLayout;
    lengths->setHorizontalSpacing(4);
    // Column 5 holds nothing and takes the spare width, so columns 0 to 4 keep their natural size.
    lengths->setColumnStretch(5, 1);
    // Adds one length row to the grid, each control bound to its field: the enabling check, the
    // axis list, the "to" label, the number edit and the unit label, in columns 0 to 4.
    const auto lengthRow = [&](int row, int checkId, std::string_view checkField, const UiText& check, int axisId,
                               std::string_view axisField, int editId, std::string_view field, const UiText& after) {
        lengths->addWidget(Bind(MakeCheckBox(checkId, check), checkField), row, 0);
        lengths->addWidget(Bind(MakeDropList(axisId), axisField), row, 1);
        lengths->addWidget(MakeLabel(kTo), row, 2);
        QLineEdit* edit = MakeNumberEdit(editId, field);
        edit->setFixedWidth(kLengthEditWidthPx);
        lengths->addWidget(edit, row, 3);
        lengths->addWidget(MakeLabel(after), row, 4);
    };
    lengthRow(0, kResizeCheck, "resizeEnabled", kResize, kAxisList, "resizeAxis", kLengthEdit, "resizeLength", kPixel);
    QLabel* otherAxis = MakeLabel(kOtherAxis);
    // The 20 px left margin indents the explanation under the first row, and the explanation spans
    // all six columns.
    otherAxis->setContentsMargins(20, 0, 0, 4);
    lengths->addWidget(otherAxis, 1, 0, 1, 6);
    // Row 2 follows the explanation on row 1; its check only works while resizing is ticked.
    lengthRow(2, kVerticalCheck, "verticalResizeEnabled", kVertical, kVerticalAxisList, "verticalResizeAxis",
              kVerticalLengthEdit, "verticalResizeLength", kVerticalPixel);
    resize->addLayout(lengths);
    resize->addWidget(Bind(MakeCheckBox(kMultiPassCheck, kMultiPass), "multiPassResize"));
    auto* algorithmRow = new QHBoxLayout;
    algorithmRow->addWidget(MakeLabel(kAlgorithm));
    algorithmRow->addWidget(Bind(MakeDropList(kAlgorithmList), "resizeAlgorithm"));
    algorithmRow->addStretch(1);
    resize->addLayout(algorithmRow);
    root->addWidget(resizeGroup);

    QGroupBox* cropGroup = MakeGroup(kCropGroup);
    auto* crop = new QHBoxLayout(cropGroup);
    crop->addWidget(Bind(MakeCheckBox(kCropCheck, kCrop), "cropEnabled"));
    crop->addSpacing(8);
    crop->addWidget(MakeLabel(kRatio));
    crop->addWidget(Bind(MakeDropList(kCropRatioList), "cropRatio"));
    crop->addSpacing(8);
    crop->addWidget(MakeLabel(kCropArea));
    crop->addWidget(Bind(MakeDropList(kCropAreaList), "cropArea"));
    crop->addStretch(1);
    root->addWidget(cropGroup);
    root->addStretch(1);

    connect(Control<QCheckBox>(kResizeCheck), &QCheckBox::clicked, this, &ResizePage::ApplyResizeRule);
    connect(Control<QCheckBox>(kVerticalCheck), &QCheckBox::clicked, this, &ResizePage::ApplyVerticalRule);
    connect(Control<QCheckBox>(kCropCheck), &QCheckBox::clicked, this, &ResizePage::ApplyCropRule);
}

QString ResizePage::Title() const { return Tr(kTitle); }

void ResizePage::FillFrom(const engine::ConversionOptions& options) {
    FillFields(*this, options);
    // ApplyResizeRule also runs the vertical rule, so both length rows are settled here.
    ApplyResizeRule();
    ApplyCropRule();
    // Photo-print mode decides resizing and cropping itself.
    SetEnabled({kResizeCheck, kCropCheck}, options.photoPrintMode == 0);
}

void ResizePage::ReadInto(engine::ConversionOptions& options) const {
    ReadFields(*this, options);
    // frameInfoSpare is set to 0 on every read, whatever value was loaded.
    options.frameInfoSpare = 0;
}

void ResizePage::ApplyResizeRule() {
    const bool resize = IsTicked(kResizeCheck);
    // Unticking resize disables the vertical check as well, not only the first row.
    SetEnabled({kLengthEdit, kMultiPassCheck, kAlgorithmList, kAxisList, kVerticalCheck}, resize);
    // Called because the vertical controls depend on both checks, so a change to the resize check
    // must refresh them too.
    ApplyVerticalRule();
}

void ResizePage::ApplyVerticalRule() {
    // For example, resize ticked with vertical unticked leaves the vertical axis and length
    // disabled.
    SetEnabled({kVerticalAxisList, kVerticalLengthEdit}, IsTicked(kResizeCheck) && IsTicked(kVerticalCheck));
}

// Ratio and area can be changed only while crop is ticked.
void ResizePage::ApplyCropRule() { SetEnabled({kCropRatioList, kCropAreaList}, IsTicked(kCropCheck)); }

}  // namespace km::ui
