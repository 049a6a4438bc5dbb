/*
 * Tests JpegFile's writer, reader and row helpers, along with ProbeJpeg, DecodeJpegScaled,
 * WriteStandardJpeg and EncodeAdapterJpeg. The fixture routes every message from
 * SetJpegMessageSink into a vector, so a test can check exactly which errors would have been
 * shown. Written files are taken apart by test::InspectJpeg to check markers, sampling,
 * quantisation and Huffman tables, or are decoded back and compared with the source pixels. Source
 * pictures are BGR rows padded to 4 bytes, stored top-down (SmoothPicture, NoisePicture) or
 * bottom-up (BottomUpPicture).
 */
#include "platform/graphics/jpeg_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/jpeg_structure.h"
#include "support/temp_folder.h"

namespace km::platform {
namespace {

using test::Fixture;
using test::ReadAll;
using km::test::TempFolder;
using test::WriteAll;

// One captured message box: its title and its body text.
struct Message {
    std::string title, text;
};

// Captures what the adapter would show in message boxes.
class JpegFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before each test body, so every message raised during the test is recorded;
        // the lambda holds this fixture's pointer.
        SetJpegMessageSink([this](std::string_view title, std::string_view text) {
            messages.push_back({std::string(title), std::string(text)});
        });
    }
    // An empty sink replaces the one holding this fixture's pointer, so no message reaches the
    // fixture after it is destroyed.
    void TearDown() override { SetJpegMessageSink({}); }
    std::vector<Message> messages;
    TempFolder folder;
};

// Row bytes rounded up to a multiple of 4: width 5 gives 15 → 16, width 7 gives 21 → 24, and width
// 33 gives 99 → 100.
int Stride(int width) { return (width * 3 + 3) / 4 * 4; }

// The pipeline's picture layout: BGR rows stored bottom-up, padded to 4 bytes (zero padding).
struct BottomUpPicture {
    BottomUpPicture() = default;
    // The bytes are zero-filled, so the padding starts as zero.
    BottomUpPicture(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(Stride(w)) * h, 0) {}
    // Indexes memory rows, not rows as shown: memory row 0 is the bottom row of the picture.
    std::uint8_t* RowData(int memoryRow) { return bytes.data() + static_cast<std::size_t>(memoryRow) * Stride(width); }
    RasterView View() {
        // A size that is zero or negative yields an empty view, which the writers must refuse.
        if (width <= 0 || height <= 0) return {};
        // Starts at the last memory row, the top row as shown, and steps down the picture with a
        // negative stride.
        return {RowData(height - 1), width, height, -static_cast<std::ptrdiff_t>(Stride(width))};
    }
    // Writes only pixel bytes, so the padding keeps its zeros.
    void Fill(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = RowData(y) + 3 * x;
                p[0] = blue, p[1] = green, p[2] = red;
            }
    }
    // The defaulted comparison covers both sizes and every byte, padding included. This is how the
    // tests show a writer left the picture untouched.
    bool operator==(const BottomUpPicture&) const = default;
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
};

// Top-down BGR rows padded to 4 bytes, a smooth picture whose red and blue differ everywhere;
// padding bytes carry a marker so that a write through them would show.
std::vector<std::uint8_t> SmoothPicture(int width, int height) {
    // The padding keeps the 0xA5 marker, since the loop writes only pixel bytes.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Stride(width)) * height, 0xA5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bytes[static_cast<std::size_t>(y) * Stride(width) + 3 * x];
            // Blue runs from 200 down to just above 100 and red from 20 up to just below 100, so
            // the two never meet. For width 7 and x = 3, blue is 200 − 42 = 158 and red is 20 + 34
            // = 54.
            p[0] = static_cast<std::uint8_t>(200 - 100 * x / width);  // blue
            p[1] = static_cast<std::uint8_t>(60 + 120 * y / height);  // green
            p[2] = static_cast<std::uint8_t>(20 + 80 * x / width);    // red
        }
    return bytes;
}

std::vector<std::uint8_t> NoisePicture(int width, int height) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Stride(width)) * height);
    // A fixed-seed linear congruential generator, so every run gets the same bytes; padding bytes
    // are noise too.
    std::uint32_t state = 12345;
    // Each byte takes bits 16 to 23 of the new state.
    for (auto& b : bytes) b = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 16);
    return bytes;
}

TEST_F(JpegFileTest, WriteRgbEncodesFullChromaAtOneBelowTheQualityWithJfif96) {
    // Pairs the quality given to WriteRgb with the quality its quantisation tables must match: one
    // lower, except that 1 stays 1.
    const struct { int quality, libjpegQuality; } cases[] = {{90, 89}, {95, 94}, {100, 99}, {1, 1}};
    auto picture = SmoothPicture(7, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        const auto path = folder / "out.jpg";
        // WriteRgb returns 1 on success and 0 on failure.
        ASSERT_EQ(JpegFile::WriteRgb(path, picture.data(), 7, 5, 1, c.quality), 1);
        test::JpegFacts facts = test::InspectJpeg(ReadAll(path));
        EXPECT_EQ(facts.sofMarker, 0xC0);  // baseline sequential
        EXPECT_EQ(facts.scans, 1);
        EXPECT_EQ(facts.width, 7);
        EXPECT_EQ(facts.height, 5);
        // Every component is sampled 1×1, so chroma is not subsampled.
        const std::vector<std::pair<int, int>> full{{1, 1}, {1, 1}, {1, 1}};
        EXPECT_EQ(facts.sampling, full);
        EXPECT_TRUE(facts.jfif);
        // In JFIF, density unit 0 means the two densities give only an aspect ratio; both must be
        // 96.
        EXPECT_EQ(facts.densityUnit, 0);
        EXPECT_EQ(facts.xDensity, 96);
        EXPECT_EQ(facts.yDensity, 96);
        EXPECT_EQ(facts.quant[0], test::ExpectedQuant(test::kLumaBase, c.libjpegQuality));
        EXPECT_EQ(facts.quant[1], test::ExpectedQuant(test::kChromaBase, c.libjpegQuality));
        // The tables must be the standard Huffman tables, with counts taken from the test support,
        // rather than tables tuned to this picture.
        const std::vector<std::array<int, 16>> standard{test::kDcLumaCounts, test::kAcLumaCounts,
                                                        test::kDcChromaCounts, test::kAcChromaCounts};
        EXPECT_EQ(facts.huffmanCounts, standard);
    }
    // A successful write raises no message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(JpegFileTest, WriteRgbLeavesTheBufferAsItWasAndReadsBackClose) {
    // Widths 1, 5, 7 and 33 leave 1, 1, 3 and 1 padding bytes per row.
    for (const int width : {1, 5, 7, 33}) {
        SCOPED_TRACE(width);
        const int height = 9;
        auto picture = SmoothPicture(width, height);
        const auto before = picture;
        const auto path = folder / "round.jpg";
        ASSERT_EQ(JpegFile::WriteRgb(path, picture.data(), width, height, 1, 100), 1);
        // The buffer, padding included, must come back byte for byte.
        EXPECT_EQ(picture, before);
        int w = 0, h = 0;
        const auto rgb = JpegFile::ReadRgb(path, w, h);
        ASSERT_TRUE(rgb);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    // ReadRgb returns packed top-down RGB with no padding, while the source is
                    // BGR. So channel c reads source byte 2 − c; red (c = 0) reads byte 2.
                    const int written = before[static_cast<std::size_t>(y) * Stride(width) + 3 * x + (2 - c)];
                    worst = std::max(worst, std::abs(rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] - written));
                }
        // At quality 100, lossy coding may still move a channel by up to 6.
        EXPECT_LE(worst, 6);
    }
}

TEST_F(JpegFileTest, WriteRgbRefusesWhatItCannotWriteSilently) {
    auto picture = SmoothPicture(5, 3);
    // Each case breaks exactly one input, so a refusal can be traced to it.
    const struct { const char* what; std::uint8_t* buffer; int width, height; std::filesystem::path path; } cases[] = {
        {"null buffer", nullptr, 5, 3, folder / "a.jpg"},
        {"zero width", picture.data(), 0, 3, folder / "b.jpg"},
        {"zero height", picture.data(), 5, 0, folder / "c.jpg"},
        {"missing folder", picture.data(), 5, 3, folder / "missing" / "d.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JpegFile::WriteRgb(c.path, c.buffer, c.width, c.height, 1, 95), 0);
        // A refused write leaves no file behind, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
    // These refusals are silent, unlike a failure while writing.
    EXPECT_TRUE(messages.empty());
}

TEST_F(JpegFileTest, WriteRgbOnAFullDiskReportsAndRestoresTheBuffer) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // Large and noisy, so that the disk fills while rows are still being encoded (after the swap).
    auto picture = NoisePicture(301, 300);
    const auto before = picture;
    // Width 301 gives 903 pixel bytes and a stride of 904. The noise also fills the padding, so
    // restoring the buffer is checked on every byte.
    EXPECT_EQ(JpegFile::WriteRgb("/dev/full", picture.data(), 301, 300, 1, 100), 0);
    EXPECT_EQ(picture, before);
    // Exactly one message is expected: a fatal error whose text mentions the failed write.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "JPEG Fatal Error");
    EXPECT_NE(messages[0].text.find("write"), std::string::npos) << messages[0].text;
}

TEST_F(JpegFileTest, ReadRgbReportsMissingFileWithItsPath) {
    const auto path = folder / "none.jpg";
    // Nonzero starting sizes show that a failed read resets both to 0.
    int w = 7, h = 7;
    EXPECT_FALSE(JpegFile::ReadRgb(path, w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    ASSERT_EQ(messages.size(), 1u);
    // The exact text, path included, with a trailing newline.
    EXPECT_EQ(messages[0].text, "JPEG :\nCan't open " + path.string() + "\n");
}

// Offset of the first SOS marker: what follows is entropy-coded picture data.
std::size_t ScanStart(const std::vector<std::uint8_t>& bytes) {
    // Starts at 2 to skip SOI. When no SOS is found it returns the file size, and the midpoint cut
    // below then removes nothing.
    for (std::size_t i = 2; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) return i;
    return bytes.size();
}

TEST_F(JpegFileTest, ReadRgbFailsCleanlyOnBrokenData) {
    // Fixture names a test file; ReadAll loads its bytes.
    const auto real = ReadAll(Fixture("Nikon_D3100.jpg"));
    const auto progressive = ReadAll(Fixture("Canon_EOS_6D_progressive.jpg"));
    // Each case gives a substring the fatal message must contain. The empty text for the 17-byte
    // file matches any message, so that case checks only the count and the title.
    const struct { const char* what; std::vector<std::uint8_t> bytes; const char* text; } cases[] = {
        {"empty", {}, "Empty input file"},
        {"not a JPEG", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "Not a JPEG file"},
        {"17 bytes", ReadAll(Fixture("truncated_17_bytes.jpg")), ""},
        {"cut inside the scan", {real.begin(), real.begin() + (ScanStart(real) + real.size()) / 2},
         "Premature end of JPEG file"},
        {"progressive cut inside the scans", {progressive.begin(), progressive.begin() + (ScanStart(progressive) + progressive.size()) / 2},
         "Premature end of JPEG file"},
        {"progressive without its last scan", {progressive.begin(), progressive.end() - 600},
         "Premature end of JPEG file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so the count below sees only this case's message.
        messages.clear();
        const auto path = folder / "broken.jpg";
        WriteAll(path, c.bytes);
        int w = 1, h = 1;
        EXPECT_FALSE(JpegFile::ReadRgb(path, w, h));
        EXPECT_EQ(w, 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "JPEG Fatal Error");
        EXPECT_NE(messages[0].text.find(c.text), std::string::npos) << messages[0].text;
    }
}

TEST_F(JpegFileTest, AbsurdSizesAreRefusedBeforeAllocating) {
    auto picture = SmoothPicture(8, 8);
    // A real small file gives valid tables and scan data, so the patched frame size is the only
    // thing wrong.
    ASSERT_EQ(JpegFile::WriteRgb(folder / "small.jpg", picture.data(), 8, 8, 1, 95), 1);
    auto bytes = ReadAll(folder / "small.jpg");
    // Claim 60000 x 60000 in the frame header (SOF0: length, precision, height, width).
    std::size_t sof = 2;
    while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, bytes.size());
    // 60000 is written high byte first, then low byte, into both height and width.
    for (const std::size_t at : {sof + 5, sof + 7}) bytes[at] = 60000 >> 8, bytes[at + 1] = 60000 & 255;
    WriteAll(folder / "huge.jpg", bytes);
    int w = 0, h = 0;
    EXPECT_FALSE(JpegFile::ReadRgb(folder / "huge.jpg", w, h));
    ASSERT_EQ(messages.size(), 1u);
    // The refusal reports out of memory under this exact text rather than as a library fatal
    // error.
    EXPECT_EQ(messages[0].text, "JpegFile :\nOut of memory");
    // The scaled decode also yields nothing, while ProbeJpeg still returns the claimed size, so
    // the limit applies to decoding and not to probing.
    EXPECT_TRUE(DecodeJpegScaled(folder / "huge.jpg", 8).bitmap.IsEmpty());
    const auto header = ProbeJpeg(folder / "huge.jpg");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 60000);
}

TEST_F(JpegFileTest, AMissingEndMarkerAloneIsNoFault) {
    for (const char* name : {"Nikon_D3100.jpg", "Canon_EOS_6D_progressive.jpg", "Canon_PowerShot_S40.jpg"}) {
        SCOPED_TRACE(name);
        auto bytes = ReadAll(Fixture(name));
        // Cut exactly the EOI marker, wherever trailing bytes follow it.
        std::size_t eoi = bytes.size() - 2;
        while (eoi > 0 && !(bytes[eoi] == 0xFF && bytes[eoi + 1] == 0xD9)) --eoi;
        bytes.resize(eoi);
        const auto cut = folder / "no-eoi.jpg";
        WriteAll(cut, bytes);
        int w = 0, h = 0, fullW = 0, fullH = 0;
        const auto full = JpegFile::ReadRgb(Fixture(name), fullW, fullH);
        const auto decoded = JpegFile::ReadRgb(cut, w, h);
        ASSERT_TRUE(full);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(w, fullW);
        ASSERT_EQ(h, fullH);
        // The cut file must decode to exactly the same pixels as the whole one and raise no
        // message.
        EXPECT_TRUE(std::equal(full.get(), full.get() + std::size_t(w) * h * 3, decoded.get()));
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(JpegFileTest, EveryFixtureDecodesToItsFrameSizeExceptTheTruncatedOne) {
    const auto fixtures = test::FixtureSizes();
    // A floor on the fixture count keeps an empty list from passing without checking anything.
    ASSERT_GE(fixtures.size(), 40u);
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.file);
        int w = 0, h = 0;
        const auto rgb = JpegFile::ReadRgb(Fixture(f.file), w, h);
        // The truncated fixture is the one file that must fail to decode.
        if (f.file == "truncated_17_bytes.jpg") {
            EXPECT_FALSE(rgb);
            continue;
        }
        ASSERT_TRUE(rgb);
        EXPECT_EQ(w, f.width);
        EXPECT_EQ(h, f.height);
    }
}

TEST_F(JpegFileTest, GreyJpegIsWidenedToThreeEqualBytes) {
    int w = 0, h = 0;
    const auto rgb = JpegFile::ReadRgb(Fixture("Canon_PowerShot_SX240_grey.jpg"), w, h);
    ASSERT_TRUE(rgb);
    ASSERT_GT(w * h, 0);
    for (int i = 0; i < w * h; ++i) {
        // A one-component file is widened so that R, G and B are equal.
        EXPECT_EQ(rgb[3 * i], rgb[3 * i + 1]);
        EXPECT_EQ(rgb[3 * i], rgb[3 * i + 2]);
    }
    const ScaledJpeg scaled = DecodeJpegScaled(Fixture("Canon_PowerShot_SX240_grey.jpg"), 1);
    ASSERT_FALSE(scaled.bitmap.IsEmpty());
    const std::uint32_t argb = scaled.bitmap.PixelArgb(0, 0);
    // Multiplying by 0x010101 repeats the grey byte into R, G and B: 0x80 becomes 0x808080.
    EXPECT_EQ(argb, 0xFF000000u | rgb[0] * 0x010101u);
}

TEST(JpegFileRows, FlipRowsReversesRowsAndKeepsTheMiddleOne) {
    for (const int rows : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(rows);
        const int rowBytes = 8;
        std::vector<std::uint8_t> buffer(rowBytes * rows);
        // Numbering bytes 0, 1, 2… makes each row's content unique, so any misplaced row shows.
        for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i);
        const auto before = buffer;
        // FlipRows returns 1 on success and 0 for a null buffer. With an odd row count the middle
        // row maps to itself; with 5 rows, row 2 stays put.
        ASSERT_EQ(JpegFile::FlipRows(buffer.data(), rowBytes, rows), 1);
        for (int r = 0; r < rows; ++r)
            EXPECT_TRUE(std::equal(buffer.begin() + r * rowBytes, buffer.begin() + (r + 1) * rowBytes,
                                   before.begin() + (rows - 1 - r) * rowBytes));
    }
    EXPECT_EQ(JpegFile::FlipRows(nullptr, 8, 3), 0);
}

TEST(JpegFileRows, SwapRedBlueSwapsPixelsButNotPadding) {
    // SwapRedBlue gets only the width and row count, not a stride, so it must step rows by
    // Stride(5) = 16. Byte 15 of each row checks that the padding is not swapped.
    const int width = 5, rows = 2, stride = 16;  // 15 pixel bytes and one byte of padding
    std::vector<std::uint8_t> buffer(stride * rows);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i);
    const auto before = buffer;
    ASSERT_EQ(JpegFile::SwapRedBlue(buffer.data(), width, rows), 1);
    for (int r = 0; r < rows; ++r) {
        for (int x = 0; x < width; ++x) {
            const int at = r * stride + 3 * x;
            EXPECT_EQ(buffer[at], before[at + 2]);
            EXPECT_EQ(buffer[at + 1], before[at + 1]);
            EXPECT_EQ(buffer[at + 2], before[at]);
        }
        EXPECT_EQ(buffer[r * stride + 15], before[r * stride + 15]);
    }
    EXPECT_EQ(JpegFile::SwapRedBlue(nullptr, width, rows), 0);
}

TEST(JpegProbe, ReadsTheFrameHeader) {
    const struct { const char* file; int width, height, components; } cases[] = {
        {"Canon_EOS_6D_progressive.jpg", 1500, 1000, 3},
        {"Canon_PowerShot_SX240_grey.jpg", 1, 1, 1},
        {"Sony_Xperia_D5803_phone.jpg", 720, 1280, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Gives width, height and component count from the frame header; the grey fixture is 1×1
        // with one component.
        const auto header = ProbeJpeg(Fixture(c.file));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
        EXPECT_EQ(header->components, c.components);
    }
    TempFolder folder;
    WriteAll(folder / "text.jpg", {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'});
    // Text, a missing file and the truncated fixture each give an empty result.
    EXPECT_FALSE(ProbeJpeg(folder / "text.jpg"));
    EXPECT_FALSE(ProbeJpeg(folder / "missing.jpg"));
    EXPECT_FALSE(ProbeJpeg(Fixture("truncated_17_bytes.jpg")));
}

TEST(JpegScaledDecode, ScalesByTheDenominatorRoundingUp) {
    // Sizes are rounded up: 1500 / 8 = 187.5 gives 188. A denominator of 3 is expected to give the
    // full 1500×1000.
    const struct { int denom, width, height; } cases[] = {{1, 1500, 1000}, {2, 750, 500}, {4, 375, 250},
                                                          {8, 188, 125}, {3, 1500, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.denom);
        const ScaledJpeg decoded = DecodeJpegScaled(Fixture("Canon_EOS_6D_progressive.jpg"), c.denom);
        ASSERT_EQ(decoded.bitmap.Width(), c.width);
        ASSERT_EQ(decoded.bitmap.Height(), c.height);
        EXPECT_TRUE(decoded.bitmap.IsOpaque());
        // Samples every 17th row and 13th column, checking that alpha is fully opaque.
        for (int y = 0; y < c.height; y += 17)
            for (int x = 0; x < c.width; x += 13) ASSERT_EQ(decoded.bitmap.PixelArgb(x, y) >> 24, 0xFFu);
    }
}

TEST(JpegScaledDecode, FullSizeMatchesReadRgb) {
    for (const char* name : {"Nikon_D3100.jpg", "Nikon_D300S_progressive.jpg"}) {
        SCOPED_TRACE(name);
        int w = 0, h = 0;
        const auto rgb = JpegFile::ReadRgb(Fixture(name), w, h);
        const ScaledJpeg decoded = DecodeJpegScaled(Fixture(name), 1);
        ASSERT_TRUE(rgb);
        ASSERT_EQ(decoded.bitmap.Width(), w);
        ASSERT_EQ(decoded.bitmap.Height(), h);
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                // ReadRgb's R, G, B packed as opaque ARGB; counting mismatches reports the total
                // instead of stopping at the first.
                const std::uint32_t expected = 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
                mismatches += decoded.bitmap.PixelArgb(x, y) != expected;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(JpegScaledDecode, TruncatedAndBrokenFilesGiveNothingSilently) {
    TempFolder folder;
    std::vector<Message> messages;
    // The sink holds a reference to the local vector, so it is cleared at the end, before that
    // vector goes out of scope.
    SetJpegMessageSink([&](std::string_view t, std::string_view m) { messages.push_back({std::string(t), std::string(m)}); });
    const auto real = ReadAll(Fixture("Canon_EOS_6D_progressive.jpg"));
    WriteAll(folder / "half.jpg", {real.begin(), real.begin() + real.size() / 2});
    WriteAll(folder / "empty.jpg", {});
    // Half a file, an empty file, a missing path and the truncated fixture must each give an empty
    // bitmap and no profile.
    for (const auto& path : {folder / "half.jpg", folder / "empty.jpg", folder / "missing.jpg",
                             Fixture("truncated_17_bytes.jpg")}) {
        SCOPED_TRACE(path);
        const ScaledJpeg decoded = DecodeJpegScaled(path, 2);
        EXPECT_TRUE(decoded.bitmap.IsEmpty());
        EXPECT_TRUE(decoded.iccProfile.empty());
    }
    // The scaled decoder fails without raising any message.
    EXPECT_TRUE(messages.empty());
    SetJpegMessageSink({});
}

TEST(JpegScaledDecode, ReturnsTheEmbeddedIccProfile) {
    const ScaledJpeg adobe = DecodeJpegScaled(Fixture("Nikon_D1X_AdobeRGB.jpg"), 1);
    ASSERT_FALSE(adobe.bitmap.IsEmpty());
    ASSERT_GE(adobe.iccProfile.size(), 128u);
    // An ICC profile states its own size in its first four bytes and carries "acsp" at 36.
    const auto& p = adobe.iccProfile;
    // The stated size equals the reassembled length, which shows the chunks were joined with
    // nothing lost or added.
    EXPECT_EQ(std::size_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3], p.size());
    EXPECT_EQ(std::string(p.begin() + 36, p.begin() + 40), "acsp");
    // A file with no embedded profile gives an empty one.
    EXPECT_TRUE(DecodeJpegScaled(Fixture("Nikon_D3100.jpg"), 1).iccProfile.empty());
}

std::vector<std::uint8_t> IccSegment(int seq, int count, const std::vector<std::uint8_t>& data) {
    // The length field counts its own 2 bytes, the 12-byte identifier with its NUL, and the
    // sequence and count bytes, plus the data: 3 data bytes give 19.
    const std::size_t length = 2 + 14 + data.size();
    std::vector<std::uint8_t> s{0xFF, 0xE2, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    // The explicit length of 12 keeps the trailing NUL, which a plain string literal view would
    // drop.
    for (const char ch : std::string_view("ICC_PROFILE\0", 12)) s.push_back(static_cast<std::uint8_t>(ch));
    s.push_back(static_cast<std::uint8_t>(seq));
    s.push_back(static_cast<std::uint8_t>(count));
    s.insert(s.end(), data.begin(), data.end());
    return s;
}

TEST(JpegScaledDecode, ReassemblesProfileChunksInSequenceOrder) {
    TempFolder folder;
    auto picture = SmoothPicture(8, 8);
    ASSERT_EQ(JpegFile::WriteRgb(folder / "plain.jpg", picture.data(), 8, 8, 1, 95), 1);
    const auto plain = ReadAll(folder / "plain.jpg");
    // Distinct chunk contents make the join order visible in the result.
    const std::vector<std::uint8_t> a{1, 2, 3}, b{4, 5}, c{6};
    // A missing chunk, a repeated sequence number, disagreeing counts or sequence 0 each drop the
    // whole profile, while the picture still decodes.
    const struct { const char* what; std::vector<std::vector<std::uint8_t>> segments; std::vector<std::uint8_t> expected; } cases[] = {
        {"one chunk", {IccSegment(1, 1, a)}, {1, 2, 3}},
        {"out of order", {IccSegment(3, 3, c), IccSegment(1, 3, a), IccSegment(2, 3, b)}, {1, 2, 3, 4, 5, 6}},
        {"missing chunk", {IccSegment(1, 3, a), IccSegment(3, 3, c)}, {}},
        {"duplicate chunk", {IccSegment(1, 2, a), IccSegment(1, 2, b), IccSegment(2, 2, c)}, {}},
        {"counts disagree", {IccSegment(1, 2, a), IccSegment(2, 3, b)}, {}},
        {"sequence zero", {IccSegment(0, 1, a)}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The crafted segments go right after SOI, ahead of the writer's own segments.
        std::vector<std::uint8_t> bytes(plain.begin(), plain.begin() + 2);  // SOI
        for (const auto& s : k.segments) bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.insert(bytes.end(), plain.begin() + 2, plain.end());
        WriteAll(folder / "icc.jpg", bytes);
        const ScaledJpeg decoded = DecodeJpegScaled(folder / "icc.jpg", 1);
        // The picture decodes in every case, so a bad profile never costs the image.
        ASSERT_EQ(decoded.bitmap.Width(), 8);
        EXPECT_EQ(decoded.iccProfile, k.expected);
    }
}

TEST(StandardJpeg, UsesLibjpegDefaultsAtTheGivenQuality) {
    TempFolder folder;
    BottomUpPicture photo(9, 6);
    // Arguments are blue, green, red, so the body is red 210, green 120, blue 30.
    photo.Fill(30, 120, 210);
    // The two top rows as shown (the last memory rows) pure blue: one whole chroma block.
    for (const int row : {4, 5})
        for (int x = 0; x < 9; ++x) {
            std::uint8_t* p = photo.RowData(row) + 3 * x;
            p[0] = 255, p[1] = 0, p[2] = 0;
        }
    const auto before = photo;
    // Unlike WriteRgb, this writer uses the given quality itself for the tables.
    for (const int quality : {89, 50, 10}) {
        SCOPED_TRACE(quality);
        ASSERT_TRUE(WriteStandardJpeg(folder / "std.jpg", photo.View(), quality));
        EXPECT_EQ(photo, before);
        test::JpegFacts facts = test::InspectJpeg(ReadAll(folder / "std.jpg"));
        EXPECT_EQ(facts.sofMarker, 0xC0);
        // Luma sampled 2×2 with chroma 1×1 is 4:2:0 subsampling.
        const std::vector<std::pair<int, int>> subsampled{{2, 2}, {1, 1}, {1, 1}};
        EXPECT_EQ(facts.sampling, subsampled);
        EXPECT_TRUE(facts.jfif);
        EXPECT_EQ(facts.quant[0], test::ExpectedQuant(test::kLumaBase, quality));
        EXPECT_EQ(facts.quant[1], test::ExpectedQuant(test::kChromaBase, quality));
    }
    ASSERT_TRUE(WriteStandardJpeg(folder / "std.jpg", photo.View(), 95));
    int w = 0, h = 0;
    const auto rgb = JpegFile::ReadRgb(folder / "std.jpg", w, h);
    ASSERT_TRUE(rgb);
    ASSERT_EQ(w, 9);
    // Row order: the blue row is the top one, the body keeps its colour.
    EXPECT_LT(rgb[3 * 4 + 0], 60);
    EXPECT_GT(rgb[3 * 4 + 2], 200);
    // Pixel (4, 4) lies in memory row 1, part of the body, and must keep its colour in R, G, B
    // order.
    const std::uint8_t* body = &rgb[(4 * 9 + 4) * 3];
    EXPECT_NEAR(body[0], 210, 8);
    EXPECT_NEAR(body[1], 120, 8);
    EXPECT_NEAR(body[2], 30, 8);
    // An empty view and a missing folder both return false.
    EXPECT_FALSE(WriteStandardJpeg(folder / "x.jpg", RasterView{}, 90));
    EXPECT_FALSE(WriteStandardJpeg(folder / "missing" / "x.jpg", photo.View(), 90));
}

TEST(AdapterJpeg, ReadsTheBottomUpPictureInPlaceAsTheFlippedBufferWouldBeEncoded) {
    // Odd sizes give padded rows; noise makes every byte of the file depend on the row order.
    BottomUpPicture photo(37, 23);
    std::uint32_t seed = 7;
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < 3 * photo.width; ++x) {
            // A fixed-seed linear congruential generator; each byte takes the top 8 bits of the
            // state.
            seed = seed * 1664525u + 1013904223u;
            photo.RowData(y)[x] = static_cast<std::uint8_t>(seed >> 24);
        }
    const auto before = photo;
    for (const int quality : {90, 95, 100}) {
        SCOPED_TRACE(quality);
        BottomUpPicture flipped = photo;
        // The expected bytes come from a flipped copy encoded top-down by EncodeRgb.
        // EncodeAdapterJpeg must produce the same file from the bottom-up view without changing
        // the picture.
        ASSERT_EQ(JpegFile::FlipRows(flipped.bytes.data(), Stride(flipped.width), flipped.height), 1);
        const auto expected = JpegFile::EncodeRgb(flipped.bytes.data(), flipped.width, flipped.height, 1, quality);
        const auto encoded = EncodeAdapterJpeg(photo.View(), quality);
        ASSERT_TRUE(expected && encoded);
        EXPECT_EQ(*encoded, *expected);
        EXPECT_EQ(photo, before);
    }
    // The token is already set when encoding starts, so the call must return nothing.
    const std::atomic<int> pressed{1};
    EXPECT_FALSE(EncodeAdapterJpeg(photo.View(), 95, platform::CancelToken(&pressed)));
    // An empty view also yields nothing.
    EXPECT_FALSE(EncodeAdapterJpeg(RasterView{}, 95));
}

}  // namespace
}  // namespace km::platform
