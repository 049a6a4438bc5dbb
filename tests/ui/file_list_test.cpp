/*
 * Tests the main window's file list and its helpers in the UiTest fixture. The fixture supplies
 * photo files under temp_ through Photo, a started window through StartWindow, and WhenModal, a
 * handler that gets each modal widget while the click that opened it is still running and returns
 * true once it has dealt with it. Files reach the list through the file dialog, the folder picker
 * PathDialog, drag and drop, the command line and AddFile. Column reads one model column, so tests
 * check paths in column 1 and the running numbers in column 0. Further tests cover case-blind
 * duplicates, renumbering after deletes, header sorting, selection effects, keys, ElidePath and
 * the picker's status text.
 */
#include "ui/file_list.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QFileSystemModel>
#include <QTreeView>
#include <QUrl>

#include "ui/controls/path_dialog.h"
#include "ui/controls/path_label.h"
#include "ui/file_sources.h"
#include "ui/ui_fixture.h"
#include "ui/ui_text.h"

namespace km::ui::test {
namespace {

using namespace Qt::StringLiterals;

// Reads the display text of one column, row by row, from the list's model.
QStringList Column(const FileList& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.Count(); ++row) texts << list.Files().index(row, column).data().toString();
    return texts;
}

// Builds "1" to "count", which column 0 must show after any add, delete or sort.
QStringList Numbers(int count) {
    QStringList numbers;
    for (int i = 1; i <= count; ++i) numbers << QString::number(i);
    return numbers;
}

QString Q(const std::filesystem::path& path) { return FromPath(path); }

void Drop(FileList& list, const QStringList& paths) {
    // The events do not own the mime data; it is deleted once the drop has been delivered.
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    // Asserts that the list accepts a drag of these file URLs before the drop itself is sent.
    QDragEnterEvent enter(list.viewport()->rect().center(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(list.viewport()->rect().center(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    delete mime;
}

using FileListTest = UiTest;

TEST_F(FileListTest, LoadFileAddsTheChosenFilesAndSelectsTheFirst) {
    const auto a = Photo("pick/a.jpg"), b = Photo("pick/b.png");
    auto window = StartWindow();
    QStringList filters;
    // The handler ignores modals that are not a QFileDialog by returning false.
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        filters = dialog->nameFilters();
        dialog->setDirectory(Q(a.parent_path()));
        // Quoted names separated by a space select both files in one go.
        dialog->selectFile(QStringLiteral("\"a.jpg\" \"b.png\""));
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    // Clicking the button named "1001" opens the file dialog handled above.
    QTest::mouseClick(window->findChild<QPushButton*>("1001"), Qt::LeftButton);
    EXPECT_EQ(Column(window->List(), 1), (QStringList{Q(a), Q(b)}));
    EXPECT_EQ(Column(window->List(), 0), Numbers(2));
    EXPECT_EQ(window->List().FirstSelected(), 0);
    // The last opened folder becomes the folder of the chosen files.
    EXPECT_EQ(window->AppSettings().lastOpenedFolder, a.parent_path().string());
    // Ten filters: the combined one, then one per type, the same ten as PhotoFilterText.
    ASSERT_EQ(filters.size(), 10);
    EXPECT_EQ(filters[0], "All Supported Graphics Types (*.jpg *.jpeg *.jpe *.tif *.tiff *.bmp *.gif *.png *.emf "
                          "*.heic *.heif *.hif *.avif *.webp)");
    // The dialog shows each description followed by its patterns, with ';' turned into spaces.
    EXPECT_EQ(filters[1], "JPEG Files (*.jpg;*.jpeg;*.jpe) (*.jpg *.jpeg *.jpe)");
}

TEST(PhotoFilter, TextIsBuiltInTheDescribedOrder) {
    // The text is description and pattern pairs joined by '|', closed by "||".
    EXPECT_EQ(PhotoFilterText(),
              "All Supported Graphics Types|*.jpg;*.jpeg;*.jpe;*.tif;*.tiff;*.bmp;*.gif;*.png;*.emf;"
              "*.heic;*.heif;*.hif;*.avif;*.webp|"
              "JPEG Files (*.jpg;*.jpeg;*.jpe)|*.jpg;*.jpeg;*.jpe|TIFF Files (*.tif;*.tiff)|*.tif;*.tiff|"
              "BMP Files (*.bmp)|*.bmp|GIF Files (*.gif)|*.gif|PNG Files (*.png)|*.png|EMF Files (*.emf)|*.emf|"
              "HEIF Files (*.heic;*.heif;*.hif)|*.heic;*.heif;*.hif|AVIF Files (*.avif)|*.avif|"
              "WebP Files (*.webp)|*.webp||");
}

TEST_F(FileListTest, DroppedFolderAddsOnlyItsOwnPhotosAndDroppedFilesNeedAnExtension) {
    const auto folder = temp_ / "dropped";
    Photo("dropped/a.jpg");
    Photo("dropped/b.PNG");
    // sub/c.jpg is not expected, so a dropped folder is not descended.
    Photo("dropped/sub/c.jpg");
    temp_.Write("dropped/photojpg", "x");     // the folder rule only looks at the last letters
    temp_.Write("dropped/empty.jpg", "");     // empty files are left out
    temp_.Write("dropped/notes.txt", "text");
    const auto loose = Photo("loose/d.jpg");
    // An extensionless "ejpg" dropped as a file is left out, unlike "photojpg" found inside a
    // dropped folder.
    const auto noDot = temp_.Write("loose/ejpg", "x");
    auto window = StartWindow();
    Drop(window->List(), {Q(folder), Q(loose), Q(noDot)});
    EXPECT_EQ(Column(window->List(), 1),
              (QStringList{Q(folder / "a.jpg"), Q(folder / "b.PNG"), Q(folder / "photojpg"), Q(loose)}));
    EXPECT_EQ(Column(window->List(), 0), Numbers(4));
    EXPECT_EQ(window->List().FirstSelected(), 0);
}

TEST_F(FileListTest, LoadFolderDescendsOnlyWithRecurseTicked) {
    const auto folder = temp_ / "album";
    Photo("album/a.jpg");
    Photo("album/deeper/b.jpg");
    // Each run uses a fresh window, so the files of the first run are not present in the second.
    for (const bool recurse : {false, true}) {
        SCOPED_TRACE(recurse);
        auto window = StartWindow();
        QString caption;
        WhenModal([&](QWidget* modal) {
            auto* picker = dynamic_cast<PathDialog*>(modal);
            if (!picker) return false;
            caption = picker->windowTitle();
            picker->SelectFolder(Q(folder));
            // The "recurse" box decides whether subfolders are loaded.
            picker->findChild<QCheckBox*>("recurse")->setChecked(recurse);
            QTest::mouseClick(picker->findChild<QPushButton*>("ok"), Qt::LeftButton);
            return true;
        });
        // Clicking the button named "1003" opens the folder picker handled above.
        QTest::mouseClick(window->findChild<QPushButton*>("1003"), Qt::LeftButton);
        EXPECT_EQ(caption, "Adding Folder");
        QStringList expected{Q(folder / "a.jpg")};
        if (recurse) expected << Q(folder / "deeper" / "b.jpg");
        EXPECT_EQ(Column(window->List(), 1), expected);
        // The chosen folder is remembered as the last opened one.
        EXPECT_EQ(window->AppSettings().lastOpenedFolder, folder.string());
    }
}

// A folder typed into "Folder:" is the one OK takes, whatever the tree shows; a name that is
// no folder leaves OK disabled.
TEST_F(FileListTest, AFolderTypedIntoThePickerIsTheOneOkTakes) {
    Photo("typed/start/s.jpg");
    Photo("typed/wanted/w.jpg");
    Photo("typed/start/inner/i.jpg");
    const auto start = temp_ / "typed" / "start";
    // A relative name ("inner", "../wanted/") is resolved against the folder the picker starts at,
    // and a missing folder lists nothing.
    const struct { std::string typed; QStringList listed; } cases[] = {
        {Q(temp_ / "typed" / "wanted").toStdString(), {Q(temp_ / "typed" / "wanted" / "w.jpg")}},
        {"inner", {Q(start / "inner" / "i.jpg")}},  // below the folder the tree shows
        {"../wanted/", {Q(temp_ / "typed" / "wanted" / "w.jpg")}},
        {Q(temp_ / "typed" / "missing").toStdString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto window = StartWindow();
        // The start folder is set before the picker opens, so relative names resolve against it.
        window->AppSettings().lastOpenedFolder = start.string();
        bool okEnabled = true;
        WhenModal([&](QWidget* modal) {
            auto* picker = dynamic_cast<PathDialog*>(modal);
            if (!picker) return false;
            auto* edit = picker->findChild<QLineEdit*>("folder");
            // Selecting all first makes the typed text replace what the edit showed.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromStdString(c.typed));
            auto* ok = picker->findChild<QPushButton*>("ok");
            okEnabled = ok->isEnabled();
            QTest::mouseClick(ok, Qt::LeftButton);
            // With OK disabled the click does nothing and the picker stays open; rejecting it ends
            // the modal loop so the test can go on.
            if (picker->isVisible()) picker->reject();
            return true;
        });
        QTest::mouseClick(window->findChild<QPushButton*>("1003"), Qt::LeftButton);
        // OK is enabled exactly when the typed name is an existing folder.
        EXPECT_EQ(okEnabled, !c.listed.isEmpty());
        EXPECT_EQ(Column(window->List(), 1), c.listed);
    }
}

TEST_F(FileListTest, CommandLineFilesNeedAnAcceptedEnding) {
    // For "b.tif.png" only the last ending counts, and ".png" is accepted.
    const auto a = Photo("cmd/a.jpg"), b = Photo("cmd/b.tif.png");
    const auto text = temp_.Write("cmd/readme.txt", "text");
    // readme.txt has a refused ending, and missing.jpg has no file behind it; neither is listed.
    auto window = StartWindow({a, text, b, temp_ / "cmd" / "missing.jpg"});
    EXPECT_EQ(Column(window->List(), 1), (QStringList{Q(a), Q(b)}));
    EXPECT_EQ(window->List().FirstSelected(), 0);
    // The last opened folder comes from the accepted files.
    EXPECT_EQ(window->AppSettings().lastOpenedFolder, a.parent_path().string());
}

// The listed paths are kept as a set of folded keys: it must agree with the case-blind comparison
// of the paths, beyond ASCII too, and forget a path once its row has gone.
TEST_F(FileListTest, APathDifferingOnlyInCaseIsNotAddedTwice) {
    const struct { QString listed, added; int duplicate; } cases[] = {  // -1: as QString::compare says
        {u"/photos/Trip/IMG_1.JPG"_s, u"/PHOTOS/trip/img_1.jpg"_s, 1},
        {u"/photos/Trip/IMG_1.JPG"_s, u"/photos/Trip/IMG_2.JPG"_s, 0},
        {u"/fotos/Ärger.jpg"_s, u"/FOTOS/äRGER.JPG"_s, 1},
        {u"/φωτο/ΣΑΣ.jpg"_s, u"/ΦΩΤΟ/σας.jpg"_s, 1},
        {u"/x/straße.jpg"_s, u"/x/STRASSE.jpg"_s, -1},
        {u"/x/\U00010400.jpg"_s, u"/x/\U00010428.jpg"_s, -1},  // a letter outside the basic plane
        {u"/x/\u212A.jpg"_s, u"/x/k.jpg"_s, -1},                 // the Kelvin sign
        {u"/x/\u01C5.jpg"_s, u"/x/\u01C6.jpg"_s, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added.toStdString());
        // QString's case-insensitive compare is the reference; the cases marked -1 take whatever
        // it says, and AddFile must agree.
        const bool equal = c.listed.compare(c.added, Qt::CaseInsensitive) == 0;
        if (c.duplicate >= 0) {
            ASSERT_EQ(equal, c.duplicate == 1);
        }
        FileList list;
        EXPECT_TRUE(list.AddFile(c.listed));
        // AddFile returns false when it refuses a duplicate.
        EXPECT_EQ(list.AddFile(c.added), !equal);
        EXPECT_EQ(list.Count(), equal ? 1 : 2);
    }

    FileList list;
    for (const char* name : {"/p/B.jpg", "/p/a.jpg", "/p/c.jpg"}) ASSERT_TRUE(list.AddFile(name));
    list.SortByName();
    EXPECT_FALSE(list.AddFile("/P/b.JPG")) << "sorting keeps the keys";
    // After sorting, row 0 is "/p/a.jpg", because a comes before B when case is ignored.
    list.selectRow(0);
    list.DeleteSelected();  // "/p/a.jpg"
    // "/p/c.jpg" is still listed, so its key remains.
    EXPECT_FALSE(list.AddFile("/p/C.jpg"));
    EXPECT_TRUE(list.AddFile("/p/A.jpg")) << "a deleted path can come back";
    // Removing a row straight through the model also drops its key.
    list.Files().removeRow(0);
    EXPECT_TRUE(list.AddFile("/p/b.jpg"));
    // After DeleteAll no key remains, so all three paths are accepted again.
    list.DeleteAll();
    for (const char* name : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}) EXPECT_TRUE(list.AddFile(name));
    EXPECT_EQ(Column(list, 0), Numbers(3));
}

TEST_F(FileListTest, DeletingFromTheMiddleRenumbersWithoutGaps) {
    auto window = StartWindow();
    FileList& list = window->List();
    for (const char* name : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg"}) list.AddFile(name);
    list.clearSelection();
    // Rows 1 and 3, "/p/b.jpg" and "/p/d.jpg", are selected together.
    list.selectionModel()->select(list.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.selectionModel()->select(list.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&list, Qt::Key_Delete);  // the Delete key runs Delete File
    EXPECT_EQ(Column(list, 1), (QStringList{"/p/a.jpg", "/p/c.jpg", "/p/e.jpg"}));
    EXPECT_EQ(Column(list, 0), Numbers(3));
}

TEST_F(FileListTest, FileNameHeaderSortsAscendingThenDescending) {
    auto window = StartWindow();
    FileList& list = window->List();
    for (const char* name : {"/p/b.jpg", "/p/C.jpg", "/p/a.jpg"}) list.AddFile(name);
    // 20 px into section 1, the file name column, at y 5 inside the header.
    const QPoint nameHeader(list.horizontalHeader()->sectionViewportPosition(1) + 20, 5);
    QTest::mouseClick(list.horizontalHeader()->viewport(), Qt::LeftButton, {}, nameHeader);
    // The sort ignores case: a, b, C.
    EXPECT_EQ(Column(list, 1), (QStringList{"/p/a.jpg", "/p/b.jpg", "/p/C.jpg"}));
    EXPECT_EQ(Column(list, 0), Numbers(3));
    QTest::mouseClick(list.horizontalHeader()->viewport(), Qt::LeftButton, {}, nameHeader);
    EXPECT_EQ(Column(list, 1), (QStringList{"/p/C.jpg", "/p/b.jpg", "/p/a.jpg"}));
    EXPECT_EQ(Column(list, 0), Numbers(3));
    // The "#" header does not sort.
    QTest::mouseClick(list.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Column(list, 1), (QStringList{"/p/C.jpg", "/p/b.jpg", "/p/a.jpg"}));
}

// The selection and the current row stay on their photos when the list is sorted, and the
// sort does not count as the user's change of selection.
TEST_F(FileListTest, SortingKeepsTheSelectionOnItsPaths) {
    auto window = StartWindow();
    FileList& list = window->List();
    for (const char* name : {"/p/c.jpg", "/p/a.jpg", "/p/d.jpg", "/p/b.jpg"}) list.AddFile(name);
    // Row 0 becomes current and selected; row 2, "/p/d.jpg", is then added to the selection.
    list.SelectOnly(0);  // "/p/c.jpg"
    list.selectionModel()->select(list.Files().index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    int changes = 0;
    // Connected only after the selection is set, so only changes made during the sort are counted.
    QObject::connect(&list, &FileList::selectedRowsChanged, &list, [&] { ++changes; });
    list.SortByName();
    ASSERT_EQ(Column(list, 1), (QStringList{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"}));
    QStringList selected;
    for (const QModelIndex& row : list.selectionModel()->selectedRows()) selected << list.PathAt(row.row());
    // Sorted because the order of selectedRows is not fixed.
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"/p/c.jpg", "/p/d.jpg"}));
    EXPECT_EQ(list.PathAt(list.currentIndex().row()), "/p/c.jpg");
    EXPECT_EQ(changes, 0);
}

TEST_F(FileListTest, KoreanNamesSortInKoreanOrder) {
    // The UI language is set before the window starts, so the list is built with Korean ordering.
    platform::SetUiLanguageForTesting(platform::UiLanguage::Korean);
    auto window = StartWindow();
    FileList& list = window->List();
    for (const char* name : {"/p/하늘.jpg", "/p/가을.jpg", "/p/나무.jpg"}) list.AddFile(QString::fromUtf8(name));
    list.SortByName();
    EXPECT_EQ(Column(list, 1), (QStringList{QString::fromUtf8("/p/가을.jpg"), QString::fromUtf8("/p/나무.jpg"),
                                            QString::fromUtf8("/p/하늘.jpg")}));
}

TEST_F(FileListTest, SelectingAPhotoShowsItsPathAndMakesItsPicture) {
    const auto photo = Photo("sel/wide.jpg", 300, 200);
    auto window = StartWindow({photo});
    // The thumbnail is written next to the program as "~thumb.jpg".
    const auto thumb = Program() / "~thumb.jpg";
    EXPECT_EQ(window->findChild<PathLabel*>("1021")->Text(), Q(photo));
    EXPECT_TRUE(std::filesystem::exists(thumb));
    EXPECT_EQ(window->SelectedPhotoWidth(), 300);
    EXPECT_EQ(window->SelectedPhotoHeight(), 200);
    // Clicking the button named "1007" empties the list, clears the path label, deletes the
    // thumbnail and zeroes the photo size.
    QTest::mouseClick(window->findChild<QPushButton*>("1007"), Qt::LeftButton);
    EXPECT_EQ(window->List().Count(), 0);
    EXPECT_EQ(window->findChild<PathLabel*>("1021")->Text(), "");
    EXPECT_FALSE(std::filesystem::exists(thumb));
    EXPECT_EQ(window->SelectedPhotoWidth(), 0);
}

TEST_F(FileListTest, KeysEnterAndEscapeOffAButtonAreSwallowedAndASelectsAll) {
    auto window = StartWindow();
    FileList& list = window->List();
    for (const char* name : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}) list.AddFile(name);
    list.clearSelection();
    QWidget* exit = window->findChild<QPushButton*>("1");
    // Escape on the default button Exit, Enter anywhere but on a button: the window stays.
    QTest::keyClick(exit, Qt::Key_Escape);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(&list, key);
    EXPECT_TRUE(window->isVisible());
    // Typed while the Exit button has focus, A still selects every row of the list.
    QTest::keyClick(exit, Qt::Key_A);
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 3);
}

TEST(ElidePath, KeepsTheFileNameAndCutsTheFolders) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    const QString path = QStringLiteral("/home/someone/Pictures/2026/holiday/IMG_0042.jpg");
    const int full = metrics.horizontalAdvance(path);
    // When the full width is allowed, the path comes back unchanged.
    EXPECT_EQ(ElidePath(path, metrics, full), path);
    const QString cut = ElidePath(path, metrics, full - 30);
    // 30 px short: the folders nearest the file give way to "...", while "/home/" at the start and
    // the file name are kept.
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".../IMG_0042.jpg"))) << cut.toStdString();
    EXPECT_TRUE(cut.startsWith(QStringLiteral("/home/"))) << cut.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(cut), full - 30);
    // Given only the width of "...IMG", the result starts with "..." and keeps none of the
    // folders.
    const QString tiny = ElidePath(path, metrics, metrics.horizontalAdvance(QStringLiteral("...IMG")));
    EXPECT_TRUE(tiny.startsWith(QStringLiteral("..."))) << tiny.toStdString();
}

TEST(PathDialogStatus, LongPathsAreCutAfter45Characters) {
    const QString path45 = QString(45, QLatin1Char('a'));
    // 45 characters stay as they are; 47 become the first 45 followed by "...".
    EXPECT_EQ(PathDialog::StatusText(path45), path45);
    EXPECT_EQ(PathDialog::StatusText(path45 + QStringLiteral("bc")), path45 + QStringLiteral("..."));
}

// The picker opens with its start folder selected, every folder above it open and the row in view.
TEST_F(FileListTest, ThePickerOpensAtItsStartFolder) {
    const auto deep = temp_ / "a" / "b" / "c" / "d";
    std::filesystem::create_directories(deep);
    // Forty siblings make the tree taller than its viewport, so the start folder's row has to be
    // scrolled into view.
    for (int i = 0; i < 40; ++i) std::filesystem::create_directories(temp_ / "a" / ("sibling" + std::to_string(i)));
    auto window = StartWindow();
    PathDialog picker(window.get(), QStringLiteral("Adding Folder"), QString(), Q(deep));
    // The folders may all be read before the window first shows.
    QElapsedTimer loading;
    loading.start();
    while (loading.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    picker.show();
    auto* tree = picker.findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    const auto model = tree->model();
    const auto pathOf = [&](const QModelIndex& index) {
        return static_cast<const QFileSystemModel*>(model)->filePath(index);
    };
    // Waits up to five seconds for the current row to reach the start folder.
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(tree->currentIndex()), Q(deep), 5000);
    // The current row's rectangle must overlap the viewport, meaning it was scrolled into view.
    QTRY_VERIFY_WITH_TIMEOUT(tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex())), 5000);
    // Walks up from the current row and checks that every ancestor is expanded.
    for (QModelIndex parent = tree->currentIndex().parent(); parent.isValid(); parent = parent.parent())
        EXPECT_TRUE(tree->isExpanded(parent)) << pathOf(parent).toStdString();
    // Before anything is changed, the chosen folder is the start folder.
    EXPECT_EQ(picker.ChosenFolder(), Q(deep));
}

}  // namespace
}  // namespace km::ui::test
