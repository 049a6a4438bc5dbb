// HEIC, AVIF and WebP photos through the whole conversion, and WebP and AVIF results. The
// photos come from scripts/make-modern-fixtures: a 64 x 48 picture stored on its side (red top
// left, green top right, blue bottom left, white bottom right) to be shown turned clockwise.
#include "support/test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/exif_carry_over.h"
#include "engine/image_io.h"
#include "engine/output_naming.h"
#include "engine/pipeline.h"
#include "metadata/photo_metadata_reader.h"
#include "platform/graphics/image_decode.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

using km::test::TempFolder;

const std::filesystem::path kFixtures = std::filesystem::path(KM_SOURCE_DIR) / "tests/fixtures/modern";

struct Rgb {
    int r, g, b;
};
// Expected quadrant colours; ExpectColourNear allows 40 per channel, so lossy results still match.
constexpr Rgb kRed{220, 30, 30}, kGreen{30, 200, 40}, kBlue{40, 60, 210}, kWhite{235, 235, 235};

// The colour near a corner of a decoded picture is the quadrant's, within what lossy coding moves.
void ExpectColourNear(const platform::Bitmap& picture, int x, int y, Rgb expected, const char* where) {
    const std::uint32_t argb = picture.PixelArgb(x, y);
    // PixelArgb packs alpha, red, green and blue from the high byte down, so 0xFFDC1E1E gives r
    // 220, g 30, b 30.
    const int r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    EXPECT_NEAR(r, expected.r, 40) << where;
    EXPECT_NEAR(g, expected.g, 40) << where;
    EXPECT_NEAR(b, expected.b, 40) << where;
}

// Shown upright: 48 x 64 with the stored top-left red at the top right.
void ExpectUpright(const platform::Bitmap& picture) {
    // ASSERT returns from this helper before any sampling, so the coordinates below are never read
    // from a picture of another size.
    ASSERT_EQ(picture.Width(), 48);
    ASSERT_EQ(picture.Height(), 64);
    // A clockwise turn of the stored 64 x 48 picture moves red from top left to top right, green
    // to bottom right, white to bottom left and blue to top left; each sample sits 8 pixels in
    // from its corner.
    ExpectColourNear(picture, 40, 8, kRed, "top right");
    ExpectColourNear(picture, 8, 8, kBlue, "top left");
    ExpectColourNear(picture, 8, 56, kWhite, "bottom left");
    ExpectColourNear(picture, 40, 56, kGreen, "bottom right");
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

Exiv2::ExifData ExifOf(const std::filesystem::path& path) {
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    return image->exifData();
}

bool HasKey(const Exiv2::ExifData& exif, const char* key) {
    return exif.findKey(Exiv2::ExifKey(key)) != exif.end();
}

class ModernSourceTest : public ::testing::TestWithParam<const char*> {
protected:
    ModernSourceTest() {
        ResetOptions(options);
        options.resizeEnabled = 0;  // the picture keeps its size, so its quadrants can be found
        // stepsPerFile is derived from the other options, so it is computed after they are set.
        options.stepsPerFile = ComputeStepsPerFile(options);
    }

    std::filesystem::path Source() const { return kFixtures / GetParam(); }

    // The duplicate mode is fixed to OverwriteAll, so a result path that already exists needs no
    // question.
    ConvertResult Convert(const std::filesystem::path& result) {
        Converter::Call call;
        call.source = Source();
        call.checkExisting = true;
        call.duplicateMode = DuplicateMode::OverwriteAll;
        call.result = result;
        return converter.ConvertOneFile(call);
    }

    TempFolder folder;
    ConversionOptions options;
    RunState run;
    // Declared after options and run: members are built in declaration order, so both exist when
    // the converter is built from them.
    Converter converter{options, run};
};

TEST_P(ModernSourceTest, ComesOutUprightOnceWithItsExifCarriedIntoTheJpeg) {
    const auto result = folder / "out.jpg";
    ASSERT_EQ(Convert(result), ConvertResult::Converted);
    ExpectUpright(LoadSourceBitmap(result, true));

    metadata::PhotoInfo info;
    ASSERT_TRUE(metadata::ReadPhotoMetadata(result, false, {}, true, info));
    EXPECT_EQ(info.dateTime, "2021:07:14 09:08:07");
    EXPECT_EQ(info.cameraMake, "Kelva");
    EXPECT_EQ(info.cameraModel, "Test Camera 1");
    EXPECT_EQ(info.orientation, 1);  // the pixels are upright now
    EXPECT_EQ(info.hasLocation, 1);  // kept unless asked otherwise
    EXPECT_EQ(info.lensText, "Kelva 18-55mm f/3.5-5.6");
    const std::string bytes = FileBytes(result);
    // The serial bytes reach the JPEG when removeLocation is off; the removal test below checks
    // that they are gone when it is on.
    EXPECT_NE(bytes.find("SN12345"), std::string::npos);
}

TEST_P(ModernSourceTest, SourceIsReadLikeAJpegForMarksAndNames) {
    metadata::PhotoInfo info;
    ASSERT_TRUE(metadata::ReadPhotoMetadata(Source(), false, {}, true, info));
    EXPECT_EQ(info.dateTime, "2021:07:14 09:08:07");
    // The source still carries the turn, 6 in Exif terms; only the converted result is reset to 1.
    EXPECT_EQ(info.orientation, 6);
    EXPECT_EQ(info.hasLocation, 1);
    EXPECT_EQ(info.lensText, "Kelva 18-55mm f/3.5-5.6");
    EXPECT_EQ(info.lensMinFocal, 18);
    EXPECT_EQ(info.isSrgb, 1);

    options.renameFiles = 1;
    options.namingScheme = 12;  // source name, then shooting date and time
    const std::filesystem::path named = BuildOutputPath(options, Source(), Source(), 0);
    // The Exif time 2021:07:14 09:08:07 must appear in the name with dashes in place of its
    // colons.
    EXPECT_NE(named.filename().string().find("2021-07-14 09-08-07"), std::string::npos) << named;
}

TEST_P(ModernSourceTest, RemovingLocationDropsGpsAndSerialNumbersOnly) {
    options.removeLocation = 1;
    const auto result = folder / "private.jpg";
    ASSERT_EQ(Convert(result), ConvertResult::Converted);
    const std::string bytes = FileBytes(result);
    // Checked as raw bytes, so a serial left in any block that Exiv2 does not list would still
    // fail.
    for (const char* gone : {"SN12345", "LS999"}) EXPECT_EQ(bytes.find(gone), std::string::npos) << gone;
    const Exiv2::ExifData exif = ExifOf(result);
    for (const auto& datum : exif) EXPECT_NE(datum.groupName(), "GPSInfo") << datum.key();
    EXPECT_FALSE(HasKey(exif, "Exif.Photo.BodySerialNumber"));
    EXPECT_FALSE(HasKey(exif, "Exif.Photo.LensSerialNumber"));
    // GPSTag is IFD0's pointer to the GPS directory; removing the GPS entries is not enough, and
    // the pointer must go too.
    EXPECT_FALSE(HasKey(exif, "Exif.Image.GPSTag"));
    // Removal is narrow: make, model, artist, date and lens stay, each with its value unchanged.
    const std::pair<const char*, const char*> kept[] = {
        {"Exif.Image.Make", "Kelva"},
        {"Exif.Image.Model", "Test Camera 1"},
        {"Exif.Image.Artist", "Kim"},
        {"Exif.Photo.DateTimeOriginal", "2021:07:14 09:08:07"},
        {"Exif.Photo.LensModel", "Kelva 18-55mm f/3.5-5.6"},
    };
    for (const auto& [key, value] : kept) {
        const auto found = exif.findKey(Exiv2::ExifKey(key));
        ASSERT_NE(found, exif.end()) << key;
        EXPECT_EQ(found->toString(), value) << key;
    }
    metadata::PhotoInfo info;
    ASSERT_TRUE(metadata::ReadPhotoMetadata(result, false, {}, false, info));
    EXPECT_EQ(info.hasLocation, 0);
}

// Each instance is named by its extension, so photo.heic gives heic and source.jpg gives jpg;
// gtest parameter names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, ModernSourceTest,
                         ::testing::Values("photo.heic", "photo.avif", "photo.webp", "source.jpg"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(name.find('.') + 1);
                         });

TEST(ModernSource, HeifOwnTurnIsTheOnlyTurn) {
    // The AVIF holds irot and the Exif orientation 6 for the same turn: decoded, it is upright.
    const SourceInfo avif = ProbeSourceImage(kFixtures / "photo.avif");
    EXPECT_EQ(avif.width, 48);
    EXPECT_EQ(avif.height, 64);
    // turnsItself means decoding already applies the turn, so the pipeline must not turn again for
    // the Exif 6 as well.
    EXPECT_TRUE(avif.turnsItself);
    ExpectUpright(LoadSourceBitmap(kFixtures / "photo.avif", true));
    // The HEIC has only its Exif orientation: stored on its side, turned by the pipeline.
    const SourceInfo heic = ProbeSourceImage(kFixtures / "photo.heic");
    EXPECT_EQ(heic.width, 64);
    EXPECT_EQ(heic.height, 48);
    EXPECT_FALSE(heic.turnsItself);
}

TEST(ModernSource, WithoutAutoRotateAHeifOwnTurnStillHoldsAndTheExifSaysSo) {
    TempFolder folder;
    ConversionOptions options;
    ResetOptions(options);
    options.resizeEnabled = 0;
    // With auto-rotate off, the AVIF still comes out upright, because its decoder applies the turn
    // itself.
    options.noAutoRotate = 1;
    RunState run;
    Converter converter{options, run};
    Converter::Call call;
    call.source = kFixtures / "photo.avif";
    call.checkExisting = true;
    call.result = folder / "out.jpg";
    ASSERT_EQ(converter.ConvertOneFile(call), ConvertResult::Converted);
    ExpectUpright(LoadSourceBitmap(call.result, true));
    metadata::PhotoInfo info;
    ASSERT_TRUE(metadata::ReadPhotoMetadata(call.result, false, {}, false, info));
    // The result's Exif must then read 1, since the pixels are already upright.
    EXPECT_EQ(info.orientation, 1);  // 6 would have viewers turn it a second time
}

// Smooth colours with fine grain in the brightness, so that the quality setting shows in both
// size and error while chroma subsampling loses little.
imaging::PhotoBuffer Detailed(int width, int height) {
    imaging::PhotoBuffer photo(width, height);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = photo.RowData(y);
        for (int x = 0; x < width; ++x, p += 3) {
            state = state * 1103515245u + 12345u;
            // grain takes the top five bits of the state minus 16, giving -16 to 15.
            const int grain = static_cast<int>(state >> 27) - 16;
            // Red rises from 40 across the picture and green from 40 down it, while blue falls
            // from 200 along the diagonal to about 50; the clamp keeps each sum within a byte.
            const int base[3] = {40 + x * 160 / width, 40 + y * 160 / height, 200 - (x + y) * 150 / (width + height)};
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + grain, 0, 255));
        }
    }
    return photo;
}

double MeanError(const platform::Bitmap& decoded, const imaging::PhotoBuffer& original) {
    double sum = 0;
    for (int y = 0; y < original.Height(); ++y) {
        const std::uint8_t* shown = decoded.Row(y);
        // The original's row index is flipped against the decoded one, so decoded row 0 is paired
        // with original row Height - 1.
        const auto row = original.Row(original.Height() - 1 - y);
        for (int x = 0; x < original.Width(); ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(shown[x * 4 + c] - row[x * 3 + c]);
    }
    // Mean absolute error per channel sample: for 150 x 97 pixels the sum is divided by 43650.
    return sum / (3.0 * original.Width() * original.Height());
}

TEST(ModernResult, WebpAndAvifAreWrittenAtTheirSizeAndQuality) {
    TempFolder folder;
    const struct {
        int fileType;
        const char* extension;
        platform::ImageKind kind;
    } cases[] = {{4, ".webp", platform::ImageKind::Webp}, {5, ".avif", platform::ImageKind::Heif}};
    const imaging::PhotoBuffer original = Detailed(150, 97);  // odd sizes: no block alignment
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(ExtensionForFileType(c.fileType), c.extension);
        double error[2] = {};
        std::uintmax_t bytes[2] = {};
        // Two qualities far apart, so their effect on error and size is large enough to measure.
        const int qualities[2] = {15, 95};
        for (int i = 0; i < 2; ++i) {
            imaging::PhotoBuffer picture = original;
            const auto path = folder / ("q" + std::to_string(qualities[i]) + c.extension);
            ASSERT_TRUE(SaveResultImage(picture, path, c.fileType, qualities[i]));
            EXPECT_EQ(picture, original);  // the buffer is untouched
            // SniffImageKind gets only the first 64 bytes, which is enough for the container
            // signatures.
            const std::string head = FileBytes(path).substr(0, 64);
            EXPECT_EQ(platform::SniffImageKind({reinterpret_cast<const std::uint8_t*>(head.data()), head.size()}),
                      c.kind);
            const platform::Bitmap decoded = LoadSourceBitmap(path, true);
            ASSERT_EQ(decoded.Width(), 150);
            ASSERT_EQ(decoded.Height(), 97);
            error[i] = MeanError(decoded, original);
            bytes[i] = std::filesystem::file_size(path);
        }
        // Quality 95 must cut the error to less than two thirds of quality 15's and more than
        // double the file size; both show the setting reaches the encoder, and the last check caps
        // the error at 95.
        EXPECT_LT(error[1] * 1.5, error[0]) << error[1] << " vs " << error[0];
        EXPECT_GT(bytes[1], bytes[0] * 2) << bytes[1] << " vs " << bytes[0];
        EXPECT_LT(error[1], 12.0);
    }
}

TEST(ModernResult, ConversionNamesAndWritesTheChosenType) {
    TempFolder folder;
    ConversionOptions options;
    ResetOptions(options);
    options.resizeLength = 32;
    RunState run;
    Converter converter{options, run};
    // The same converter and options are reused, so stepsPerFile is recomputed after each change
    // of file type.
    for (const int fileType : {4, 5}) {
        options.fileType = fileType;
        options.stepsPerFile = ComputeStepsPerFile(options);
        // The name takes its extension from fileType, not from the source's .webp.
        const std::filesystem::path result = BuildOutputPath(options, kFixtures / "photo.webp", kFixtures / "photo.webp", 0);
        EXPECT_EQ(result.extension(), ExtensionForFileType(fileType));
        Converter::Call call;
        call.source = kFixtures / "photo.heic";
        call.checkExisting = true;
        call.result = folder / ("out" + std::string(ExtensionForFileType(fileType)));
        ASSERT_EQ(converter.ConvertOneFile(call), ConvertResult::Converted);
        const SourceInfo written = ProbeSourceImage(call.result);
        // The stored 64 x 48 picture is 48 x 64 once upright, and a long side of 32 halves it to
        // 24 x 32.
        EXPECT_EQ(written.width, 24);  // upright, long side 32
        EXPECT_EQ(written.height, 32);
    }
}

}  // namespace
}  // namespace km::engine

#include <lcms2.h>
#include <webp/mux.h>

namespace km::engine {
namespace {

// A WebP of one flat colour with a wide-gamut (BT.2020 primaries, gamma 2.2) profile attached.
std::vector<std::uint8_t> WideGamutProfile() {
    // D65 white point and BT.2020 primaries in xyY, each with Y of 1.0.
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // cmsCreateRGBProfile keeps its own copy of the curves, so the one curve shared by all three
    // channels can be freed here.
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    // Called first with a null buffer to learn the size, then again to fill a buffer of that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

bool AttachProfile(const std::filesystem::path& webp, const std::vector<std::uint8_t>& profile) {
    const std::string bytes = FileBytes(webp);
    const WebPData image{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPMux* mux = WebPMuxCreate(&image, 1);
    const WebPData icc{profile.data(), profile.size()};
    WebPData assembled{};
    // A mux that failed to parse short-circuits the chain, and the file is rewritten only when
    // assembly succeeded.
    const bool ok = mux && WebPMuxSetChunk(mux, "ICCP", &icc, 1) == WEBP_MUX_OK &&
                    WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
    WebPMuxDelete(mux);
    if (ok) std::ofstream(webp, std::ios::binary).write(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    // assembled was zero-initialised, so clearing it is valid whether or not assembly ran.
    WebPDataClear(&assembled);
    return ok;
}

TEST(ModernSource, AWebpProfileIsHonouredAsAJpegOneWouldBe) {
    TempFolder folder;
    imaging::PhotoBuffer flat(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            std::uint8_t* p = flat.RowData(y) + x * 3;
            p[0] = 60, p[1] = 110, p[2] = 190;  // blue, green, red
        }
    const auto path = folder / "wide.webp";
    // Written as a WebP at quality 100 so that coding moves the flat colour as little as possible.
    ASSERT_TRUE(SaveResultImage(flat, path, 4, 100));
    const std::vector<std::uint8_t> profile = WideGamutProfile();
    ASSERT_TRUE(AttachProfile(path, profile));

    metadata::PhotoInfo info;
    ASSERT_TRUE(metadata::ReadPhotoMetadata(path, false, {}, true, info));
    // 0 shows the attached profile was read and found to be something other than sRGB.
    EXPECT_EQ(info.isSrgb, 0);
    const platform::Bitmap raw = LoadSourceBitmap(path, true);
    // raw is asked for with true, and the lcms2 check below uses it as the unconverted input;
    // managed passes isSrgb, which is false here, so the profile is applied.
    const platform::Bitmap managed = LoadSourceBitmap(path, info.isSrgb != 0);
    ASSERT_EQ(managed.Width(), 32);

    // What lcms2 itself makes of the undecorated pixel.
    cmsHPROFILE wide = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // TYPE_BGRA_8 matches the bitmap's four bytes per pixel in blue, green, red, alpha order.
    cmsHTRANSFORM transform = cmsCreateTransform(wide, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    std::uint8_t expected[4];
    // The picture is one flat colour, so the pixel at 16, 16 stands for all of them.
    cmsDoTransform(transform, raw.Row(16) + 16 * 4, expected, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(wide);
    const std::uint8_t* got = managed.Row(16) + 16 * 4;
    // The managed pixel must come within 3 per channel of what lcms2 makes of the raw one.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 3) << c;
    // Channel 2 is red in this byte order, where BT.2020 primaries differ most visibly from sRGB.
    EXPECT_GT(std::abs(got[2] - raw.Row(16)[16 * 4 + 2]), 20);  // the profile made a visible difference
}

}  // namespace
}  // namespace km::engine
