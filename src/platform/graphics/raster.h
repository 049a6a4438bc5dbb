// Borrowed pixel memory and the decoded-picture type that the graphics layer draws from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace km::platform {

/// Borrowed 24-bit BGR pixels; never owns, never outlives the memory it points at.
struct RasterView {
    std::uint8_t* topRow = nullptr;  // first byte of the top row as shown
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;       // bytes from one shown row to the next; < 0 if bottom-up
    std::uint8_t* Row(int shownRow) const { return topRow + shownRow * stride; }
};

/// Borrowed 32-bit pixels, bytes blue, green, red, alpha (GDI+'s 32-bit ARGB), top-down.
struct ArgbView {
    const std::uint8_t* topRow = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;
    const std::uint8_t* Row(int shownRow) const { return topRow + shownRow * stride; }
};

/// A picture allocation that did not succeed: its size in pixels and bytes.
struct RefusedPicture {
    int width = 0, height = 0;
    std::size_t bytes = 0;
};

/// Bytes one picture may take at most. Larger requests are refused before any memory is
/// touched: zero-filling an over-committed buffer could get the process killed instead.
/// The default is the computer's physical memory.
std::size_t PictureByteLimit();
/// Sets the limit for the whole process; 0 puts the default back.
void SetPictureByteLimit(std::size_t bytes);
/// Zero-filled bytes for a width x height picture. Throws std::bad_alloc when the size is
/// above the limit or memory runs out, and remembers the refusal for the calling thread.
std::vector<std::uint8_t> AllocatePicture(int width, int height, std::size_t bytes);
/// The last refusal on the calling thread since ForgetRefusedPicture, if any. Decoders turn
/// a refusal into an empty picture; this tells a caller that memory, not the file, failed.
std::optional<RefusedPicture> LastRefusedPicture();
void ForgetRefusedPicture();

/// A decoded picture (what GDI+ calls a bitmap): 32-bit BGRA, rows top-down, stride width * 4.
/// An empty Bitmap (width or height 0) means the file was not decoded.
class Bitmap {
public:
    Bitmap() = default;
    /// Zero-filled (transparent black). Throws std::bad_alloc when memory runs out (AllocatePicture).
    Bitmap(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::ptrdiff_t Stride() const { return static_cast<std::ptrdiff_t>(width_) * 4; }
    bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
    /// True when every alpha byte is 255; decoders set it, drawing uses it to skip blending.
    bool IsOpaque() const { return opaque_; }
    void SetOpaque(bool opaque) { opaque_ = opaque; }
    std::uint8_t* Row(int y) { return pixels_.data() + y * Stride(); }
    const std::uint8_t* Row(int y) const { return pixels_.data() + y * Stride(); }
    ArgbView View() const { return {pixels_.data(), width_, height_, Stride()}; }
    /// Pixel (x, y) from the top-left as 0xAARRGGBB.
    std::uint32_t PixelArgb(int x, int y) const;

private:
    int width_ = 0, height_ = 0;
    bool opaque_ = true;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace km::platform
