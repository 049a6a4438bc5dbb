/*
 * Tests for the frame page: filling it from conversion options and reading them back, matching a
 * stored skin path against the skin catalogue, greying controls in print mode, naming and drawing
 * list items, rendering the framed preview, showing a skin's properties and hiding a skin. The
 * fixture copies two extra skins and the sample photo into the test program folder and rebuilds
 * the catalogue in English. Every index the tests look up therefore depends on that folder's
 * contents. A second fixture checks the preview inside the main window as the photo list changes.
 */
#include "support/test_paths.h"
#include "ui/pages/frame_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>

#include "engine/image_io.h"
#include "ui/controls/skin_combo_box.h"
#include "ui/controls/static_frame_view.h"
#include "ui/dialogs/skin_property_dialog.h"
#include "ui/file_list.h"
#include "ui/page_fixture.h"
#include "ui/property_sheet.h"

namespace km::ui::test {
namespace {

using P = FramePage;

// Keeps only the catalogue from the rebuild result; the empty braces pass a default-constructed
// last argument.
skins::SkinCatalogue Rebuild(const std::filesystem::path& skinFolder, platform::UiLanguage language) {
    // Thumbnails made during the rebuild are written with the engine's own result writer at the
    // quality the rebuild asks for.
    const skins::ThumbnailEncoder encoder = [](imaging::PhotoBuffer& picture, const std::filesystem::path& path,
                                               int quality) { return engine::SaveResultImage(picture, path, 0, quality); };
    return skins::RebuildSkinCatalogue(skinFolder, language, encoder, {}).catalogue;
}

// A flat picture, bottom rows (as shown) in one colour and the top `topRows` in another.
std::filesystem::path WriteBands(const std::filesystem::path& path, int width, int height, int topRows) {
    // Fills the buffer row by row, three bytes per pixel.
    imaging::PhotoBuffer picture(width, height);
    for (int y = 0; y < height; ++y) {
        // The condition counts rows from the last buffer row, so the bands that appear at the top
        // are the buffer's last rows. With height 120 and topRows 16, rows y = 104..119 get the
        // top colour; with topRows 0 no row does.
        const bool top = height - 1 - y < topRows;
        std::uint8_t* p = picture.RowData(y);
        for (int x = 0; x < width; ++x, p += 3) {
            // The tests below read the 220 channel back as red and the 200 channel as green.
            p[0] = 0;
            p[1] = top ? 200 : 0;
            p[2] = top ? 0 : 220;
        }
    }
    // Quality 95 keeps the colours well inside the loose thresholds of IsRed and IsGreen after
    // saving and scaling.
    engine::SaveResultImage(picture, path, 0, 95);
    return path;
}

// The thresholds are wide so that compression and scaling blur does not turn a band pixel into a
// miss.
bool IsRed(QRgb c) { return qRed(c) > 170 && qGreen(c) < 60 && qBlue(c) < 60; }
bool IsGreen(QRgb c) { return qGreen(c) > 150 && qRed(c) < 60 && qBlue(c) < 60; }
bool IsBlack(QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; }

// Returns how many pixels of the whole image pass the given test; an empty image gives 0.
int CountPixels(const QImage& image, bool (*test)(QRgb)) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// Page fixture whose program folder also holds a white and a transparent mat skin plus the sample
// photo.
class FramePageTest : public PageTest {
protected:
    FramePageTest() {
        // Skin files and the sample come from the source tree's resources folder.
        const std::filesystem::path source = std::filesystem::path(KM_SOURCE_DIR) / "resources";
        for (const char* name : {"basic_white.ini", "basic_white.bmp", "mat_rounded.ini", "mat_rounded.png"})
            std::filesystem::copy_file(source / "skin" / name, program_ / "skin" / name);
        std::filesystem::copy_file(source / "kelvaMIRON.jpg", program_ / "kelvaMIRON.jpg");
        // The rebuild must come after the copies, or the new skins would be missing from the
        // catalogue and the list.
        host.catalogue = Rebuild(program_ / "skin", platform::UiLanguage::English);
    }

    std::string SkinPath(const char* name) const { return (program_ / "skin" / name).string(); }
    // Returns the catalogue position of the skin with the given definition file name, or -1 if
    // none. The tests also use it as a list position, because list and catalogue stay the same
    // length (three each after a skin is hidden).
    int IndexOf(const char* definition) const {
        for (std::size_t i = 0; i < host.catalogue.skins.size(); ++i)
            if (host.catalogue.skins[i].definitionPath.filename() == definition) return static_cast<int>(i);
        return -1;
    }
};

// A round trip: options filled into the page and read back must match, for both the defaults and a
// set with two switches changed.
TEST_F(FramePageTest, FillThenReadGivesTheSameOptions) {
    FramePage page(host);
    const engine::ConversionOptions defaults = Defaults(Program());
    engine::ConversionOptions changed = WithFieldsChanged(defaults, {"squareFrame", "keepResizeValue"});
    // File and index are set together so that the expected options agree with what the page
    // resolves for this skin.
    changed.frameFile = SkinPath("basic_white.ini");
    changed.frameIndex = IndexOf("basic_white.ini");
    ExpectFillThenRead(page, defaults, changed);
}

// Cases: an exact path, the same file in other letter case, a bare name without folder or
// extension, a missing file and an empty string.
TEST_F(FramePageTest, TheStoredSkinIsFoundRegardlessOfCaseOrElseNoFrameIsStored) {
    const struct {
        std::string stored;
        const char* expected;  // definition file name; empty for "No Frame"
    } cases[] = {
        {SkinPath("basic_white.ini"), "basic_white.ini"},
        {(program_ / "skin" / "BASIC_White.INI").string(), "basic_white.ini"},
        {"mat_rounded", "mat_rounded.ini"},
        {SkinPath("gone.ini"), ""},
        {"", ""},
    };
    FramePage page(host);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        engine::ConversionOptions options = Defaults(Program());
        options.frameFile = c.stored;
        page.FillFrom(options);
        page.ReadInto(options);
        // A match is read back as the catalogue's own path, whatever spelling was stored; no match
        // reads back as an empty file.
        EXPECT_EQ(options.frameFile, *c.expected ? SkinPath(c.expected) : std::string());
        // "No Frame" is list position 0, so an unmatched skin reads back as index 0.
        EXPECT_EQ(options.frameIndex, *c.expected ? IndexOf(c.expected) : 0);
    }
}

// While start-up is given up, before the list is filled, or with an empty catalogue, reading
// leaves the stored frame file and index as they were.
TEST_F(FramePageTest, WithoutACatalogueOrWhileStartUpIsGivenUpTheStoredSkinStays) {
    engine::ConversionOptions options = Defaults(Program());
    options.frameFile = SkinPath("basic_white.ini");
    options.frameIndex = 2;
    {
        // Set before the page is built; reset at the end of the block so the later pages in this
        // test behave normally.
        FramePageTest::host.pagesNotValid = true;
        FramePage page(host);
        page.FillFrom(options);
        // Even an explicit pick of "No Frame" must not overwrite the stored skin in this state.
        page.Control<QComboBox>(P::kSkinList)->setCurrentIndex(0);
        engine::ConversionOptions read = options;
        page.ReadInto(read);
        EXPECT_EQ(Differences(read, options), std::vector<std::string>{});
        host.pagesNotValid = false;
    }
    {
        // A list not yet filled from the catalogue does not decide the frame either.
        FramePage page(host);
        engine::ConversionOptions read = options;
        page.ReadInto(read);
        EXPECT_EQ(read.frameFile, options.frameFile);
    }
    // With no catalogue the list gets no items at all, not even "No Frame".
    host.catalogue = {};
    FramePage page(host);
    page.FillFrom(options);
    EXPECT_EQ(page.Control<QComboBox>(P::kSkinList)->count(), 0);
    engine::ConversionOptions read = options;
    page.ReadInto(read);
    EXPECT_EQ(read.frameFile, options.frameFile);
    EXPECT_EQ(read.frameIndex, options.frameIndex);
}

TEST_F(FramePageTest, PrintModeGreysTheFrameSizeSwitches) {
    FramePage page(host);
    // Print mode 1 comes first, so the 0 pass also checks that the switches are enabled again.
    for (const int printMode : {1, 0}) {
        engine::ConversionOptions options = Defaults(Program());
        options.photoPrintMode = printMode;
        page.FillFrom(options);
        for (const int id : {P::kSquareCheck, P::kKeepResizeCheck, P::kSquareNote, P::kKeepResizeNote})
            EXPECT_EQ(page.Control(id)->isEnabled(), printMode == 0) << id << " print mode " << printMode;
        // The skin list itself stays usable in both modes.
        EXPECT_TRUE(page.Control(P::kSkinList)->isEnabled());
    }
}

// Both the UI language and the catalogue's language are switched, since the list names come from
// the catalogue rebuilt in that language.
TEST_F(FramePageTest, TheListNamesSkinsByFileInEnglishAndByTitleInKorean) {
    const struct {
        platform::UiLanguage language;
        QStringList items;
    } cases[] = {
        {platform::UiLanguage::English, {"No Frame", "basic_black", "basic_white", "mat_rounded"}},
        {platform::UiLanguage::Korean, {"테두리 없음", "[Basic] Black Border", "[Basic] White Border", "Rounded Mat"}},
    };
    for (const auto& c : cases) {
        platform::SetUiLanguageForTesting(c.language);
        host.catalogue = Rebuild(program_ / "skin", c.language);
        FramePage page(host);
        page.FillFrom(Defaults(Program()));
        EXPECT_EQ(Items(*page.Control<QComboBox>(P::kSkinList)), c.items);
    }
}

// Items 40 pixels high show the skin's thumbnail at the left and the text from 52 pixels;
// lower items and "No Frame" show text only, from 7 pixels. Transparent skins are dark blue.
TEST_F(FramePageTest, SkinItemsAreDrawnWithThumbnailsWhenTallEnough) {
    // The list's default item height is 40, the height at which thumbnails are drawn.
    FramePage page(host);
    page.FillFrom(Defaults(Program()));
    auto* list = page.Control<SkinComboBox>(P::kSkinList);
    EXPECT_EQ(list->ItemHeight(), 40);
    // Draws one list item, not selected, into a fresh image 300 pixels wide.
    const auto draw = [&](int index, int height) {
        QImage item(300, height, QImage::Format_RGB32);
        QPainter painter(&item);
        list->DrawItem(painter, item.rect(), index, false);
        return item;
    };
    // Counts matching pixels in the columns fromX up to but not including toX.
    const auto inkIn = [](const QImage& item, int fromX, int toX, bool (*test)(QRgb)) {
        return CountPixels(item.copy(fromX, 0, toX - fromX, item.height()), test);
    };
    const int black = IndexOf("basic_black.ini"), transparent = IndexOf("mat_rounded.ini");
    // A tall and a low black-frame item, and a tall "No Frame" item.
    const QImage tall = draw(black, 40), low = draw(black, 20), none = draw(0, 40);
    EXPECT_GT(inkIn(tall, 0, 38, IsBlack), 100);   // the black frame's thumbnail
    EXPECT_GT(inkIn(tall, 52, 120, IsBlack), 10);  // its name
    // The gap between the thumbnail and the text has no ink.
    EXPECT_EQ(inkIn(tall, 40, 51, IsBlack), 0);
    EXPECT_EQ(inkIn(low, 0, 6, IsBlack), 0);
    EXPECT_GT(inkIn(low, 7, 60, IsBlack), 10);
    EXPECT_EQ(inkIn(none, 0, 6, IsBlack), 0);
    // A low item of the transparent skin; its name must be drawn in dark blue.
    const QImage blue = draw(transparent, 20);
    const auto isDarkBlue = [](QRgb c) { return qBlue(c) > 100 && qRed(c) < 60 && qGreen(c) < 60; };
    EXPECT_GT(inkIn(blue, 7, 100, isDarkBlue), 10);
    // The black skin's name has no blue, so the colour depends on transparency.
    EXPECT_EQ(inkIn(low, 7, 100, isDarkBlue), 0);
}

// The box shows the selected photo's picture inside the chosen frame as the engine draws it;
// the photo rectangle is 130 wide, centred in the 142-pixel square, and 130 * 0.75 * 1.1 high.
TEST_F(FramePageTest, TheFrameViewFramesTheSelectedPhoto) {
    // The whole thumbnail is the bottom colour (red), for a 4:3 photo.
    WriteBands(host.SelectedPhotoThumbnail(), 160, 120, 0);
    host.SetSelectedPhotoSize(1600, 1200);
    FramePage page(host);
    page.FillFrom(Defaults(Program()));
    auto* view = page.Control<StaticFrameView>(P::kFrameView);
    const QImage plain = view->Render();
    ASSERT_EQ(plain.size(), QSize(142, 142));
    // 120 / 160 * 1.1 = 0.825, below the cap of 1, so the height is 130 * 0.825 = 107.25,
    // truncated to 107.
    const int photoHeight = static_cast<int>(130 * std::min(120.0 / 160 * 1.1, 1.0));
    // (130 - 107) / 2 = 11, plus the 6-pixel margin that centres 130 in 142, gives top row 17.
    const int top = (130 - photoHeight) / 2 + 6;
    EXPECT_TRUE(IsBlack(plain.pixel(0, 0)) && IsBlack(plain.pixel(141, 70)));  // the outline
    // Two rows above the photo is the plain white background.
    EXPECT_EQ(plain.pixel(70, top - 2), qRgb(255, 255, 255));
    // Near the photo's left edge, which the border will cover once a frame is chosen.
    EXPECT_TRUE(IsRed(plain.pixel(10, top + 5)));
    EXPECT_TRUE(IsRed(plain.pixel(70, 70)));

    // Selecting another skin re-renders the same view without a new fill.
    page.Control<QComboBox>(P::kSkinList)->setCurrentIndex(IndexOf("basic_black.ini"));
    const QImage framed = view->Render();
    EXPECT_TRUE(IsBlack(framed.pixel(10, top + 5)));  // the 22-pixel border
    EXPECT_TRUE(IsBlack(framed.pixel(70, top + 20)));
    EXPECT_TRUE(IsRed(framed.pixel(70, 70)));
    // The pixel just inside the 22-pixel border at the photo's top-left corner is photo again.
    EXPECT_TRUE(IsRed(framed.pixel(6 + 22 + 1, top + 22 + 1)));
    // The photo never spills over the frame.
    EXPECT_LT(CountPixels(framed, IsRed), CountPixels(plain, IsRed));
}

// A thumbnail taller than its photo's proportions is cut evenly: the top band of a 4:3
// thumbnail of a 2:1 photo is not shown, while it is when the photo is 4:3 too.
TEST_F(FramePageTest, TheFrameViewTrimsAThumbnailToThePhotosProportions) {
    // 16 of the 120 rows shown at the top are green.
    WriteBands(host.SelectedPhotoThumbnail(), 160, 120, 16);
    FramePage page(host);
    page.FillFrom(Defaults(Program()));
    auto* view = page.Control<StaticFrameView>(P::kFrameView);
    // The photo size is changed after the fill; each render reads the current size.
    host.SetSelectedPhotoSize(1600, 1200);
    EXPECT_GT(CountPixels(view->Render(), IsGreen), 100);
    // For a 2:1 photo the 160 x 120 thumbnail is cut to 160 x 80, with 20 rows off each end, which
    // removes all 16 green rows.
    host.SetSelectedPhotoSize(1600, 800);
    EXPECT_EQ(CountPixels(view->Render(), IsGreen), 0);
}

TEST_F(FramePageTest, WithoutASelectedPhotoTheSampleIsShownAndGivesItsSize) {
    FramePage page(host);
    page.FillFrom(Defaults(Program()));
    const engine::SourceInfo sample = engine::ProbeSourceImage(program_ / "kelvaMIRON.jpg");
    ASSERT_GT(sample.width, 0);
    // A zero size means no photo is selected.
    host.SetSelectedPhotoSize(0, 0);
    const QImage shown = page.Control<StaticFrameView>(P::kFrameView)->Render();
    // Rendering the sample writes its size back to the host.
    EXPECT_EQ(host.photoWidth, sample.width);
    EXPECT_EQ(host.photoHeight, sample.height);
    // More than 1000 pixels that are neither white nor near-black show that a real picture was
    // drawn.
    EXPECT_GT(CountPixels(shown, [](QRgb c) { return c != qRgb(255, 255, 255) && !IsBlack(c); }), 1000);
}

TEST_F(FramePageTest, PropertiesShowTheSelectedSkin) {
    FramePage page(host);
    page.FillFrom(Defaults(Program()));
    auto* list = page.Control<QComboBox>(P::kSkinList);
    const struct {
        int index;
        QString title;
        QString firstDetail;
        bool canHide;
    } cases[] = {
        {0, "Frame Title : No Frame", "Type : Common Dir", false},
        {IndexOf("mat_rounded.ini"), "Frame Title : Rounded Mat", "Type : Common Dir", true},
    };
    for (const auto& c : cases) {
        list->setCurrentIndex(c.index);
        // The dialog reads the selected skin from the list as it stands when the dialog is built.
        SkinPropertyDialog dialog(&page, host, *list, [] { return false; });
        EXPECT_EQ(dialog.windowTitle(), "Frame Properties");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("1119")->text(), c.title);
        const QStringList details = dialog.findChild<QPlainTextEdit*>("1118")->toPlainText().split('\n');
        EXPECT_EQ(details.value(0), c.firstDetail);
        EXPECT_EQ(details.value(1), c.canHide ? "Transparent Frame : Yes" : "Transparent Frame : No");
        // The hide button is enabled only for skins that can be hidden; "No Frame" cannot.
        EXPECT_EQ(dialog.findChild<QPushButton*>("1121")->isEnabled(), c.canHide);
    }
}

// Hiding asks first; Yes renames the definition file to ".in_", takes the skin off the list
// and the catalogue, selects "No Frame" and closes the properties window. The catalogue file
// is updated, so the next start reads it without a rebuild.
TEST_F(FramePageTest, HidingASkinTakesItOffTheListAfterTheQuestion) {
    FramePage page(host);
    engine::ConversionOptions options = Defaults(Program());
    options.frameFile = SkinPath("basic_white.ini");
    page.FillFrom(options);
    auto* list = page.Control<QComboBox>(P::kSkinList);
    // The page is shown so that its message boxes have a visible parent.
    page.show();

    QString question;
    // The first question is answered No; the handler ignores modal windows that are not message
    // boxes.
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        question = box->text();
        box->button(QMessageBox::No)->click();
        return true;
    });
    // A declined question reports failure and leaves the list at four items.
    EXPECT_FALSE(page.HideSelectedSkin());
    // The 43-character prefix ends with a line break and an opening parenthesis.
    EXPECT_EQ(question.left(43), "Do you want to delete the selected frame?\n(");
    EXPECT_EQ(list->count(), 4);

    // Clicks the hide button once the properties window opens; the following handler then answers
    // the question Yes.
    ClickInModal("154", "1121");
    WhenModal([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        box->button(QMessageBox::Yes)->click();
        return true;
    });
    page.ShowProperties();
    EXPECT_EQ(Items(*list), (QStringList{"No Frame", "basic_black", "mat_rounded"}));
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_FALSE(std::filesystem::exists(program_ / "skin" / "basic_white.ini"));
    EXPECT_TRUE(std::filesystem::exists(program_ / "skin" / "basic_white.in_"));
    EXPECT_EQ(host.catalogue.skins.size(), 3u);
    page.ReadInto(options);
    // "No Frame" is selected after hiding, so the page reads back no frame file.
    EXPECT_EQ(options.frameFile, "");
    // Loading, without a rebuild, sees the updated catalogue file.
    const auto reloaded = skins::LoadSkinCatalogue(program_ / "skin", platform::UiLanguage::English);
    ASSERT_TRUE(reloaded.has_value());
    EXPECT_EQ(reloaded->skins.size(), 3u);

    // Captures message boxes instead of showing them.
    MessageBoxes boxes;
    // With "No Frame" selected, hiding fails with a message.
    EXPECT_FALSE(page.HideSelectedSkin());
    EXPECT_EQ(boxes.texts, QStringList{"Can't delete the selected frame."});
}

}  // namespace
}  // namespace km::ui::test

namespace km::ui::test {
namespace {

// In the main window the box follows the list: the selected photo's picture while one is
// selected, nothing (no sample photo in this program folder) once the list is emptied.
using FrameViewInWindowTest = UiTest;

TEST_F(FrameViewInWindowTest, FollowsTheListSelection) {
    // A single photo 90 wide and 30 high, which the window selects on start.
    auto window = StartWindow({Photo("wide.jpg", 90, 30)});
    ASSERT_EQ(window->List().FirstSelected(), 0);
    EXPECT_EQ(window->SelectedPhotoWidth(), 90);
    auto* page = static_cast<FramePage*>(window->Sheet().Page(kFramePage));
    auto* view = page->Control<StaticFrameView>(FramePage::kFrameView);
    // 130 x (130 * 30 / 90 * 1.1) = 130 x 47, centred at 71.
    const QImage selected = view->Render();
    // The centre lies inside the 47-pixel-high photo.
    EXPECT_NE(selected.pixel(71, 71), qRgb(255, 255, 255));
    // 30 rows above the centre lies outside the photo's half height of about 23, so it is
    // background.
    EXPECT_EQ(selected.pixel(71, 71 - 30), qRgb(255, 255, 255));
    // Emptying the list removes the selection; with no sample photo in this folder the box is left
    // blank.
    window->DeleteAll();
    const QImage emptied = view->Render();
    EXPECT_EQ(emptied.pixel(71, 71), qRgb(255, 255, 255));
    EXPECT_EQ(window->SelectedPhotoWidth(), 0);
}

}  // namespace
}  // namespace km::ui::test
