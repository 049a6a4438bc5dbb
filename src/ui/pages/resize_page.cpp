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
    lengths->setColumnStretch(5, 1);
    const auto lengthRow = [&](int row, int checkId, const UiText& check, int axisId, int editId,
                               std::string_view field, const UiText& after) {
        lengths->addWidget(MakeCheckBox(checkId, check), row, 0);
        lengths->addWidget(MakeDropList(axisId), row, 1);
        lengths->addWidget(MakeLabel(kTo), row, 2);
        QLineEdit* edit = MakeNumberEdit(editId, field);
        edit->setFixedWidth(kLengthEditWidthPx);
        lengths->addWidget(edit, row, 3);
        lengths->addWidget(MakeLabel(after), row, 4);
    };
    lengthRow(0, kResizeCheck, kResize, kAxisList, kLengthEdit, "resizeLength", kPixel);
    QLabel* otherAxis = MakeLabel(kOtherAxis);
    otherAxis->setContentsMargins(20, 0, 0, 4);
    lengths->addWidget(otherAxis, 1, 0, 1, 6);
    lengthRow(2, kVerticalCheck, kVertical, kVerticalAxisList, kVerticalLengthEdit, "verticalResizeLength",
              kVerticalPixel);
    resize->addLayout(lengths);
    resize->addWidget(MakeCheckBox(kMultiPassCheck, kMultiPass));
    auto* algorithmRow = new QHBoxLayout;
    algorithmRow->addWidget(MakeLabel(kAlgorithm));
    algorithmRow->addWidget(MakeDropList(kAlgorithmList));
    algorithmRow->addStretch(1);
    resize->addLayout(algorithmRow);
    root->addWidget(resizeGroup);

    QGroupBox* cropGroup = MakeGroup(kCropGroup);
    auto* crop = new QHBoxLayout(cropGroup);
    crop->addWidget(MakeCheckBox(kCropCheck, kCrop));
    crop->addSpacing(8);
    crop->addWidget(MakeLabel(kRatio));
    crop->addWidget(MakeDropList(kCropRatioList));
    crop->addSpacing(8);
    crop->addWidget(MakeLabel(kCropArea));
    crop->addWidget(MakeDropList(kCropAreaList));
    crop->addStretch(1);
    root->addWidget(cropGroup);
    root->addStretch(1);

    connect(Control<QCheckBox>(kResizeCheck), &QCheckBox::clicked, this, &ResizePage::ApplyResizeRule);
    connect(Control<QCheckBox>(kVerticalCheck), &QCheckBox::clicked, this, &ResizePage::ApplyVerticalRule);
    connect(Control<QCheckBox>(kCropCheck), &QCheckBox::clicked, this, &ResizePage::ApplyCropRule);
}

QString ResizePage::Title() const { return Tr(kTitle); }

void ResizePage::FillFrom(const engine::ConversionOptions& options) {
    const std::pair<int, std::string_view> lists[] = {{kAxisList, "resizeAxis"},
                                                      {kVerticalAxisList, "verticalResizeAxis"},
                                                      {kAlgorithmList, "resizeAlgorithm"},
                                                      {kCropRatioList, "cropRatio"},
                                                      {kCropAreaList, "cropArea"}};
    for (const auto& [id, field] : lists) FillItemsOnce(Control<QComboBox>(id), FieldNamed(field).items);

    SetTicked(Control<QCheckBox>(kResizeCheck), options.resizeEnabled);
    Select(Control<QComboBox>(kAxisList), options.resizeAxis);
    SetNumber(Control<QLineEdit>(kLengthEdit), options.resizeLength);
    SetTicked(Control<QCheckBox>(kVerticalCheck), options.verticalResizeEnabled);
    Select(Control<QComboBox>(kVerticalAxisList), options.verticalResizeAxis);
    SetNumber(Control<QLineEdit>(kVerticalLengthEdit), options.verticalResizeLength);
    SetTicked(Control<QCheckBox>(kMultiPassCheck), options.multiPassResize);
    Select(Control<QComboBox>(kAlgorithmList), options.resizeAlgorithm);
    SetTicked(Control<QCheckBox>(kCropCheck), options.cropEnabled);
    Select(Control<QComboBox>(kCropRatioList), options.cropRatio);
    Select(Control<QComboBox>(kCropAreaList), options.cropArea);

    ApplyResizeRule();
    ApplyCropRule();
    // Photo-print mode decides resizing and cropping itself.
    SetEnabled({kResizeCheck, kCropCheck}, options.photoPrintMode == 0);
}

void ResizePage::ReadInto(engine::ConversionOptions& options) const {
    options.resizeEnabled = Ticked(Control<QCheckBox>(kResizeCheck));
    options.resizeAxis = Selection(Control<QComboBox>(kAxisList));
    options.resizeLength = NumberIn(Control<QLineEdit>(kLengthEdit));
    options.verticalResizeEnabled = Ticked(Control<QCheckBox>(kVerticalCheck));
    options.verticalResizeAxis = Selection(Control<QComboBox>(kVerticalAxisList));
    options.verticalResizeLength = NumberIn(Control<QLineEdit>(kVerticalLengthEdit));
    options.multiPassResize = Ticked(Control<QCheckBox>(kMultiPassCheck));
    options.resizeAlgorithm = Selection(Control<QComboBox>(kAlgorithmList));
    options.cropEnabled = Ticked(Control<QCheckBox>(kCropCheck));
    options.cropRatio = Selection(Control<QComboBox>(kCropRatioList));
    options.cropArea = Selection(Control<QComboBox>(kCropAreaList));
    options.frameInfoSpare = 0;
}

void ResizePage::ApplyResizeRule() {
    const bool resize = IsTicked(kResizeCheck);
    SetEnabled({kLengthEdit, kMultiPassCheck, kAlgorithmList, kAxisList, kVerticalCheck}, resize);
    ApplyVerticalRule();
}

void ResizePage::ApplyVerticalRule() {
    SetEnabled({kVerticalAxisList, kVerticalLengthEdit}, IsTicked(kResizeCheck) && IsTicked(kVerticalCheck));
}

void ResizePage::ApplyCropRule() { SetEnabled({kCropRatioList, kCropAreaList}, IsTicked(kCropCheck)); }

}  // namespace km::ui
