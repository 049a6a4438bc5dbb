// One budget of threads for pixel work in the whole process. The batch's workers and the
// resampler's second band take their places from it, so a run of N jobs never has more than
// N threads working on pixels at once.
#pragma once

namespace km::platform {

/// How many threads may work on pixels at once; the processor cores unless set.
int PixelThreadBudget();
/// Sets the budget (at least 1) until the object ends, then gives back the one before.
class ScopedPixelThreadBudget {
public:
    explicit ScopedPixelThreadBudget(int threads);
    ~ScopedPixelThreadBudget();
    ScopedPixelThreadBudget(const ScopedPixelThreadBudget&) = delete;
    ScopedPixelThreadBudget& operator=(const ScopedPixelThreadBudget&) = delete;

private:
    int before_;
};

/// A place in the budget for the calling thread, held while the object lives. A thread holds
/// at most one: a second one it takes is the place of a helper it is about to start.
class PixelThreadPlace {
public:
    /// Waits for a free place.
    static PixelThreadPlace Take();
    /// A free place, or an empty object when every place is held.
    static PixelThreadPlace TryTake();
    PixelThreadPlace() = default;
    PixelThreadPlace(PixelThreadPlace&& other) noexcept : held_(other.held_) { other.held_ = false; }
    PixelThreadPlace& operator=(PixelThreadPlace&& other) noexcept;
    ~PixelThreadPlace() { Release(); }
    bool Held() const { return held_; }
    void Release();

private:
    explicit PixelThreadPlace(bool held) : held_(held) {}
    bool held_ = false;
};

/// Places held now, and the most held at once since the last ResetPixelThreadsPeak.
int PixelThreadsInUse();
int PixelThreadsPeak();
void ResetPixelThreadsPeak();

/// True while the calling thread works in a place of the budget (see PixelThreadWork).
bool InPixelThreadPlace();
/// Marks the calling thread as working in a place it (or its starter) holds, while it lives.
class PixelThreadWork {
public:
    PixelThreadWork();
    ~PixelThreadWork();
    PixelThreadWork(const PixelThreadWork&) = delete;
    PixelThreadWork& operator=(const PixelThreadWork&) = delete;

private:
    bool before_;
};

}  // namespace km::platform
