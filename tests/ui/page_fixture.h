// Test support for the option pages: a page host without a main window (program folder, skin
// catalogue, settings store and counters of what the page asked for), and option records with
// chosen fields changed to other allowed values for the fill and read round trips.
#pragma once
#include <QAbstractButton>
#include <QComboBox>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion_options.h"
#include "ui/option_page.h"
#include "ui/page_host.h"
#include "ui/ui_fixture.h"

namespace km::ui::test {

class FakePageHost : public PageHost {
public:
    FakePageHost(std::filesystem::path programFolder, platform::Registry& store);

    const std::filesystem::path& ProgramFolder() const override { return programFolder_; }
    const std::filesystem::path& SelectedPhotoThumbnail() const override { return thumbnail_; }
    int SelectedPhotoWidth() const override { return photoWidth; }
    int SelectedPhotoHeight() const override { return photoHeight; }
    void SetSelectedPhotoSize(int width, int height) override {
        photoWidth = width;
        photoHeight = height;
    }
    engine::ConversionOptions& Options() override { return options; }
    QString CommunityAddress() const override { return community; }
    skins::SkinCatalogue& Catalogue() override { return catalogue; }
    platform::Registry& SettingsStore() override { return store_; }
    settings::AppSettings& AppSettings() override { return app; }
    bool PagesNotValid() const override { return pagesNotValid; }
    void RunReadStep() override { ++readSteps; }
    void RunFillStep() override { ++fillSteps; }
    bool SaveSettings() override;
    void ReloadSettings(std::vector<engine::ReplacedValue>* replaced) override;
    void RefreshSelectedPhoto() override { ++refreshes; }
    void AddToolTip(QWidget* control, const QString& text) override { toolTips[control] = text; }
    void RemoveToolTip(QWidget* control) override { toolTips.erase(control); }

    int photoWidth = 0, photoHeight = 0;
    engine::ConversionOptions options;
    QString community = QStringLiteral("https://community.example/");
    skins::SkinCatalogue catalogue;
    settings::AppSettings app;
    bool pagesNotValid = false;
    int readSteps = 0, fillSteps = 0, refreshes = 0;
    std::map<QWidget*, QString> toolTips;

private:
    std::filesystem::path programFolder_;
    std::filesystem::path thumbnail_;
    platform::Registry& store_;
};

/// A page test: the program folder of UiTest (one skin, no catalogue yet) and a host over it.
class PageTest : public UiTest {
protected:
    PageTest() : host(program_, *store_) {}
    FakePageHost host;
};

/// The fields of the option table (by full name) in which a and b differ, and "other fields"
/// when they differ only outside the table.
std::vector<std::string> Differences(const engine::ConversionOptions& a, const engine::ConversionOptions& b);

/// Fills the page with shown and reads it into a copy of other: the copy must equal shown.
/// Then the same the other way round. shown and other should differ only in the page's fields.
void ExpectFillThenRead(OptionPage& page, const engine::ConversionOptions& shown,
                        const engine::ConversionOptions& other);

/// Clicks a check box on its box, as a user would: a box stretched across a layout cell
/// would not count a click in the empty middle of its row.
void ClickBox(QAbstractButton* box);

/// The texts of the list's items in order.
QStringList Items(const QComboBox& list);

/// The defaults of a fully reset record for the test's program folder (English UI).
engine::ConversionOptions Defaults(const std::filesystem::path& programFolder);

/// options with every instance of the named fields of the option table set to another value
/// the field allows (numbers inside the range, away from both ends where the range allows;
/// another code; other colours and texts).
engine::ConversionOptions WithFieldsChanged(engine::ConversionOptions options,
                                            const std::vector<std::string_view>& names);

}  // namespace km::ui::test
