/*
 * Budgets count held places under their own mutex: Take waits on a condition variable until a
 * place is free, TryTake returns an empty place instead, and a place gives itself back when
 * released, moved over or destroyed. Apart from that, a thread-local pointer names the budget the
 * calling thread works in, and process-wide counters under another mutex track threads at work and
 * their peak.
 */
#include "platform/pixel_threads.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace km::platform {

namespace {

thread_local PixelThreadBudget* currentBudget = nullptr;

std::mutex countMutex;
int atWork = 0;
int peak = 0;

}  // namespace

PixelThreadBudget::PixelThreadBudget(int threads) : size_(std::max(1, threads)) {}

PixelThreadPlace PixelThreadBudget::Take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return inUse_ < size_; });
    ++inUse_;
    return PixelThreadPlace(this);
}

PixelThreadPlace PixelThreadBudget::TryTake() {
    const std::lock_guard lock(mutex_);
    if (inUse_ >= size_) return {};
    ++inUse_;
    return PixelThreadPlace(this);
}

int PixelThreadBudget::InUse() const {
    const std::lock_guard lock(mutex_);
    return inUse_;
}

void PixelThreadBudget::Release() {
    {
        const std::lock_guard lock(mutex_);
        --inUse_;
    }
    // One freed place wakes one waiting Take, whose predicate rechecks the count under the lock.
    freed_.notify_one();
}

PixelThreadBudget& PixelThreadBudget::Process() {
    // hardware_concurrency may report 0 when unknown; the constructor's floor of one still gives a
    // usable budget.
    static PixelThreadBudget budget(static_cast<int>(std::thread::hardware_concurrency()));
    return budget;
}

PixelThreadPlace& PixelThreadPlace::operator=(PixelThreadPlace&& other) noexcept {
    if (this != &other) {
        // The place already held is given back first, so moving onto a held place does not leak
        // it.
        Release();
        budget_ = other.budget_;
        other.budget_ = nullptr;
    }
    return *this;
}

void PixelThreadPlace::Release() {
    if (budget_ == nullptr) return;
    PixelThreadBudget* budget = budget_;
    budget_ = nullptr;
    budget->Release();
}

// Saving the previous budget lets PixelThreadWork objects nest on one thread: each destructor
// restores what was current before it.
PixelThreadWork::PixelThreadWork(PixelThreadBudget& budget) : before_(currentBudget) {
    currentBudget = &budget;
    const std::lock_guard lock(countMutex);
    peak = std::max(peak, ++atWork);
}

PixelThreadWork::~PixelThreadWork() {
    currentBudget = before_;
    const std::lock_guard lock(countMutex);
    --atWork;
}

PixelThreadBudget* CurrentPixelThreadBudget() { return currentBudget; }

int PixelThreadsAtWork() {
    const std::lock_guard lock(countMutex);
    return atWork;
}

int PixelThreadsPeak() {
    const std::lock_guard lock(countMutex);
    return peak;
}

void ResetPixelThreadsPeak() {
    const std::lock_guard lock(countMutex);
    // The peak restarts from the threads at work now, not from zero, so it never reads below the
    // current count.
    peak = atWork;
}

}  // namespace km::platform
