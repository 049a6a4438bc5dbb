// The Effect page: blur, sharpening and emboss; auto level, auto contrast, negative, greyscale,
// brightness and contrast; rotation, mirror or flip; and switching the automatic turn off.
#pragma once
#include "ui/pages/page_base.h"

namespace km::ui {

class EffectPage : public PageBase {
public:
    enum ControlId : int {
        kBlurLevelEdit = 1000,
        kSharpenLevelEdit = 1001,
        kSharpenCheck = 1025,
        kBlurUpDown = 1026,
        kSharpenUpDown = 1027,
        kBrightnessBar = 1028,
        kContrastBar = 1029,
        kAutoLevelCheck = 1051,
        kEmbossCheck = 1052,
        kGrayscaleCheck = 1053,
        kNegativeCheck = 1054,
        kRotateCheck = 1055,
        kRotationList = 1056,
        kBlurCheck = 1057,
        kAutoContrastCheck = 1058,
        kNoAutoRotateCheck = 1059,
        kBrightnessText = 1110,
        kContrastText = 1111,
        kContrastCheck = 1112,
        kBrightnessCheck = 1113,
    };

    explicit EffectPage(PageHost& host, QWidget* parent = nullptr);

    QString Title() const override;
    void FillFrom(const engine::ConversionOptions& options) override;
    void ReadInto(engine::ConversionOptions& options) const override;

private:
    /// Each switch enables the controls it governs.
    void ApplySwitches();
};

}  // namespace km::ui
