/*
 * Checks the image codec tables: decoders are picked by a file's leading bytes or by its
 * extension, and encoders by a numeric file type. Files are made in a temporary folder by encoding
 * a synthetic BGR raster, then read back through DecoderForFile and DecodePictureFile, so the
 * write and read tables are checked against each other. Content, not the name, decides how a file
 * is decoded, and a JPEG size hint picks a reduced decode size.
 */
#include "platform/graphics/codecs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/image_encode.h"
#include "platform/graphics/jpeg_file.h"
#include "support/temp_folder.h"

namespace km::platform {
namespace {

using km::test::TempFolder;
using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A metafile header: record type 1, the " EMF" signature at 40.
Bytes EmfHead() {
    // Eighty-eight zero bytes; only the record type and the signature are set, so a detector has
    // just these to go on.
    Bytes head(88, 0);
    head[0] = 1;
    head[40] = ' ', head[41] = 'E', head[42] = 'M', head[43] = 'F';
    return head;
}

// Top-down BGR pixels, every one different, so a decoder that swapped or turned anything shows.
struct Pixels {
    explicit Pixels(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w) * h * 3) {
        // The byte value wraps modulo 256: byte 0 is 7, byte 1 is 36, byte 2 is 65, so one pixel's
        // three channels differ too.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 29 + 7);
    }
    // Rows are packed with no padding: a 7-pixel row is 21 bytes, matching the indexing in the
    // pixel checks below.
    RasterView View() { return {bytes.data(), width, height, static_cast<std::ptrdiff_t>(width) * 3}; }
    int width, height;
    Bytes bytes;
};

void Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

TEST(DecoderTable, TheSignatureChoosesOneDecoder) {
    const struct { const char* what; Bytes head; const char* name; ImageKind kind; } cases[] = {
        {"jpeg", BytesOf("\xFF\xD8\xFF\xE0"), "JPEG", ImageKind::Jpeg},
        {"png", BytesOf("\x89PNG\r\n\x1A\n"), "PNG", ImageKind::Png},
        {"gif", BytesOf("GIF89a"), "GIF", ImageKind::Gif},
        {"tiff", BytesOf(std::string("MM\0*", 4)), "TIFF", ImageKind::Tiff},
        {"bigtiff", BytesOf(std::string("II+\0", 4)), "TIFF", ImageKind::Tiff},
        {"bmp", BytesOf("BM"), "BMP", ImageKind::Bmp},
        {"emf", EmfHead(), "EMF", ImageKind::Emf},
        {"webp", BytesOf(std::string("RIFF\x1A\0\0\0WEBPVP8 ", 16)), "WebP", ImageKind::Webp},
        {"heic", BytesOf(std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24)), "HEIF", ImageKind::Heif},
        {"avif", BytesOf(std::string("\0\0\0\x18" "ftypavif\0\0\0\0mif1avif", 24)), "HEIF", ImageKind::Heif},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecoderEntry* decoder = DecoderForSignature(c.head);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->name, c.name);
        EXPECT_EQ(decoder->kind, c.kind);
        EXPECT_EQ(SniffImageKind(c.head), c.kind);
        // No other format claims the same bytes: the order of the table never decides.
        int claims = 0;
        // Each bool adds one, so claims counts entries of any other kind whose matcher also
        // accepts these bytes.
        for (const DecoderEntry& entry : Decoders()) claims += entry.kind != c.kind && entry.matches(c.head);
        EXPECT_EQ(claims, 0);
    }
    // Empty input, plain text, a PNG signature cut after three bytes and a RIFF file that is not
    // WebP all find no decoder.
    for (const Bytes& unknown : {Bytes{}, BytesOf("hello"), BytesOf("\x89PN"), BytesOf("RIFF\0\0\0\0WAVE")})
        EXPECT_EQ(DecoderForSignature(unknown), nullptr);
}

TEST(DecoderTable, TheExtensionNamesTheFormatInAnyCase) {
    const struct { const char* file; const char* name; } cases[] = {
        {"a.jpg", "JPEG"}, {"a.JPEG", "JPEG"}, {"a.Jpe", "JPEG"}, {"a.tif", "TIFF"},  {"a.TIFF", "TIFF"},
        {"a.bmp", "BMP"},  {"a.gif", "GIF"},   {"a.png", "PNG"},  {"a.emf", "EMF"},   {"a.heic", "HEIF"},
        {"a.HIF", "HEIF"}, {"a.heif", "HEIF"}, {"a.avif", "AVIF"}, {"a.webp", "WebP"}, {"dir.png/a.webp", "WebP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const DecoderEntry* decoder = DecoderForExtension(c.file);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->name, c.name);
    }
    // Only a full, last extension counts: no dot, a trailing dot, an unknown one, one hidden
    // behind .bak, or a partial .pn all give null.
    for (const char* file : {"a", "a.", "a.txt", "jpg", "a.jpg.bak", "a.pn"}) EXPECT_EQ(DecoderForExtension(file), nullptr) << file;
}

TEST(DecoderTable, AMisnamedFileIsReadAsWhatItIs) {
    TempFolder folder;
    Pixels pixels(7, 5);
    // A PNG named .jpg and a JPEG named .png.
    const std::filesystem::path png = folder / "png.jpg", jpeg = folder / "jpeg.png";
    ASSERT_TRUE(EncodePng(png, pixels.View()));
    const std::optional<Bytes> jpegBytes = EncodeStandardJpeg(pixels.View(), 95);
    ASSERT_TRUE(jpegBytes.has_value());
    Write(jpeg, *jpegBytes);

    // The name alone says JPEG, while DecoderForFile reads the bytes and finds PNG; the same holds
    // the other way for the JPEG named .png.
    ASSERT_NE(DecoderForExtension(png), nullptr);
    EXPECT_EQ(DecoderForExtension(png)->kind, ImageKind::Jpeg);
    ASSERT_NE(DecoderForFile(png), nullptr);
    EXPECT_EQ(DecoderForFile(png)->kind, ImageKind::Png);
    ASSERT_NE(DecoderForFile(jpeg), nullptr);
    EXPECT_EQ(DecoderForFile(jpeg)->kind, ImageKind::Jpeg);

    // PNG is lossless, so every pixel must come back exact, whereas the JPEG below is checked only
    // for its size.
    const Bitmap fromPng = DecodePictureFile(png);
    ASSERT_EQ(fromPng.Width(), 7);
    ASSERT_EQ(fromPng.Height(), 5);
    EXPECT_TRUE(fromPng.IsOpaque());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const std::uint8_t* p = pixels.bytes.data() + (y * 7 + x) * 3;
            // The raster is BGR, so p[2] is red: bytes 7, 36, 65 at (0,0) expect 0xFF412407.
            EXPECT_EQ(fromPng.PixelArgb(x, y), 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0]) << x << "," << y;
        }
    const Bitmap fromJpeg = DecodePictureFile(jpeg);
    EXPECT_EQ(fromJpeg.Width(), 7);
    EXPECT_EQ(fromJpeg.Height(), 5);
    EXPECT_TRUE(DecodePictureFile(folder / "missing.jpg").IsEmpty());
}

TEST(DecoderTable, AJpegHintDecodesAtTheLargestScaleThatHoldsIt) {
    TempFolder folder;
    Pixels pixels(64, 40);
    const std::optional<Bytes> bytes = EncodeStandardJpeg(pixels.View(), 90);
    ASSERT_TRUE(bytes.has_value());
    Write(folder / "a.jpg", *bytes);
    // Widths match 64x40 divided by 8, 4, 2 or 1, taking the smallest result that meets both
    // minimums: {9,0} needs 16 since 8 is too narrow, {0,10} needs 16 since 40/8 is 5 rows,
    // {16,11} needs 32 since 40/4 is 10 rows, and {33,0} needs the full 64.
    const struct { DecodeHint hint; int width; } cases[] = {
        {{}, 64}, {{8, 0}, 8}, {{9, 0}, 16}, {{0, 10}, 16}, {{33, 0}, 64}, {{16, 11}, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hint.minWidth << "x" << c.hint.minHeight);
        EXPECT_EQ(DecodePictureFile(folder / "a.jpg", c.hint).Width(), c.width);
    }
}

TEST(EncoderTable, EachFileTypeWritesWhatItsSignatureSays) {
    TempFolder folder;
    Pixels pixels(9, 6);
    const struct { int fileType; const char* extension; bool quality; ImageKind kind; } cases[] = {
        {0, ".jpg", true, ImageKind::Jpeg},  {1, ".bmp", false, ImageKind::Bmp},  {2, ".png", false, ImageKind::Png},
        {3, ".tif", false, ImageKind::Tiff}, {4, ".webp", true, ImageKind::Webp}, {5, ".avif", true, ImageKind::Heif},
    };
    // The table must list exactly these six file types, so adding an encoder means adding a case
    // here.
    ASSERT_EQ(Encoders().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const EncoderEntry* encoder = EncoderFor(c.fileType);
        ASSERT_NE(encoder, nullptr);
        EXPECT_EQ(encoder->fileType, c.fileType);
        EXPECT_EQ(encoder->extension, c.extension);
        EXPECT_EQ(encoder->takesQuality, c.quality);
        // Exactly one way of writing.
        ASSERT_NE(encoder->writeFile == nullptr, encoder->encode == nullptr);
        const std::filesystem::path path = folder / (std::string("out") + c.extension);
        if (encoder->writeFile) {
            ASSERT_TRUE(encoder->writeFile(path, pixels.View(), {}));
        } else {
            const std::optional<Bytes> bytes = encoder->encode(pixels.View(), 80, {});
            ASSERT_TRUE(bytes.has_value());
            Write(path, *bytes);
        }
        const DecoderEntry* decoder = DecoderForFile(path);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->kind, c.kind);
        ASSERT_NE(DecoderForExtension(path), nullptr);
        // The entry's own extension must also map back to the same kind; .avif counts as Heif
        // here.
        EXPECT_EQ(DecoderForExtension(path)->kind, c.kind);
        const Bitmap back = DecodePictureFile(path);
        EXPECT_EQ(back.Width(), 9);
        EXPECT_EQ(back.Height(), 6);
    }
    // Negative, one past kLastFileType and far out of range types all give null.
    for (const int none : {-1, kLastFileType + 1, 100}) EXPECT_EQ(EncoderFor(none), nullptr) << none;
}

}  // namespace
}  // namespace km::platform
