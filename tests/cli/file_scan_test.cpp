/*
 * Tests how the command line gathers files. HasAcceptedEnding decides by the last letters of a
 * name, ignoring case. CollectFiles turns folders and named files into a FileList that holds the
 * photos to convert and the paths it could not read. A folder scan keeps only non-empty files with
 * an accepted ending, sorted by name, and goes into subfolders only when asked. A file named
 * directly skips the ending check.
 */
#include "cli/file_scan.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace km::cli {
namespace {

TEST(HasAcceptedEnding, ComparesTheLastLettersWithoutADot) {
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"a.jpg", true},  {"A.JPG", true},   {"a.JpEg", true}, {"a.jpe", true},  {"a.tif", true},
        {"a.TIFF", true}, {"a.bmp", true},   {"a.gif", true},  {"a.png", true},  {"a.emf", true},
        {"photojpg", true},  // only the last letters count
        {"a.jpg.txt", false}, {"a.raw", false}, {"a.heic", false}, {"jp", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasAcceptedEnding(c.name), c.accepted);
    }
}

TEST(CollectFiles, ScansAFolderInNameOrderSkippingEmptyAndOtherFiles) {
    testing::TempFolder folder;
    folder.Write("b.jpg", "x");
    folder.Write("a.PNG", "x");
    folder.Write("empty.jpg", "");
    folder.Write("notes.txt", "x");
    folder.Write("sub/c.jpg", "x");
    const FileList list = CollectFiles({folder.Path()}, false);
    // Of the five files written, empty.jpg is empty, notes.txt has another ending and sub/c.jpg
    // lies in a subfolder with recursion off, so two remain.
    ASSERT_EQ(list.files.size(), 2u);
    EXPECT_EQ(list.files[0].filename(), "a.PNG");
    EXPECT_EQ(list.files[1].filename(), "b.jpg");
    EXPECT_TRUE(list.unreadable.empty());
}

TEST(CollectFiles, RecursiveDescendsAndDuplicatesAreListedOnce) {
    testing::TempFolder folder;
    const auto a = folder.Write("a.jpg", "x");
    folder.Write("sub/deeper/c.tif", "x");
    // a.jpg arrives both from the folder scan and by name, yet the list holds it once.
    const FileList list = CollectFiles({folder.Path(), a}, true);
    ASSERT_EQ(list.files.size(), 2u);
    EXPECT_EQ(list.files[0].filename(), "a.jpg");
    EXPECT_EQ(list.files[1].filename(), "c.tif");
}

TEST(CollectFiles, NamedFilesAreTakenAsTheyAreAndMissingOnesReported) {
    testing::TempFolder folder;
    const auto odd = folder.Write("photo.raw", "x");  // named explicitly: the decoder decides
    const FileList list = CollectFiles({odd, folder / "missing.jpg"}, false);
    ASSERT_EQ(list.files.size(), 1u);
    EXPECT_EQ(list.files[0], odd);
    ASSERT_EQ(list.unreadable.size(), 1u);
    EXPECT_EQ(list.unreadable[0].filename(), "missing.jpg");
}

}  // namespace
}  // namespace km::cli
