#include "ui/dialogs/skin_loader_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>

#include "settings/app_settings.h"
#include "ui/page_fixture.h"
#include "ui/pages/frame_page.h"
#include "ui/property_sheet.h"

namespace km::ui::test {
namespace {

// Runs look on the loader window the moment it is shown, before its rebuild starts, and
// records whether the main window was on screen then.
class WhenLoaderShown : public QObject {
public:
    explicit WhenLoaderShown(std::function<void(QDialog&)> look) : look_(std::move(look)) {
        qApp->installEventFilter(this);
    }
    ~WhenLoaderShown() override { qApp->removeEventFilter(this); }

    int shown = 0;
    bool mainWindowVisible = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || watched->objectName() != "146") return false;
        ++shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "102" && top->isVisible()) mainWindowVisible = true;
        if (look_) look_(*static_cast<QDialog*>(watched));
        return false;
    }

private:
    std::function<void(QDialog&)> look_;
};

class SkinLoaderTest : public UiTest {
protected:
    void StoreFrame(const std::string& frameFile) {
        settings::AppSettings app;
        engine::ConversionOptions options;
        settings::LoadAppSettings(*store_, app, options, program_, platform::UiLanguage::English);
        options.frameFile = frameFile;
        ASSERT_TRUE(settings::SaveAppSettings(*store_, app, options));
    }
    std::string StoredFrame() {
        settings::AppSettings app;
        engine::ConversionOptions options;
        settings::LoadAppSettings(*store_, app, options, program_, platform::UiLanguage::English);
        return options.frameFile;
    }
    std::filesystem::path CatalogueFile() const { return program_ / "skin" / "skin_v2.db"; }
    std::string BlackSkin() const { return (program_ / "skin" / "basic_black.ini").string(); }
};

// A stale catalogue is rebuilt by the loader while the main window waits unseen; then the
// stored skin is selected, or "No Frame" when the skin is gone.
TEST_F(SkinLoaderTest, AStaleCatalogueIsRebuiltBeforeTheWindowShowsAndTheStoredSkinIsSelected) {
    const struct {
        std::string stored;
        QString listed;
        std::string read;
    } cases[] = {{BlackSkin(), "basic_black", BlackSkin()}, {(program_ / "skin" / "gone.ini").string(), "No Frame", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::filesystem::remove(CatalogueFile());
        StoreFrame(c.stored);
        QString caption, message;
        WhenLoaderShown loader([&](QDialog& dialog) {
            caption = dialog.windowTitle();
            message = dialog.findChild<QLabel*>()->text();
        });
        auto window = StartWindow();
        EXPECT_EQ(loader.shown, 1);
        EXPECT_FALSE(loader.mainWindowVisible);
        EXPECT_EQ(caption, "kelvaMIRON");
        EXPECT_EQ(message, "Updating Frame skin list.\nPlease wait a moment.");
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(std::filesystem::exists(CatalogueFile()));
        auto* page = static_cast<FramePage*>(window->Sheet().Page(kFramePage));
        EXPECT_EQ(page->Control<QComboBox>(FramePage::kSkinList)->currentText(), c.listed);
        window->RunReadStep();
        EXPECT_EQ(window->Options().frameFile, c.read);
    }
    // A catalogue that matches its folder is read without the loader.
    WhenLoaderShown loader({});
    auto window = StartWindow();
    EXPECT_EQ(loader.shown, 0);
}

// Cancel stops the rebuild and ends the program: the window never shows, no catalogue file is
// left, and the final save keeps the stored frame.
TEST_F(SkinLoaderTest, CancellingTheRebuildEndsTheProgramAndKeepsTheStoredFrame) {
    StoreFrame(BlackSkin());
    WhenLoaderShown loader([](QDialog& dialog) { dialog.findChild<QPushButton*>("2")->click(); });
    StartUp startUp;
    startUp.programFolder = program_;
    startUp.settingsStore = store_.get();
    {
        MainWindow window(startUp);
        EXPECT_FALSE(window.Start());
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(loader.shown, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(CatalogueFile()));
    EXPECT_EQ(StoredFrame(), BlackSkin());
}

TEST_F(SkinLoaderTest, TheLoaderSpeaksKoreanInKorean) {
    platform::SetUiLanguageForTesting(platform::UiLanguage::Korean);
    SkinLoaderDialog dialog(nullptr, program_ / "skin");
    EXPECT_EQ(dialog.windowTitle(), "kelvaMIRON 액자 Skin 목록 정리");
    EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "액자 Skin의 목록을 정리하는 중입니다.\n잠시만 기다려 주세요.");
    EXPECT_EQ(dialog.findChild<QPushButton*>("2")->text(), "취소");
    EXPECT_EQ(dialog.findChild<QProgressBar*>("1099")->maximum(), 100);
}

}  // namespace
}  // namespace km::ui::test
