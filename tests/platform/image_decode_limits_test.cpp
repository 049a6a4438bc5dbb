// Files that claim more than the picture budget, or more than their data could hold, and files
// cut short: refused before their pixels are allocated, and told apart (over the budget, or
// damaged). Memory limits are set in a child process (RLIMIT_AS), where a careless allocation
// fails instead of succeeding on a large machine.
#include "support/test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/image_decode.h"
#include "support/child_process.h"
#include "support/hostile_inputs.h"
#include "support/temp_folder.h"

namespace km::platform {
namespace {

using km::testing::Bytes;

constexpr std::size_t kGigabyte = std::size_t{1} << 30;

// Decodes in a child process limited to addressSpace bytes: "empty" or "WxH", then what the
// decoder refused ("refused WxH over L", "refused WxH memory") or "kept".
std::string DecodeLimited(const Bytes& bytes, std::size_t addressSpace) {
    const auto told = km::testing::RunInChildProcess([&] {
        if (!km::testing::LimitAddressSpace(addressSpace)) return std::string("no limit");
        ForgetRefusedPicture();
        const Bitmap bitmap = DecodeImageBytes(bytes);
        std::string text = bitmap.IsEmpty() ? "empty" : std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height());
        const auto refused = LastRefusedPicture();
        if (!refused) return text + " kept";
        text += " refused " + std::to_string(refused->width) + "x" + std::to_string(refused->height);
        return text + (refused->pixelLimit > 0 ? " over " + std::to_string(refused->pixelLimit) : " memory");
    });
    return told.value_or("child failed");
}

TEST(ImageDecodeLimits, ClaimsOverTheBudgetAreRefusedWithinAGigabyte) {
    using namespace km::testing;
    // 20000 x 20000 is 400 megapixels: over the default budget, within the side limit.
    const struct { const char* what; Bytes bytes; } cases[] = {
        {"bmp", BmpClaiming(20000, 20000)},   {"png", PngClaiming(20000, 20000)},
        {"tiff", TiffClaiming(20000, 20000)}, {"gif", GifClaiming(20000, 20000)},
        {"emf", EmfClaiming(20000, 20000)},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeLimited(c.bytes, kGigabyte), "empty refused 20000x20000 over 300000000");
        // The probe still tells the claim, so that the file can fail for it by name.
        WriteBytes((folder / "claim").string(), c.bytes);
        const auto size = ProbeImageFile(folder / "claim");
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 20000);
        EXPECT_EQ(size->height, 20000);
    }
}

// A HEIF or AVIF of ours whose image size boxes (ispe) claim width x height.
Bytes HeifClaiming(const char* fixture, std::uint32_t width, std::uint32_t height) {
    std::ifstream file(std::filesystem::path(KM_SOURCE_DIR) / "tests/fixtures/modern" / fixture, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    int patched = 0;
    // [size 4]["ispe"][version and flags 4][width 4][height 4], big-endian
    for (std::size_t at = 4; at + 16 <= bytes.size(); ++at) {
        if (std::memcmp(bytes.data() + at, "ispe", 4) != 0) continue;
        for (int i = 0; i < 4; ++i) {
            bytes[at + 8 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
            bytes[at + 12 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
        }
        ++patched;
    }
    return patched > 0 ? bytes : Bytes{};
}

TEST(ImageDecodeLimits, ModernClaimsOverTheBudgetAreRefused) {
    using namespace km::testing;
    // A WebP side is at most 16384, within the default budget even squared: a smaller budget
    // stands in for a small computer.
    const struct { const char* what; Bytes bytes; std::int64_t budget; int side; } cases[] = {
        {"heic", HeifClaiming("photo.heic", 20000, 20000), 0, 20000},
        {"avif", HeifClaiming("photo.avif", 20000, 20000), 0, 20000},
        {"webp", WebpClaiming(16000, 16000), 100'000'000, 16000},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        SetPixelLimit(c.budget);
        const std::string side = std::to_string(c.side);
        EXPECT_EQ(DecodeLimited(c.bytes, kGigabyte),
                  "empty refused " + side + "x" + side + " over " + std::to_string(PixelLimit()));
        SetPixelLimit(0);
        WriteBytes((folder / "claim").string(), c.bytes);
        const auto size = ProbeImageFile(folder / "claim");
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, c.side);
        EXPECT_EQ(size->height, c.side);
    }
}

TEST(ImageDecodeLimits, ClaimsTheDataCannotHoldAreDamagedNotAllocated) {
    using namespace km::testing;
    // 10000 x 10000 is within the budget; its 400 MB would not fit 256 MB above what the child
    // uses, so a decoder that allocated before looking at the data would be refused for memory.
    const std::size_t addressSpace = AddressSpaceInUse() + 256 * (std::size_t{1} << 20);
    const struct { const char* what; Bytes bytes; } cases[] = {
        {"bmp rows missing", BmpClaiming(10000, 10000)},
        {"png with 256 bytes of data", PngClaiming(10000, 10000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeLimited(c.bytes, addressSpace), "empty kept");
    }
}

TEST(ImageDecodeLimits, RunLengthBitmapsMustReachTheirEnd) {
    using namespace km::testing;
    const Bytes whole = Rle8Bmp(60, 40, 40);  // every row ends with an end of line, then the end
    Bytes noEnd = whole;
    noEnd.resize(noEnd.size() - 2);  // the rows all there, the end-of-bitmap escape missing
    Bytes lastRowOpen = noEnd;
    lastRowOpen.resize(lastRowOpen.size() - 2);  // the last row full but never ended
    Bytes absoluteCut = BmpHeaders(4, 2, 8, 1, 256);
    absoluteCut.insert(absoluteCut.end(), {4, 9, 0, 0, 0, 4, 1, 2});  // absolute run of 4, 2 given
    Bytes deltaCut = BmpHeaders(4, 2, 8, 1, 256);
    deltaCut.insert(deltaCut.end(), {4, 9, 0, 0, 0, 2, 1});  // a move whose offsets are missing
    const struct { const char* what; Bytes bytes; bool decodes; } cases[] = {
        {"whole", whole, true},
        {"all rows, no end of bitmap", noEnd, true},
        {"last row full, not ended", lastRowOpen, true},
        {"cut to a third", Rle8Bmp(60, 40, 40 / 3), false},
        {"cut after all but one row", Rle8Bmp(60, 40, 39), false},
        {"cut inside an absolute run", absoluteCut, false},
        {"cut inside a move", deltaCut, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        SetBmpFileSize(c.bytes);
        ForgetRefusedPicture();
        const Bitmap bitmap = DecodeImageBytes(c.bytes);
        EXPECT_EQ(!bitmap.IsEmpty(), c.decodes);
        EXPECT_FALSE(LastRefusedPicture()) << "a damaged file is no memory problem";
    }
    // What the writer put there: row r, run at x, colour index (x * 3 + r * 5) & 255 as grey.
    const Bitmap bitmap = DecodeImageBytes(whole);
    ASSERT_EQ(bitmap.Width(), 60);
    for (const int r : {0, 17, 39})
        for (const int x : {0, 7, 59}) {
            int start = 0;  // of the run holding x
            for (int run = 0; start + (run = std::min(60 - start, 7 + (start + r) % 5)) <= x;) start += run;
            const std::uint32_t grey = static_cast<std::uint32_t>((start * 3 + r * 5) & 255);
            EXPECT_EQ(bitmap.PixelArgb(x, 39 - r), 0xFF000000u | grey * 0x010101u) << x << "," << r;
        }
}

}  // namespace
}  // namespace km::platform
