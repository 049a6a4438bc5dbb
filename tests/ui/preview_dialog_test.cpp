// The preview window driven as a user drives it: opened from the main window, marks dragged with
// the mouse, pictures panned, files stepped through, results saved, quick pages changed.
#include <QAccessible>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>
#include <QTabWidget>
#include <QWheelEvent>

#include <fstream>
#include <map>
#include <future>

#include "engine/image_io.h"
#include "engine/output_naming.h"
#include "engine/run.h"
#include "imaging/font_description.h"
#include "platform/graphics/raster.h"
#include "platform/codepage.h"
#include "ui/controls/skin_combo_box.h"
#include "ui/controls/static_color.h"
#include "ui/controls/up_down.h"
#include "ui/file_list.h"
#include "ui/pages/effect_page.h"
#include "ui/pages/frame_page.h"
#include "ui/page_fixture.h"
#include "ui/pages/signature_page.h"
#include "ui/preview/preview_dialog.h"
#include "ui/preview/quick_pages.h"
#include "ui/property_sheet.h"
#include "ui/qt_pictures.h"
#include "ui/ui_fixture.h"
#include "ui/ui_text.h"
#include "support/scoped_environment_variable.h"

namespace km::ui::test {
namespace {

class PreviewTest : public UiTest {
protected:
    // The main window with the photos, rendered at their own size (no resize).
    std::unique_ptr<MainWindow> Window(std::vector<std::filesystem::path> files) {
        // Resizing is turned off so photos render at their own size, the fill step brings that
        // into the window, and row 0 is selected.
        auto window = StartWindow(std::move(files));
        window->Options().resizeEnabled = 0;
        window->RunFillStep();
        window->List().selectRow(0);
        return window;
    }
    // The preview window over the first rendering of item index, shown and painted.
    std::unique_ptr<PreviewDialog> Open(MainWindow& window, int index = 0) {
        // The item is rendered first, and the dialog is built over that rendering.
        EXPECT_EQ(window.RenderPreview(index), engine::ConvertResult::Converted);
        auto preview = std::make_unique<PreviewDialog>(window, index);
        preview->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
        // A forced paint brings the title and geometry up to date with the shown picture before
        // any check.
        preview->repaint();
        return preview;
    }
    static void Drag(QWidget& widget, QPoint from, QPoint to) {
        QTest::mousePress(&widget, Qt::LeftButton, {}, from);
        // Four intermediate moves make the widget see a drag, and step 4 ends exactly at the
        // target point.
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(&widget, from + (to - from) * step / 4);
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, to);
    }
    // Largest difference between the colour channels of any pixel: 0 for a grey picture.
    static int Colourfulness(const QImage& picture) {
        int most = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                most = std::max({most, std::abs(c.red() - c.green()), std::abs(c.green() - c.blue()),
                                 std::abs(c.red() - c.blue())});
            }
        }
        return most;
    }
    // The first 16 bytes of a file, enough for the format signatures checked at fixed offsets; a
    // shorter file leaves the rest zero.
    static QByteArray Head(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        char bytes[16] = {};
        in.read(bytes, sizeof bytes);
        return QByteArray(bytes, sizeof bytes);
    }
};

TEST_F(PreviewTest, OpeningRefusesAnEmptyListATinyLengthAndAnUnreadablePhoto) {
    auto window = StartWindow();
    // MessageBoxes collects the text of each message box in order, giving one entry per refused
    // opening.
    MessageBoxes boxes;
    // The first refusal comes from the empty list.
    window->OpenPreview();
    window->List().AddFile(FromPath(Photo("in/a.jpg")));
    // A length of 9 is refused, and 640 is restored before the next attempt.
    window->Options().resizeLength = 9;
    window->RunFillStep();
    window->OpenPreview();
    window->Options().resizeLength = 640;
    window->RunFillStep();
    {
        std::ofstream broken(temp_ / "in/broken.jpg", std::ios::binary);
        broken << "not a photo at all";
    }
    // The broken file is row 1, and only it is selected for the third refusal.
    window->List().AddFile(FromPath(temp_ / "in/broken.jpg"));
    window->List().clearSelection();
    window->List().selectRow(1);
    window->OpenPreview();
    EXPECT_EQ(boxes.texts, (QStringList{"Please insert files to the file list.",
                                        "The resolution of destination file must be above 10 pixels.",
                                        "Wrong image file!!"}));
}

TEST_F(PreviewTest, OneFileOpensWithNavigationOffAndTheZoomInTheTitle) {
    auto window = Window({Photo("in/a.jpg", 300, 200)});
    QString title;
    bool previousOn = true, nextOn = true;
    int renderings = 0;
    // The callback runs while the modal preview is open; the static_cast relies on that modal
    // being the PreviewDialog.
    ClickInModal("129", "1", [&](QWidget* modal) {
        auto* preview = static_cast<PreviewDialog*>(modal);
        modal->grab();  // painted: the title carries the zoom
        title = modal->windowTitle();
        previousOn = modal->findChild<QPushButton*>("1019")->isEnabled();
        nextOn = modal->findChild<QPushButton*>("1020")->isEnabled();
        // With one file, stepping keeps the same picture, so Renderings stays at 1.
        QTest::keyClick(modal, Qt::Key_Right);  // does nothing with one file
        renderings = preview->Renderings();
    });
    window->OpenPreview();
    EXPECT_EQ(title, "Preview [1/1] a.jpg @ 100%");
    EXPECT_FALSE(previousOn);
    EXPECT_FALSE(nextOn);
    EXPECT_EQ(renderings, 1);
    // Closing the preview releases the converter's preview picture.
    EXPECT_TRUE(window->Converter().previewPicture.IsEmpty());  // released after closing
}

TEST_F(PreviewTest, SteppingWrapsAroundTheListAndMovesItsSelection) {
    // Widths of 80, 60 and 70 tell which photo is shown.
    auto window = Window({Photo("in/a.jpg", 80, 60), Photo("in/b.jpg", 60, 80), Photo("in/c.jpg", 70, 50)});
    auto preview = Open(*window, 2);
    EXPECT_EQ(preview->Picture().width(), 70);
    // From index 2, clicking 1020 wraps to index 0 and moves the list's selection with it.
    QTest::mouseClick(preview->findChild<QPushButton*>("1020"), Qt::LeftButton);
    EXPECT_EQ(preview->FileIndex(), 0);
    EXPECT_EQ(preview->Picture().width(), 80);
    EXPECT_EQ(window->List().FirstSelected(), 0);
    EXPECT_TRUE(preview->windowTitle().startsWith("Preview [1/3] a.jpg"));
    // Left from index 0 wraps back to the last file.
    QTest::keyClick(preview.get(), Qt::Key_Left);
    EXPECT_EQ(preview->FileIndex(), 2);
    EXPECT_EQ(window->List().FirstSelected(), 2);
    // PageUp sent to a child button steps too, so the dialog handles keys that reach any of its
    // children.
    QTest::keyClick(preview->findChild<QPushButton*>("1017"), Qt::Key_PageUp);  // keys of any child
    EXPECT_EQ(preview->FileIndex(), 1);
    EXPECT_EQ(preview->Picture().width(), 60);
}

TEST_F(PreviewTest, FitOnScreenShowsTheZoomWithADecimalOnlyForAFraction) {
    auto window = Window({Photo("in/wide.jpg", 1600, 400), Photo("in/half.jpg", 1200, 400)});
    window->AppSettings().preview.fitOnScreen = 1;
    window->AppSettings().preview.viewExif = 0;
    auto preview = Open(*window, 0);
    // 600 pixels for the picture: 1600 shown at 37.5 percent, 1200 at 50.
    preview->resize(620, 400);
    preview->repaint();
    EXPECT_TRUE(preview->Geometry().scaled);
    EXPECT_EQ(preview->windowTitle(), "Preview [1/2] wide.jpg @ 37.5%");
    QTest::mouseClick(preview->findChild<QPushButton*>("1020"), Qt::LeftButton);
    preview->resize(620, 400);
    preview->repaint();
    EXPECT_EQ(preview->windowTitle(), "Preview [2/2] half.jpg @ 50%");
    // Fitted pictures are not panned.
    Drag(*preview, {300, 100}, {100, 50});
    EXPECT_EQ(preview->ScrollX(), 0);
}

TEST_F(PreviewTest, APictureLargerThanTheScreenPansUpToItsEdges) {
    auto window = Window({Photo("in/big.jpg", 2400, 1800)});
    window->AppSettings().preview.fitOnScreen = 0;
    auto preview = Open(*window);
    // 2400 x 1800 at its own size is larger than the view, which the pan checks need.
    ASSERT_TRUE(preview->TooLarge());
    const PictureGeometry g = preview->Geometry();
    ASSERT_FALSE(g.scaled);
    const QPoint inside(g.x0 + 20, g.y0 + 20);
    // Dragging the picture 150 left and 90 up scrolls 150 right and 90 down.
    Drag(*preview, inside, inside - QPoint(150, 90));
    EXPECT_EQ(preview->ScrollX(), 150);
    EXPECT_EQ(preview->ScrollY(), 90);
    // Twenty drags of 200 go far past the end, and the scroll stops at the picture size minus the
    // visible size.
    for (int i = 0; i < 20; ++i) Drag(*preview, inside + QPoint(200, 200), inside);
    EXPECT_EQ(preview->ScrollX(), 2400 - g.visibleWidth);
    EXPECT_EQ(preview->ScrollY(), 1800 - g.visibleHeight);
    // Twenty drags back stop at 0, never below it.
    for (int i = 0; i < 20; ++i) Drag(*preview, inside, inside + QPoint(200, 200));
    EXPECT_EQ(preview->ScrollX(), 0);
    EXPECT_EQ(preview->ScrollY(), 0);
}

// Ctrl+wheel zooms about the pointer, the zoom button goes between 100 % and the whole
// picture, and stepping to a photo of another size keeps the window as it is.
TEST_F(PreviewTest, CtrlWheelZoomsTheButtonTogglesFitAnd100AndSteppingKeepsTheWindowSize) {
    auto window = Window({Photo("in/big.jpg", 2400, 1800), Photo("in/small.jpg", 200, 100)});
    window->AppSettings().preview.fitOnScreen = 1;
    auto preview = Open(*window);
    ASSERT_FALSE(preview->TooLarge());
    const double fitted = preview->ZoomPercent();
    ASSERT_LT(fitted, 100);
    auto* zoom = preview->findChild<QPushButton*>("1121");
    ASSERT_NE(zoom, nullptr);
    // Before the toggle the picture is fitted, so the button offers 100 %; after it the button
    // offers Fit.
    EXPECT_EQ(zoom->text(), "&100 %");
    QTest::mouseClick(zoom, Qt::LeftButton);
    preview->repaint();
    EXPECT_DOUBLE_EQ(preview->ZoomPercent(), 100);
    EXPECT_TRUE(preview->windowTitle().endsWith("big.jpg @ 100%"));
    EXPECT_TRUE(preview->TooLarge());
    EXPECT_EQ(zoom->text(), "&Fit");
    // The picture point under the pointer stays under it.
    const PictureGeometry g = preview->Geometry();
    const QPoint at(g.x0 + 200, g.y0 + 100);
    // At 100 % the picture point under the pointer is ScrollX + 200.
    const int pointX = preview->ScrollX() + 200;
    // One notch of 120 with Ctrl held raises 100 % to 125 %.
    QWheelEvent wheel(at, preview->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(preview.get(), &wheel);
    EXPECT_DOUBLE_EQ(preview->ZoomPercent(), 125);
    // After the zoom, the picture point under the pointer is ScrollX plus its offset divided by
    // 1.25, and it must be within one pixel of the point before.
    EXPECT_NEAR(preview->ScrollX() + (at.x() - preview->Geometry().x0) / 1.25, pointX, 1.0);
    // From 125 % the toggle goes to 100 %, and only from 100 % does it go back to the fitted zoom.
    QTest::mouseClick(zoom, Qt::LeftButton);  // not at 100 %: back to 100 %
    EXPECT_DOUBLE_EQ(preview->ZoomPercent(), 100);
    QTest::mouseClick(zoom, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(preview->ZoomPercent(), fitted);
    EXPECT_FALSE(preview->TooLarge());

    // Stepping to the 200 x 100 photo and back keeps the window's size.
    const QSize size = preview->size();
    QTest::mouseClick(preview->findChild<QPushButton*>("1020"), Qt::LeftButton);
    EXPECT_EQ(preview->FileIndex(), 1);
    EXPECT_EQ(preview->size(), size);
    QTest::mouseClick(preview->findChild<QPushButton*>("1019"), Qt::LeftButton);
    EXPECT_EQ(preview->size(), size);
}

class PreviewMarkTest : public PreviewTest {
protected:
    // Uses text mark slot 1 with the text "Mark", a 20-point font and the given position, then
    // runs the fill step so the pages agree.
    void UseTextMark(MainWindow& window, int position) {
        engine::ConversionOptions& options = window.Options();
        options.markEnabled[1] = 1;
        options.marks[1].markKind = 1;
        options.marks[1].markTextClass = 0;
        options.marks[1].markPosition = position;
        options.marks[1].SetSourceAnsi("Mark");
        options.marks[1].SetFontAnsi("DejaVu Sans, 20, not Bold, not Italic");
        window.RunFillStep();
    }
    static int FontSize(const engine::ConversionOptions& options) {
        // The size is read back from the mark's font description, which a resize drag rewrites.
        return imaging::ParseFontDescription(options.marks[1].FontAnsi(), platform::UiLanguage::English).sizePoints;
    }
};

TEST_F(PreviewMarkTest, DraggingATextCornerToTwiceItsWidthDoublesTheFontAndKeepsTheCentre) {
    auto window = Window({Photo("in/a.jpg", 600, 400)});
    UseTextMark(*window, 4);  // Middle Center
    auto preview = Open(*window);
    const imaging::MarkRect before = preview->ScreenRect(0);
    ASSERT_FALSE(before.IsEmpty());
    const int w = before.right - before.left, h = before.bottom - before.top;
    // The last pixel inside the mark. Dragging it by the mark's own size gives a rectangle twice
    // as wide and tall with the same top-left corner.
    const QPoint corner(before.right - 1, before.bottom - 1);
    Drag(*preview, corner, corner + QPoint(w, h));
    ASSERT_TRUE(preview->FinishRendering());
    // A markIndex of -1 means the rendering has taken the resize request.
    EXPECT_EQ(window->Converter().markResizeRequest.markIndex, -1);  // used by the rendering
    EXPECT_EQ(FontSize(window->Options()), 40);
    // The text is drawn where the dragged rectangle lay: its centre is the dragged one's.
    const imaging::MarkRect after = preview->ScreenRect(0);
    // The dragged rectangle spans from left to right + w, so its centre is at left + w, and
    // likewise for top + h.
    const double draggedCentreX = before.left + w, draggedCentreY = before.top + h;
    EXPECT_NEAR((after.left + after.right) / 2.0, draggedCentreX, w / 8.0);
    EXPECT_NEAR((after.top + after.bottom) / 2.0, draggedCentreY, h / 8.0);
    EXPECT_NEAR(after.right - after.left, 2 * w, w / 8.0);
    // The signature page shows the new font.
    auto* page = static_cast<SignaturePage*>(window->Sheet().Page(kSignaturePage));
    EXPECT_TRUE(page->Control<QLineEdit>(SignaturePage::kFontEdit)->text().contains("40"));
}

// A change to a picture larger than the view shows a small quick look at once, with the mark
// where the whole picture has it; the whole picture follows and is what a conversion writes.
TEST_F(PreviewMarkTest, AChangeShowsAQuickLookFirstThenTheWholePictureAConversionWrites) {
    auto window = Window({Photo("in/big.jpg", 2400, 1800)});
    engine::ConversionOptions& options = window->Options();
    UseTextMark(*window, 8);  // Bottom Right
    options.marks[1].SetFontAnsi("DejaVu Sans, 60, not Bold, not Italic");
    // A 60-point mark pulled 400 and 300 pixels in from the bottom-right corner.
    options.marks[1].markOffsetX = -400;
    options.marks[1].markOffsetY = -300;
    options.marks[1].markColor = 0xFFFFFF;  // grey on grey: the picture's colours tell Grayscale
    options.marks[1].markShadow = 0;
    // Folder mode 2 with no sub-folder puts the conversion's file at temp_/out/big.png.
    options.fileType = 2;  // PNG: the written pixels are the rendered ones
    options.folderMode = 2;
    options.makeSubFolder = 0;
    options.outputPath = (temp_ / "out").string();
    window->RunFillStep();
    auto preview = Open(*window);
    const imaging::MarkRect markBefore = window->Converter().markRects[0];
    ASSERT_FALSE(markBefore.IsEmpty());
    const int quickLooks = preview->QuickLooks(), renderings = preview->Renderings();

    // The whole rendering waits on this shared future, so the quick look can be checked while the
    // whole picture is still pending.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    preview->SetBeforeWholeRendering([released] { released.wait(); });
    preview->QuickSheet()->setCurrentIndex(0);
    ClickBox(preview->QuickSheet()->widget(0)->findChild<QCheckBox*>("1053"));  // Grayscale
    // The whole rendering waits for the test; the quick look is shown meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(preview->QuickLooks(), quickLooks + 1, 60000);
    EXPECT_TRUE(preview->Rendering());
    // While the whole rendering waits, Picture is null and the screen shows only the quick look.
    EXPECT_TRUE(preview->Picture().isNull());
    const QImage quick = preview->ScreenPicture();
    // The quick look is under half the source width, yet already grey.
    EXPECT_LT(quick.width(), 2400 / 2);
    EXPECT_LE(Colourfulness(quick), 2);
    // The mark rectangle is taken from the quick look before the whole rendering replaces it.
    const imaging::MarkRect markQuick = window->Converter().markRects[0];
    // Releasing the promise lets the whole rendering run; FinishRendering waits for it.
    release.set_value();
    ASSERT_TRUE(preview->FinishRendering());
    EXPECT_EQ(preview->Renderings(), renderings + 1);
    ASSERT_EQ(preview->Picture().size(), QSize(2400, 1800));
    EXPECT_LE(Colourfulness(preview->Picture()), 2);

    // The quick look put the mark where the whole picture has it.
    const imaging::MarkRect markWhole = window->Converter().markRects[0];
    // The whole rendering puts the mark where it was before the change, since Grayscale does not
    // move it.
    EXPECT_EQ(markWhole, markBefore);
    const double w = markWhole.right - markWhole.left, h = markWhole.bottom - markWhole.top;
    EXPECT_NEAR((markQuick.left + markQuick.right) / 2.0, (markWhole.left + markWhole.right) / 2.0, w / 8);
    // The vertical tolerance is looser, h / 4 against w / 8, since the small quick look places
    // text less exactly in height.
    EXPECT_NEAR((markQuick.top + markQuick.bottom) / 2.0, (markWhole.top + markWhole.bottom) / 2.0, h / 4);
    EXPECT_NEAR(markQuick.right - markQuick.left, w, w / 8);

    // A conversion of the same photo writes exactly the whole picture shown.
    struct Quiet : engine::RunObserver {
        // Answering Yes to every duplicate question lets the run write without stopping.
        engine::DuplicateDecision AskDuplicate(const engine::DuplicateQuestion&) override {
            return engine::DuplicateDecision::Yes;
        }
    } observer;
    // A copy of the window's options, with the PNG output and folder set above.
    engine::ConversionOptions batchOptions = window->Options();
    engine::ConversionRun run(batchOptions);
    const engine::RunOutcome outcome = run.Convert({temp_ / "in/big.jpg"}, observer);
    ASSERT_FALSE(outcome.refused);
    ASSERT_EQ(outcome.summary.converted, 1);
    const platform::Bitmap written = engine::LoadSourceBitmap(temp_ / "out" / "big.png", true);
    ASSERT_FALSE(written.IsEmpty());
    // Both pictures are compared as RGB32, so the pixels must match whatever format each was held
    // in.
    EXPECT_EQ(ToQImage(written).convertToFormat(QImage::Format_RGB32),
              preview->Picture().convertToFormat(QImage::Format_RGB32));
}

TEST_F(PreviewMarkTest, DraggingAnImageMarksRightEdgeChangesOnlyItsWidth) {
    // A 40 x 30 picture used as image mark 0.
    const auto mark = Photo("mark.png", 40, 30);
    auto window = Window({Photo("in/a.jpg", 400, 300)});
    engine::ConversionOptions& options = window->Options();
    options.markEnabled[0] = 1;
    options.marks[0].markPosition = 0;
    options.marks[0].markOffsetX = 20;
    options.marks[0].markOffsetY = 30;
    options.marks[0].SetSourceAnsi(platform::Utf8ToAnsi(mark.string()));
    window->RunFillStep();
    auto preview = Open(*window);
    const imaging::MarkRect before = preview->ScreenRect(4);
    ASSERT_EQ(before.right - before.left, 40);
    // A point on the mark's right column at mid-height. The drag moves 40 right and 7 down, and
    // the vertical part must be ignored.
    const QPoint edge(before.right - 1, (before.top + before.bottom - 1) / 2);
    Drag(*preview, edge, edge + QPoint(40, 7));
    ASSERT_TRUE(preview->FinishRendering());
    // The width read back is 200 for an on-screen width doubled from 40 to 80. The height stays
    // 100 and the offsets stay, so the top-left corner does not move.
    EXPECT_EQ(options.imageMarkWidth[0], 200);
    EXPECT_EQ(options.imageMarkHeight[0], 100);
    EXPECT_EQ(options.marks[0].markOffsetX, 20);
    EXPECT_EQ(options.marks[0].markOffsetY, 30);
    const imaging::MarkRect after = preview->ScreenRect(4);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, 80);
    EXPECT_EQ(after.bottom - after.top, 30);
}

TEST_F(PreviewMarkTest, MovingAMarkShiftsItsOffsetsAndADragBackToTheStartRendersNothing) {
    auto window = Window({Photo("in/a.jpg", 400, 300)});
    UseTextMark(*window, 0);
    auto preview = Open(*window);
    const imaging::MarkRect r = preview->ScreenRect(0);
    // The mark's centre; pressing there moves the mark instead of resizing it.
    const QPoint inside((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const int renderings = preview->Renderings();
    // The first drag moves the mark 30 pixels right and renders once.
    Drag(*preview, inside, inside + QPoint(30, 0));
    ASSERT_TRUE(preview->FinishRendering());
    // The second drag leaves and returns to its press point before release, so nothing changes and
    // nothing renders.
    QTest::mousePress(preview.get(), Qt::LeftButton, {}, inside + QPoint(30, 0));
    QTest::mouseMove(preview.get(), inside + QPoint(60, 20));
    QTest::mouseMove(preview.get(), inside + QPoint(30, 0));
    QTest::mouseRelease(preview.get(), Qt::LeftButton, {}, inside + QPoint(30, 0));
    EXPECT_FALSE(preview->Rendering());
    EXPECT_EQ(preview->Renderings(), renderings + 1);  // only the first drag rendered
    EXPECT_EQ(window->Options().marks[1].markOffsetX, 30);
    EXPECT_EQ(window->Options().marks[1].markOffsetY, 0);
    EXPECT_EQ(preview->ScreenRect(0).left, r.left + 30);
}

// Save As offers the name Convert would write, in the output folder once that exists.
TEST_F(PreviewTest, SaveAsSuggestsConvertsNameInTheOutputFolder) {
    const auto photo = Photo("in/a.jpg", 120, 90);
    auto window = Window({photo});
    window->AppSettings().lastOpenedFolder = temp_.Path().string();
    auto preview = Open(*window);
    // The path a conversion would write for this photo. Its folder does not exist yet on the first
    // pass.
    const std::filesystem::path result = engine::BuildOutputPath(window->Options(), photo, photo, 0);
    ASSERT_FALSE(std::filesystem::exists(result.parent_path()));
    for (const bool outputThere : {false, true}) {
        SCOPED_TRACE(outputThere);
        if (outputThere) std::filesystem::create_directories(result.parent_path());
        QString folder, name, filter;
        // The dialog's folder, name and filter are read, then it is rejected so nothing is saved.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return false;
            folder = dialog->directory().absolutePath();
            name = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
            filter = dialog->selectedNameFilter();
            dialog->reject();
            return true;
        });
        QTest::mouseClick(preview->findChild<QPushButton*>("1017"), Qt::LeftButton);
        EXPECT_EQ(name, FromPath(result.filename()));
        EXPECT_EQ(filter, "JPG Files (*.jpg)");
        // Without the output folder the dialog opens in the last opened folder; once the folder
        // exists it opens there.
        EXPECT_EQ(folder, FromPath(outputThere ? result.parent_path() : temp_.Path()));
    }
}

TEST_F(PreviewTest, SaveAsAddsTheFiltersExtensionOnlyToANameWithoutAKnownOne) {
    auto window = Window({Photo("in/a.jpg", 120, 90)});
    auto preview = Open(*window);
    const std::filesystem::path folder = temp_ / "saved";
    std::filesystem::create_directories(folder);
    const auto saveAs = [&](const QString& name, const QString& filter = "PNG Files (*.png)") {
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return false;
            dialog->setDirectory(FromPath(folder));
            dialog->selectNameFilter(filter);
            dialog->selectFile(name);
            static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept reads the name
            return true;
        });
        QTest::mouseClick(preview->findChild<QPushButton*>("1017"), Qt::LeftButton);
    };
    // A bare name gets the PNG filter's extension and is written as PNG.
    saveAs("photo");
    EXPECT_EQ(Head(folder / "photo.png").mid(1, 3), "PNG");
    // A name with a known extension keeps it, and it is written as JPEG even though the PNG filter
    // is chosen.
    saveAs("photo.JPEG");
    EXPECT_EQ(Head(folder / "photo.JPEG").left(2), QByteArray("\xFF\xD8", 2));
    EXPECT_FALSE(std::filesystem::exists(folder / "photo.JPEG.png"));
    // WebP and AVIF by their filters or by their names.
    saveAs("web", "WEBP Files (*.webp)");
    EXPECT_EQ(Head(folder / "web.webp").mid(8, 4), "WEBP");
    saveAs("still", "AVIF Files (*.avif)");
    EXPECT_EQ(Head(folder / "still.avif").mid(4, 8), "ftypavif");
    // A name ending in .webp is written as WebP under the default PNG filter, so the name's
    // extension wins over the filter.
    saveAs("named.webp");
    EXPECT_EQ(Head(folder / "named.webp").mid(8, 4), "WEBP");
}

TEST_F(PreviewTest, ConvertWritesTheShownPictureWhereABatchWouldAndAsksBeforeOverwriting) {
    auto window = Window({Photo("in/a.jpg", 120, 90), Photo("in/b.jpg", 100, 80)});
    engine::ConversionOptions& options = window->Options();
    options.folderMode = 2;
    options.makeSubFolder = 0;
    options.outputPath = (temp_ / "out").string();
    window->RunFillStep();
    // The preview opens on the second photo, so its output is out/b.jpg.
    auto preview = Open(*window, 1);
    // Every other modal is closed, which dismisses the message after the write.
    WhenModal([](QWidget* modal) {
        if (modal->objectName() == "129") return false;
        modal->close();
        return true;
    });
    QTest::mouseClick(preview->findChild<QPushButton*>("1005"), Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(temp_ / "out" / "b.jpg"));
    // Cutting the file to 3 bytes marks it, so an overwrite would show in its size.
    std::filesystem::resize_file(temp_ / "out" / "b.jpg", 3);
    MessageBoxes boxes;  // answers the question with OK, which is not Yes
    QTest::mouseClick(preview->findChild<QPushButton*>("1005"), Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].endsWith("That file already exist. Do you want to overwrite it?"));
    EXPECT_TRUE(boxes.texts[0].startsWith(FromPath(temp_ / "out" / "b.jpg")));
    // The answer is not Yes, so the file keeps its 3 bytes.
    EXPECT_EQ(std::filesystem::file_size(temp_ / "out" / "b.jpg"), 3u);
}

TEST_F(PreviewTest, RotateButtonsTurnOnlyThePreviewAndSteppingStartsUnturned) {
    auto window = Window({Photo("in/a.jpg", 90, 60), Photo("in/b.jpg", 80, 40)});
    auto preview = Open(*window);
    QWidget* colourPage = preview->QuickSheet()->widget(1);
    auto* clockwise = colourPage->findChild<QAbstractButton*>("1107");
    const QImage upright = preview->Picture();
    clockwise->click();
    ASSERT_TRUE(preview->FinishRendering());
    // A 90 x 60 picture turned a quarter becomes 60 x 90.
    EXPECT_EQ(preview->Picture().size(), QSize(60, 90));
    // Three more quarter turns make a full circle back to the upright picture.
    for (int i = 0; i < 3; ++i) clockwise->click();
    ASSERT_TRUE(preview->FinishRendering());
    EXPECT_EQ(preview->Picture(), upright);  // full circle
    // The 1109 turn gives the upright picture mirrored on both axes, a half turn.
    colourPage->findChild<QAbstractButton*>("1109")->click();
    ASSERT_TRUE(preview->FinishRendering());
    EXPECT_EQ(preview->Picture(), upright.mirrored(true, true));
    // Turning belongs to the preview only: the rotate option stays off.
    EXPECT_EQ(window->Options().rotateEnabled, 0);  // not an option: a batch is not turned
    // Stepping to the next file clears the turn, so its 80 x 40 picture is shown unturned.
    QTest::keyClick(preview.get(), Qt::Key_Right);
    EXPECT_EQ(window->Converter().previewTurn, engine::Orientation::Normal);
    EXPECT_EQ(preview->Picture().size(), QSize(80, 40));
}

TEST_F(PreviewTest, KeysInTheMarkTextEditItEnterAppliesItAndElsewhereStepsToTheNextFile) {
    auto window = Window({Photo("in/a.jpg", 200, 100), Photo("in/b.jpg", 200, 100)});
    engine::ConversionOptions& options = window->Options();
    options.markEnabled[5] = 1;  // text mark 3
    options.marks[5].markKind = 1;
    options.marks[5].SetFontAnsi("DejaVu Sans, 16, not Bold, not Italic");
    window->RunFillStep();
    auto preview = Open(*window);
    QWidget* textPage = preview->QuickSheet()->widget(2);
    preview->QuickSheet()->setCurrentIndex(2);
    // Choosing the third entry sets textMarkTab to 2 and also moves the signature page's tab to
    // the third text mark.
    textPage->findChild<QComboBox*>("1114")->setCurrentIndex(2);
    EXPECT_EQ(options.textMarkTab, 2);
    auto* signature = static_cast<SignaturePage*>(window->Sheet().Page(kSignaturePage));
    EXPECT_EQ(signature->findChild<QTabWidget*>("1091")->currentIndex(), 2);
    EXPECT_EQ(textPage->findChild<QCheckBox*>("1115")->text(), "Use Text 3");

    const QImage before = preview->Picture();
    auto* edit = textPage->findChild<QLineEdit*>("1061");
    edit->setFocus();
    edit->setText("Typed");
    // The keys a one-line edit leaves unused move its caret; none steps to another file.
    for (const auto& [key, caret] : {std::pair{Qt::Key_Up, 0}, {Qt::Key_Down, 5}, {Qt::Key_PageUp, 0}, {Qt::Key_PageDown, 5}}) {
        QTest::keyClick(edit, key);
        EXPECT_EQ(edit->cursorPosition(), caret) << key;
        EXPECT_EQ(preview->FileIndex(), 0) << key;
    }
    // Return in the edit applies the typed text to the mark and renders it without stepping.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(preview->FinishRendering());
    EXPECT_EQ(options.marks[5].SourceAnsi(), "Typed");
    EXPECT_EQ(preview->FileIndex(), 0);
    EXPECT_NE(preview->Picture(), before);
    // Return on a check box outside the edit steps to the next file.
    QTest::keyClick(textPage->findChild<QCheckBox*>("1025"), Qt::Key_Return);
    EXPECT_EQ(preview->FileIndex(), 1);
}

// On a small screen at a large scale (1024 x 768 at 2x: 512 x 384) the quick pages and every
// button stay whole inside the window, in either language.
TEST_F(PreviewTest, ANarrowWindowKeepsTheQuickPagesAndTheButtonsWhole) {
    for (const platform::UiLanguage language : {platform::UiLanguage::English, platform::UiLanguage::Korean}) {
        platform::SetUiLanguageForTesting(language);
        auto window = Window({Photo("in/a.jpg", 640, 480), Photo("in/b.jpg", 640, 480)});
        auto preview = Open(*window);
        // 500 x 370 fits inside 512 x 384.
        preview->resize(500, 370);
        QApplication::processEvents();
        const QRect client = preview->rect();
        QTabWidget* sheet = preview->QuickSheet();
        EXPECT_TRUE(client.contains(sheet->geometry()));
        for (const QPushButton* button : preview->findChildren<QPushButton*>()) {
            // Only buttons placed on the dialog itself; those inside the quick pages are checked
            // by the page loop below.
            if (button->parentWidget() != preview.get()) continue;
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_TRUE(client.contains(button->geometry()));
            EXPECT_FALSE(button->geometry().intersects(sheet->geometry()));
            // The '&' marks the Alt key and is not drawn, so it is removed before measuring; 8
            // pixels are left for the button's frame.
            const QString shown = QString(button->text()).remove('&');
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(shown) + 8);  // its text is not cut
        }
        for (int page = 0; page < sheet->count(); ++page) {
            sheet->setCurrentIndex(page);
            QApplication::processEvents();
            const QWidget* shown = sheet->widget(page);
            for (const QWidget* control : shown->findChildren<QWidget*>()) {
                // Hidden controls are skipped; each visible one is mapped into dialog coordinates
                // and must lie within the quick sheet.
                if (!control->isVisible()) continue;
                const QRect at(control->mapTo(preview.get(), QPoint(0, 0)), control->size());
                EXPECT_TRUE(sheet->geometry().contains(at)) << "page " << page << ": " << control->metaObject()->className()
                                                            << " " << control->objectName().toStdString();
            }
        }
    }
}

// The rotate buttons show only pictures: their tooltips say which way they turn, in the UI's
// language.
TEST_F(PreviewTest, RotateButtonsSayWhichWayTheyTurnInBothLanguages) {
    struct Case {
        platform::UiLanguage language;
        std::map<QString, QString> tips;  // button id, tooltip
    };
    const Case cases[] = {
        {platform::UiLanguage::English,
         {{"1107", "Turn 90° clockwise"}, {"1108", "Turn 90° counter-clockwise"}, {"1109", "Turn 180°"}}},
        {platform::UiLanguage::Korean,
         {{"1107", "시계 방향으로 90° 회전"}, {"1108", "시계 반대 방향으로 90° 회전"}, {"1109", "180° 회전"}}},
    };
    for (const Case& c : cases) {
        platform::SetUiLanguageForTesting(c.language);
        auto window = Window({Photo("in/a.jpg", 64, 48)});
        auto preview = Open(*window);
        QWidget* colourPage = preview->QuickSheet()->widget(1);
        // Each turn button must have its tool tip and no text, since it shows only a picture.
        for (const auto& [id, tip] : c.tips) {
            auto* button = colourPage->findChild<QAbstractButton*>(id);
            ASSERT_NE(button, nullptr) << id.toStdString();
            EXPECT_EQ(button->toolTip(), tip) << id.toStdString();
            EXPECT_TRUE(button->text().isEmpty()) << id.toStdString();
        }
    }
}

// The zoom toggle is reached by Tab and named for screen readers, and no two buttons of the
// window share an Alt key, in either language.
TEST_F(PreviewTest, TheZoomToggleIsReachedByTabNamedAndNoTwoButtonsShareAnAltKey) {
    const struct {
        platform::UiLanguage language;
        QString name;
    } cases[] = {{platform::UiLanguage::English, "Fit"}, {platform::UiLanguage::Korean, "화면 맞춤(F)"}};
    for (const auto& c : cases) {
        platform::SetUiLanguageForTesting(c.language);
        auto window = Window({Photo("in/a.jpg", 64, 48), Photo("in/b.jpg", 64, 48)});
        auto preview = Open(*window);
        preview->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(preview.get()));
        auto* zoom = preview->findChild<QPushButton*>("1121");
        ASSERT_NE(zoom, nullptr);
        // Focus starts on another button; TabsToReach must then reach the zoom toggle in a
        // positive number of Tab presses.
        preview->findChild<QPushButton*>("1020")->setFocus();
        EXPECT_GT(TabsToReach(zoom), 0);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(zoom);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);  // a small photo is shown at 100 %
        // Alt keys are checked with each quick page shown, since changing the page changes which
        // buttons are visible.
        for (int page = 0; page < preview->QuickSheet()->count(); ++page) {
            preview->QuickSheet()->setCurrentIndex(page);
            EXPECT_EQ(SharedMnemonics(preview.get()), QStringList()) << "quick page " << page;
        }
    }
}

TEST_F(PreviewTest, BackgroundColourOffGreysTheChooserAndPaintsTheButtonFace) {
    auto window = Window({Photo("in/a.jpg", 100, 80)});
    // 0x0000FF is shown as pure red, so the value's low byte holds red.
    window->AppSettings().preview.backgroundColor = 0x0000FF;  // red
    auto preview = Open(*window);
    // The pixel at (2, 2) is the window's background outside the picture.
    EXPECT_EQ(preview->grab().toImage().pixelColor(2, 2), QColor(255, 0, 0));
    QWidget* optionPage = preview->QuickSheet()->widget(3);
    preview->QuickSheet()->setCurrentIndex(3);
    // Unticking 1117 turns the background off, which is stored in the settings and disables the
    // colour button and 1069.
    ClickBox(optionPage->findChild<QCheckBox*>("1117"));
    EXPECT_EQ(window->AppSettings().preview.backgroundOn, 0);
    EXPECT_FALSE(optionPage->findChild<QPushButton*>("1065")->isEnabled());
    EXPECT_FALSE(optionPage->findChild<QWidget*>("1069")->isEnabled());
    // With the background off, that pixel is painted in the palette's button colour.
    EXPECT_EQ(preview->grab().toImage().pixelColor(2, 2), preview->palette().color(QPalette::Button));
}

// Quick pages act at once: each change shows in the next picture, and the main window's pages
// show it after the preview closes.
TEST_F(PreviewTest, QuickPageChangesRenderAtOnceAndReachTheMainWindowsPages) {
    auto window = Window({Photo("in/a.jpg", 160, 120)});
    engine::ConversionOptions& options = window->Options();
    options.markEnabled[1] = 1;
    options.marks[1].markKind = 1;
    options.marks[1].SetSourceAnsi("Colour");
    options.marks[1].SetFontAnsi("DejaVu Sans, 18, not Bold, not Italic");
    options.marks[1].markColor = 0x000000;
    options.keepResizeValue = 0;
    window->RunFillStep();
    std::vector<std::string> unchanged;
    // Records the change's name when the rendering fails or leaves the picture unchanged, then
    // keeps the new picture as the base for the next change.
    const auto changed = [&](PreviewDialog* preview, QImage& last, const char* what) {
        if (!preview->FinishRendering() || preview->Picture() == last) unchanged.push_back(what);
        last = preview->Picture();
    };
    ClickInModal("129", "1", [&](QWidget* modal) {
        auto* preview = static_cast<PreviewDialog*>(modal);
        QImage last = preview->Picture();
        QTabWidget* sheet = preview->QuickSheet();
        sheet->setCurrentIndex(0);
        QWidget* framePage = sheet->widget(0);
        ClickBox(framePage->findChild<QCheckBox*>("1025"));  // sharpen on
        framePage->findChild<UpDown*>("1027")->SetValue(7);
        changed(preview, last, "sharpen");
        sheet->setCurrentIndex(1);
        ClickBox(sheet->widget(1)->findChild<QCheckBox*>("1113"));
        sheet->widget(1)->findChild<QSlider*>("1027")->setValue(15);
        changed(preview, last, "brightness");
        sheet->setCurrentIndex(2);
        // The colour dialog is answered with red from within the running preview modal.
        WhenModal([](QWidget* colours) {
            auto* dialog = qobject_cast<QColorDialog*>(colours);
            if (!dialog) return false;
            dialog->setCurrentColor(QColor(255, 0, 0));
            dialog->accept();
            return true;
        });
        QTest::mouseClick(sheet->widget(2)->findChild<QPushButton*>("1065"), Qt::LeftButton);
        changed(preview, last, "text colour");
        sheet->setCurrentIndex(0);
        framePage->findChild<SkinComboBox*>("1008")->setCurrentIndex(1);
        changed(preview, last, "frame");
    });
    window->OpenPreview();
    // An empty list means each of the four changes produced a new picture.
    EXPECT_TRUE(unchanged.empty()) << unchanged.front();
    EXPECT_EQ(options.sharpenEnabled, 1);
    EXPECT_EQ(options.sharpenLevel, 7);
    EXPECT_EQ(options.brightness, 15);
    // Red chosen in the dialog is stored as 0x0000FF.
    EXPECT_EQ(options.marks[1].markColor, 0x0000FFu);
    EXPECT_EQ(options.frameIndex, 1);

    auto* effect = static_cast<EffectPage*>(window->Sheet().Page(kEffectPage));
    EXPECT_TRUE(effect->Control<QCheckBox>(EffectPage::kSharpenCheck)->isChecked());
    EXPECT_EQ(effect->Control<QLineEdit>(EffectPage::kSharpenLevelEdit)->text(), "7");
    EXPECT_TRUE(effect->Control<QCheckBox>(EffectPage::kBrightnessCheck)->isChecked());
    EXPECT_EQ(effect->Control<QSlider>(EffectPage::kBrightnessBar)->value(), 15);
    auto* frame = static_cast<FramePage*>(window->Sheet().Page(kFramePage));
    EXPECT_EQ(frame->Control<QComboBox>(FramePage::kSkinList)->currentIndex(), 1);
    auto* signature = static_cast<SignaturePage*>(window->Sheet().Page(kSignaturePage));
    EXPECT_EQ(signature->Control<StaticColor>(SignaturePage::kColorSwatch)->Color(), 0x0000FFu);
    // The next read step keeps what the pages show.
    window->RunReadStep();
    EXPECT_EQ(options.sharpenLevel, 7);
    EXPECT_EQ(options.marks[1].markColor, 0x0000FFu);
}

// A step cancelled in the progress window leaves the photo shown before: its kept decode
// renders the next change, and Convert writes that picture, not the one before the change.
TEST_F(PreviewTest, ACancelledStepKeepsThePhotoAChangeRendersAndConvertWritesWhatIsShown) {
    // A 4000 x 3000 photo is large enough that stepping to it opens a progress window.
    auto window = Window({Photo("in/small.jpg", 160, 120), Photo("in/large.jpg", 4000, 3000)});
    engine::ConversionOptions& options = window->Options();
    options.folderMode = 2;
    options.makeSubFolder = 0;
    options.outputPath = (temp_ / "out").string();
    window->RunFillStep();
    auto preview = Open(*window);
    const QImage before = preview->Picture();
    ASSERT_GT(Colourfulness(before), 40);
    // Cancel once the step's progress has begun.
    WhenModal([](QWidget* modal) {
        auto* bar = modal->findChild<QProgressBar*>("1013");
        if (modal->objectName() != "131" || !bar || bar->value() <= 0) return false;
        QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
        return true;
    });
    QTest::mouseClick(preview->findChild<QPushButton*>("1020"), Qt::LeftButton);
    ASSERT_EQ(static_cast<engine::ConvertResult>(window->RunState().runStatus.load()), engine::ConvertResult::Cancelled);
    EXPECT_EQ(preview->FileIndex(), 0);
    EXPECT_EQ(preview->Picture(), before);
    // The cached decode of the first photo is kept, so the next change can render without decoding
    // again.
    EXPECT_NE(window->Converter().cachedPhoto, nullptr);
    EXPECT_EQ(window->Converter().lastRenderedFile, Photo("in/small.jpg", 160, 120));

    QWidget* framePage = preview->QuickSheet()->widget(0);
    preview->QuickSheet()->setCurrentIndex(0);
    ClickBox(framePage->findChild<QCheckBox*>("1053"));  // Grayscale
    // The grey picture is rendered at the first photo's size from the kept decode.
    ASSERT_TRUE(preview->FinishRendering());
    EXPECT_EQ(preview->Picture().size(), before.size());
    EXPECT_LE(Colourfulness(preview->Picture()), 2);

    WhenModal([](QWidget* modal) {
        if (modal->objectName() == "129") return false;
        modal->close();  // the finished message
        return true;
    });
    QTest::mouseClick(preview->findChild<QPushButton*>("1005"), Qt::LeftButton);
    const platform::Bitmap written = engine::LoadSourceBitmap(temp_ / "out" / "small.jpg", true);
    ASSERT_FALSE(written.IsEmpty());
    const QImage writtenImage = ToQImage(written);
    EXPECT_EQ(writtenImage.size(), before.size());
    // The written JPEG is allowed slightly more colour than the shown picture, since the encoding
    // is lossy.
    EXPECT_LE(Colourfulness(writtenImage), 3);
}

// Quick changes in a row: the renderings of the older ones are dropped, the newest is drawn.
TEST_F(PreviewTest, SeveralQuickChangesInARowEndWithTheNewestDrawn) {
    auto window = Window({Photo("in/a.jpg", 640, 480)});
    window->Options().brightnessEnabled = 1;
    window->RunFillStep();
    auto preview = Open(*window);
    preview->QuickSheet()->setCurrentIndex(1);
    auto* slider = preview->QuickSheet()->widget(1)->findChild<QSlider*>("1027");
    const int renderings = preview->Renderings();
    // Six values set in a row start only one rendering, the one for -30.
    for (const int value : {5, 10, 15, 20, 25, -30}) slider->setValue(value);
    EXPECT_TRUE(preview->Rendering());
    ASSERT_TRUE(preview->FinishRendering());
    EXPECT_EQ(preview->Renderings(), renderings + 1);  // only the newest change was drawn
    const QImage newest = preview->Picture();
    // The same value rendered alone gives the same picture.
    slider->setValue(0);
    ASSERT_TRUE(preview->FinishRendering());
    EXPECT_NE(preview->Picture(), newest);
    slider->setValue(-30);
    ASSERT_TRUE(preview->FinishRendering());
    EXPECT_EQ(preview->Picture(), newest);
}

// A photo over the pixel limit gets the message a conversion gives, on opening and on stepping.
TEST_F(PreviewTest, APhotoOverThePixelLimitIsToldAsAConversionTellsIt) {
    auto window = Window({Photo("in/small.jpg", 100, 80), Photo("in/huge.jpg", 400, 300)});
    // A limit of 0.05 megapixels: 400 x 300 = 120,000 pixels is over it, 100 x 80 = 8,000 is
    // under.
    const km::test::ScopedEnvironmentVariable limit(platform::kPixelLimitVariable, "0.05");  // 50,000 pixels
    const QString expected =
        "'" + FromPath(temp_ / "in/huge.jpg") + "': a picture of 400 x 300 pixels is over the limit of 0.05 megapixels";
    {
        MessageBoxes boxes;
        window->List().clearSelection();
        window->List().selectRow(1);
        // Opening on the large photo is refused with the conversion's message, not the
        // unreadable-file one.
        window->OpenPreview();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains(expected)) << boxes.texts[0].toStdString();
        EXPECT_FALSE(boxes.texts[0].contains("Wrong image file"));
    }
    window->List().clearSelection();
    window->List().selectRow(0);
    auto preview = Open(*window);
    const QImage before = preview->Picture();
    MessageBoxes boxes;
    // Stepping to the large photo is refused the same way, and the preview stays on the small
    // photo with its picture.
    QTest::mouseClick(preview->findChild<QPushButton*>("1020"), Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(expected)) << boxes.texts[0].toStdString();
    EXPECT_EQ(preview->FileIndex(), 0);
    EXPECT_EQ(preview->Picture(), before);
}

}  // namespace
}  // namespace km::ui::test
