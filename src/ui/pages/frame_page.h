// The Frame page: the skin list with thumbnails, the preview box showing the chosen frame
// around the selected photo, the skin's properties (and hiding it), and the square-frame and
// keep-the-resizing-value switches.
#pragma once
#include "ui/pages/page_base.h"

namespace km::ui {

class SkinComboBox;
class StaticFrameView;

class FramePage : public PageBase {
public:
    enum ControlId : int {
        kSkinList = 1008,
        kPropertiesButton = 1017,
        kFrameView = 1018,
        kFrameGroup = 1045,
        kPreviewLabel = 1046,
        kOptionGroup = 1047,
        kSquareCheck = 1085,
        kKeepResizeCheck = 1086,
        kSquareNote = 1119,
        kKeepResizeNote = 1120,
    };
    static constexpr int kSkinListWidthPx = 350;
    static constexpr int kSkinListHeightPx = 307;  // the opened list included
    static constexpr int kSkinItemHeightPx = 40;

    explicit FramePage(PageHost& host, QWidget* parent = nullptr);

    QString Title() const override;
    void FillFrom(const engine::ConversionOptions& options) override;
    void ReadInto(engine::ConversionOptions& options) const override;
    void SelectedPhotoChanged() override;

    /// Opens the properties window of the selected skin.
    void ShowProperties();
    /// Asks, then renames the selected skin's definition file to ".in_" and takes it off the
    /// list and the catalogue, selecting "No Frame". False when nothing was hidden.
    bool HideSelectedSkin();

private:
    SkinComboBox* skinList_;
    StaticFrameView* view_;
};

}  // namespace km::ui
