// The Configuration page: thirty preset slots that are named, loaded and saved, and the
// export and import of the whole configuration as a key file.
#pragma once
#include "ui/pages/page_base.h"

namespace km::ui {

class ConfigPage : public PageBase {
public:
    enum ControlId : int {
        kChangeTitleButton = 1018,
        kSaveButton = 1019,
        kImportButton = 1020,
        kExportButton = 1021,
        kPresetList = 1042,
        kLoadButton = 1087,
    };

    explicit ConfigPage(PageHost& host, QWidget* parent = nullptr);

    QString Title() const override;
    /// The slot names from the store, the last chosen slot selected.
    void FillFrom(const engine::ConversionOptions& options) override;
    /// The chosen slot becomes the application's last preset; the options stay as they are.
    void ReadInto(engine::ConversionOptions& options) const override;

    // The commands of the buttons; each asks first where the user must confirm.
    void ChangeTitle();
    void LoadSlot();
    void SaveSlot();
    void ExportConfiguration();
    void ImportConfiguration();

private:
    int SelectedSlot() const;
    QString SelectedName() const;
};

}  // namespace km::ui
