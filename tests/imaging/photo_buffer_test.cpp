#include "imaging/photo_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>

namespace km::imaging {
namespace {

TEST(PhotoBuffer, RowsArePaddedToFourBytes) {
    const struct { int width; int stride; } cases[] = {{1, 4}, {4, 12}, {5, 16}, {7, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(PhotoBuffer::StrideFor(c.width), c.stride);
        const PhotoBuffer photo(c.width, 3);
        EXPECT_EQ(photo.Stride(), c.stride);
        EXPECT_EQ(photo.SizeBytes(), static_cast<std::size_t>(c.stride) * 3);
    }
}

// A resize length of 2147483647 asked for a picture whose row size overflowed and crashed;
// a size no memory can hold is an allocation failure the pipeline reports.
TEST(PhotoBuffer, ASizeTooLargeToAddressIsAnAllocationFailure) {
    for (const auto& [width, height] : {std::pair{INT_MAX, INT_MAX}, std::pair{INT_MAX, 1}, std::pair{800000000, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        EXPECT_THROW(PhotoBuffer(width, height), std::bad_alloc);
    }
    EXPECT_TRUE(PhotoBuffer(0, INT_MAX).IsEmpty());
    EXPECT_TRUE(PhotoBuffer(-5, 3).IsEmpty());
}

}  // namespace
}  // namespace km::imaging
