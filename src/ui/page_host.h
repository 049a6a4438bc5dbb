// What an option page may ask of the main window. The main window owns every value (the
// options, the application settings, the skin catalogue, the settings store); pages only
// show and edit them between the fill and the read step.
#pragma once
#include <filesystem>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/option_fields.h"
#include "platform/registry.h"
#include "settings/app_settings.h"
#include "skins/skin_catalogue.h"

class QString;
class QWidget;

namespace km::ui {

class PageHost {
public:
    virtual ~PageHost() = default;

    virtual const std::filesystem::path& ProgramFolder() const = 0;
    /// The temporary picture of the selected photo ("~thumb.jpg"); may not exist.
    virtual const std::filesystem::path& SelectedPhotoThumbnail() const = 0;
    /// The selected photo's size after the automatic turn; 0 x 0 when none. The frame page sets
    /// it to its sample photo's size when it shows the sample instead.
    virtual int SelectedPhotoWidth() const = 0;
    virtual int SelectedPhotoHeight() const = 0;
    virtual void SetSelectedPhotoSize(int width, int height) = 0;

    /// The options the fill and read steps move; a page that shows part of a record at a
    /// time (the signature page's tabs) saves the shown part here before showing another.
    virtual engine::ConversionOptions& Options() = 0;
    /// The web page of the program's user community (the help page's link).
    virtual QString CommunityAddress() const = 0;

    virtual skins::SkinCatalogue& Catalogue() = 0;
    virtual platform::Registry& SettingsStore() = 0;
    virtual settings::AppSettings& AppSettings() = 0;
    /// Set while start-up rewrites the settings: the read step leaves the frame choice alone.
    virtual bool PagesNotValid() const = 0;

    /// Copies the pages into the options / the options into the pages (the main window's steps).
    virtual void RunReadStep() = 0;
    virtual void RunFillStep() = 0;
    /// Runs the read step and stores slot 0 and the application values that changed since the
    /// window last loaded or stored them (what other programs changed meanwhile stays); false
    /// when the store refused them.
    virtual bool SaveSettings() = 0;
    /// Loads the application values and slot 0 again (after an import) and fills the pages.
    virtual void ReloadSettings(std::vector<engine::ReplacedValue>* replaced) = 0;
    /// Redoes the handling of the list selection (the effect page's auto-rotate switch).
    virtual void RefreshSelectedPhoto() = 0;
    /// Shows text when the pointer rests on the control (Korean UI only for the main window's
    /// own and the pages' tooltips); RemoveToolTip forgets it.
    virtual void AddToolTip(QWidget* control, const QString& text) = 0;
    virtual void RemoveToolTip(QWidget* control) = 0;
};

}  // namespace km::ui
