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
#include "platform/graphics/image_encode.h"
#include "support/child_process.h"
#include "support/heif_grid.h"
#include "support/hostile_inputs.h"
#include "support/temp_folder.h"

namespace km::platform {
namespace {

using km::test::Bytes;

constexpr std::size_t kGigabyte = std::size_t{1} << 30;

// Decodes in a child process limited to addressSpace bytes: "empty" or "WxH", then what the
// decoder refused ("refused WxH over L", "refused WxH memory") or "kept".
std::string DecodeLimited(const Bytes& bytes, std::size_t addressSpace) {
    const auto told = km::test::RunInChildProcess([&] {
        if (!km::test::LimitAddressSpace(addressSpace)) return std::string("no limit");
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
    using namespace km::test;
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
    using namespace km::test;
    // A WebP side is at most 16384, within the default budget even squared: a smaller budget
    // stands in for a small computer.
    // photo.heic is a grid of one tile: its tile claims the size, the grid still says 64 x 48.
    const struct { const char* what; Bytes bytes; std::int64_t budget; int side; ImageSize probed; } cases[] = {
        {"heic", HeifClaiming("photo.heic", 20000, 20000), 0, 20000, {64, 48}},
        {"avif", HeifClaiming("photo.avif", 20000, 20000), 0, 20000, {20000, 20000}},
        {"webp", WebpClaiming(16000, 16000), 100'000'000, 16000, {16000, 16000}},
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
        EXPECT_EQ(size->width, c.probed.width);
        EXPECT_EQ(size->height, c.probed.height);
    }
}

// The coded picture of a flat side x side AVIF of ours, to be named as a tile.
km::test::heif::CodedPicture FlatAvifTile(int side) {
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(side) * side * 3, 0x80);
    const auto file = EncodeAvif(RasterView{bgr.data(), side, side, side * 3}, 50);
    return file ? km::test::heif::TakeCodedPicture(*file) : km::test::heif::CodedPicture{};
}

// A grid naming one tile rows x columns times is as large as its description says, whatever
// its size box (ispe) claims: 33 x 33 tiles of 512 once decoded to 16896 x 16896 (2 GB, 30 s)
// from a file whose ispe said 64 x 64, budget or not. Refused before libheif decodes anything.
TEST(ImageDecodeLimits, HeifGridsAreHeldToTheBudgetBySizeAndTiles) {
    using km::test::heif::GridOfOneTile;
    const auto big = FlatAvifTile(512);
    ASSERT_TRUE(big.ok);
    const struct {
        const char* what;
        Bytes bytes;
        std::int64_t budget;  // 0: the default
        std::string told;
    } cases[] = {
        {"33 x 33 tiles of 512, ispe 64 x 64", GridOfOneTile("avif", big, 33, 33, 16896, 16896, 64, 64), 0,
         "empty refused 16896x16896 over 300000000"},
        {"the same under a budget of 1 megapixel", GridOfOneTile("avif", big, 33, 33, 16896, 16896, 64, 64),
         1'000'000, "empty refused 16896x16896 over 1000000"},
        {"honest ispe, 285 megapixels and libheif's planes", GridOfOneTile("avif", big, 33, 33, 16896, 16896, 16896, 16896),
         0, "empty refused 16896x16896 over 300000000"},
        {"a tile alone over the budget", GridOfOneTile("avif", big, 1, 1, 100, 100, 100, 100), 200'000,
         "empty refused 512x512 over 200000"},
        {"2 x 2 tiles within the budget, ispe 64 x 64", GridOfOneTile("avif", big, 2, 2, 1000, 700, 64, 64), 0,
         "1000x700 kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetPixelLimit(c.budget);
        EXPECT_EQ(DecodeLimited(c.bytes, kGigabyte), c.told);
        SetPixelLimit(0);
    }
    // An alpha picture is decoded with the picture: a grid of its own is held to the budget too.
    {
        using namespace km::test::heif;
        const auto small = FlatAvifTile(64);
        ASSERT_TRUE(small.ok);
        Item primary{small.type, small.properties, small.data};
        primary.properties.push_back(Ispe(64, 64));
        Item tile{big.type, big.properties, big.data};
        tile.properties.push_back(Ispe(512, 512));
        Bytes description{0, 0, 32, 32, 0x42, 0, 0x42, 0};  // 33 x 33 tiles, 16896 x 16896
        Item alpha{"grid", {Ispe(64, 64)}, description, true};
        alpha.derivedFrom.assign(33 * 33, 2);
        alpha.auxiliaryOf = {1};
        SetPixelLimit(1'000'000);
        EXPECT_EQ(DecodeLimited(BuildFile("avif", {primary, tile, alpha}, 1), kGigabyte),
                  "empty refused 16896x16896 over 1000000");
        alpha.auxiliaryOf.clear();  // the same grid, no picture's alpha: not decoded, no matter
        EXPECT_EQ(DecodeLimited(BuildFile("avif", {primary, tile, alpha}, 1), kGigabyte), "64x64 kept");
        SetPixelLimit(0);
    }
    // The probe tells the grid's true size, so that the file fails for it by name.
    km::test::TempFolder folder;
    km::test::WriteBytes((folder / "grid.avif").string(), cases[0].bytes);
    const auto size = ProbeImageFile(folder / "grid.avif");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 16896);
    EXPECT_EQ(size->height, 16896);
    const auto embedded = ReadEmbeddedMetadata(folder / "grid.avif");
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->width, 16896);
}

// Grids whose description does not match their references, or that name themselves, are
// damaged files, not pictures to allocate.
TEST(ImageDecodeLimits, BrokenHeifGridsAreDamaged) {
    using namespace km::test::heif;
    const auto tile = FlatAvifTile(64);
    ASSERT_TRUE(tile.ok);
    Item coded{tile.type, tile.properties, tile.data};
    coded.properties.push_back(Ispe(64, 64));
    Bytes description{0, 0, 1, 1, 0, 128, 0, 128};  // 2 x 2 tiles, 128 x 128
    Item fewTiles{"grid", {Ispe(128, 128)}, description, true, {1, 1, 1}};
    Item itself{"grid", {Ispe(128, 128)}, description, true, {1, 2, 1, 1}};
    Item noTile{"grid", {Ispe(128, 128)}, description, true, {3, 3, 3, 3}};
    const struct { const char* what; Bytes bytes; } cases[] = {
        {"three references for four tiles", BuildFile("avif", {coded, fewTiles}, 2)},
        {"the grid among its own tiles", BuildFile("avif", {coded, itself}, 2)},
        {"tiles that are no items", BuildFile("avif", {coded, noTile}, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeLimited(c.bytes, kGigabyte), "empty kept");
    }
    Item whole{"grid", {Ispe(128, 128)}, description, true, {1, 1, 1, 1}};
    EXPECT_EQ(DecodeLimited(BuildFile("avif", {coded, whole}, 2), kGigabyte), "128x128 kept");
}

TEST(ImageDecodeLimits, ClaimsTheDataCannotHoldAreDamagedNotAllocated) {
    using namespace km::test;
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
    using namespace km::test;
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
