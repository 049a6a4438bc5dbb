/*
 * Owns the bytes of the pipeline's bottom-up 24-bit picture. The constructor checks the size and
 * computes the padded stride before asking the platform for the memory. The row accessors, View
 * and equality all address rows through that stride.
 */
#include "imaging/photo_buffer.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>

namespace km::imaging {

namespace {

// Sizes come from files and options: a picture over the budget, or too large to address, is
// an allocation that cannot succeed, never an overflowing stride.
int CheckedStride(int width, int height) {
    // A non-positive side gives stride 0 without consulting the budget, and the buffer stays
    // empty.
    if (width <= 0 || height <= 0) return 0;
    if (!platform::AdmitPicture(width, height)) throw std::bad_alloc();
    // Rows are padded to 4 bytes: width 5 needs 15 bytes, and (120 + 31) / 32 * 4 = 16.
    const std::int64_t stride = (std::int64_t{width} * 24 + 31) / 32 * 4;
    if (stride > INT_MAX || stride * height > PTRDIFF_MAX) throw std::bad_alloc();
    return static_cast<int>(stride);
}

}  // namespace

PhotoBuffer::PhotoBuffer(int width, int height)
    : width_(width > 0 && height > 0 ? width : 0),
      height_(width > 0 && height > 0 ? height : 0),
      stride_(CheckedStride(width_, height_)),
      bytes_(platform::AllocatePicture(width_, height_, static_cast<std::size_t>(stride_) * height_)) {}

std::span<std::uint8_t> PhotoBuffer::Row(int y) {
    return {RowData(y), static_cast<std::size_t>(width_) * 3};
}

std::span<const std::uint8_t> PhotoBuffer::Row(int y) const {
    return {RowData(y), static_cast<std::size_t>(width_) * 3};
}

platform::RasterView PhotoBuffer::View() {
    if (IsEmpty()) return {};
    // The view starts at memory row height - 1, the top of the picture, and steps down by the
    // stride.
    return {RowData(height_ - 1), width_, height_, -static_cast<std::ptrdiff_t>(stride_)};
}

void PhotoBuffer::Fill(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* p = RowData(y);
        for (int x = 0; x < width_; ++x, p += 3) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
}

bool operator==(const PhotoBuffer& a, const PhotoBuffer& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_) return false;
    for (int y = 0; y < a.height_; ++y) {
        if (!std::ranges::equal(a.Row(y), b.Row(y))) return false;
    }
    return true;
}

}  // namespace km::imaging
