// The Output page: JPEG quality, where the results go (three folder modes, the folder picker),
// renaming with its example name, the HTML page, the file type, Exif carry-over (with or without
// the location) and DPI.
#pragma once
#include "ui/pages/page_base.h"

class QSlider;

namespace km::ui {

class OutputPage : public PageBase {
public:
    enum ControlId : int {
        kBrowseButton = 1017,
        kHelpButton = 1018,
        kQualityBar = 1027,
        kQualityText = 1031,
        kOutputPathEdit = 1034,
        kHtmlCheck = 1035,
        kSubFolderCheck = 1036,
        kUrlEdit = 1037,
        kRenameCheck = 1038,
        kNoExifCheck = 1039,
        kPrefixEdit = 1040,
        kSchemeList = 1041,
        kFileTypeList = 1042,
        kPostfixEdit = 1043,
        kFirstFolderEdit = 1044,
        kEachFolderEdit = 1045,
        kDpiCheck = 1046,
        kDpiList = 1047,
        kSaveHereRadio = 1073,
        kEachFolderRadio = 1074,
        kFirstFolderRadio = 1075,
        kExampleName = 2001,  // the result name the renaming gives a sample photo
        kRemoveLocationCheck = 2002,
    };

    explicit OutputPage(PageHost& host, QWidget* parent = nullptr);

    QString Title() const override;
    void FillFrom(const engine::ConversionOptions& options) override;
    void ReadInto(engine::ConversionOptions& options) const override;

    /// The folder picker of "Browser"; a chosen folder goes into the path edit.
    void Browse();
    /// The example under the renaming controls, for the names and type as they stand.
    void UpdateExampleName();

private:
    void ApplyFolderModeRule();
    void ApplyRenameRule();
    void ApplyHtmlRule();
    void ApplyFileTypeRule();
    void ApplyDpiRule();
    void ApplyExifRule();
    void ShowQuality(int quality);
    int FolderMode() const;
};

}  // namespace km::ui
