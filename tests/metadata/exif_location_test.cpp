#include "support/test_paths.h"
#include "metadata/exif_location.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <map>
#include <string>
#include <vector>

#include "metadata/jpeg_sections.h"
#include "platform/graphics/image_decode.h"

namespace km::metadata {
namespace {

const std::filesystem::path kPhotos = KM_FIXTURE_PHOTOS;
const std::filesystem::path kModern = std::filesystem::path(KM_SOURCE_DIR) / "tests/fixtures/modern";

// The TIFF block of a JPEG's Exif section.
std::vector<std::uint8_t> JpegExifBlock(const std::filesystem::path& path) {
    JpegSections sections;
    if (!sections.LoadFile(path, WantMetadata)) return {};
    const JpegSection* exif = sections.FindExifSection();
    if (!exif) return {};
    return {exif->data.begin() + 8, exif->data.end()};
}

std::map<std::string, std::string> Decoded(const std::vector<std::uint8_t>& tiff) {
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, tiff.data(), static_cast<std::uint32_t>(tiff.size()));
    std::map<std::string, std::string> values;
    for (const auto& datum : exif) values[datum.key()] = datum.toString();
    return values;
}

// What the removal takes: GPS, serial numbers, and the maker note (Exiv2 shows its contents
// in groups of the maker's name, beside the standard Image, Photo, Iop and Thumbnail).
bool IsLocationOrSerial(const std::string& key) {
    const std::string group = key.substr(5, key.find('.', 5) - 5);
    const bool standard = group == "Image" || group == "Photo" || group == "Iop" || group == "Thumbnail";
    return !standard || key == "Exif.Image.GPSTag" || key == "Exif.Photo.BodySerialNumber" ||
           key == "Exif.Photo.LensSerialNumber" || key == "Exif.Image.CameraSerialNumber" || key == "Exif.Photo.MakerNote";
}

TEST(ExifLocation, FoundOnlyWhereAPositionIsStored) {
    const struct {
        std::filesystem::path file;
        bool location;
    } cases[] = {
        // As exiftool reads them: these five carry a GPS latitude, the others none.
        {kPhotos / "Nikon_COOLPIX_P6000_gps.jpg", true},  // Intel byte order
        {kModern / "source.jpg", true},                   // Motorola byte order
        {kPhotos / "Canon_EOS_40D_usercomment.jpg", true},
        {kPhotos / "Apple_iPhone6.jpg", true},
        {kPhotos / "Google_Pixel8Pro.jpg", true},
        {kPhotos / "Canon_EOS_20D.jpg", false},
        {kPhotos / "Nikon_D70_usercomment.jpg", false},
        {kPhotos / "Sony_SLT-A58.jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto tiff = JpegExifBlock(c.file);
        ASSERT_FALSE(tiff.empty());
        EXPECT_EQ(CarriesLocation(tiff), c.location);
    }
    EXPECT_FALSE(CarriesLocation({}));
}

TEST(ExifLocation, RemovalTakesGpsSerialsAndMakerNotesAndKeepsEveryOtherValue) {
    const struct {
        std::filesystem::path file;
        int removed;  // entries: the GPS pointer, the serial numbers, the maker note
        std::vector<std::string> gone;
    } cases[] = {
        {kPhotos / "Nikon_COOLPIX_P6000_gps.jpg", 2, {"COOLPIX P6000V1.0"}},  // the maker note's capture version
        {kPhotos / "Apple_iPhone6.jpg", 2, {}},
        {kPhotos / "Google_Pixel8Pro.jpg", 1, {}},
        {kModern / "source.jpg", 3, {"SN12345", "LS999"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::uint8_t> tiff = JpegExifBlock(c.file);
        const auto before = Decoded(tiff);
        ASSERT_TRUE(before.count("Exif.GPSInfo.GPSLatitude"));
        const std::size_t size = tiff.size();
        EXPECT_EQ(RemoveLocationAndSerials(tiff), c.removed);
        EXPECT_EQ(tiff.size(), size);
        EXPECT_FALSE(CarriesLocation(tiff));

        const auto after = Decoded(tiff);
        std::map<std::string, std::string> expected;
        for (const auto& [key, value] : before)
            if (!IsLocationOrSerial(key)) expected[key] = value;
        EXPECT_EQ(after, expected);
        // Not only unlinked: the values are gone from the bytes.
        const std::string bytes(tiff.begin(), tiff.end());
        for (const std::string& text : c.gone) EXPECT_EQ(bytes.find(text), std::string::npos) << text;
        EXPECT_EQ(RemoveLocationAndSerials(tiff), 0);  // nothing left to take
    }
}

TEST(ExifLocation, EmbeddedBlocksOfModernPhotosAreFound) {
    for (const char* file : {"photo.heic", "photo.avif", "photo.webp"}) {
        SCOPED_TRACE(file);
        const auto found = platform::ReadEmbeddedMetadata(kModern / file);
        ASSERT_TRUE(found);
        ASSERT_GE(found->exif.size(), 8u);
        EXPECT_EQ(std::string(found->exif.begin(), found->exif.begin() + 4), std::string("MM\0*", 4));
        EXPECT_TRUE(CarriesLocation(found->exif));
    }
}

TEST(ExifLocation, CutBlocksAreLeftAsFarAsTheyCanBeRead) {
    const std::vector<std::uint8_t> whole = JpegExifBlock(kModern / "source.jpg");
    ASSERT_FALSE(whole.empty());
    for (std::size_t length = 0; length < whole.size(); length += 7) {
        std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        const std::vector<std::uint8_t> original = cut;
        const bool carried = CarriesLocation(cut);
        const int removed = RemoveLocationAndSerials(cut);
        // A directory that does not fit whole is never edited.
        if (removed == 0) { EXPECT_EQ(cut, original) << length; }
        if (carried) { EXPECT_GE(removed, 1) << length; }
    }
}

}  // namespace
}  // namespace km::metadata
