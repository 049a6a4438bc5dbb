#include "platform/graphics/raster.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string_view>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace km::platform {

namespace {

std::atomic<std::size_t> pictureByteLimit{0};
std::atomic<std::int64_t> pixelLimit{0};
thread_local std::optional<RefusedPicture> lastRefused;

std::size_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return SIZE_MAX;
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

// Megapixels as a decimal number within the range; nothing for any other text. from_chars, as
// the C locale of a Qt program may want a decimal comma.
std::optional<std::int64_t> ParseMegapixels(std::string_view text) {
    double megapixels = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, megapixels, std::chars_format::general);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(megapixels) ||
        megapixels < kMinPixelLimitVariableMegapixels || megapixels > kMaxPixelLimitVariableMegapixels)
        return std::nullopt;
    return std::max<std::int64_t>(1, std::llround(megapixels * 1e6));
}

// One thread gives large blocks back, each a moment after it was dropped. While the kernel
// unmaps a block, other threads of the process wait for it on every page fault and mapping
// (a thread per block would wait to map its stack), so the unmapping is kept out of the way
// of the few milliseconds in which a cancelled run winds up.
class Releaser {
public:
    Releaser() {
        try {
            std::thread([this] { Loop(); }).detach();
            running_ = true;
        } catch (const std::system_error&) {
            running_ = false;
        }
    }
    bool Take(void* memory) noexcept {
        if (!running_) return false;
        try {
            const std::lock_guard lock(mutex_);
            queue_.push_back({memory, std::chrono::steady_clock::now() + kDelay});
        } catch (const std::bad_alloc&) {
            return false;
        }
        wake_.notify_one();
        return true;
    }

private:
    struct Block {
        void* memory;
        std::chrono::steady_clock::time_point due;
    };
    static constexpr std::chrono::milliseconds kDelay{250};

    void Loop() {
        for (;;) {
            Block block{};
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                block = queue_.front();
                queue_.pop_front();
            }
            std::this_thread::sleep_until(block.due);
            std::free(block.memory);
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Block> queue_;
    bool running_ = false;
};

// Never destroyed: its thread waits on it until the process ends.
Releaser& TheReleaser() {
    static Releaser* releaser = new Releaser();
    return *releaser;
}

}  // namespace

PixelLimitVariable ReadPixelLimitVariable() {
    const char* text = std::getenv(kPixelLimitVariable);
    if (text == nullptr || *text == '\0') return {};  // set empty: a common way to unset it
    PixelLimitVariable variable{true, text, ParseMegapixels(text)};
    return variable;
}

std::optional<std::int64_t> PixelLimitFromEnvironment() { return ReadPixelLimitVariable().pixels; }

std::int64_t PixelLimit() {
    if (const auto fromEnvironment = PixelLimitFromEnvironment()) return *fromEnvironment;
    const std::int64_t stored = pixelLimit.load(std::memory_order_relaxed);
    return stored > 0 ? stored : kDefaultPixelLimit;
}

void SetPixelLimit(std::int64_t pixels) { pixelLimit.store(pixels > 0 ? pixels : 0, std::memory_order_relaxed); }

bool FitsPixelLimit(std::int64_t width, std::int64_t height) {
    // Sides first: within them the product cannot overflow.
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= PixelLimit();
}

bool AdmitPicture(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return false;
    if (FitsPixelLimit(width, height)) return true;
    const std::int64_t limit = PixelLimit();
    const std::uint64_t bytes = width <= kMaxPictureSide && height <= kMaxPictureSide
                                    ? static_cast<std::uint64_t>(width * height) * 4
                                    : UINT64_MAX;
    lastRefused = RefusedPicture{width, height, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX)), limit};
    return false;
}

bool AdmitDecodedPicture(std::int64_t width, std::int64_t height, int decoderBytesPerPixel) {
    if (!AdmitPicture(width, height)) return false;
    // Within the side limit: the products stay far from overflow.
    const std::int64_t bytes = width * height * (4 + std::max(decoderBytesPerPixel, 0));
    const std::int64_t counted = (bytes + 3) / 4;
    const std::int64_t limit = PixelLimit();
    if (counted <= limit) return true;
    lastRefused = RefusedPicture{width, height, static_cast<std::size_t>(bytes), limit, counted};
    return false;
}

std::size_t PictureByteLimit() {
    const std::size_t limit = pictureByteLimit.load(std::memory_order_relaxed);
    if (limit != 0) return limit;
    static const std::size_t physical = PhysicalMemoryBytes();
    return physical;
}

void SetPictureByteLimit(std::size_t bytes) { pictureByteLimit.store(bytes, std::memory_order_relaxed); }

PictureBytes AllocatePicture(int width, int height, std::size_t bytes) {
    if (width <= 0 || height <= 0) return {};
    if (!AdmitPicture(width, height)) throw std::bad_alloc();
    try {
        if (bytes > PictureByteLimit()) throw std::bad_alloc();
        return PictureBytes(bytes);
    } catch (const std::bad_alloc&) {
        lastRefused = RefusedPicture{width, height, bytes, 0};
        throw;
    } catch (const std::length_error&) {
        lastRefused = RefusedPicture{width, height, bytes, 0};
        throw std::bad_alloc();
    }
}

void ReleasePictureMemory(void* memory, std::size_t bytes) noexcept {
    // Unmapping a few hundred megabytes can take a fifth of a second; a cancelled run or the
    // next file need not wait for it.
    constexpr std::size_t kReleasedAside = std::size_t{32} << 20;
    if (memory != nullptr && bytes >= kReleasedAside && TheReleaser().Take(memory)) return;
    std::free(memory);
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
