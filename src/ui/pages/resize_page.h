// The Resize page: the resize length and axis (one pair for all photos, one for vertical
// photos), multi-pass resizing, the algorithm, and the crop ratio and area.
#pragma once
#include "ui/pages/page_base.h"

namespace km::ui {

class ResizePage : public PageBase {
public:
    enum ControlId : int {
        kLengthEdit = 1000,
        kVerticalLengthEdit = 1001,
        kCropCheck = 1009,
        kResizeCheck = 1025,
        kVerticalCheck = 1026,
        kMultiPassCheck = 1028,
        kAlgorithmList = 1029,
        kCropRatioList = 1030,
        kCropAreaList = 1031,
        kAxisList = 1032,
        kVerticalAxisList = 1033,
    };

    explicit ResizePage(PageHost& host, QWidget* parent = nullptr);

    QString Title() const override;
    void FillFrom(const engine::ConversionOptions& options) override;
    void ReadInto(engine::ConversionOptions& options) const override;

private:
    void ApplyResizeRule();
    void ApplyVerticalRule();
    void ApplyCropRule();
};

}  // namespace km::ui
