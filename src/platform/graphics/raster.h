// Borrowed pixel memory and the decoded-picture type that the graphics layer draws from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>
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

/// A picture allocation that did not succeed: its size in pixels and bytes, and the pixel limit
/// it was over (0 when it was within the limit and memory ran out).
struct RefusedPicture {
    std::int64_t width = 0, height = 0;
    std::size_t bytes = 0;
    std::int64_t pixelLimit = 0;
    std::int64_t decoderPixels = 0;  // > 0: within the limit alone, over it with the decoder's own memory
};

/// The one budget for every picture the program holds, checked before anything is allocated:
/// decoded sources, resize targets, framed canvases, frame pieces and marks alike. A file or
/// option asking for more fails with its own message instead of exhausting memory; what one
/// conversion holds at a time is then a small multiple of the budget.
inline constexpr std::int64_t kDefaultPixelLimit = 300'000'000;
/// No side may be longer than this, whatever the budget: sizes stay far from int overflow.
inline constexpr int kMaxPictureSide = 30000;
/// The environment variable that overrides the budget for one process, in megapixels.
inline constexpr char kPixelLimitVariable[] = "KELVAMIRON_PIXEL_LIMIT";
/// The megapixels KELVAMIRON_PIXEL_LIMIT may hold: one pixel up to the stored setting's largest.
inline constexpr double kMinPixelLimitVariableMegapixels = 0.000001;
inline constexpr double kMaxPixelLimitVariableMegapixels = 100'000;
/// The budget in pixels: KELVAMIRON_PIXEL_LIMIT when it holds a number of megapixels within
/// the range above (fractions allowed), else what SetPixelLimit gave, else kDefaultPixelLimit.
std::int64_t PixelLimit();
/// What KELVAMIRON_PIXEL_LIMIT holds: unset (or empty), a budget, or a text that is none (a unit, "inf",
/// a number out of range), which counts as unset and which the front ends refuse with a message.
struct PixelLimitVariable {
    bool set = false;
    std::string text;
    std::optional<std::int64_t> pixels;  // the budget when the text is a number within range
    bool Invalid() const { return set && !pixels; }
};
PixelLimitVariable ReadPixelLimitVariable();
/// The budget KELVAMIRON_PIXEL_LIMIT sets, if it holds a valid number.
std::optional<std::int64_t> PixelLimitFromEnvironment();
/// Sets the budget for the whole process (the stored application setting); 0 puts the default back.
void SetPixelLimit(std::int64_t pixels);
/// True when width x height (64-bit, never overflowing) is a picture within kMaxPictureSide and
/// PixelLimit(). Sizes of zero or less are no picture: false.
bool FitsPixelLimit(std::int64_t width, std::int64_t height);
/// FitsPixelLimit for a picture about to be allocated: a refusal of a positive size is also
/// remembered as the calling thread's refused picture, so that the file fails with its reason.
bool AdmitPicture(std::int64_t width, std::int64_t height);

/// AdmitPicture for a picture whose decoder holds decoderBytesPerPixel of its own beside our 4
/// while decoding: the budget counts 4-byte pixels, so the decoder's bytes count as that many
/// pixels more. A refusal is remembered with those pixels in decoderPixels.
bool AdmitDecodedPicture(std::int64_t width, std::int64_t height, int decoderBytesPerPixel);

/// Gives memory of ZeroedAllocator back; a large block is given back on a thread of its own.
void ReleasePictureMemory(void* memory, std::size_t bytes) noexcept;

/// Hands out zeroed memory from calloc, which gets large blocks as fresh pages that are zero
/// already, and leaves value-initialised bytes alone: a picture's pages are first touched when
/// its rows are written, by passes that can stop between rows, rather than by one zero-fill
/// of hundreds of megabytes that nothing can interrupt. Giving hundreds of megabytes back
/// takes as long, so that happens beside the caller (ReleasePictureMemory).
template <typename T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t n) noexcept { ReleasePictureMemory(p, n * sizeof(T)); }
    template <typename U>
    void construct(U*) noexcept {}  // calloc made it zero
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator<U>&) noexcept { return true; }
};

/// The bytes of a picture.
using PictureBytes = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

/// Bytes one picture may take at most. Larger requests are refused before any memory is
/// touched: zero-filling an over-committed buffer could get the process killed instead.
/// The default is the computer's physical memory.
std::size_t PictureByteLimit();
/// Sets the limit for the whole process; 0 puts the default back.
void SetPictureByteLimit(std::size_t bytes);
/// Zero-filled bytes for a width x height picture. Throws std::bad_alloc when the picture is over
/// the pixel budget, the bytes are above the byte limit or memory runs out, and remembers the
/// refusal for the calling thread. An empty picture (a side of 0) gives no bytes.
PictureBytes AllocatePicture(int width, int height, std::size_t bytes);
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
    PictureBytes pixels_;
};

}  // namespace km::platform
