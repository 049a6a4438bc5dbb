#include "platform/pixel_threads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace km::platform {

namespace {

struct Budget {
    std::mutex mutex;
    std::condition_variable freed;
    int size = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    int inUse = 0;
    int peak = 0;
};

Budget& TheBudget() {
    static Budget budget;
    return budget;
}

thread_local bool inPlace = false;

}  // namespace

int PixelThreadBudget() {
    Budget& b = TheBudget();
    const std::lock_guard lock(b.mutex);
    return b.size;
}

ScopedPixelThreadBudget::ScopedPixelThreadBudget(int threads) {
    Budget& b = TheBudget();
    {
        const std::lock_guard lock(b.mutex);
        before_ = b.size;
        b.size = std::max(1, threads);
    }
    b.freed.notify_all();
}

ScopedPixelThreadBudget::~ScopedPixelThreadBudget() {
    Budget& b = TheBudget();
    {
        const std::lock_guard lock(b.mutex);
        b.size = before_;
    }
    b.freed.notify_all();
}

PixelThreadPlace PixelThreadPlace::Take() {
    Budget& b = TheBudget();
    std::unique_lock lock(b.mutex);
    b.freed.wait(lock, [&b] { return b.inUse < b.size; });
    b.peak = std::max(b.peak, ++b.inUse);
    return PixelThreadPlace(true);
}

PixelThreadPlace PixelThreadPlace::TryTake() {
    Budget& b = TheBudget();
    const std::lock_guard lock(b.mutex);
    if (b.inUse >= b.size) return {};
    b.peak = std::max(b.peak, ++b.inUse);
    return PixelThreadPlace(true);
}

PixelThreadPlace& PixelThreadPlace::operator=(PixelThreadPlace&& other) noexcept {
    if (this != &other) {
        Release();
        held_ = other.held_;
        other.held_ = false;
    }
    return *this;
}

void PixelThreadPlace::Release() {
    if (!held_) return;
    held_ = false;
    Budget& b = TheBudget();
    {
        const std::lock_guard lock(b.mutex);
        --b.inUse;
    }
    b.freed.notify_one();
}

int PixelThreadsInUse() {
    Budget& b = TheBudget();
    const std::lock_guard lock(b.mutex);
    return b.inUse;
}

int PixelThreadsPeak() {
    Budget& b = TheBudget();
    const std::lock_guard lock(b.mutex);
    return b.peak;
}

void ResetPixelThreadsPeak() {
    Budget& b = TheBudget();
    const std::lock_guard lock(b.mutex);
    b.peak = b.inUse;
}

bool InPixelThreadPlace() { return inPlace; }

PixelThreadWork::PixelThreadWork() : before_(inPlace) { inPlace = true; }

PixelThreadWork::~PixelThreadWork() { inPlace = before_; }

}  // namespace km::platform
