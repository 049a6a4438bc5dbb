// Lets a long pixel pass stop early when the user cancels: passes ask Requested() between
// blocks of rows, so Cancel is seen within milliseconds even on a very large photo.
#pragma once
#include <atomic>

namespace km::platform {

/// A view of a cancel flag owned by someone else (the run state); the default never cancels.
class CancelToken {
public:
    CancelToken() = default;
    explicit CancelToken(const std::atomic<int>* flag) : flag_(flag) {}
    bool Requested() const { return flag_ != nullptr && flag_->load(std::memory_order_relaxed) != 0; }

private:
    const std::atomic<int>* flag_ = nullptr;
};

}  // namespace km::platform
