/*
 * Tests the decoding of PNG, GIF, TIFF, BMP and EMF against pictures made by independent writers:
 * Qt for PNG, libpng for interlaced PNG, giflib, libtiff, and hand-built BMP, PNG and TIFF bytes.
 * Each helper builds one format's bytes. Each test passes the bytes through SniffImageKind,
 * DecodeImageBytes, DecodeImageFile or ProbeImageFile, then compares the result pixel by pixel as
 * ARGB words from PixelArgb. Several tests fill the ICC output vector with junk first, to show
 * that the decoder clears or replaces it. The broken-file test runs every case through both the
 * byte path and the file path.
 */
#include "platform/graphics/image_decode.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/graphics/emf_decoder.h"
#include "support/temp_folder.h"

namespace km::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;
using km::test::TempFolder;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector because
// the stream fails at once.
Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The ofstream is a temporary that closes at the end of the statement, so the file is complete
// before a caller reads it back.
void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Qt's own PNG writer and reader serve as the independent encoder and oracle.
Bytes QtPng(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT because the function returns a value; on a failed save the
    // returned bytes may be empty.
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return {data.begin(), data.end()};
}

// Compares colour only where the pixel is visible: a fully transparent pixel has no colour.
void ExpectSamePixels(const Bitmap& bitmap, const QImage& expected, int tolerance = 0) {
    // Format_ARGB32 holds unpremultiplied channels, so the comparison only works if PixelArgb also
    // returns straight, not premultiplied, colour.
    const QImage argb = expected.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(bitmap.Width(), argb.width());
    ASSERT_EQ(bitmap.Height(), argb.height());
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb want = argb.pixel(x, y);
            const std::uint32_t got = bitmap.PixelArgb(x, y);
            // Alpha must match exactly whatever the tolerance; the tolerance applies only to the
            // three colour channels, for the 16-bit cases whose reduction to 8 bits may round
            // differently.
            ASSERT_EQ(got >> 24, static_cast<std::uint32_t>(qAlpha(want))) << x << "," << y;
            if (qAlpha(want) == 0) continue;
            ASSERT_NEAR(static_cast<int>(got >> 16 & 255), qRed(want), tolerance) << x << "," << y;
            ASSERT_NEAR(static_cast<int>(got >> 8 & 255), qGreen(want), tolerance) << x << "," << y;
            ASSERT_NEAR(static_cast<int>(got & 255), qBlue(want), tolerance) << x << "," << y;
        }
}

// Each channel follows its own formula so that neighbouring pixels differ; e.g. x=3, y=2 gives red
// 111, green 106, blue 145 and, with varyAlpha, alpha (291+82)%256=117. The pattern is drawn in
// ARGB32 and then converted, so Qt itself quantises it to formats such as Mono or Grayscale8.
QImage Pattern(QImage::Format format, int width, int height, bool varyAlpha) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int alpha = varyAlpha ? (x * 97 + y * 41) % 256 : 255;
            image.setPixel(x, y, qRgba(x * 37 % 256, y * 53 % 256, (x + y) * 29 % 256, alpha));
        }
    return image.convertToFormat(format);
}

TEST(ImageDecode, SniffsKindsByContent) {
    // The TIFF heads are built with an explicit length of 4 because they contain a NUL byte that
    // would otherwise end the string literal. The cut PNG case shows that three of the eight
    // signature bytes are not enough.
    const struct { const char* what; std::string head; ImageKind kind; } cases[] = {
        {"jpeg", "\xFF\xD8\xFF\xE0", ImageKind::Jpeg},
        {"png", "\x89PNG\r\n\x1A\n", ImageKind::Png},
        {"gif87", "GIF87a", ImageKind::Gif},
        {"gif89", "GIF89a", ImageKind::Gif},
        {"tiff little", std::string("II*\0", 4), ImageKind::Tiff},
        {"tiff big", std::string("MM\0*", 4), ImageKind::Tiff},
        {"bmp", "BM", ImageKind::Bmp},
        {"text", "hello", ImageKind::Unknown},
        {"empty", "", ImageKind::Unknown},
        {"png cut", "\x89PN", ImageKind::Unknown},
    };
    for (const auto& c : cases) {
        // Copies the chars into bytes; the empty case gives a zero-length span, which must sniff
        // as Unknown.
        const Bytes head(c.head.begin(), c.head.end());
        EXPECT_EQ(SniffImageKind(head), c.kind) << c.what;
    }
}

TEST(ImageDecode, PngOfEveryColourTypeMatchesQt) {
    QImage palette(7, 3, QImage::Format_Indexed8);
    // Entry 1 is fully transparent and entry 2 half transparent, so Qt must write a tRNS chunk and
    // the decoded bitmap cannot be opaque.
    palette.setColorTable({qRgba(10, 20, 30, 255), qRgba(200, 100, 50, 0), qRgba(1, 2, 3, 128), qRgb(255, 255, 255)});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) palette.setPixel(x, y, (x + y) % 4);
    // Same indices with every entry made opaque, so this PNG has a palette but no transparency.
    QImage opaquePalette = palette;
    opaquePalette.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(1, 2, 3), qRgb(255, 255, 255)});
    const struct { const char* what; QImage image; bool opaque; int tolerance; } cases[] = {
        {"rgb", Pattern(QImage::Format_RGB32, 7, 3, false), true, 0},
        {"rgba", Pattern(QImage::Format_ARGB32, 7, 3, true), false, 0},
        {"palette with tRNS", palette, false, 0},
        {"palette", opaquePalette, true, 0},
        {"grey", Pattern(QImage::Format_Grayscale8, 5, 4, false), true, 0},
        {"grey 16-bit", Pattern(QImage::Format_Grayscale16, 5, 4, false), true, 1},
        {"rgba 16-bit", Pattern(QImage::Format_RGBA64, 5, 4, true), false, 1},
        {"mono", Pattern(QImage::Format_Mono, 9, 2, false), true, 0},
        {"one pixel", Pattern(QImage::Format_RGB32, 1, 1, false), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes png = QtPng(c.image);
        // Prefilled junk: the decoder has to clear it, because none of these PNGs embeds a
        // profile.
        std::vector<std::uint8_t> icc{1, 2, 3};
        const Bitmap bitmap = DecodeImageBytes(png, &icc);
        QImage expected;
        // The oracle is Qt reading back the very same bytes, so any loss that Qt's writer applied
        // (Mono, 16-bit) is present on both sides.
        ASSERT_TRUE(expected.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
        ExpectSamePixels(bitmap, expected, c.tolerance);
        EXPECT_EQ(bitmap.IsOpaque(), c.opaque);
        EXPECT_TRUE(icc.empty());
    }
}

TEST(ImageDecode, PngReturnsItsIccProfile) {
    QImage image = Pattern(QImage::Format_RGB32, 4, 4, false);
    // Setting a colour space makes Qt embed an ICC profile in the PNG.
    image.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const Bytes png = QtPng(image);
    std::vector<std::uint8_t> icc;
    ASSERT_FALSE(DecodeImageBytes(png, &icc).IsEmpty());
    const QByteArray expected = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    ASSERT_FALSE(expected.isEmpty());
    // Passes only if the decoder returns the embedded profile unchanged, byte for byte, as Qt
    // generates it for the same colour space.
    EXPECT_EQ(icc, Bytes(expected.begin(), expected.end()));
}

// Qt writes no interlaced PNG, so libpng writes this one (Adam7, 8-bit RGB).
TEST(ImageDecode, InterlacedPngDecodesEveryPass) {
    TempFolder folder;
    const int w = 13, h = 11;
    std::vector<std::uint8_t> rgb(w * h * 3);
    // The values wrap at 256 (e.g. i=40 gives 280, stored as 24), so adjacent samples differ and a
    // pixel placed in the wrong Adam7 pass position shows up.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
    const auto path = folder / "adam7.png";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        // 13 by 11 is not a multiple of the 8-pixel Adam7 block, so several passes cover partial
        // columns and rows.
        png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_bytep> rows(h);
        for (int y = 0; y < h; ++y) rows[y] = rgb.data() + y * w * 3;
        // png_write_image emits every interlace pass itself from the full set of rows.
        png_write_image(png, rows.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
    const Bitmap bitmap = DecodeImageFile(path);
    ASSERT_EQ(bitmap.Width(), w);
    ASSERT_EQ(bitmap.Height(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &rgb[(y * w + x) * 3];
            // The source RGB bytes map to an opaque ARGB word: red in bits 16..23, blue in the
            // lowest byte.
            ASSERT_EQ(bitmap.PixelArgb(x, y), 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2]) << x << "," << y;
        }
}

// A GIF written with giflib: one or more frames of the given indices on a screen.
struct GifFrame {
    // Position and size of the frame on the logical screen.
    int left, top, width, height;
    // Row-major; for an interlaced frame the caller must already supply the rows in interlaced
    // storage order, because WriteGif writes the lines exactly as given.
    std::vector<int> indices;        // in the order the rows are stored
    bool interlaced = false;
    // -1 means no graphics control extension is written, so the frame has no transparent index.
    int transparent = -1;
    // Empty means the frame uses the global colour map.
    std::vector<GifColorType> localMap;
};

// Gives the optional fields defaults so that each test case reads as a single call.
GifFrame Frame(int left, int top, int width, int height, std::vector<int> indices, bool interlaced = false,
               int transparent = -1, std::vector<GifColorType> localMap = {}) {
    return {left, top, width, height, std::move(indices), interlaced, transparent, std::move(localMap)};
}

// Writes the screen, optional control blocks and frames to the path, then returns the written
// file's bytes. It returns an empty vector if giflib cannot open the file.
Bytes WriteGif(const std::filesystem::path& path, int screenW, int screenH, const std::vector<GifColorType>& global,
               const std::vector<GifFrame>& frames) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    EXPECT_TRUE(gif);
    if (!gif) return {};
    // Asks giflib for GIF89a, the version that carries the graphics control extension used for
    // transparency.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(global.size()), global.data());
    // Colour resolution 8 and background index 0; the global map is written with the screen
    // descriptor.
    EGifPutScreenDesc(gif, screenW, screenH, 8, 0, map);
    for (const auto& f : frames) {
        if (f.transparent >= 0) {
            // The first byte's low bit sets the transparent-colour flag, the delay stays 0, and
            // the last byte names the transparent index.
            const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(f.transparent)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        ColorMapObject* local = f.localMap.empty()
                                    ? nullptr
                                    : GifMakeMapObject(static_cast<int>(f.localMap.size()), f.localMap.data());
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local);
        std::vector<GifPixelType> line(f.width);
        for (int r = 0; r < f.height; ++r) {
            // Index of row r, column x taken from the row-major list.
            for (int x = 0; x < f.width; ++x) line[x] = static_cast<GifPixelType>(f.indices[r * f.width + x]);
            EGifPutLine(gif, line.data(), f.width);
        }
        // The local map is freed once its image descriptor has been written; the global map is
        // freed only after the file is closed.
        if (local) GifFreeMapObject(local);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return ReadAll(path);
}

// Builds the opaque ARGB word that a giflib colour should decode to.
std::uint32_t Argb(const GifColorType& c) { return 0xFF000000u | c.Red << 16 | c.Green << 8 | c.Blue; }

TEST(ImageDecode, GifTakesTheFirstFrameWithItsTransparency) {
    TempFolder folder;
    const std::vector<GifColorType> global = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    const std::vector<GifColorType> local = {{9, 9, 9}, {50, 60, 70}};
    // 5 by 3 indices cycling through 0..3 in row-major order; the default expectation at the loop
    // below reads from this list.
    std::vector<int> fifteen(15);
    for (int i = 0; i < 15; ++i) fifteen[i] = i % 4;
    // Rows 0..9 of a 1-pixel-wide picture hold their own row number; stored interlaced.
    std::vector<int> interlacedOrder;
    // GIF interlacing stores rows 0 and 8, then 4, then 2 and 6, then the odd rows. Each stored
    // value is r%4, so row r must decode to global[r%4], which gives the expected list
    // 0,1,2,3,0,1,2,3,0,1 from top to bottom.
    for (int r : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}) interlacedOrder.push_back(r % 4);
    // In the offset case the 4 by 3 screen is covered only at (1,1) and (2,1), by local[1] and
    // local[0]. Every other pixel is expected fully transparent, so the bitmap is not opaque.
    const struct { const char* what; int screenW, screenH; std::vector<GifFrame> frames; std::vector<std::uint32_t> expected; bool opaque; } cases[] = {
        {"plain", 5, 3, {Frame(0, 0, 5, 3, fifteen)}, {}, true},
        {"transparent index", 5, 3, {Frame(0, 0, 5, 3, fifteen, false, 1)}, {}, false},
        {"second frame ignored", 5, 3, {Frame(0, 0, 5, 3, fifteen), Frame(0, 0, 5, 3, std::vector<int>(15, 3))}, {}, true},
        {"interlaced", 1, 10, {Frame(0, 0, 1, 10, interlacedOrder, true)},
         {Argb(global[0]), Argb(global[1]), Argb(global[2]), Argb(global[3]), Argb(global[0]), Argb(global[1]),
          Argb(global[2]), Argb(global[3]), Argb(global[0]), Argb(global[1])}, true},
        {"offset frame with local colours", 4, 3, {Frame(1, 1, 2, 1, {1, 0}, false, -1, local)},
         {0, 0, 0, 0, 0, Argb(local[1]), Argb(local[0]), 0, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes gif = WriteGif(folder / "t.gif", c.screenW, c.screenH, global, c.frames);
        const Bitmap bitmap = DecodeImageBytes(gif);
        ASSERT_EQ(bitmap.Width(), c.screenW);
        ASSERT_EQ(bitmap.Height(), c.screenH);
        EXPECT_EQ(bitmap.IsOpaque(), c.opaque);
        for (int y = 0; y < c.screenH; ++y)
            for (int x = 0; x < c.screenW; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * c.screenW + x;
                // The default expectation is valid only for the 5 by 3 cases, which are exactly
                // the ones that leave expected empty.
                std::uint32_t want = c.expected.empty() ? Argb(global[fifteen[i]]) : c.expected[i];
                // Only the first frame counts, so only its transparent index blanks pixels; the
                // transparent case is 5 by 3, so fifteen indexes it correctly.
                if (c.frames[0].transparent >= 0 && fifteen[i] == c.frames[0].transparent) want = 0;
                const std::uint32_t got = bitmap.PixelArgb(x, y);
                // For an expected fully transparent pixel only the alpha byte is compared, since
                // its colour is undefined. For example, want 0 checks that got>>24 is 0; otherwise
                // the whole word must match.
                EXPECT_EQ(want >> 24 ? got : got >> 24, want) << x << "," << y;
            }
    }
}

// libtiff writes the TIFF variants; the decoder must read them through its RGBA interface.
struct TiffCase {
    const char* what;
    // samples is samples per pixel; bits is 8 or 16 in these tests.
    std::uint16_t photometric, bits, samples;
    std::uint16_t extra = 0;       // EXTRASAMPLE_* for a fourth sample
    // Written into the file's orientation tag; the bottom-left case checks that the decoder does
    // not reorder rows because of it.
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
};

// Writes one TIFF with deflate compression, one scanline at a time, from a flat list of samples
// (one entry per stored sample), and returns the file's bytes. It returns an empty vector if
// libtiff cannot open the path.
Bytes WriteTiff(const std::filesystem::path& path, const TiffCase& c, int w, int h, const std::vector<std::uint16_t>& samples,
                const Bytes& icc = {}) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_TRUE(tif);
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, c.orientation);
    if (c.extra) {
        const std::uint16_t extra[] = {c.extra};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (c.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<std::uint16_t> r(256), g(256), b(256);
        // 16-bit colormap entries: multiplying by 257 scales 8-bit i to full range
        // (255*257=65535). Red is i, green 255-i and blue i/2, which the expectation in the test
        // reproduces.
        for (int i = 0; i < 256; ++i) r[i] = i * 257, g[i] = (255 - i) * 257, b[i] = (i / 2) * 257;
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    // The profile bytes are stored as given; nothing here checks that they form a valid profile.
    if (!icc.empty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
    const std::size_t perRow = static_cast<std::size_t>(w) * c.samples;
    // Byte row: samples per row times bytes per sample, e.g. 5 pixels of 16-bit RGB give 15
    // samples and 30 bytes.
    std::vector<std::uint8_t> row(perRow * (c.bits / 8));
    for (int y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < perRow; ++i) {
            const std::uint16_t v = samples[y * perRow + i];
            // libtiff takes scanline buffers in native byte order and marks the file to match, so
            // copying the host's representation is correct.
            if (c.bits == 16) std::memcpy(&row[2 * i], &v, 2);
            else row[i] = static_cast<std::uint8_t>(v);
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    return ReadAll(path);
}

TEST(ImageDecode, TiffVariantsDecodeToStraightBgra) {
    TempFolder folder;
    const int w = 5, h = 3;
    // Sample value s(i) for every stored sample; the expected pixel follows from it.
    auto sample = [](std::size_t i) { return static_cast<std::uint16_t>((i * 41 + 7) % 256); };
    // The bottom-left case expects rows in stored order: the decoder is to leave orientation to
    // its caller rather than flip here.
    const TiffCase cases[] = {
        {"rgb", PHOTOMETRIC_RGB, 8, 3},
        {"grey", PHOTOMETRIC_MINISBLACK, 8, 1},
        {"rgb 16-bit", PHOTOMETRIC_RGB, 16, 3},
        {"palette", PHOTOMETRIC_PALETTE, 8, 1},
        {"rgba unassociated", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA},
        {"bottom-left rows stay raw", PHOTOMETRIC_RGB, 8, 3, 0, ORIENTATION_BOTLEFT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint16_t> samples(static_cast<std::size_t>(w) * h * c.samples);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = sample(i);
            // In the RGBA case the fourth sample of each pixel is alpha. Odd pixels (i%8==3) are
            // opaque, and even ones get 128..130 (e.g. i=7 gives 129), so both opaque and
            // translucent pixels are covered.
            if (c.extra && i % 4 == 3) samples[i] = i % 8 == 3 ? 255 : 128 + i % 3;  // some translucent
            // Scaling by 257 makes the division by 257 in the expectation exact.
            if (c.bits == 16) samples[i] = static_cast<std::uint16_t>(samples[i] * 257);
        }
        const Bytes tiff = WriteTiff(folder / "t.tif", c, w, h, samples);
        const Bitmap bitmap = DecodeImageBytes(tiff);
        ASSERT_EQ(bitmap.Width(), w);
        ASSERT_EQ(bitmap.Height(), h);
        // Only the case with an extra alpha sample may produce a non-opaque bitmap.
        EXPECT_EQ(bitmap.IsOpaque(), c.extra == 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * w + x) * c.samples;
                const auto s = [&](int k) { return c.bits == 16 ? samples[at + k] / 257 : samples[at + k]; };
                // Grey spreads its single sample over all three channels; RGB cases then replace
                // green and blue.
                int r = s(0), g = s(0), b = s(0), a = 255;
                if (c.samples >= 3) g = s(1), b = s(2);
                if (c.samples == 4) a = s(3);
                // Palette cases read the index as r and derive green and blue from the colormap
                // written in WriteTiff.
                if (c.photometric == PHOTOMETRIC_PALETTE) g = 255 - r, b = r / 2;
                const std::uint32_t got = bitmap.PixelArgb(x, y);
                ASSERT_EQ(static_cast<int>(got >> 24), a);
                // Premultiplied inside libtiff and divided back: a rounding step either way.
                const int tolerance = a == 255 ? 0 : 2;
                ASSERT_NEAR(static_cast<int>(got >> 16 & 255), r, tolerance) << x << "," << y;
                ASSERT_NEAR(static_cast<int>(got >> 8 & 255), g, tolerance) << x << "," << y;
                ASSERT_NEAR(static_cast<int>(got & 255), b, tolerance) << x << "," << y;
            }
    }
}

TEST(ImageDecode, TiffReturnsItsIccProfileAndTheFirstPage) {
    TempFolder folder;
    // Arbitrary bytes: the decoder has to return the tag's content unchanged, whether or not it is
    // a real profile.
    const Bytes icc{0, 0, 0, 4, 'a', 'b', 'c', 'd'};
    const TiffCase grey{"grey", PHOTOMETRIC_MINISBLACK, 8, 1};
    WriteTiff(folder / "icc.tif", grey, 2, 2, {1, 2, 3, 4}, icc);
    std::vector<std::uint8_t> got;
    ASSERT_EQ(DecodeImageFile(folder / "icc.tif", &got).Width(), 2);
    EXPECT_EQ(got, icc);

    const auto path = folder / "pages.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(tif);
    // Two pages, 3 by 3 filled with 30 and 6 by 6 filled with 60; the decoder and the probe must
    // both stop at the first page.
    for (const int size : {3, 6}) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, size);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, size);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        std::vector<std::uint8_t> row(size, static_cast<std::uint8_t>(size * 10));
        for (int y = 0; y < size; ++y) TIFFWriteScanline(tif, row.data(), y, 0);
        // Ends the current page, so the next loop pass starts the second directory.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    const Bitmap first = DecodeImageFile(path);
    ASSERT_EQ(first.Width(), 3);
    // 30 is 0x1E, so the first page's grey reads as opaque 0x1E1E1E.
    EXPECT_EQ(first.PixelArgb(2, 2), 0xFF1E1E1Eu);
    const auto size = ProbeImageFile(path);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 3);
}

// Builds a Windows bitmap from its parts: header size 12 (core), 40, 56 or 124.
struct BmpSpec {
    // 12 selects the core header, with 16-bit sizes and 3-byte palette entries; 40, 56 and 124 use
    // the longer layout.
    int headerSize = 40;
    int width = 0, height = 0;  // negative height: top-down
    int bits = 24;
    // Written as the BMP compression field: 0 uncompressed, 1 RLE8, 2 RLE4, 3 bit fields.
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    // With a 40-byte header the masks follow the header; with 56 or 124 they fill the header's own
    // mask fields. Both start at file offset 54.
    std::vector<std::uint32_t> masks;    // red, green, blue[, alpha]
    // Raw pixel data, including row padding and RLE codes, copied after the palette.
    Bytes pixels;
};

// Writes the low size bytes of v in little-endian order; negative ints reach here already
// converted to their two's-complement bit pattern.
void PutLe(Bytes& b, std::size_t at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes BuildBmp(const BmpSpec& s) {
    // Only a 40-byte header needs room for masks after it; the larger headers already contain
    // them.
    const bool afterHeader = s.headerSize == 40 && !s.masks.empty();
    const std::size_t entry = s.headerSize == 12 ? 3 : 4;
    // Pixel offset; e.g. a 40-byte header with three masks and no palette gives 14+40+12=66.
    const std::size_t offset = 14 + s.headerSize + (afterHeader ? 4 * s.masks.size() : 0) + entry * s.palette.size();
    Bytes b(offset, 0);
    b[0] = 'B', b[1] = 'M';
    PutLe(b, 2, static_cast<std::uint32_t>(offset + s.pixels.size()), 4);
    PutLe(b, 10, static_cast<std::uint32_t>(offset), 4);
    PutLe(b, 14, s.headerSize, 4);
    if (s.headerSize == 12) {
        PutLe(b, 18, s.width, 2), PutLe(b, 20, s.height, 2), PutLe(b, 22, 1, 2), PutLe(b, 24, s.bits, 2);
    } else {
        // The height is cast so that a negative top-down height is stored in its two's-complement
        // form.
        PutLe(b, 18, s.width, 4), PutLe(b, 22, static_cast<std::uint32_t>(s.height), 4), PutLe(b, 26, 1, 2);
        PutLe(b, 28, s.bits, 2), PutLe(b, 30, s.compression, 4), PutLe(b, 34, static_cast<std::uint32_t>(s.pixels.size()), 4);
        // Colours used is set to the palette size, which lets a palette shorter than 2^bits be
        // read correctly.
        PutLe(b, 46, static_cast<std::uint32_t>(s.palette.size()), 4);
        for (std::size_t i = 0; i < s.masks.size(); ++i) PutLe(b, 54 + 4 * i, s.masks[i], 4);
    }
    std::size_t at = 14 + s.headerSize + (afterHeader ? 4 * s.masks.size() : 0);
    // Three little-endian bytes of 0x00RRGGBB give blue, green, red, the BMP order; a 4-byte
    // entry's last byte stays 0.
    for (const std::uint32_t c : s.palette) PutLe(b, at, c, 3), at += entry;
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

// Red index*20, green index*7, blue 255-index; e.g. 3 gives 0x3C15FC.
std::uint32_t Colour(int index) { return static_cast<std::uint32_t>(index * 20 << 16 | index * 7 << 8 | (255 - index)); }
std::vector<std::uint32_t> Palette(int n) {
    std::vector<std::uint32_t> p(n);
    for (int i = 0; i < n; ++i) p[i] = Colour(i);
    return p;
}
// Expected ARGB words for palette indices, all fully opaque.
std::vector<std::uint32_t> Opaque(std::vector<int> indices) {
    std::vector<std::uint32_t> argb;
    for (const int i : indices) argb.push_back(0xFF000000u | Colour(i));
    return argb;
}

TEST(ImageDecode, BmpOfEveryLayout) {
    // For example, in the 1-bit case the first stored row is the bottom one: 0xB0 gives 1,0,1,1,0
    // and 0x48 gives the top row 0,1,0,0,1. The 5-bit fields expand by repeating their top bits,
    // so 16 becomes 132 (0x84). In the V3 case the alpha mask is present but every alpha is zero,
    // and it still decodes opaque. Pixels that the RLE codes skip or never reach read as palette
    // index 0.
    const struct { const char* what; BmpSpec spec; std::vector<std::uint32_t> expected; } cases[] = {
        {"1-bit bottom-up", {40, 5, 2, 1, 0, Palette(2), {}, {0xB0, 0, 0, 0, 0x48, 0, 0, 0}},
         Opaque({0, 1, 0, 0, 1, 1, 0, 1, 1, 0})},
        {"4-bit top-down", {40, 3, -2, 4, 0, Palette(16), {}, {0x1F, 0x70, 0, 0, 0x02, 0x30, 0, 0}},
         Opaque({1, 15, 7, 0, 2, 3})},
        {"8-bit, index past a short palette reads black", {40, 5, 1, 8, 0, Palette(3), {}, {0, 1, 2, 200, 1, 0, 0, 0}},
         {0xFF000000u | Colour(0), 0xFF000000u | Colour(1), 0xFF000000u | Colour(2), 0xFF000000u, 0xFF000000u | Colour(1)}},
        {"8-bit core header", {12, 2, 1, 8, 0, Palette(4), {}, {3, 2, 0, 0}}, Opaque({3, 2})},
        {"24-bit padded rows", {40, 2, 2, 24, 0, {}, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}},
         {0xFF090807u, 0xFF0C0B0Au, 0xFF030201u, 0xFF060504u}},
        {"16-bit 5-5-5", {40, 3, 1, 16, 0, {}, {}, {0x00, 0x7C, 0xFF, 0x03, 0x10, 0x42, 0, 0}},
         {0xFFFF0000u, 0xFF00FFFFu, 0xFF848484u}},
        {"16-bit 5-6-5 bit fields", {40, 3, 1, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0xE0, 0x07, 0x10, 0x00, 0, 0}},
         {0xFFFF0000u, 0xFF00FF00u, 0xFF000084u}},
        {"32-bit without alpha", {40, 2, 1, 32, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}}, {0xFF030201u, 0xFF060504u}},
        {"32-bit V5 with alpha", {124, 2, 1, 32, 3, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2, 3, 0x80, 4, 5, 6, 0xFF}},
         {0x80030201u, 0xFF060504u}},
        {"32-bit V3 with unused alpha", {56, 2, 1, 32, 3, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {1, 2, 3, 0, 4, 5, 6, 0}},
         {0xFF030201u, 0xFF060504u}},
        {"RLE8", {40, 4, 3, 8, 1, Palette(8), {},
                  {3, 1, 1, 2, 0, 0,           // bottom row: 1 1 1 2
                   0, 3, 5, 6, 7, 0, 0, 0,     // absolute 5 6 7 (padded), end of line
                   0, 2, 1, 0, 1, 3, 0, 1}},   // delta right 1, one 3, end of bitmap
         Opaque({0, 3, 0, 0, 5, 6, 7, 0, 1, 1, 1, 2})},
        {"RLE4", {40, 5, 1, 4, 2, Palette(16), {}, {4, 0x12, 0, 1}}, Opaque({1, 2, 1, 2, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bitmap bitmap = DecodeImageBytes(BuildBmp(c.spec));
        // A negative height means top-down, but the bitmap and the probe report its magnitude.
        const int height = c.spec.height < 0 ? -c.spec.height : c.spec.height;
        ASSERT_EQ(bitmap.Width(), c.spec.width);
        ASSERT_EQ(bitmap.Height(), height);
        bool opaque = true;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < c.spec.width; ++x) {
                const std::uint32_t want = c.expected[y * c.spec.width + x];
                opaque = opaque && want >> 24 == 255;
                EXPECT_EQ(bitmap.PixelArgb(x, y), want) << x << "," << y;
            }
        EXPECT_EQ(bitmap.IsOpaque(), opaque);
        TempFolder folder;
        // The probe goes through a file, so the same bytes are written out to check that the
        // header height it reports is positive.
        WriteAll(folder / "p.bmp", BuildBmp(c.spec));
        const auto size = ProbeImageFile(folder / "p.bmp");
        ASSERT_TRUE(size);
        EXPECT_EQ(size->height, height);
    }
}

// Bitwise reflected CRC-32 with polynomial 0xEDB88320, as PNG chunks need. The expression
// 0u-(crc&1) is all ones when the low bit is set and zero otherwise.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG signature and IHDR (with a correct CRC) claiming the given size, and nothing else.
Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    // PNG signature, then chunk length 13 (big-endian), then the chunk type.
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const std::uint32_t v : {width, height}) for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
    // Bit depth 8, colour type 2 (RGB), then default compression and filter, and no interlace.
    for (const std::uint8_t v : {8, 2, 0, 0, 0}) b.push_back(v);
    // The CRC covers the type and the data, 4+13=17 bytes starting after the length field at
    // offset 12.
    const std::uint32_t crc = Crc32(b.data() + 12, 17);
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(crc >> s));
    return b;
}

// A little-endian TIFF directory of LONG/SHORT tags with no usable strip.
Bytes TiffHeaderOnly(std::uint32_t width, std::uint32_t height) {
    // Standard tag numbers: width, length, bits per sample, compression 1 (none), photometric 1,
    // strip offset 8, samples per pixel, rows per strip, strip byte count 4.
    const std::pair<std::uint16_t, std::uint32_t> tags[] = {{256, width}, {257, height}, {258, 8}, {259, 1},
                                                            {262, 1}, {273, 8}, {277, 1}, {278, height}, {279, 4}};
    // Little-endian header with magic 42 and the first directory at offset 8, followed by the
    // 16-bit entry count.
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0, static_cast<std::uint8_t>(std::size(tags)), 0};
    for (const auto& [tag, value] : tags) {
        // SHORT (3) for the small fields and LONG (4) otherwise; in little-endian order a SHORT
        // value sits in the first two bytes of the value field either way.
        const std::uint16_t type = tag == 258 || tag == 259 || tag == 262 || tag == 277 ? 3 : 4;
        const std::uint8_t e[12] = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                                    static_cast<std::uint8_t>(type), 0, 1, 0, 0, 0,
                                    static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                    static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        b.insert(b.end(), e, e + 12);
    }
    // A next-directory offset of zero ends the chain.
    for (int i = 0; i < 4; ++i) b.push_back(0);
    return b;
}

TEST(ImageDecode, BrokenAndAbsurdFilesGiveNothing) {
    TempFolder folder;
    const Bytes png = QtPng(Pattern(QImage::Format_RGB32, 30, 20, false));
    const Bytes gif = WriteGif(folder / "g.gif", 30, 20, {{1, 2, 3}, {4, 5, 6}}, {Frame(0, 0, 30, 20, std::vector<int>(600, 1))});
    const TiffCase rgb{"rgb", PHOTOMETRIC_RGB, 8, 3};
    const Bytes tiff = WriteTiff(folder / "t.tif", rgb, 30, 20, std::vector<std::uint16_t>(1800, 77));
    // 30 pixels of 24 bits make 90 bytes, padded to 92 per row.
    const Bytes bmp = BuildBmp({40, 30, 20, 24, 0, {}, {}, Bytes(20 * 92, 9)});
    // Each complete file must decode, so the cases below fail only because of what is cut or
    // changed.
    ASSERT_FALSE(DecodeImageBytes(png).IsEmpty());
    ASSERT_FALSE(DecodeImageBytes(gif).IsEmpty());
    ASSERT_FALSE(DecodeImageBytes(tiff).IsEmpty());
    ASSERT_FALSE(DecodeImageBytes(bmp).IsEmpty());
    auto half = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + b.size() / 2); };
    // Keeps only the format's signature (8 bytes for PNG, 6 for GIF, 4 for TIFF, 2 for BMP) and
    // appends 200 deterministic junk bytes.
    auto garbageAfter = [](const Bytes& b, std::size_t keep) {
        Bytes out(b.begin(), b.begin() + keep);
        for (int i = 0; i < 200; ++i) out.push_back(static_cast<std::uint8_t>(i * 91 + 13));
        return out;
    };
    const struct { const char* what; Bytes bytes; } cases[] = {
        {"empty", {}},
        {"jpeg is not decoded here", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}},
        {"png half", half(png)}, {"png garbage", garbageAfter(png, 8)},
        {"gif half", half(gif)}, {"gif garbage", garbageAfter(gif, 6)},
        {"tiff half", half(tiff)}, {"tiff garbage", garbageAfter(tiff, 4)},
        {"bmp half", half(bmp)}, {"bmp garbage", garbageAfter(bmp, 2)},
        {"png 40000 wide", PngHeaderOnly(40000, 10)},
        {"png 25000 x 25000", PngHeaderOnly(25000, 25000)},
        {"tiff 100000 wide", TiffHeaderOnly(100000, 1)},
        {"gif screen 65535 x 65535", [] {
             Bytes b = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,
                        2, 2, 0x4C, 0x01, 0, ';'};
             return b;
         }()},
        {"bmp 30001 wide", BuildBmp({40, 30001, 1, 24, 0, {}, {}, Bytes(90004, 1)})},
        {"bmp rle top-down", BuildBmp({40, 2, -1, 8, 1, Palette(2), {}, {2, 1, 0, 1}})},
        {"bmp 2-bit", BuildBmp({40, 4, 1, 2, 0, Palette(4), {}, {0, 0, 0, 0}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> icc{1};
        // A failed decode must still clear the junk profile.
        EXPECT_TRUE(DecodeImageBytes(c.bytes, &icc).IsEmpty());
        EXPECT_TRUE(icc.empty());
        WriteAll(folder / "broken", c.bytes);
        EXPECT_TRUE(DecodeImageFile(folder / "broken").IsEmpty());
    }
    EXPECT_TRUE(DecodeImageFile(folder / "missing.png").IsEmpty());
    // A missing file gives an empty bitmap and no probe result.
    EXPECT_FALSE(ProbeImageFile(folder / "missing.png"));
}

TEST(ImageDecode, ProbeReadsHeaderSizes) {
    TempFolder folder;
    const TiffCase grey{"grey", PHOTOMETRIC_MINISBLACK, 8, 1};
    WriteAll(folder / "a.png", QtPng(Pattern(QImage::Format_RGB32, 7, 3, false)));
    WriteGif(folder / "a.gif", 9, 4, {{0, 0, 0}, {1, 1, 1}}, {Frame(0, 0, 9, 4, std::vector<int>(36, 1))});
    WriteTiff(folder / "a.tif", grey, 6, 5, std::vector<std::uint16_t>(30, 3));
    // A top-down BMP of height -8 must probe and decode as 8 rows.
    WriteAll(folder / "a.bmp", BuildBmp({40, 3, -8, 24, 0, {}, {}, Bytes(8 * 12, 0)}));
    // A zero logical screen: the first frame gives the size.
    WriteGif(folder / "zero.gif", 0, 0, {{0, 0, 0}, {1, 1, 1}}, {Frame(0, 0, 4, 2, std::vector<int>(8, 1))});
    const struct { const char* file; int width, height; } cases[] = {
        {"a.png", 7, 3}, {"a.gif", 9, 4}, {"a.tif", 6, 5}, {"a.bmp", 3, 8}, {"zero.gif", 4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto size = ProbeImageFile(folder / c.file);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
        const Bitmap bitmap = DecodeImageFile(folder / c.file);
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
    }
    // A claim beyond the longest side is told as claimed, so that the file fails naming it (the
    // decoders' refusals are tested with the picture budget).
    WriteAll(folder / "huge.png", PngHeaderOnly(40000, 10));
    const auto huge = ProbeImageFile(folder / "huge.png");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->width, 40000);
    EXPECT_EQ(huge->height, 10);
    EXPECT_TRUE(DecodeImageFile(folder / "huge.png").IsEmpty());
}

// Metafiles go to the metafile decoder; the dispatch must hand over the same bytes.
TEST(ImageDecode, MetafilesGoToTheMetafileDecoder) {
    // An 88-byte header record followed by a 20-byte end record, 108 bytes in all.
    Bytes emf(108, 0);
    PutLe(emf, 0, 1, 4);                     // EMR_HEADER
    PutLe(emf, 4, 88, 4);                    // record size
    PutLe(emf, 8 + 8, 99, 4), PutLe(emf, 8 + 12, 49, 4);  // bounds right, bottom
    PutLe(emf, 24 + 8, 2645, 4), PutLe(emf, 24 + 12, 1323, 4);  // frame in 0.01 mm
    PutLe(emf, 40, 0x464D4520, 4);           // " EMF"
    PutLe(emf, 44, 0x10000, 4);
    PutLe(emf, 48, 108, 4);                  // file size
    PutLe(emf, 52, 2, 4);                    // records
    PutLe(emf, 56, 1, 2);                    // handles
    PutLe(emf, 72, 1920, 4), PutLe(emf, 76, 1080, 4);  // device pixels
    PutLe(emf, 80, 508, 4), PutLe(emf, 84, 286, 4);    // device millimetres
    PutLe(emf, 88, 14, 4), PutLe(emf, 92, 20, 4);      // EMR_EOF
    PutLe(emf, 100, 16, 4), PutLe(emf, 104, 20, 4);
    // Precondition: the hand-built header has to pass the metafile check, or the dispatch
    // comparison below would test nothing.
    ASSERT_TRUE(LooksLikeEmf(emf));
    EXPECT_EQ(SniffImageKind(emf), ImageKind::Emf);
    const Bitmap direct = DecodeEmf(emf);
    const Bitmap dispatched = DecodeImageBytes(emf);
    EXPECT_EQ(dispatched.Width(), direct.Width());
    EXPECT_EQ(dispatched.Height(), direct.Height());
    // Non-empty, so that matching sizes cannot come from two empty bitmaps.
    EXPECT_FALSE(dispatched.IsEmpty());
}

}  // namespace
}  // namespace km::platform
