// "Remove location and serial numbers": one generated photo for each place a position, a place
// name or a serial number can hide in. info must find each one, and a converted result with
// the option on must hold none of them (read back by our reader, by Exiv2 and as raw bytes);
// with the option off the Exif-borne ones are carried, so the checks can fail.
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "engine/image_io.h"
#include "metadata/exif_location.h"
#include "metadata/photo_metadata_reader.h"
#include "support/exif_builder.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

using km::test::Bytes;
using km::test::ExifBuilder;

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

bool Holds(const Bytes& file, std::string_view text) {
    return std::search(file.begin(), file.end(), text.begin(), text.end()) != file.end();
}

// A plain photo with an Exif block built byte by byte.
void WithExifBlock(const std::filesystem::path& path, const ExifBuilder& exif) {
    const Bytes plain = ReadAll(km::test::WritePicture(path, 64, 48));
    WriteAll(path, km::test::InsertAfterStart(plain, {km::test::MarkerSegmentFromData(0xE1, exif.Section())}));
}

// A plain photo whose metadata Exiv2 writes: it builds the maker notes, XMP and IPTC itself.
void WithExiv2(const std::filesystem::path& path, const std::function<void(Exiv2::Image&)>& fill) {
    km::test::WritePicture(path, 64, 48);
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    fill(*image);
    image->writeMetadata();
}

// A GPS directory with a position and a text that shows where its bytes went.
std::vector<km::test::ExifEntry> GpsEntries(const ExifBuilder& exif, std::string_view marker) {
    return {exif.Ascii(0x0001, "N"), exif.Rational(0x0002, 37, 1), exif.Ascii(0x0003, "E"),
            exif.Rational(0x0004, 127, 1), exif.Ascii(0x0012, marker)};
}

// A small JPEG whose own Exif block holds a GPS directory: an Exif thumbnail as some cameras
// and editors write it.
Bytes ThumbnailWithGps(const std::filesystem::path& scratch, std::string_view marker) {
    ExifBuilder own;
    own.ifd0 = {own.Ascii(0x010F, "Kelva")};
    own.gps = GpsEntries(own, marker);
    WithExifBlock(scratch, own);
    return ReadAll(scratch);
}

struct Place {
    const char* what;
    std::function<void(const std::filesystem::path&)> write;
    int kinds;                  // what info must find
    std::string_view marker;    // bytes only that place holds
    bool carriedWithout;        // kept in a result when the option is off (XMP and IPTC never are)
    bool exif = true;           // the photo has an Exif block with the camera's name
};

std::vector<Place> Places(const std::filesystem::path& scratch) {
    using metadata::kLocationGps, metadata::kLocationPlaces, metadata::kLocationSerials;
    const auto exifBlock = [](std::function<void(ExifBuilder&)> fill) {
        return [fill](const std::filesystem::path& path) {
            ExifBuilder exif;
            exif.ifd0 = {exif.Ascii(0x010F, "Kelva"), exif.Ascii(0x0110, "Test Camera")};
            fill(exif);
            WithExifBlock(path, exif);
        };
    };
    return {
        {"GPS directory of IFD0",
         exifBlock([](ExifBuilder& e) { e.gps = GpsEntries(e, "DATUM-IFD0"); }), kLocationGps, "DATUM-IFD0", true},
        {"GPS directory linked from IFD1",
         exifBlock([](ExifBuilder& e) {
             e.ifd1 = {e.Short(0x0103, 6)};
             e.gps = GpsEntries(e, "DATUM-IFD1");
             e.gpsIn = ExifBuilder::GpsIn::Ifd1;
         }),
         kLocationGps, "DATUM-IFD1", true},
        {"GPS directory linked from the Exif directory",
         exifBlock([](ExifBuilder& e) {
             e.exifIfd = {e.Ascii(0x9003, "2024:01:02 03:04:05")};
             e.gps = GpsEntries(e, "DATUM-EXIF");
             e.gpsIn = ExifBuilder::GpsIn::ExifIfd;
         }),
         kLocationGps, "DATUM-EXIF", true},
        {"GPS area text alone",
         exifBlock([](ExifBuilder& e) {
             // An undefined value: the character code, then the text.
             const std::string_view area("ASCII\0\0\0Seoul-Area", 18);
             e.gps = {{0x001C, 7, static_cast<std::uint32_t>(area.size()), Bytes(area.begin(), area.end())}};
         }),
         kLocationGps, "Seoul-Area", true},
        {"the Exif thumbnail's own GPS",
         exifBlock([scratch](ExifBuilder& e) {
             e.ifd1 = {e.Short(0x0103, 6)};
             e.thumbnail = ThumbnailWithGps(scratch / "thumbnail.jpg", "DATUM-THUMB");
         }),
         // Carried or not, a thumbnail that can be made anew is replaced by one of the result;
         // the old one survives only where the new one would not fit (tested apart below).
         kLocationGps, "DATUM-THUMB", false},
        {"body and lens serial numbers",
         exifBlock([](ExifBuilder& e) {
             e.exifIfd = {e.Ascii(0xA431, "BODY-7781"), e.Ascii(0xA435, "LENS-7782")};
         }),
         kLocationSerials, "BODY-7781", true},
        {"Canon maker-note serial",
         [](const std::filesystem::path& path) {
             WithExiv2(path, [](Exiv2::Image& image) {
                 image.exifData()["Exif.Image.Make"] = "Canon";
                 image.exifData()["Exif.Image.Model"] = "Canon EOS 5D";
                 image.exifData()["Exif.Canon.OwnerName"] = "CANON-OWNER";
                 image.exifData()["Exif.Canon.SerialNumber"] = static_cast<std::uint32_t>(1234567890);
             });
         },
         kLocationSerials, "CANON-OWNER", true},
        {"Panasonic maker-note serial",
         [](const std::filesystem::path& path) {
             WithExiv2(path, [](Exiv2::Image& image) {
                 image.exifData()["Exif.Image.Make"] = "Panasonic";
                 image.exifData()["Exif.Image.Model"] = "DMC-GH4";
                 Exiv2::Value::AutoPtr serial = Exiv2::Value::create(Exiv2::undefined);
                 serial->read(reinterpret_cast<const Exiv2::byte*>("PANA-SN-5566"), 12, Exiv2::invalidByteOrder);
                 image.exifData().add(Exiv2::ExifKey("Exif.Panasonic.InternalSerialNumber"), serial.get());
             });
         },
         kLocationSerials, "PANA-SN-5566", true},
        {"Panasonic city, country and landmark",
         [](const std::filesystem::path& path) {
             WithExiv2(path, [](Exiv2::Image& image) {
                 image.exifData()["Exif.Image.Make"] = "Panasonic";
                 image.exifData()["Exif.Image.Model"] = "DMC-GH4";
                 for (const auto& [tag, text] : {std::pair{0x006d, "PANA-CITY"}, std::pair{0x0069, "PANA-COUNTRY"},
                                                 std::pair{0x006f, "PANA-LANDMARK"}}) {
                     Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::undefined);
                     value->read(reinterpret_cast<const Exiv2::byte*>(text), static_cast<long>(std::strlen(text)),
                                 Exiv2::invalidByteOrder);
                     image.exifData().add(Exiv2::ExifKey(tag, "Panasonic"), value.get());
                 }
             });
         },
         kLocationPlaces, "PANA-CITY", true},
        {"GPS only in XMP",
         [](const std::filesystem::path& path) {
             WithExiv2(path, [](Exiv2::Image& image) {
                 image.xmpData()["Xmp.exif.GPSLatitude"] = "37,30.0N";
                 image.xmpData()["Xmp.exif.GPSLongitude"] = "127,15.0E";
                 image.xmpData()["Xmp.exif.GPSMapDatum"] = "XMP-DATUM";
             });
         },
         kLocationGps, "XMP-DATUM", false, false},
        {"IPTC city and country",
         [](const std::filesystem::path& path) {
             WithExiv2(path, [](Exiv2::Image& image) {
                 image.iptcData()["Iptc.Application2.City"] = "IPTC-CITY";
                 image.iptcData()["Iptc.Application2.CountryName"] = "IPTC-COUNTRY";
             });
         },
         kLocationPlaces, "IPTC-CITY", false, false},
    };
}

TEST(LocationRemoval, EveryPlaceIsFoundAndNoneReachesTheResult) {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    km::test::TempFolder folder;
    for (const Place& place : Places(folder.Path())) {
        SCOPED_TRACE(place.what);
        const std::filesystem::path source = folder / "source.jpg";
        place.write(source);
        ASSERT_TRUE(Holds(ReadAll(source), place.marker));

        metadata::PhotoInfo info;
        ASSERT_TRUE(metadata::ReadPhotoMetadata(source, false, {}, true, info));
        EXPECT_EQ(info.hasLocation, 1);
        EXPECT_EQ(info.locationKinds, place.kinds);

        for (const bool remove : {false, true}) {
            SCOPED_TRACE(remove ? "removed" : "kept");
            const std::filesystem::path result = folder / (remove ? "removed.jpg" : "kept.jpg");
            imaging::PhotoBuffer picture = km::test::MakeGradient(80, 60);
            ExifCarry carry{source, CarryOverOptions{}, nullptr};
            carry.options.removeLocation = remove;
            ASSERT_TRUE(SaveResultImage(picture, result, 0, 95, {}, &carry));
            const Bytes written = ReadAll(result);
            EXPECT_EQ(Holds(written, place.marker), !remove && place.carriedWithout);
            metadata::PhotoInfo back;
            ASSERT_TRUE(metadata::ReadPhotoMetadata(result, false, {}, true, back));
            if (remove) {
                EXPECT_EQ(back.locationKinds, 0);
                EXPECT_EQ(back.hasLocation, 0);
                // An independent reader finds no GPS data and no serial number either.
                auto image = Exiv2::ImageFactory::open(result.string());
                image->readMetadata();
                for (const auto& datum : image->exifData()) {
                    EXPECT_EQ(datum.key().find("GPS"), std::string::npos) << datum.key();
                    EXPECT_EQ(datum.key().find("Serial"), std::string::npos) << datum.key();
                }
                // What users expect stays: the camera's name, and the picture decodes.
                if (place.exif) {
                    EXPECT_NE(image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Model")), image->exifData().end());
                }
                EXPECT_FALSE(LoadSourceBitmap(result, true).IsEmpty());
            } else if (place.carriedWithout) {
                EXPECT_EQ(back.locationKinds, place.kinds);
            }
        }
    }
}

// The thumbnail keeps its picture when its own metadata goes: the segments after it move up.
TEST(LocationRemoval, AThumbnailLosesItsOwnExifAndStaysAPicture) {
    km::test::TempFolder folder;
    ExifBuilder exif;
    exif.ifd0 = {exif.Ascii(0x010F, "Kelva")};
    exif.ifd1 = {exif.Short(0x0103, 6)};
    exif.thumbnail = ThumbnailWithGps(folder / "thumbnail.jpg", "DATUM-THUMB");
    Bytes tiff = exif.Tiff();
    ASSERT_EQ(metadata::FindLocationInExif(tiff), metadata::kLocationGps);
    EXPECT_EQ(metadata::RemoveLocationAndSerials(tiff), 1);
    EXPECT_EQ(metadata::FindLocationInExif(tiff), 0);
    EXPECT_FALSE(Holds(tiff, "DATUM-THUMB"));
    EXPECT_EQ(tiff.size(), exif.Tiff().size());
    // The thumbnail, where IFD1 says it is, still decodes to its picture.
    const auto at = std::search(tiff.begin(), tiff.end(), exif.thumbnail.begin(), exif.thumbnail.begin() + 2);
    ASSERT_NE(at, tiff.end());
    const std::filesystem::path shown = folder / "shown.jpg";
    WriteAll(shown, Bytes(at, at + static_cast<std::ptrdiff_t>(exif.thumbnail.size())));
    const platform::Bitmap picture = LoadSourceBitmap(shown, true);
    EXPECT_EQ(picture.Width(), 64);
    EXPECT_EQ(picture.Height(), 48);
}

}  // namespace
}  // namespace km::engine
