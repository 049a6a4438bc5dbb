#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QMessageBox>
#include <QTableWidget>
#include <QTabWidget>

#include "settings/app_settings.h"
#include "settings/settings_store.h"
#include "ui/controls/picture_ex.h"
#include "ui/controls/tool_tip.h"
#include "ui/dialogs/exif_dialog.h"
#include "ui/file_list.h"
#include "ui/property_sheet.h"
#include "ui/ui_fixture.h"
#include "ui/ui_text.h"
#include "ui/window_placement.h"

namespace km::ui::test {
namespace {

using settings::WindowPos;

TEST(PlaceWindow, StoredPositionsOutsideTheWorkAreaAreCentred) {
    const QRect area(0, 0, 1280, 1000);
    const QSize window(560, 600);
    const WindowPos centred{(1280 - 560) / 2, (1000 - 600) / 2};
    const struct { WindowPos stored, expected; } cases[] = {
        {{100, 50}, {100, 50}},     {{-1000, -1000}, centred}, {{-399, -9}, {-399, -9}}, {{-400, 0}, centred},
        {{0, -10}, centred},        {{1259, 0}, {1259, 0}},    {{1260, 0}, centred},     {{0, 979}, {0, 979}},
        {{0, 980}, centred},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.x) + "," + std::to_string(c.stored.y));
        EXPECT_EQ(PlaceWindow(c.stored, area, window), c.expected);
    }
}

using MainWindowTest = UiTest;

TEST_F(MainWindowTest, AStoredOutOfScreenPositionIsCentred) {
    settings::AppSettings app;
    engine::ConversionOptions options;
    settings::LoadAppSettings(*store_, app, options, Program(), platform::UiLanguage::English);
    app.windowPos = {5000, 40};
    ASSERT_TRUE(settings::SaveAppSettings(*store_, app, options));
    auto window = StartWindow();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = window->frameGeometry().size();
    EXPECT_EQ(window->pos(), QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2));
}

TEST_F(MainWindowTest, SettingsAreKeptAcrossARestart) {
    const auto photo = Photo("kept/a.jpg");
    {
        auto window = StartWindow({photo});  // a first start: nothing stored yet
        window->Sheet().setCurrentIndex(4);
        window->move(40, 30);
        window->Options().resizeLength = 800;
        window->RunFillStep();  // the pages hold the options until the next read step
        QTest::mouseClick(window->findChild<QPushButton*>("1"), Qt::LeftButton);  // Exit
        EXPECT_FALSE(window->isVisible());
    }
    auto window = StartWindow();
    EXPECT_EQ(window->Sheet().currentIndex(), 4);
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    EXPECT_EQ(window->Options().resizeLength, 800);
    EXPECT_EQ(window->AppSettings().lastOpenedFolder, photo.parent_path().string());
    EXPECT_EQ(window->List().Count(), 0);
}

// Stored values outside their range are named when the program starts, and their defaults used.
TEST_F(MainWindowTest, StoredValuesOutOfRangeAreNamedAtStart) {
    settings::AppSettings app;
    engine::ConversionOptions options;
    settings::LoadAppSettings(*store_, app, options, Program(), platform::UiLanguage::English);
    options.resizeLength = 65535;
    options.namingScheme = 99;
    ASSERT_TRUE(settings::SaveAppSettings(*store_, app, options));
    MessageBoxes boxes;
    auto window = StartWindow();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("Some stored settings were outside their range")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("resizeLength: 65535")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("namingScheme: 99")) << boxes.texts[0].toStdString();
    EXPECT_EQ(window->Options().resizeLength, 640);
}

// A store that refuses the exit's write is reported instead of losing the session's changes silently.
TEST_F(MainWindowTest, AStoreThatRefusesTheExitWriteIsReported) {
    const auto file = temp_ / "store.db";
    store_ = platform::Registry::Open(file, 50).registry;
    auto window = StartWindow();
    auto other = platform::Registry::Open(file, 50).registry;
    platform::Transaction holder(*other);  // another program holds the store
    ASSERT_TRUE(holder.IsActive());
    MessageBoxes boxes;
    QTest::mouseClick(window->findChild<QPushButton*>("1"), Qt::LeftButton);  // Exit
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("The settings could not be saved in")) << boxes.texts[0].toStdString();
}

TEST_F(MainWindowTest, InitOptionsResetsOnlyAfterYes) {
    auto window = StartWindow();
    window->Options().resizeLength = 800;
    window->RunFillStep();
    QString question;
    for (const char* answer : {"No", "Yes"}) {
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return false;
            question = box->text();
            box->button(QString(answer) == "Yes" ? QMessageBox::Yes : QMessageBox::No)->click();
            return true;
        });
        QTest::mouseClick(window->findChild<QPushButton*>("1008"), Qt::LeftButton);
        EXPECT_EQ(window->Options().resizeLength, QString(answer) == "Yes" ? 640 : 800);
    }
    EXPECT_EQ(question, "Do you want to initialize options?");
    EXPECT_EQ(window->AppSettings().lastOpenedFolder, "");
}

TEST_F(MainWindowTest, ExifInfoWithoutASelectionAsksForOne) {
    auto window = StartWindow();
    MessageBoxes boxes;
    QTest::mouseClick(window->findChild<QPushButton*>("1009"), Qt::LeftButton);
    EXPECT_EQ(boxes.texts, QStringList{"Please select file to retrieving Exif information."});
}

TEST_F(MainWindowTest, TheSheetHoldsSevenTabsInOrder) {
    for (const auto language : {platform::UiLanguage::English, platform::UiLanguage::Korean}) {
        platform::SetUiLanguageForTesting(language);
        auto window = StartWindow();
        QStringList tabs;
        for (int i = 0; i < window->Sheet().count(); ++i) tabs << window->Sheet().tabText(i);
        EXPECT_EQ(tabs, language == platform::UiLanguage::English
                            ? QStringList({"Frame", "Resize", "Signature", "Effect", "Output", "Config", "Help"})
                            : QStringList({"액자", "크기 조정", "서명", "효과", "출력", "설정", "도움말"}));
        EXPECT_EQ(window->findChild<QPushButton*>("1005")->text(),
                  language == platform::UiLanguage::English ? "Convert" : "변환실행");
        // Tooltips on the main buttons exist in Korean only.
        const QString tip = window->ToolTips().TextOf(window->findChild<QPushButton*>("1001"));
        EXPECT_EQ(tip, language == platform::UiLanguage::English ? "" : "파일(들)을 선택해서 리스트에 추가합니다");
        if (language == platform::UiLanguage::English) EXPECT_EQ(window->Sheet().font().family(), "Tahoma");
    }
}

TEST_F(MainWindowTest, ExifWindowStepsThroughTheListAndCopiesEveryPhotoShown) {
    auto window = StartWindow({Photo("exif/a.jpg"), Photo("exif/b.jpg"), Photo("exif/c.jpg", 30, 20),
                               Photo("exif/d.jpg", 40, 10)});
    ExifDialog dialog(window.get(), window->List(), 2);
    auto* previous = dialog.findChild<QPushButton*>("1017");
    auto* next = dialog.findChild<QPushButton*>("1018");
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    const QString third = ToQString(dialog.CopiedText());
    EXPECT_TRUE(third.startsWith("Number : 3/ 4\nFile Name : c.jpg\n")) << third.toStdString();
    EXPECT_TRUE(third.contains("Resolution : 30 x 20\n")) << third.toStdString();
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(dialog.Index(), 3);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(dialog.findChild<QTableWidget*>("1023")->item(0, 1)->text(), "4/ 4");
    QTest::mouseClick(dialog.findChild<QPushButton*>("1019"), Qt::LeftButton);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(third)) << copied.toStdString();
    EXPECT_TRUE(copied.mid(third.size()).startsWith("Number : 4/ 4\nFile Name : d.jpg\n")) << copied.toStdString();

    ExifDialog first(window.get(), window->List(), 0);
    EXPECT_FALSE(first.findChild<QPushButton*>("1017")->isEnabled());
    EXPECT_TRUE(first.findChild<QPushButton*>("1018")->isEnabled());
}

TEST_F(MainWindowTest, ExifWindowOfTheOnlyPhotoIsKoreanWithBothStepsOff) {
    platform::SetUiLanguageForTesting(platform::UiLanguage::Korean);
    auto window = StartWindow({Photo("exif/only.jpg")});
    ExifDialog dialog(window.get(), window->List(), 0);
    EXPECT_EQ(dialog.windowTitle(), "사진 Exif 정보");
    EXPECT_FALSE(dialog.findChild<QPushButton*>("1017")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("1018")->isEnabled());
    EXPECT_EQ(dialog.findChild<QTableWidget*>("1023")->item(0, 0)->text(), "번호");
}

using BannerTest = UiTest;

TEST_F(BannerTest, AMissingBannerFileGivesExactlyOneWarning) {
    std::filesystem::remove(Program() / "advs1.dat");
    MessageBoxes boxes;
    auto window = StartWindow();
    EXPECT_EQ(boxes.texts, QStringList{"실행에 필요한 파일을 찾을 수 없습니다. (프로그램 설치 오류)\n"
                                       "계속해서 오류가 발생하면 https://kelvamiron.example/banner/main 에서\n"
                                       "FAQ 문서의 설치 부분을 참조하여 문제를 해결하시기 바랍니다."});
    EXPECT_EQ(window->Banner(), nullptr);
    EXPECT_EQ(window->AppSettings().bannerVer, "20030501");
}

TEST_F(BannerTest, ADamagedBannerFileGivesTheOtherWarning) {
    temp_.Write("program/advs1.dat", "not a picture");
    MessageBoxes boxes;
    auto window = StartWindow();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("실행에 필요한 파일에 문제가 있습니다.\n")) << boxes.texts[0].toStdString();
    EXPECT_EQ(window->Banner(), nullptr);
}

TEST_F(BannerTest, TheBannerPlaysOpensItsPageWhenClickedAndStopsAtExit) {
    MessageBoxes boxes;
    auto window = StartWindow();
    EXPECT_TRUE(boxes.texts.isEmpty());
    PictureEx* banner = window->Banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->pos(), QPoint(12, window->height() - 67));
    EXPECT_EQ(banner->size(), QSize(500, 60));
    EXPECT_TRUE(banner->IsPlaying());
    EXPECT_EQ(banner->cursor().shape(), Qt::PointingHandCursor);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(20, 20));
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(catcher.opened, QStringList{"https://kelvamiron.example/banner/main"});
    QTest::mouseClick(window->findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_FALSE(banner->IsPlaying());
}

}  // namespace
}  // namespace km::ui::test
