#include "platform/graphics/raster.h"

#include <unistd.h>

#include <atomic>
#include <new>

namespace km::platform {

namespace {

std::atomic<std::size_t> pictureByteLimit{0};
thread_local std::optional<RefusedPicture> lastRefused;

std::size_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return SIZE_MAX;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

}  // namespace

std::size_t PictureByteLimit() {
    const std::size_t limit = pictureByteLimit.load(std::memory_order_relaxed);
    if (limit != 0) return limit;
    static const std::size_t physical = PhysicalMemoryBytes();
    return physical;
}

void SetPictureByteLimit(std::size_t bytes) { pictureByteLimit.store(bytes, std::memory_order_relaxed); }

std::vector<std::uint8_t> AllocatePicture(int width, int height, std::size_t bytes) {
    try {
        if (bytes > PictureByteLimit()) throw std::bad_alloc();
        return std::vector<std::uint8_t>(bytes);
    } catch (const std::bad_alloc&) {
        lastRefused = RefusedPicture{width, height, bytes};
        throw;
    } catch (const std::length_error&) {
        lastRefused = RefusedPicture{width, height, bytes};
        throw std::bad_alloc();
    }
}

std::optional<RefusedPicture> LastRefusedPicture() { return lastRefused; }

void ForgetRefusedPicture() { lastRefused.reset(); }

Bitmap::Bitmap(int width, int height)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0),
      pixels_(AllocatePicture(width_, height_, static_cast<std::size_t>(width_) * height_ * 4)) {}

std::uint32_t Bitmap::PixelArgb(int x, int y) const {
    const std::uint8_t* p = Row(y) + x * 4;
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

}  // namespace km::platform
