/*
 * Checks how folders, dropped items and named paths turn into a list of picture files plus a list
 * of paths that could not be read. The folder scan judges a name by its last letters, a drop
 * judges it by a dotted extension, and files named directly are kept whatever their name. Each
 * test builds its tree in a TempFolder and compares the result through Describe, so the order of
 * the files and the unreadable count are checked in one string. The link-loop scans run in a child
 * process, so a scan that never ends fails the test instead of hanging it.
 */
#include "engine/file_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/watched_fifo.h"

namespace km::engine {
namespace {

using km::test::TempFolder;

// The listed files relative to the folder, one per line, then the unreadable count.
std::string Describe(const FileList& list, const std::filesystem::path& folder) {
    std::string text;
    // Paths are printed relative to the folder, so the expected strings do not depend on where the
    // temporary folder lives; unreadable entries are only counted, not named.
    for (const auto& file : list.files) text += file.lexically_relative(folder).string() + "\n";
    return text + "unreadable " + std::to_string(list.unreadable.size());
}

TEST(HasAcceptedEnding, ComparesTheLastLettersWithoutADot) {
    const struct {
        const char* name;
        bool ending, extension;  // the folder scan's test, and the drop's
    } cases[] = {
        {"a.jpg", true, true},   {"A.JPG", true, true},   {"a.JpEg", true, true},
        {"a.jpe", true, true},   {"a.tif", true, true},   {"a.TIFF", true, true},
        {"a.bmp", true, true},   {"a.gif", true, true},   {"a.png", true, true},
        {"a.emf", true, true},   {".jpg", true, true},
        {"photojpg", true, false},  // only the last letters count in a folder scan
        {"a.xjpg", true, false},    {"a.jpg.txt", false, false}, {"a.raw", false, false},
        {"a.heic", true, true},     {"a.HEIF", true, true},      {"a.hif", true, true},
        {"a.avif", true, true},     {"a.WebP", true, true},      {"a.web", false, false},
        {"a.heics", false, false},  {"jp", false, false},        {"", false, false},
        {"a.", false, false},
    };
    // Each name is checked bare for the folder scan and under a folder for the drop, so ".jpg"
    // must count as an extension even though it is the whole file name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasAcceptedEnding(c.name), c.ending);
        EXPECT_EQ(HasAcceptedExtension(std::string("/pics/") + c.name), c.extension);
    }
}

TEST(ScanFolder, TakesAcceptedNonEmptyFilesInNameOrderAndSubFoldersOnlyWhenRecursive) {
    const TempFolder folder;
    folder.Write("b.jpg", "x");
    folder.Write("a.PNG", "x");
    // Taken by the folder scan, since its last letters are jpg even without a dot.
    folder.Write("photojpg", "x");
    // Zero bytes long, so it is left out despite its accepted ending.
    folder.Write("empty.jpg", "");
    folder.Write("notes.txt", "x");
    folder.Write("sub/c.jpg", "x");
    folder.Write("sub/deeper/d.tif", "x");
    folder.Write("z.gif", "x");
    // Without recursion sub is skipped, notes.txt and empty.jpg drop out, and the upper-case
    // ending of a.PNG still counts.
    EXPECT_EQ(Describe(ScanFolder(folder.Path(), false), folder.Path()),
              "a.PNG\nb.jpg\nphotojpg\nz.gif\nunreadable 0");
    // With recursion the sub-folder files land between photojpg and z.gif, where "sub" sorts among
    // the names.
    EXPECT_EQ(Describe(ScanFolder(folder.Path(), true), folder.Path()),
              "a.PNG\nb.jpg\nphotojpg\nsub/c.jpg\nsub/deeper/d.tif\nz.gif\nunreadable 0");
    // A folder that does not exist gives no files and one unreadable entry rather than an error.
    EXPECT_EQ(Describe(ScanFolder(folder / "missing", true), folder.Path()), "unreadable 1");
}

TEST(ScanFolder, LinkedFoldersAreEnteredOnceAndLoopsEnd) {
    const TempFolder folder;
    const std::filesystem::path root = folder / "root";
    folder.Write("root/a.jpg", "x");
    folder.Write("root/sub/b.jpg", "x");
    folder.Write("other/c.jpg", "x");
    // Two links to the folder itself double the paths at every level when nothing is remembered.
    std::filesystem::create_directory_symlink(".", root / "self1");
    std::filesystem::create_directory_symlink(".", root / "self2");
    // up and absolute both lead from sub back to root, one by a relative target and one by an
    // absolute one.
    std::filesystem::create_directory_symlink("..", root / "sub" / "up");
    std::filesystem::create_directory_symlink(root, root / "sub" / "absolute");
    // A link to a folder outside is followed, once however many links lead there.
    std::filesystem::create_directory_symlink("../other", root / "outside1");
    std::filesystem::create_directory_symlink(folder / "other", root / "sub" / "outside2");

    // Run apart so a scan caught in the link loop cannot hang the test process; no value means it
    // did not finish.
    const std::optional<std::string> scanned = km::test::RunInChildProcess(
        [&] { return Describe(ScanFolder(root, true), root); });
    ASSERT_TRUE(scanned.has_value()) << "the scan did not finish";
    // c.jpg appears once, under outside1, which sorts before sub/outside2; the self and up links
    // add nothing because root was already entered.
    EXPECT_EQ(*scanned, "a.jpg\noutside1/c.jpg\nsub/b.jpg\nunreadable 0");

    const std::optional<std::string> collected = km::test::RunInChildProcess(
        [&] { return Describe(CollectFiles({root / "self1", root / "sub"}, true), root); });
    ASSERT_TRUE(collected.has_value()) << "the scan did not finish";
    EXPECT_EQ(*collected, "self1/a.jpg\nself1/outside1/c.jpg\nself1/sub/b.jpg\nunreadable 0");
}

TEST(CollectDroppedFiles, FoldersWithoutSubFoldersAndFilesByExtension) {
    const TempFolder folder;
    folder.Write("drop/a.jpg", "x");
    folder.Write("drop/sub/b.jpg", "x");
    const auto named = folder.Write("c.Tiff", "x");
    const auto noDot = folder.Write("photojpg", "x");
    const auto other = folder.Write("d.raw", "x");
    // Only the drop folder's own files are taken; named files pass by extension, photojpg and
    // d.raw are dropped without a report, and only the missing path counts as unreadable.
    const FileList list =
        CollectDroppedFiles({folder / "drop", named, noDot, other, folder / "missing.jpg"});
    EXPECT_EQ(Describe(list, folder.Path()), "drop/a.jpg\nc.Tiff\nunreadable 1");
}

TEST(CollectFiles, FifosAreNeitherListedNorOpened) {
    const TempFolder folder;
    folder.Write("in/a.jpg", "x");
    // WatchedFifo records whether anything opened it for reading, which the last check relies on.
    const km::test::WatchedFifo fifo(folder / "in" / "fifo.jpg");
    ASSERT_TRUE(fifo.Made());
    // Inside a scanned folder the FIFO is skipped without counting as unreadable.
    EXPECT_EQ(Describe(ScanFolder(folder / "in", false), folder.Path()), "in/a.jpg\nunreadable 0");
    // Named directly, through either entry point, it is reported as unreadable instead.
    EXPECT_EQ(Describe(CollectFiles({fifo.Path()}, false), folder.Path()), "unreadable 1");
    EXPECT_EQ(Describe(CollectDroppedFiles({fifo.Path()}), folder.Path()), "unreadable 1");
    // None of the three calls opened it; opening a FIFO for reading would wait for a writer.
    EXPECT_FALSE(fifo.WasOpenedForReading());
}

TEST(CollectFiles, NamedFilesAreTakenAsTheyAreAndMissingOnesReported) {
    const TempFolder folder;
    const auto a = folder.Write("a.jpg", "x");
    const auto odd = folder.Write("photo.raw", "x");  // named explicitly: the decoder decides
    folder.Write("sub/deeper/c.tif", "x");
    // Order follows the arguments: photo.raw first, then the folder's scan, where .raw is not an
    // accepted ending; a.jpg, named again last, is not listed twice.
    const FileList list = CollectFiles({odd, folder.Path(), a, folder / "missing.jpg"}, true);
    EXPECT_EQ(Describe(list, folder.Path()), "photo.raw\na.jpg\nsub/deeper/c.tif\nunreadable 1");
    ASSERT_EQ(list.unreadable.size(), 1u);
    // The unreadable entry keeps the path as it was given, so its file name can be shown.
    EXPECT_EQ(list.unreadable[0].filename(), "missing.jpg");
}

}  // namespace
}  // namespace km::engine
