// JPEG files whose picture data is missing or damaged fail, whatever marker follows the damage;
// warnings that lose nothing still decode; claims beyond the budget, or beyond what the file
// could hold, are refused before the decoder allocates for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/image_io.h"
#include "platform/graphics/jpeg_file.h"
#include "support/child_process.h"
#include "support/hostile_jpeg.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

using platform::DecodeJpegScaled;
using platform::SetJpegMessageSink;

using km::test::Bytes;
using km::test::FindMarker;

struct Message {
    std::string title, text;
};

class JpegDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetJpegMessageSink([this](std::string_view title, std::string_view text) {
            messages.push_back({std::string(title), std::string(text)});
        });
    }
    void TearDown() override { SetJpegMessageSink({}); }
    std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
        km::test::WriteBytes((folder / name).string(), bytes);
        return folder / name;
    }
    std::vector<Message> messages;
    km::test::TempFolder folder;
};

// The second restart marker renumbered: the decoder has to resynchronise and loses MCUs.
Bytes WrongRestartMarker(Bytes b) {
    std::size_t at = FindMarker(b, 0xDA);
    int seen = 0;
    for (; at + 1 < b.size(); ++at)
        if (b[at] == 0xFF && b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7 && ++seen == 2) break;
    b[at + 1] = static_cast<std::uint8_t>(0xD0 + (b[at + 1] - 0xD0 + 4) % 8);
    return b;
}

TEST_F(JpegDamageTest, MissingOrDamagedScanDataFailsWhateverMarkerFollows) {
    using km::test::CutScanKeepingEndMarker;
    using km::test::EncodeNoiseJpeg;
    const Bytes baseline = EncodeNoiseJpeg(96, 64, false), progressive = EncodeNoiseJpeg(96, 64, true);
    const struct { const char* what; Bytes bytes; } cases[] = {
        {"baseline cut to a third, end marker after it", CutScanKeepingEndMarker(baseline, 1.0 / 3)},
        {"baseline cut near its end, end marker after it", CutScanKeepingEndMarker(baseline, 0.97)},
        {"progressive cut to a third, end marker after it", CutScanKeepingEndMarker(progressive, 1.0 / 3)},
        {"progressive without its last scans, end marker after them", CutScanKeepingEndMarker(progressive, 0.9)},
        {"a restart marker out of sequence", WrongRestartMarker(EncodeNoiseJpeg(96, 64, false, 1, 1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const auto path = Write("damaged.jpg", c.bytes);
        int w = 1, h = 1;
        EXPECT_FALSE(platform::JpegFile::ReadRgb(path, w, h));
        EXPECT_EQ(w, 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "JPEG Fatal Error");
        EXPECT_NE(messages[0].text.find("Corrupt JPEG data"), std::string::npos) << messages[0].text;
        for (const int denom : {1, 8}) EXPECT_TRUE(DecodeJpegScaled(path, denom).bitmap.IsEmpty()) << denom;
        EXPECT_TRUE(LoadSourceBitmap(path, true).IsEmpty());
    }
}

TEST_F(JpegDamageTest, WarningsThatLoseNoDataStillDecodeTheSamePicture) {
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes clean = km::test::EncodeNoiseJpeg(96, 64, progressive);
        Bytes padded = clean;
        // Stray bytes between the last scan and the end marker: libjpeg warns and skips them.
        padded.insert(padded.end() - 2, {0x12, 0x34, 0x56});
        int cw = 0, ch = 0, pw = 0, ph = 0;
        const auto expected = platform::JpegFile::ReadRgb(Write("clean.jpg", clean), cw, ch);
        const auto decoded = platform::JpegFile::ReadRgb(Write("padded.jpg", padded), pw, ph);
        ASSERT_TRUE(expected);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(pw * ph, cw * ch);
        EXPECT_TRUE(std::equal(expected.get(), expected.get() + std::size_t(cw) * ch * 3, decoded.get()));
        EXPECT_TRUE(messages.empty());
        EXPECT_FALSE(DecodeJpegScaled(folder / "padded.jpg", 2).bitmap.IsEmpty());
    }
}

// In a child limited to addressSpace bytes: "empty" or "WxH", then the refusal the decoder
// remembered ("over L" for the budget, "memory" when an allocation failed) or "kept".
std::string DecodeScaledLimited(const std::filesystem::path& path, int denom, std::size_t addressSpace) {
    const auto told = km::test::RunInChildProcess([&] {
        if (!km::test::LimitAddressSpace(addressSpace)) return std::string("no limit");
        platform::ForgetRefusedPicture();
        const platform::Bitmap bitmap = DecodeJpegScaled(path, denom).bitmap;
        std::string text = bitmap.IsEmpty() ? "empty" : std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height());
        const auto refused = platform::LastRefusedPicture();
        if (!refused) return text + " kept";
        text += " refused " + std::to_string(refused->width) + "x" + std::to_string(refused->height);
        return text + (refused->pixelLimit > 0 ? " over " + std::to_string(refused->pixelLimit) : " memory");
    });
    return told.value_or("child failed");
}

TEST_F(JpegDamageTest, HugeClaimsAreRefusedBeforeTheDecoderAllocates) {
    using km::test::ClaimJpegSize;
    using km::test::EncodeNoiseJpeg;
    constexpr std::size_t kGigabyte = std::size_t{1} << 30;
    // About 40 KB of progressive and 5 KB of baseline data claiming 400 megapixels: the whole
    // picture's coefficients (progressive) or a grey picture (baseline) before the budget.
    const auto progressive = Write("progressive.jpg", ClaimJpegSize(EncodeNoiseJpeg(224, 224, true), 29999, 13333));
    const auto baseline = Write("baseline.jpg", ClaimJpegSize(EncodeNoiseJpeg(60, 60, false), 29999, 13333));
    for (const auto& path : {progressive, baseline}) {
        SCOPED_TRACE(path.filename().string());
        for (const int denom : {1, 8})
            EXPECT_EQ(DecodeScaledLimited(path, denom, kGigabyte), "empty refused 29999x13333 over 300000000");
    }
    // Within the budget (256 megapixels) but far more blocks than 5 KB can code: damaged, and
    // refused before the 1 GB picture is allocated (256 MB more than the child uses would not hold it).
    const auto within = Write("within.jpg", ClaimJpegSize(EncodeNoiseJpeg(60, 60, false), 16000, 16000));
    EXPECT_EQ(DecodeScaledLimited(within, 1, km::test::AddressSpaceInUse() + 256 * (std::size_t{1} << 20)),
              "empty kept");
    int w = 0, h = 0;
    EXPECT_FALSE(platform::JpegFile::ReadRgb(within, w, h));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Premature end of JPEG file");
}

}  // namespace
}  // namespace km::engine
