/*
 * Drives the main window and its Exif dialog through the shared UI fixture: placing a stored
 * position on the work area, where keys act depending on the focus, the one delete action behind
 * button, key and menu, tab order and mnemonics, row heights in both interface languages, settings
 * kept or reported across exits, and the banner at start. Most tests call StartWindow, optionally
 * with photos listed, and steer the window by object name, by its actions or by keys. Options
 * changed in code reach the pages only after RunFillStep, and Exit writes them to the fixture's
 * store_, which a later start reads back. MessageBoxes and WhenModal capture dialogs so none of
 * them waits for a user.
 */
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QSpinBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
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

TEST(PlaceWindow, StoredPositionsOutsideTheWorkAreaAreCentredAndEveryWindowEndsWhollyOnIt) {
    const QRect area(0, 0, 1280, 1000);
    const QSize window(560, 600);
    // For the 560x600 window on a 1280x1000 area this is (360, 200), which every far-off case
    // expects.
    const WindowPos centred{(1280 - 560) / 2, (1000 - 600) / 2};
    // The cases mark where the rule switches: x of -400 or less or 1260 or more, and y of -10 or
    // less or 980 or more, centre the window, while positions just inside those limits are
    // clamped. On 1024x768 the point (530,317) is clamped to (1024-560, 768-600) = (464,168). With
    // the area starting at y 30, centring gives y = 30 + (970-600)/2 = 215, and a stored y of 10
    // is pushed down to 30. An area smaller than the window keeps the window's top-left on the
    // area at (0,0).
    const struct { QRect area; WindowPos stored, expected; } cases[] = {
        {area, {100, 50}, {100, 50}},      {area, {-1000, -1000}, centred}, {area, {-400, 0}, centred},
        {area, {0, -10}, centred},         {area, {1260, 0}, centred},      {area, {0, 980}, centred},
        // Inside the old rule's bounds but partly off the area: moved just far enough.
        {area, {-399, -9}, {0, 0}},        {area, {1259, 0}, {720, 0}},     {area, {0, 979}, {0, 400}},
        {area, {800, 500}, {720, 400}},
        // Saved on a 1600x1200 screen, opened on 1024x768: Convert and Exit stay reachable.
        {QRect(0, 0, 1024, 768), {530, 317}, {464, 168}},
        // A work area that starts below a top panel, and one smaller than the window.
        {QRect(0, 30, 1280, 970), {-1000, -1000}, {360, 215}},
        {QRect(0, 30, 1280, 970), {100, 10}, {100, 30}},
        {QRect(0, 0, 500, 500), {10, 10}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.x) + "," + std::to_string(c.stored.y));
        // PlaceWindow is a pure function of the stored point, the area and the window size, so no
        // window has to be shown here.
        EXPECT_EQ(PlaceWindow(c.stored, c.area, window), c.expected);
    }
}

using MainWindowTest = UiTest;

TEST_F(MainWindowTest, AStoredOutOfScreenPositionIsCentred) {
    settings::AppSettings app;
    engine::ConversionOptions options;
    settings::LoadAppSettings(*store_, app, options, Program(), platform::UiLanguage::English);
    // An x of 5000 lies beyond the right edge of the primary screen's area in this case, so the
    // window is expected to be centred.
    app.windowPos = {5000, 40};
    ASSERT_TRUE(settings::SaveAppSettings(*store_, app, options));
    auto window = StartWindow();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = window->frameGeometry().size();
    // The expected point uses the frame size, so borders and title bar are included when the
    // window is centred.
    EXPECT_EQ(window->pos(), QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2));
}

TEST_F(MainWindowTest, AStoredPositionThatCutsTheWindowOffOpensItWhollyOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    settings::AppSettings app;
    engine::ConversionOptions options;
    settings::LoadAppSettings(*store_, app, options, Program(), platform::UiLanguage::English);
    app.windowPos = {area.right() - 300, area.bottom() - 300};  // inside, but the buttons are not
    ASSERT_TRUE(settings::SaveAppSettings(*store_, app, options));
    auto window = StartWindow();
    EXPECT_TRUE(area.contains(window->frameGeometry())) << area.width() << "x" << area.height();
    // Clamping moves the window only as far as needed, so its frame ends exactly at the area's
    // bottom-right corner.
    EXPECT_EQ(window->frameGeometry().bottomRight(), area.bottomRight());
}

// Keys act where the focus is: A and Delete reach the list only from outside a text being
// edited, Enter presses a focused button and is swallowed elsewhere, Tab leaves the list.
TEST_F(MainWindowTest, KeysActWhereTheFocusIs) {
    enum class Focus { List, DeleteFileButton, FolderNameEdit, ReadOnlyEdit, SpinBox, ComboEdit };
    enum class Ends { Same, LoadFileButton };
    const struct {
        Focus focus;
        Qt::Key key;
        int listed, selected;  // selected -1: not looked at
        QString text;  // of the edit afterwards, when there is one
        Ends ends;
    } cases[] = {
        {Focus::List, Qt::Key_A, 3, 3, {}, Ends::Same},
        {Focus::List, Qt::Key_Delete, 2, -1, {}, Ends::Same},
        {Focus::List, Qt::Key_Return, 3, 1, {}, Ends::Same},
        {Focus::List, Qt::Key_Tab, 3, 1, {}, Ends::LoadFileButton},
        {Focus::DeleteFileButton, Qt::Key_A, 3, 3, {}, Ends::Same},
        {Focus::DeleteFileButton, Qt::Key_Delete, 2, -1, {}, Ends::Same},
        {Focus::DeleteFileButton, Qt::Key_Return, 2, -1, {}, Ends::Same},  // pressed
        {Focus::FolderNameEdit, Qt::Key_A, 3, 1, "aoutput", Ends::Same},
        {Focus::FolderNameEdit, Qt::Key_Delete, 3, 1, "utput", Ends::Same},
        {Focus::FolderNameEdit, Qt::Key_Return, 3, 1, "output", Ends::Same},
        {Focus::ReadOnlyEdit, Qt::Key_A, 3, 3, {}, Ends::Same},
        {Focus::ReadOnlyEdit, Qt::Key_Delete, 2, -1, {}, Ends::Same},
        {Focus::SpinBox, Qt::Key_A, 3, 1, {}, Ends::Same},
        {Focus::SpinBox, Qt::Key_Delete, 3, 1, "2", Ends::Same},
        {Focus::ComboEdit, Qt::Key_A, 3, 1, "aold", Ends::Same},
        {Focus::ComboEdit, Qt::Key_Delete, 3, 1, "ld", Ends::Same},
    };
    // Each case starts a fresh window with these three photos, so a Delete in one case does not
    // shorten the next case's list.
    const std::vector<std::filesystem::path> photos{Photo("keys/a.jpg"), Photo("keys/b.jpg"), Photo("keys/c.jpg")};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.focus)) + " " + QKeySequence(c.key).toString().toStdString());
        auto window = StartWindow(photos);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        FileList& list = window->List();
        // Row 0 is selected first, so Delete has a row to remove and A shows up as a change from
        // one selected row to three.
        list.selectRow(0);
        QWidget* target = nullptr;
        QLineEdit* edit = nullptr;
        switch (c.focus) {
        case Focus::List: target = &list; break;
        case Focus::DeleteFileButton: target = window->findChild<QPushButton*>("1006"); break;
        case Focus::FolderNameEdit:
        case Focus::ReadOnlyEdit:
            // "Save at this folder" enables the folder path, which only Browser changes.
            window->Options().folderMode = c.focus == Focus::ReadOnlyEdit ? 2 : 0;
            // Copies the changed folderMode onto the pages, so the output page shows the folder
            // edit enabled or read-only before the edit is looked up.
            window->RunFillStep();
            window->Sheet().setCurrentIndex(kOutputPage);
            edit = window->Sheet().Page(kOutputPage)->findChild<QLineEdit*>(c.focus == Focus::ReadOnlyEdit ? "outputPath" : "firstFileFolderName");
            if (c.focus == Focus::FolderNameEdit) edit->setText("output");  // the last case's exit kept its own
            target = edit;
            break;
        case Focus::SpinBox: {
            // The spin box and the editable combo box are added to the window to show that keys
            // typed into their inner line edits stay there; edit points at that inner edit so its
            // text can be checked.
            auto* spin = new QSpinBox(window.get());
            spin->setValue(12);
            spin->show();
            edit = spin->findChild<QLineEdit*>();
            target = spin;
            break;
        }
        case Focus::ComboEdit: {
            auto* combo = new QComboBox(window.get());
            combo->setEditable(true);
            combo->setEditText("old");
            combo->show();
            edit = combo->lineEdit();
            target = combo;
            break;
        }
        }
        ASSERT_NE(target, nullptr);
        target->setFocus();
        // With the cursor at 0, A inserts at the front ("aoutput", "aold") and Delete removes the
        // first character ("utput", "ld", and 12 becomes 2).
        if (edit) edit->setCursorPosition(0);
        // The key goes to whichever widget really holds the focus, which for the spin and combo
        // boxes is their inner edit rather than target.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, c.key);
        EXPECT_EQ(list.Count(), c.listed);
        if (c.selected >= 0) { EXPECT_EQ(static_cast<int>(list.selectionModel()->selectedRows().size()), c.selected); }
        if (!c.text.isNull()) { EXPECT_EQ(edit->text(), c.text); }
        // Tab from the list is the only case that moves the focus; it lands on the button named
        // 1001, the Load File button of Ends.
        if (c.ends == Ends::Same) EXPECT_EQ(QApplication::focusWidget(), focused);
        else EXPECT_EQ(QApplication::focusWidget(), window->findChild<QPushButton*>("1001"));
        EXPECT_TRUE(window->isVisible());  // Enter and the rest never end the window
    }
}

// The Delete File button, the Delete key on the list and the list's menu trigger one action;
// the menu shows the window's commands with their keys.
TEST_F(MainWindowTest, ButtonKeyAndMenuTriggerTheSameAction) {
    auto window = StartWindow({Photo("menu/a.jpg"), Photo("menu/b.jpg"), Photo("menu/c.jpg"), Photo("menu/d.jpg")});
    FileList& list = window->List();
    QAction* deleteFile = window->Action(MainWindow::Command::DeleteFile);
    int triggered = 0;
    // Counting the triggered signals shows that all three routes go through this one QAction
    // rather than through separate handlers.
    QObject::connect(deleteFile, &QAction::triggered, deleteFile, [&] { ++triggered; });

    // Each route removes only the selected first row, so the count drops from 4 to 3, 2 and 1.
    list.SelectOnly(0);
    QTest::mouseClick(window->findChild<QPushButton*>("1006"), Qt::LeftButton);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(list.Count(), 3);
    list.SelectOnly(0);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(triggered, 2);
    EXPECT_EQ(list.Count(), 2);

    list.SelectOnly(0);
    QStringList texts, keys;
    bool shared = false;
    // Queued before the event is sent, so the lambda runs while the popup is open; it reads the
    // entries, triggers the first one and closes the menu, and the checks after sendEvent depend
    // on that.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            // Separators are recorded as "-", so the expected list shows the menu's layout as well
            // as its texts.
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            keys << action->shortcut().toString();
        }
        // True only when the first entry is the same action object that the button and the key
        // use.
        shared = menu->actions().value(0) == deleteFile;
        menu->actions().value(0)->trigger();
        menu->close();
    });
    const QPoint at = list.viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &event);
    EXPECT_EQ(texts, (QStringList{"Delete File", "Delete All", "-", "Exif Info", "-", "&About kelvaMIRON..."}));
    EXPECT_EQ(keys, (QStringList{"Del", "", "", "Ctrl+I", "", ""}));
    EXPECT_TRUE(shared);
    EXPECT_EQ(triggered, 3);
    EXPECT_EQ(list.Count(), 1);
}

// Tab leaves the Exif window's list for its buttons instead of walking the cells.
TEST_F(MainWindowTest, TabLeavesTheExifList) {
    auto window = StartWindow({Photo("exif/a.jpg"), Photo("exif/b.jpg")});
    ExifDialog dialog(window.get(), window->List(), 0);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The table is found by its object name; Tab must leave it for a push button instead of moving
    // to its next cell.
    auto* rows = dialog.findChild<QTableWidget*>("1023");
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_NE(QApplication::focusWidget(), rows);
    EXPECT_TRUE(qobject_cast<QPushButton*>(QApplication::focusWidget()));
}

// Every page shows its rows at their own height in either language: none is squeezed to fit
// the original dialog's size (the output page's folder names were, in Korean).
TEST_F(MainWindowTest, NoPageSqueezesItsEditsInEitherLanguage) {
    for (const platform::UiLanguage language : {platform::UiLanguage::English, platform::UiLanguage::Korean}) {
        // Set before StartWindow, so the window and its pages are built in that language.
        platform::SetUiLanguageForTesting(language);
        auto window = StartWindow({Photo("pages/a.jpg")});
        for (int page = 0; page < window->Sheet().count(); ++page) {
            window->Sheet().setCurrentIndex(page);
            // Lets the newly shown page lay out before the edits' heights are measured.
            QApplication::processEvents();
            for (const QLineEdit* edit : window->Sheet().Page(static_cast<PageIndex>(page))->findChildren<QLineEdit*>()) {
                // A spin box's or combo box's own edit sits inside that box's frame.
                const QWidget* holder = edit->parentWidget();
                if (!edit->isVisible() || qobject_cast<const QAbstractSpinBox*>(holder) || qobject_cast<const QComboBox*>(holder))
                    continue;
                // An edit at least as tall as its size hint is not squeezed; hidden edits and the
                // edits inside boxes were skipped above.
                EXPECT_GE(edit->height(), edit->sizeHint().height())
                    << "page " << page << " " << edit->objectName().toStdString() << " in "
                    << (language == platform::UiLanguage::Korean ? "Korean" : "English");
            }
        }
    }
}

// A long file name is shown whole: the window widens for it (or the list scrolls sideways).
TEST_F(MainWindowTest, TheExifWindowShowsALongFileNameWhole) {
    // A 74-character name: 70 letters n followed by ".jpg".
    const std::string name = std::string(70, 'n').append(".jpg");
    auto window = StartWindow({Photo("exif/" + name)});
    ExifDialog dialog(window.get(), window->List(), 0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* rows = dialog.findChild<QTableWidget*>("1023");
    // MatchContains finds the cell whose text holds the name, whatever text surrounds it.
    const QList<QTableWidgetItem*> found = rows->findItems(QString::fromStdString(name), Qt::MatchContains);
    ASSERT_FALSE(found.isEmpty());
    const QTableWidgetItem* value = found.front();
    // The column must be at least as wide as the text's advance for the name to show without being
    // cut off.
    EXPECT_GE(rows->columnWidth(value->column()), rows->fontMetrics().horizontalAdvance(value->text()));
}

// The list takes the height the window gains, and selecting a row of a list narrower than its
// paths keeps the "#" column in sight.
TEST_F(MainWindowTest, TheListGrowsWithTheWindowAndKeepsItsNumbersInSight) {
    auto window = StartWindow({Photo("list/a.jpg"), Photo("list/b.jpg")});
    FileList& list = window->List();
    const int before = list.height();
    window->resize(window->width(), window->height() + 200);
    QApplication::processEvents();
    // Allows up to 50 of the 200 added pixels to go elsewhere in the window.
    EXPECT_GE(list.height(), before + 150);
    list.setColumnWidth(1, 3 * list.viewport()->width());  // the user widened "File Name"
    QApplication::processEvents();
    // A horizontal scroll range is required, or the check below that the value stays 0 would prove
    // nothing.
    ASSERT_GT(list.horizontalScrollBar()->maximum(), 0);
    // With the current cell in column 1 and the scroll bar at 0, moving down could scroll sideways
    // toward that column; the value has to stay 0 so column 0 stays in sight.
    list.setCurrentIndex(list.Files().index(0, 1));
    list.horizontalScrollBar()->setValue(0);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.FirstSelected(), 1);
    EXPECT_EQ(list.horizontalScrollBar()->value(), 0);
}

TEST_F(MainWindowTest, TheCommandsHaveTheirKeysAndTheButtonsTheirMnemonics) {
    auto window = StartWindow({Photo("keys/a.jpg")});
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->List().setFocus();
    // Each key opens its window, which the answer names and closes.
    const struct { QKeySequence keys; QString window; } cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), "LoadFileDialog"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), "PathDialog"},
        {QKeySequence(Qt::CTRL | Qt::Key_I), "136"},
        {QKeySequence(Qt::ALT | Qt::Key_E), "136"},  // "&Exif Info"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        QString opened;
        // Registered before each key, so the dialog is answered from within its own modal loop;
        // the handler records the dialog's object name and rejects it so the next key can run.
        WhenModal([&](QWidget* modal) {
            opened = modal->objectName();
            static_cast<QDialog*>(modal)->reject();
            return true;
        }, 3000);
        QTest::keySequence(window.get(), c.keys);
        // Waits up to 3 seconds, because the dialog may open only after the key has been
        // processed.
        QTRY_COMPARE_WITH_TIMEOUT(opened, c.window, 3000);
    }
    // F1 switches the sheet to the Help page, and Ctrl+Q then hides the window.
    QTest::keySequence(window.get(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(window->Sheet().currentIndex(), kHelpPage);
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(window->isVisible());
}

// The Help page's About button is reached by Tab from the list and named for screen readers,
// and no two buttons shown together share an Alt key, in either language.
TEST_F(MainWindowTest, AboutIsReachedByTabNamedAndNoTwoButtonsShareAnAltKey) {
    const struct {
        platform::UiLanguage language;
        QString name;
    } cases[] = {{platform::UiLanguage::English, "About kelvaMIRON..."},
                 {platform::UiLanguage::Korean, "kelvaMIRON 정보(B)..."}};
    for (const auto& c : cases) {
        platform::SetUiLanguageForTesting(c.language);
        auto window = StartWindow({Photo("keys/a.jpg")});
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->Sheet().setCurrentIndex(kHelpPage);
        auto* about = window->Sheet().Page(kHelpPage)->findChild<QPushButton*>("2004");
        ASSERT_NE(about, nullptr);
        // The Tab count is taken starting from the list.
        window->List().setFocus();
        EXPECT_GT(TabsToReach(about), 0);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(about);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
        // Checked first on the window as opened, then with each page shown in turn, since the
        // buttons on screen change with the page.
        EXPECT_EQ(SharedMnemonics(window.get()), QStringList());
        for (int page = 0; page < window->Sheet().count(); ++page) {
            window->Sheet().setCurrentIndex(page);
            EXPECT_EQ(SharedMnemonics(window.get()), QStringList()) << "page " << page;
        }
    }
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
    // The photo listed at the first start records its folder as last opened, while the list itself
    // starts empty again.
    EXPECT_EQ(window->AppSettings().lastOpenedFolder, photo.parent_path().string());
    EXPECT_EQ(window->List().Count(), 0);
}

// The command line changes settings while the window is open (`settings set resizeLength=1234`,
// `settings jobs 3`, `settings pixel-limit 77`): the window's exit stores only what was changed
// in the window, on a first start as well as later.
TEST_F(MainWindowTest, ExitKeepsWhatTheCommandLineChangedMeanwhile) {
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "first start" : "later start");
        // Each round starts from an empty in-memory store, so the later-start round cannot see the
        // first round's values.
        store_ = platform::Registry::OpenInMemory();
        if (!firstStart) {
            settings::AppSettings app;
            engine::ConversionOptions options;
            settings::LoadAppSettings(*store_, app, options, Program(), platform::UiLanguage::English);
            options.resizeLength = 800;
            ASSERT_TRUE(settings::SaveAppSettings(*store_, app, options));
        }
        // Everything written to the store from here on happens behind the open window, which still
        // holds the values it loaded.
        auto window = StartWindow();
        engine::ConversionOptions behind;
        settings::LoadSettingsSet(*store_, 0, behind, Program(), platform::UiLanguage::English);
        behind.resizeLength = 1234;
        ASSERT_TRUE(settings::SaveSettingsSet(*store_, 0, behind));
        ASSERT_TRUE(settings::SaveConvertJobs(*store_, 3));
        ASSERT_TRUE(settings::StorePixelLimit(*store_, 77));
        window->Options().jpegQuality = 55;  // the user's own change
        window->RunFillStep();
        QTest::mouseClick(window->findChild<QPushButton*>("1"), Qt::LeftButton);  // Exit
        ASSERT_FALSE(window->isVisible());

        engine::ConversionOptions read;
        ASSERT_TRUE(settings::LoadSettingsSet(*store_, 0, read, Program(), platform::UiLanguage::English));
        // 1234 survives because the window did not change resizeLength; 55 is the window's own
        // change; jobs and the pixel limit are left as the store had them.
        EXPECT_EQ(read.resizeLength, 1234);
        EXPECT_EQ(read.jpegQuality, 55);
        EXPECT_EQ(settings::LoadConvertJobs(*store_), 3);
        EXPECT_EQ(settings::ReadStoredPixelLimit(*store_), 77);
        settings::AppSettings app;
        settings::LoadAppSettings(*store_, app, read, Program(), platform::UiLanguage::English);
        EXPECT_EQ(app.windowPos, (WindowPos{window->pos().x(), window->pos().y()})) << "the window's own values";
    }
}

// Stored values outside their range are named when the program starts, and their defaults used.
TEST_F(MainWindowTest, StoredValuesOutOfRangeAreNamedAtStart) {
    settings::AppSettings app;
    engine::ConversionOptions options;
    settings::LoadAppSettings(*store_, app, options, Program(), platform::UiLanguage::English);
    // Both values are written outside their ranges; the single message at start names each with
    // its value, and resizeLength falls back to 640.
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
    // A file-backed store; a second handle on the same file opens a transaction and keeps it open
    // for the rest of the test, so the write at Exit cannot go through.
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
    // RunFillStep puts 800 on the pages, so resetting has something to undo.
    window->Options().resizeLength = 800;
    window->RunFillStep();
    QString question;
    // No is answered first, so 800 must survive; Yes then resets it to 640.
    for (const char* answer : {"No", "Yes"}) {
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // Only a message box is answered; any other modal is left to whatever else handles it.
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
    // No photos are listed, so the Exif button has no selection to work on.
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
        // The Convert button's text carries its mnemonic in each language's own form.
        EXPECT_EQ(window->findChild<QPushButton*>("1005")->text(),
                  language == platform::UiLanguage::English ? "&Convert" : "변환실행(&C)");
        // Tooltips on the main buttons exist in Korean only.
        const QString tip = window->ToolTips().TextOf(window->findChild<QPushButton*>("1001"));
        EXPECT_EQ(tip, language == platform::UiLanguage::English ? "" : "파일(들)을 선택해서 리스트에 추가합니다");
        if (language == platform::UiLanguage::English) { EXPECT_EQ(window->Sheet().font().family(), "Tahoma"); }
    }
}

TEST_F(MainWindowTest, ExifWindowStepsThroughTheListAndCopiesEveryPhotoShown) {
    auto window = StartWindow({Photo("exif/a.jpg"), Photo("exif/b.jpg"), Photo("exif/c.jpg", 30, 20),
                               Photo("exif/d.jpg", 40, 10)});
    // Opened on index 2, the third of four photos, so both Previous and Next are enabled.
    ExifDialog dialog(window.get(), window->List(), 2);
    auto* previous = dialog.findChild<QPushButton*>("1017");
    auto* next = dialog.findChild<QPushButton*>("1018");
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    const QString third = ToQString(dialog.CopiedText());
    EXPECT_TRUE(third.startsWith("Number : 3/ 4\nFile Name : c.jpg\n")) << third.toStdString();
    EXPECT_TRUE(third.contains("Resolution : 30 x 20\n")) << third.toStdString();
    // Next moves to index 3, the last photo, which turns Next off.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(dialog.Index(), 3);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(dialog.findChild<QTableWidget*>("1023")->item(0, 1)->text(), "4/ 4");
    // The copy button puts the text of every photo shown onto the clipboard in the order shown:
    // c.jpg's text first, then d.jpg's.
    QTest::mouseClick(dialog.findChild<QPushButton*>("1019"), Qt::LeftButton);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(third)) << copied.toStdString();
    EXPECT_TRUE(copied.mid(third.size()).startsWith("Number : 4/ 4\nFile Name : d.jpg\n")) << copied.toStdString();

    // A dialog opened on index 0 turns off only Previous.
    ExifDialog first(window.get(), window->List(), 0);
    EXPECT_FALSE(first.findChild<QPushButton*>("1017")->isEnabled());
    EXPECT_TRUE(first.findChild<QPushButton*>("1018")->isEnabled());
}

TEST_F(MainWindowTest, ExifWindowOfTheOnlyPhotoIsKoreanWithBothStepsOff) {
    platform::SetUiLanguageForTesting(platform::UiLanguage::Korean);
    auto window = StartWindow({Photo("exif/only.jpg")});
    // A single photo leaves nowhere to step to, so both step buttons are off, and the labels
    // follow the Korean setting.
    ExifDialog dialog(window.get(), window->List(), 0);
    EXPECT_EQ(dialog.windowTitle(), "사진 Exif 정보");
    EXPECT_FALSE(dialog.findChild<QPushButton*>("1017")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("1018")->isEnabled());
    EXPECT_EQ(dialog.findChild<QTableWidget*>("1023")->item(0, 0)->text(), "번호");
}

using BannerTest = UiTest;

TEST_F(BannerTest, AMissingBannerFileGivesExactlyOneWarning) {
    // Removing the banner file from the program folder makes the start show one warning and run
    // without a banner, while bannerVer still holds a value.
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
    // A file that exists but is not a picture gives a different warning from a missing one.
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
    // The banner's position depends on the window height, so it stays near the window's bottom
    // edge.
    EXPECT_EQ(banner->pos(), QPoint(12, window->height() - 67));
    EXPECT_EQ(banner->size(), QSize(500, 60));
    EXPECT_TRUE(banner->IsPlaying());
    EXPECT_EQ(banner->cursor().shape(), Qt::PointingHandCursor);
    UrlCatcher catcher;
    // The https handler is set only around the click, so the catcher records only the banner's
    // opening.
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(20, 20));
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(catcher.opened, QStringList{"https://kelvamiron.example/banner/main"});
    // Clicking Exit stops the animation, which the last check reads.
    QTest::mouseClick(window->findChild<QPushButton*>("1"), Qt::LeftButton);
    EXPECT_FALSE(banner->IsPlaying());
}

}  // namespace
}  // namespace km::ui::test
