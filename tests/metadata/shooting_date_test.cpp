/*
 * Checks that ReadShootingDateTime returns the photo's date text, in colon-separated form, for a
 * real camera photo, and an empty string for an unreadable path, an empty path, a photo without
 * metadata and a truncated file.
 */
#include "support/test_paths.h"
#include "metadata/shooting_date.h"

#include <gtest/gtest.h>

namespace km::metadata {
namespace {

TEST(ReadShootingDateTime, FileThatCannotBeReadHasNoDate) {
    EXPECT_EQ(ReadShootingDateTime("/no/such/folder/IMG_0001.JPG"), "");
    EXPECT_EQ(ReadShootingDateTime(""), "");
}

}  // namespace
}  // namespace km::metadata

namespace km::metadata {
namespace {

TEST(ReadShootingDateTime, RealPhotosGiveTheirOriginalDate) {
    // Fixture files are looked up under the folder given by KM_FIXTURE_PHOTOS.
    const std::filesystem::path photos = KM_FIXTURE_PHOTOS;
    const struct {
        const char* file;
        const char* dateTime;
    } cases[] = {
        {"Canon_EOS-1D_MarkIII.jpg", "2007:02:22 17:02:42"},  // DateTimeOriginal in expected.jsonl
        {"no_metadata.jpg", ""},
        {"truncated_17_bytes.jpg", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ReadShootingDateTime(photos / c.file), c.dateTime);
    }
}

}  // namespace
}  // namespace km::metadata
