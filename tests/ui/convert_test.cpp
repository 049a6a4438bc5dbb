/*
 * Runs conversions through the main window and checks both what the user sees and what lands in
 * the output folder: the duplicate-file question and its answers, cancelling, marks that could not
 * be drawn, refused starts and preview rendering. Each test starts a window from the fixture on
 * photos written under the temporary folder; WhenModal and ClickInModal answer the modal windows a
 * run opens, and Names lists the results for comparison.
 */
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

#include "engine/image_io.h"
#include "ui/dialogs/progress_dialog.h"
#include "ui/file_list.h"
#include "ui/ui_fixture.h"
#include "ui/ui_text.h"

namespace km::ui::test {
namespace {

// Sorted names of the folder's entries; a missing or unreadable folder gives an empty list, and a
// failing step ends the listing without throwing.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ConvertTest : public UiTest {
protected:
    // Three photos whose results are numbered: "work-0001.jpg" and on, in in/output.
    std::unique_ptr<MainWindow> WindowWithThreePhotos(int width = 64, int height = 48) {
        auto window = StartWindow({Photo("in/a.jpg", width, height), Photo("in/b.jpg", width, height),
                                   Photo("in/c.jpg", width, height)});
        window->Options().renameFiles = 1;
        window->Options().namingScheme = 0;
        window->RunFillStep();  // the pages hold the options until the next read step
        return window;
    }
    void ClickConvert(MainWindow& window) { QTest::mouseClick(window.findChild<QPushButton*>("1005"), Qt::LeftButton); }
    std::filesystem::path Output() const { return temp_ / "in" / "output"; }
};

// The first run writes three results. The second meets a duplicate for each photo: the first
// question gets Yes, the second Next Number with Apply all checked, so c takes the next free
// number unasked. The third run is cancelled at its first question.
TEST_F(ConvertTest, DuplicateQuestionAnsweredYesThenNextNumberForAllThenCancel) {
    auto window = WindowWithThreePhotos();
    // No results exist yet, so this run asks nothing and only its finished message is answered.
    auto finished = ClickInModal("141", "1");
    ClickConvert(*window);
    ASSERT_TRUE(*finished);
    const std::vector<std::string> first = Names(Output());
    ASSERT_EQ(first.size(), 3u);
    // A damaged first result shows that Yes really writes it again.
    temp_.Write("in/output/" + first[0], "old");

    QStringList questions, captions;
    bool blockedMainWindow = true;
    bool cancelCovered = true;
    WhenModal([&](QWidget* modal) {
        if (modal->objectName() != "130") return false;
        // The question leaves the progress window's Cancel in reach.
        const QWidget* cancel = modal->parentWidget()->window()->findChild<QPushButton*>("1");
        // The question's frame must not cover the Cancel button of the progress window it belongs
        // to.
        cancelCovered = modal->frameGeometry().intersects(QRect(cancel->mapToGlobal(QPoint()), cancel->size()));
        questions << modal->findChild<QLabel*>("1012")->text();
        captions << window->windowTitle();
        if (questions.size() == 1) {
            // The main window takes no input during the run: a click on Delete All through the
            // window system does nothing.
            QWidget* deleteAll = window->findChild<QPushButton*>("1007");
            // The click goes through the window handle at Delete All's position, as a system event
            // would; the list still holding three files shows the main window took no input.
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                              deleteAll->mapTo(window.get(), deleteAll->rect().center()));
            QApplication::processEvents();
            blockedMainWindow = window->List().Count() == 3;
            QTest::mouseClick(modal->findChild<QPushButton*>("1010"), Qt::LeftButton);  // Yes
            return false;
        }
        EXPECT_TRUE(modal->findChild<QPushButton*>("1013")->isEnabled());
        modal->findChild<QCheckBox*>("1009")->setChecked(true);                      // Apply all
        QTest::mouseClick(modal->findChild<QPushButton*>("1013"), Qt::LeftButton);  // Next Number
        return true;
    });
    finished = ClickInModal("141", "1");
    ClickConvert(*window);
    ASSERT_TRUE(*finished);
    EXPECT_TRUE(blockedMainWindow);
    EXPECT_FALSE(cancelCovered);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0], QString::fromStdString("Already there is " + first[0] + " file on this folder."));
    EXPECT_EQ(captions[0], "kelvaMIRON v2.3");        // 0 % shows the plain caption
    // The second question comes after one of three photos is done, so the caption shows 33%.
    EXPECT_EQ(captions[1], "[33%] - kelvaMIRON v2.3");
    EXPECT_EQ(window->windowTitle(), "kelvaMIRON v2.3");
    const std::vector<std::string> second = Names(Output());
    EXPECT_EQ(second.size(), 5u);  // b and c under the next free numbers, c without a question
    // The damaged first result was written again, so it loads as a picture.
    EXPECT_FALSE(engine::LoadSourceBitmap(Output() / first[0], true).IsEmpty());

    // Cancel ends the run: no finished message, nothing more written.
    auto cancelled = ClickInModal("130", "2");
    bool finishedShown = false;
    WhenModal([&](QWidget* modal) { return finishedShown = modal->objectName() == "141"; }, 3000);
    ClickConvert(*window);
    EXPECT_TRUE(*cancelled);
    EXPECT_EQ(window->RunState().runStatus.load(), 5);
    EXPECT_EQ(Names(Output()), second);
    // A short wait gives a late finished message time to appear.
    QTest::qWait(50);
    EXPECT_FALSE(finishedShown);
}

TEST_F(ConvertTest, CancelDuringARunLeavesOnlyWholeResults) {
    // Large photos keep each conversion going long enough for the cancel to land mid-run.
    auto window = WindowWithThreePhotos(4000, 3000);
    bool finishedShown = false;
    WhenModal([&](QWidget* modal) { return finishedShown = modal->objectName() == "141"; }, 20000);
    // Cancel once the worker has started on the first photo.
    WhenModal([](QWidget* modal) {
        // Until the label has text the worker has not begun, so the handler keeps waiting.
        if (modal->objectName() != "131" || modal->findChild<QLabel*>("1015")->text().isEmpty()) return false;
        QTest::mouseClick(modal->findChild<QPushButton*>("1"), Qt::LeftButton);
        return true;
    });
    ClickConvert(*window);
    EXPECT_EQ(window->RunState().runStatus.load(), 5);
    EXPECT_FALSE(finishedShown);
    const std::vector<std::string> written = Names(Output());
    // At least one photo is left unwritten, and no temporary file remains: each name left is a
    // whole result that loads.
    EXPECT_LT(written.size(), 3u);
    for (const std::string& name : written) {
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find(".tmp"), std::string::npos);
        EXPECT_FALSE(engine::LoadSourceBitmap(Output() / name, true).IsEmpty());
    }
}

// A mark left out (its picture unreadable) ended with "finished successfully"; the window now
// lists it, as the command line does.
TEST_F(ConvertTest, MarksLeftOutAreToldInsteadOfFinishedSuccessfully) {
    auto window = WindowWithThreePhotos();
    // The path does not exist and runs through a folder with a non-ASCII name, which must reach
    // the message unchanged.
    const std::filesystem::path missing = temp_ / "фото" / "logo.png";
    window->Options().markEnabled[0] = 1;
    ASSERT_TRUE(window->Options().marks[0].SetSourceText(missing.string(), platform::UiLanguage::English));
    window->RunFillStep();
    auto finished = ClickInModal("141", "1");
    MessageBoxes boxes;
    ClickConvert(*window);
    // The finished message never comes; one message box lists the left-out mark instead.
    EXPECT_FALSE(*finished);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(ToQString("image mark 1: the picture '" + missing.string() +
                                                  "' cannot be read: left out")))
        << boxes.texts[0].toStdString();
    EXPECT_EQ(Names(Output()).size(), 3u);  // the photos are converted all the same
}

TEST_F(ConvertTest, AnEmptyListAndATooSmallLengthAreRefused) {
    auto window = StartWindow();
    MessageBoxes boxes;
    // The first click meets the empty list; the second has a file but a length of 9, below the
    // limit in the message.
    ClickConvert(*window);
    window->List().AddFile(FromPath(Photo("in/a.jpg")));
    window->Options().resizeLength = 9;
    window->RunFillStep();
    ClickConvert(*window);
    EXPECT_EQ(boxes.texts, (QStringList{"Please add files for converting.",
                                        "The resolution of destination file must be above 10 pixels."}));
    EXPECT_FALSE(std::filesystem::exists(Output()));
}

TEST_F(ConvertTest, PreviewModeRendersTheSelectedPhotoInAShortWindow) {
    // Preview uses the progress window with its run bar and counter hidden, renders the selected
    // photo into previewPicture and writes no files.
    auto window = StartWindow({Photo("in/a.jpg", 300, 200)});
    QString caption;
    bool runBarShown = true, counterShown = true;
    WhenModal([&](QWidget* modal) {
        if (modal->objectName() != "131") return false;
        caption = modal->windowTitle();
        runBarShown = modal->findChild<QProgressBar*>("1014")->isVisible();
        counterShown = modal->findChild<QLabel*>("1016")->isVisible();
        return true;
    });
    EXPECT_EQ(window->RenderPreview(), engine::ConvertResult::Converted);
    EXPECT_EQ(caption, "Preparing Preview");
    EXPECT_FALSE(runBarShown);
    EXPECT_FALSE(counterShown);
    EXPECT_FALSE(window->Converter().previewPicture.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(Output()));

    window->List().clearSelection();
    EXPECT_EQ(window->RenderPreview(), engine::ConvertResult::Cancelled);  // nothing selected
}

}  // namespace
}  // namespace km::ui::test
