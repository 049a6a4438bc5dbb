// Budgets of threads for pixel work. A batch run has one of its jobs' size: its workers and
// the resampler's second band take their places from it, so a run of N jobs never has more
// than N threads working on pixels at once. Work outside any run (the preview, thumbnails)
// shares the process's own budget of one place per processor core.
#pragma once
#include <condition_variable>
#include <mutex>

namespace km::platform {

class PixelThreadPlace;

class PixelThreadBudget {
public:
    explicit PixelThreadBudget(int threads);  // at least 1
    PixelThreadBudget(const PixelThreadBudget&) = delete;
    PixelThreadBudget& operator=(const PixelThreadBudget&) = delete;

    /// Waits for a free place.
    PixelThreadPlace Take();
    /// A free place, or an empty one when every place is held.
    PixelThreadPlace TryTake();
    int Size() const { return size_; }
    int InUse() const;

    /// The budget of work outside any run: one place per processor core.
    static PixelThreadBudget& Process();

private:
    friend class PixelThreadPlace;
    void Release();

    const int size_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    int inUse_ = 0;
};

/// A place in a budget, held while the object lives.
class PixelThreadPlace {
public:
    PixelThreadPlace() = default;
    PixelThreadPlace(PixelThreadPlace&& other) noexcept : budget_(other.budget_) { other.budget_ = nullptr; }
    PixelThreadPlace& operator=(PixelThreadPlace&& other) noexcept;
    ~PixelThreadPlace() { Release(); }
    bool Held() const { return budget_ != nullptr; }
    void Release();

private:
    friend class PixelThreadBudget;
    explicit PixelThreadPlace(PixelThreadBudget* budget) : budget_(budget) {}
    PixelThreadBudget* budget_ = nullptr;
};

/// Marks the calling thread as working on pixels in a place of budget while it lives (the
/// place itself is held by whoever started the work).
class PixelThreadWork {
public:
    explicit PixelThreadWork(PixelThreadBudget& budget);
    ~PixelThreadWork();
    PixelThreadWork(const PixelThreadWork&) = delete;
    PixelThreadWork& operator=(const PixelThreadWork&) = delete;

private:
    PixelThreadBudget* before_;
};

/// The budget the calling thread works in, or null when it works in none.
PixelThreadBudget* CurrentPixelThreadBudget();

/// Threads working in a place of any budget now, and the most at once since the last
/// ResetPixelThreadsPeak (for tests and benchmarks).
int PixelThreadsAtWork();
int PixelThreadsPeak();
void ResetPixelThreadsPeak();

}  // namespace km::platform
