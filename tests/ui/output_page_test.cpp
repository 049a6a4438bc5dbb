/*
 * Exercises the output options page through its fill and read steps and through simulated clicks,
 * typing and pasting. It covers the round trip of every output field, the length limits of the
 * text edits, the item lists in each UI language, and which controls each switch enables. It also
 * covers the quality bar and its label, the cleaning of folder names, the example file name, the
 * folder browser, help and the Korean tool tips. Each test builds an OutputPage over the fixture's
 * FakePageHost, fills it from a Defaults record that is sometimes altered, and then checks the
 * controls or what ReadInto writes back. Tests that depend on the language set it before the page
 * is built, because the page's texts and lists are made when it is constructed or first filled.
 */
#include "ui/pages/output_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTextEdit>

#include "ui/controls/path_dialog.h"
#include "ui/page_fixture.h"
#include "ui/property_sheet.h"

namespace km::ui::test {
namespace {

using P = OutputPage;

// Option-table names of the fields this page shows. The size check in the round-trip test expects
// exactly one difference per name, so each listed field must be found by WithFieldsChanged and
// must have a single instance.
const std::vector<std::string_view> kOutputFields{
    "jpegQuality",    "folderMode",     "firstFileFolderName", "eachFileFolderName", "outputPath",
    "makeSubFolder",  "renameFiles",    "fileNamePrefix",      "namingScheme",       "fileNamePostfix",
    "generateHtml",   "htmlUrl",        "fileType",            "noExif",             "removeLocation",
    "setDpi",         "dpiChoice"};

using OutputPageTest = PageTest;

// The changed record differs from the defaults only in the page's fields. ExpectFillThenRead fills
// with one record and reads into the other, in both directions, so every listed field must pass
// through a control unchanged.
TEST_F(OutputPageTest, FillThenReadGivesTheSameOptions) {
    OutputPage page(host);
    const engine::ConversionOptions defaults = Defaults(Program());
    const engine::ConversionOptions changed = WithFieldsChanged(defaults, kOutputFields);
    // Guards the test itself: a field that WithFieldsChanged left equal, or an extra field it
    // touched, would make the round trip prove less than it claims.
    ASSERT_EQ(Differences(defaults, changed).size(), kOutputFields.size());
    ExpectFillThenRead(page, defaults, changed);
}

TEST_F(OutputPageTest, TextsTakeWhatTheirFieldsAllow) {
    OutputPage page(host);
    engine::ConversionOptions options = Defaults(Program());
    // Each text is exactly as long as its edit's maxLength: 63, 63, 7 + 252 = 259, 1 + 518 = 519
    // and 128. Fill must keep each one whole and read must return it unchanged, while one more
    // character would be cut by the edit.
    options.fileNamePrefix = std::string(63, 'p');
    options.fileNamePostfix = std::string(63, 'q');
    options.htmlUrl = "http://" + std::string(252, 'u');
    options.outputPath = "/" + std::string(518, 'o');
    options.firstFileFolderName = std::string(128, 'f');
    page.FillFrom(options);
    engine::ConversionOptions read = Defaults(Program());
    page.ReadInto(read);
    EXPECT_EQ(Differences(read, options), std::vector<std::string>{});
    // The each-file folder edit is not filled above, but it is checked to share the 128 limit of
    // the first-file folder edit.
    const struct { int id; int limit; } limits[] = {{P::kPrefixEdit, 63},     {P::kPostfixEdit, 63}, {P::kUrlEdit, 259},
                                                    {P::kOutputPathEdit, 519}, {P::kFirstFolderEdit, 128},
                                                    {P::kEachFolderEdit, 128}};
    // The streamed id names the control whose limit is wrong.
    for (const auto& c : limits) EXPECT_EQ(page.Control<QLineEdit>(c.id)->maxLength(), c.limit) << c.id;
}

TEST_F(OutputPageTest, ItemListsAreBuiltOnceInTheLanguageOfTheStart) {
    const struct {
        platform::UiLanguage language;
        QString scheme0, scheme20, dpi0, removeLocation;
    } cases[] = {
        {platform::UiLanguage::English, "Number (4-digit)", "ShootDateTime-SFN", "Keep source dpi",
         "Remove location and serial numbers"},
        {platform::UiLanguage::Korean, "번호 (4자리)", "촬영일시-원본파일명", "원본DPI 유지", "위치 정보와 일련번호 제거"},
    };
    // The language is set before the page is constructed, so each case builds its lists in that
    // language.
    for (const auto& c : cases) {
        platform::SetUiLanguageForTesting(c.language);
        OutputPage page(host);
        // Filling twice: if a fill appended items instead of building the lists once, the scheme
        // list would hold 42 entries and the size check below would fail.
        page.FillFrom(Defaults(Program()));
        page.FillFrom(Defaults(Program()));
        const QStringList schemes = Items(*page.Control<QComboBox>(P::kSchemeList));
        // Twenty-one schemes, indices 0 to 20; only the first and last texts are checked against
        // the language's table.
        ASSERT_EQ(schemes.size(), 21);
        EXPECT_EQ(schemes.front(), c.scheme0);
        EXPECT_EQ(schemes.back(), c.scheme20);
        // The file types are the engine's list, so a type added there appears here too.
        const QStringList types = Items(*page.Control<QComboBox>(P::kFileTypeList));
        // The first six types are fixed in this order, so indices 0 to 5 used in the other tests
        // mean JPG, BMP, PNG, TIFF, WEBP and AVIF.
        EXPECT_EQ(types.mid(0, 6), QStringList({"JPG", "BMP", "PNG", "TIFF", "WEBP", "AVIF"}));
        EXPECT_EQ(types.size(), static_cast<qsizetype>(FieldNamed("fileType").items.size()));
        // Only the first DPI item is translated; the numeric choices are the same in both
        // languages.
        EXPECT_EQ(Items(*page.Control<QComboBox>(P::kDpiList)), QStringList({c.dpi0, "72", "180", "240", "300"}));
        EXPECT_EQ(page.Control<QCheckBox>(P::kRemoveLocationCheck)->text(), c.removeLocation);
    }
}

// Which controls the fill step enables for each state of the switches.
TEST_F(OutputPageTest, FillEnablesControlsByTheirSwitches) {
    // Every control whose enabled state depends on a switch. Each case lists the ones that must be
    // enabled, and every other control here must be disabled.
    const std::vector<int> dependents{P::kFirstFolderEdit, P::kEachFolderEdit, P::kOutputPathEdit, P::kBrowseButton,
                                      P::kSubFolderCheck,  P::kPrefixEdit,     P::kSchemeList,     P::kPostfixEdit,
                                      P::kUrlEdit,         P::kQualityBar,     P::kQualityText,    P::kDpiList,
                                      P::kRemoveLocationCheck};
    // The cases show these rules. Folder mode 0, 1 or 2 enables the first-file edit, the each-file
    // edit, or the path with its browse button and sub-folder box. Renaming enables prefix, scheme
    // and postfix, and HTML enables the URL. Only file types 0, 4 and 5 enable the quality bar and
    // its text. The DPI list needs setDpi, and the location box needs noExif at 0.
    const struct {
        int folderMode, rename, html, fileType, setDpi, noExif;
        std::vector<int> enabled;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, {P::kFirstFolderEdit, P::kQualityBar, P::kQualityText, P::kRemoveLocationCheck}},
        {1, 0, 0, 1, 0, 0, {P::kEachFolderEdit, P::kRemoveLocationCheck}},
        {2, 0, 0, 2, 0, 1, {P::kOutputPathEdit, P::kBrowseButton, P::kSubFolderCheck}},
        {0, 1, 0, 3, 0, 1, {P::kFirstFolderEdit, P::kPrefixEdit, P::kSchemeList, P::kPostfixEdit}},
        {1, 0, 1, 0, 0, 1, {P::kEachFolderEdit, P::kUrlEdit, P::kQualityBar, P::kQualityText}},
        {2, 1, 1, 0, 1, 0,
         {P::kOutputPathEdit, P::kBrowseButton, P::kSubFolderCheck, P::kPrefixEdit, P::kSchemeList, P::kPostfixEdit,
          P::kUrlEdit, P::kQualityBar, P::kQualityText, P::kDpiList, P::kRemoveLocationCheck}},
        // WebP and AVIF are written at the quality too.
        {0, 0, 0, 4, 0, 0, {P::kFirstFolderEdit, P::kQualityBar, P::kQualityText, P::kRemoveLocationCheck}},
        {0, 0, 0, 5, 0, 1, {P::kFirstFolderEdit, P::kQualityBar, P::kQualityText}},
    };
    // One page is refilled for all cases, so each fill must also disable what the previous case
    // enabled, not only enable what it needs.
    OutputPage page(host);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.folderMode << " rename " << c.rename << " html " << c.html
                                        << " type " << c.fileType << " dpi " << c.setDpi << " no exif " << c.noExif);
        engine::ConversionOptions options = Defaults(Program());
        options.folderMode = c.folderMode;
        options.renameFiles = c.rename;
        options.generateHtml = c.html;
        options.fileType = c.fileType;
        options.setDpi = c.setDpi;
        options.noExif = c.noExif;
        page.FillFrom(options);
        for (const int id : dependents) {
            // A control is expected enabled exactly when the case lists it.
            const bool expected = std::ranges::find(c.enabled, id) != c.enabled.end();
            EXPECT_EQ(page.Control(id)->isEnabled(), expected) << id;
        }
        // The fill also ticks the radio for the mode: 0 and 1 each have their own radio, and any
        // other value maps to the save-here radio.
        EXPECT_TRUE(page.Control<QRadioButton>(c.folderMode == 0   ? P::kFirstFolderRadio
                                               : c.folderMode == 1 ? P::kEachFolderRadio
                                                                   : P::kSaveHereRadio)
                        ->isChecked());
    }
}

// Unlike the fill test, the rules here must be applied by the controls' own signals as the user
// acts, without another FillFrom.
TEST_F(OutputPageTest, ClicksAndChoicesApplyTheirRulesAtOnce) {
    OutputPage page(host);
    // The page is sized and shown so that clicks at fixed points land on laid-out controls.
    page.resize(page.sizeHint());
    page.show();
    page.FillFrom(Defaults(Program()));

    // The point (6, 8) is near the left edge, on the radio's indicator, for the same reason
    // ClickBox clicks a check box on its box.
    QTest::mouseClick(page.Control<QRadioButton>(P::kSaveHereRadio), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(page.Control(P::kOutputPathEdit)->isEnabled());
    EXPECT_TRUE(page.Control(P::kBrowseButton)->isEnabled());
    EXPECT_FALSE(page.Control(P::kFirstFolderEdit)->isEnabled());
    QTest::mouseClick(page.Control<QRadioButton>(P::kEachFolderRadio), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(page.Control(P::kEachFolderEdit)->isEnabled());
    EXPECT_FALSE(page.Control(P::kOutputPathEdit)->isEnabled());

    // One click enables the scheme list, so the default record starts with renaming off.
    ClickBox(page.Control<QCheckBox>(P::kRenameCheck));
    EXPECT_TRUE(page.Control(P::kSchemeList)->isEnabled());
    ClickBox(page.Control<QCheckBox>(P::kHtmlCheck));
    EXPECT_TRUE(page.Control(P::kUrlEdit)->isEnabled());

    // PNG has no quality; AVIF, WebP and JPG have it.
    auto* types = page.Control<QComboBox>(P::kFileTypeList);
    // Index 2 is PNG in the type list order checked above.
    types->setCurrentIndex(2);
    EXPECT_FALSE(page.Control(P::kQualityBar)->isEnabled());
    EXPECT_FALSE(page.Control(P::kQualityText)->isEnabled());
    // Indices 5, 4 and 0 are AVIF, WEBP and JPG, each of which must re-enable the quality controls
    // after PNG disabled them.
    for (const int withQuality : {5, 4, 0}) {
        types->setCurrentIndex(withQuality);
        EXPECT_TRUE(page.Control(P::kQualityBar)->isEnabled()) << withQuality;
        EXPECT_TRUE(page.Control(P::kQualityText)->isEnabled()) << withQuality;
    }

    // Without Exif there is no location to remove; the tick itself stays as it was.
    auto* location = page.Control<QCheckBox>(P::kRemoveLocationCheck);
    // After this click the box is ticked, so the check below shows that turning Exif off disables
    // a ticked box without clearing it.
    ClickBox(location);
    ClickBox(page.Control<QCheckBox>(P::kNoExifCheck));
    EXPECT_FALSE(location->isEnabled());
    EXPECT_TRUE(location->isChecked());
    // A second click on the no-Exif box brings Exif back, and the location box is usable again.
    ClickBox(page.Control<QCheckBox>(P::kNoExifCheck));
    EXPECT_TRUE(location->isEnabled());

    // Unticking "Set DPI" shows "Keep source dpi" at once.
    ClickBox(page.Control<QCheckBox>(P::kDpiCheck));
    auto* dpi = page.Control<QComboBox>(P::kDpiList);
    ASSERT_TRUE(dpi->isEnabled());
    // Index 4 is the last DPI item, 300, so the reset to index 0 below is visible.
    dpi->setCurrentIndex(4);
    ClickBox(page.Control<QCheckBox>(P::kDpiCheck));
    EXPECT_EQ(dpi->currentIndex(), 0);
    EXPECT_FALSE(dpi->isEnabled());
    engine::ConversionOptions read = Defaults(Program());
    // Set to 3 beforehand so the read must overwrite it: the 0 read back comes from the list, not
    // from the starting record.
    read.dpiChoice = 3;
    page.ReadInto(read);
    EXPECT_EQ(read.setDpi, 0);
    EXPECT_EQ(read.dpiChoice, 0);
}

// The page has the original dialog's size: in the sheet, with the sheet's fonts, the type row
// and the Exif row below it must still show every box and list whole, in both languages.
TEST_F(OutputPageTest, TheTypeAndExifRowsAreShownWhole) {
    for (const auto language : {platform::UiLanguage::English, platform::UiLanguage::Korean}) {
        platform::SetUiLanguageForTesting(language);
        // A full PropertySheet over the same host, so the page is laid out with the sheet's fonts
        // and size. The static_cast relies on the page at kOutputPage being an OutputPage.
        PropertySheet sheet(host);
        auto& page = *static_cast<OutputPage*>(sheet.Page(kOutputPage));
        page.FillFrom(Defaults(Program()));
        sheet.setCurrentIndex(kOutputPage);
        // The sheet is given its own size hint, the size it has when first opened.
        sheet.resize(sheet.sizeHint());
        sheet.show();
        // Waiting for exposure lets the layouts give each control its final geometry before the
        // sizes are compared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        for (const int id : {P::kFileTypeList, P::kDpiCheck, P::kDpiList, P::kNoExifCheck, P::kRemoveLocationCheck}) {
            const QWidget* control = page.Control(id);
            // A width at least the size hint means the text or list is not cut, and a height at
            // least the minimum hint means the control is not squashed.
            EXPECT_GE(control->width(), control->sizeHint().width()) << id;
            EXPECT_GE(control->height(), control->minimumSizeHint().height()) << id;
        }
    }
}

TEST_F(OutputPageTest, TheQualityTextFollowsTheBar) {
    OutputPage page(host);
    engine::ConversionOptions options = Defaults(Program());
    options.jpegQuality = 0;  // raised to the bar's lowest position
    page.FillFrom(options);
    auto* bar = page.Control<QSlider>(P::kQualityBar);
    // The bar runs from 1 to 100, so the 0 filled in is clamped to 1, and its label shows that
    // value.
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->tickInterval(), 10);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(page.Control<QLabel>(P::kQualityText)->text(), QStringLiteral("1 %"));
    // Starting at 80, seven Up key presses, each one step, give 87. The label must follow every
    // change, not only the fill.
    bar->setValue(80);
    for (int i = 0; i < 7; ++i) QTest::keyClick(bar, Qt::Key_Up);
    EXPECT_EQ(page.Control<QLabel>(P::kQualityText)->text(), QStringLiteral("87 %"));
    // ReadInto takes the bar's value, so the quality read back is 87.
    page.ReadInto(options);
    EXPECT_EQ(options.jpegQuality, 87);
}

TEST_F(OutputPageTest, FolderNamesAreCleanedWhenRead) {
    OutputPage page(host);
    page.FillFrom(Defaults(Program()));
    auto* first = page.Control<QLineEdit>(P::kFirstFolderEdit);
    auto* each = page.Control<QLineEdit>(P::kEachFolderEdit);

    // Typed: the refused keys give nothing.
    first->clear();
    // Typing runs through the edit's key filter: ':' and '*' are refused, so "my:pho*tos" shows as
    // "myphotos".
    QTest::keyClicks(first, QStringLiteral("my:pho*tos"));
    EXPECT_EQ(first->text(), QStringLiteral("myphotos"));

    // Pasted texts get past the key filter (the assert below proves the edit holds them
    // unchanged), so these test the cleaning done on read. It removes ':', '\\', '/', '?', '|',
    // '"', '<', '>' and '*', trims the leading space, turns blank, empty and ".." into "output",
    // and keeps Korean letters.
    const struct { QString pasted, read; } cases[] = {
        {" my:photos", "myphotos"}, {"   ", "output"}, {"", "output"}, {"a\\b/c?d|e\"f<g>h*", "abcdefgh"},
        {"..", "output"},           {"사진:모음", "사진모음"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        for (QLineEdit* edit : {first, each}) {
            edit->clear();
            // The clipboard is set again for each edit before pasting into it.
            QApplication::clipboard()->setText(c.pasted);
            edit->paste();
        }
        ASSERT_EQ(first->text(), c.pasted);
        engine::ConversionOptions read = Defaults(Program());
        page.ReadInto(read);
        EXPECT_EQ(read.firstFileFolderName, c.read.toStdString());
        EXPECT_EQ(read.eachFileFolderName, c.read.toStdString());
        // The read step also writes the cleaned name back into both edits, so the user sees what
        // will be used.
        EXPECT_EQ(first->text(), c.read) << "the cleaned name is shown";
        EXPECT_EQ(each->text(), c.read);
    }
}

TEST_F(OutputPageTest, TheExampleNameFollowsTheRenaming) {
    OutputPage page(host);
    engine::ConversionOptions options = Defaults(Program());
    options.renameFiles = 1;
    options.fileNamePrefix = "trip-";
    options.namingScheme = 0;
    page.FillFrom(options);
    auto* example = page.Control<QLabel>(P::kExampleName);
    // Prefix "trip-" followed by scheme 0's four-digit number "0001" and the JPG extension.
    EXPECT_EQ(example->text(), QStringLiteral("Ex. trip-0001.jpg"));
    // Scheme 7 builds on the example source name IMG_0042. The label updates from the list's
    // signal without a fill.
    page.Control<QComboBox>(P::kSchemeList)->setCurrentIndex(7);
    EXPECT_EQ(example->text(), QStringLiteral("Ex. trip-IMG_0042.jpg"));
    page.Control<QLineEdit>(P::kPostfixEdit)->setText(QStringLiteral("_web"));
    // The postfix "_web" is appended before the extension, and type index 2 switches the extension
    // to .png.
    page.Control<QComboBox>(P::kFileTypeList)->setCurrentIndex(2);
    EXPECT_EQ(example->text(), QStringLiteral("Ex. trip-IMG_0042_web.png"));
    // Unticking renaming drops both prefix and postfix but keeps the chosen type's extension.
    ClickBox(page.Control<QCheckBox>(P::kRenameCheck));
    EXPECT_EQ(example->text(), QStringLiteral("Ex. IMG_0042.png")) << "without renaming the source's name stays";
}

TEST_F(OutputPageTest, BrowserStartsAtTheShownFolderAndPutsTheChoiceInTheEdit) {
    // Three real folders under the test's temporary folder. The browser needs existing folders to
    // start in and to select.
    const std::filesystem::path shown = temp_ / "shown";
    const std::filesystem::path last = temp_ / "last";
    const std::filesystem::path chosen = temp_ / "chosen";
    for (const auto& folder : {shown, last, chosen}) std::filesystem::create_directories(folder);
    // The host's last opened folder is where the browser starts when the output path is empty.
    host.app.lastOpenedFolder = last.string();
    OutputPage page(host);
    engine::ConversionOptions options = Defaults(Program());
    // Folder mode 2 enables the browse button; each case refills with its path.
    options.folderMode = 2;
    auto* path = page.Control<QLineEdit>(P::kOutputPathEdit);
    const struct {
        std::string outputPath;
        std::filesystem::path expectedStart;
        bool accept;
        std::string result;
    } cases[] = {
        {shown.string(), shown, true, chosen.string()},
        {"", last, true, chosen.string()},
        {shown.string(), shown, false, shown.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputPath + (c.accept ? " OK" : " Cancel"));
        options.outputPath = c.outputPath;
        page.FillFrom(options);
        QString start, caption;
        // The handler returns false for any other modal so it keeps waiting for the PathDialog.
        // The answered flag it returns lets the test check that the dialog appeared at all.
        auto answered = WhenModal([&](QWidget* modal) {
            auto* picker = dynamic_cast<PathDialog*>(modal);
            if (!picker) return false;
            start = picker->ChosenFolder();
            caption = picker->windowTitle();
            if (!c.accept) {
                picker->reject();
                return true;
            }
            picker->SelectFolder(QString::fromStdString(chosen.string()));
            picker->accept();
            return true;
        });
        // The click opens the modal browser and returns only after the handler has accepted or
        // rejected it.
        QTest::mouseClick(page.Control<QPushButton>(P::kBrowseButton), Qt::LeftButton);
        EXPECT_TRUE(*answered);
        EXPECT_EQ(start.toStdString(), c.expectedStart.string());
        EXPECT_EQ(caption, QStringLiteral("Select Folder"));
        EXPECT_EQ(path->text().toStdString(), c.result);
    }
}

TEST_F(OutputPageTest, HelpShowsTheSubFolderExample) {
    OutputPage page(host);
    QString text;
    // The callback copies the plain text of the help modal's first QTextEdit, and answered
    // confirms that the modal was reached.
    auto answered = ClickInModal(QStringLiteral("145"), QStringLiteral("1"), [&](QWidget* modal) {
        text = modal->findChild<QTextEdit*>()->toPlainText();
    });
    QTest::mouseClick(page.Control<QPushButton>(P::kHelpButton), Qt::LeftButton);
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(text.contains(QStringLiteral("Make sub-folder under the directory, then save there")));
}

TEST_F(OutputPageTest, QualityToolTipsInKoreanOnly) {
    for (const auto language : {platform::UiLanguage::English, platform::UiLanguage::Korean}) {
        platform::SetUiLanguageForTesting(language);
        // The host outlives each page, so its tool-tip map is cleared first to count only what
        // this page adds.
        host.toolTips.clear();
        OutputPage page(host);
        const bool korean = language == platform::UiLanguage::Korean;
        // English registers no tool tips and Korean exactly two; the map is keyed by control, so
        // two entries means two distinct controls.
        ASSERT_EQ(host.toolTips.size(), korean ? 2u : 0u);
        if (!korean) continue;
        for (const int id : {P::kQualityBar, P::kQualityText})
            EXPECT_EQ(host.toolTips[page.Control(id)], QStringLiteral("권장품질: 일반적인 용도=90~95%, 인화용=95% 이상"));
    }
}

}  // namespace
}  // namespace km::ui::test
