// The working picture of the pipeline: the bytes of a 24-bit bottom-up device-independent bitmap.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/raster.h"

namespace km::imaging {

/// 24-bit BGR picture, rows bottom-up, each row padded to a multiple of 4 bytes.
/// Copies are deep, moves are free. Allocation failure (platform::AllocatePicture) throws
/// std::bad_alloc; the pipeline turns that into its out-of-memory result.
class PhotoBuffer {
public:
    PhotoBuffer() = default;
    PhotoBuffer(int width, int height);  // zero-filled
    static constexpr int StrideFor(int width) { return (width * 24 + 31) / 32 * 4; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return stride_; }
    bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
    /// Memory row y (0 is the bottom of the picture), padding excluded.
    std::span<std::uint8_t> Row(int y);
    std::span<const std::uint8_t> Row(int y) const;
    /// Memory row y with its padding, for code that walks whole rows.
    std::uint8_t* RowData(int y) { return bytes_.data() + static_cast<std::size_t>(y) * stride_; }
    const std::uint8_t* RowData(int y) const { return bytes_.data() + static_cast<std::size_t>(y) * stride_; }
    std::uint8_t* Data() { return bytes_.data(); }
    const std::uint8_t* Data() const { return bytes_.data(); }
    std::size_t SizeBytes() const { return bytes_.size(); }
    /// The picture as shown (top row first) for the graphics layer; negative stride.
    platform::RasterView View();
    void Fill(std::uint8_t blue, std::uint8_t green, std::uint8_t red);
    friend bool operator==(const PhotoBuffer& a, const PhotoBuffer& b);  // padding never counts

private:
    int width_ = 0, height_ = 0, stride_ = 0;
    platform::PictureBytes bytes_;
};

}  // namespace km::imaging
