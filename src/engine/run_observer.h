// How the engine talks to a front end during a run: progress controls, caption, the
// duplicate question and the end of the run. The Qt windows and the command line implement it.
#pragma once
#include <atomic>
#include <string>
#include <string_view>

#include "engine/convert_result.h"

namespace km::engine {

/// Called on the worker thread. Every method but AskDuplicate has a do-nothing default.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void SetFileProgress(int percent) {}           // progress bar of the current file
    virtual void SetRunProgress(int percent) {}            // progress bar of the whole run
    virtual void SetResultName(std::string_view name) {}   // label: result file name
    virtual void SetCounterText(std::string_view text) {}  // label: "[i / n] (p%) in progress.."
    virtual void SetCaption(std::string_view caption) {}   // main window caption
    /// Blocks until the user answers the duplicate question with message as its text.
    virtual DuplicateDecision AskDuplicate(std::string_view message) = 0;
    virtual void RunFinished() {}                          // closes the progress window
};

/// State shared between the front end and the worker. The front end sets cancelRequested.
struct RunState {
    std::atomic<int> cancelRequested{0};
    std::atomic<int> runStatus{0};  // 0 running, 5 cancelled, 6 out of memory, 8 preview unreadable
    int duplicateDecision = 0;
    std::string duplicateMessage;
    bool CancelRequested() const { return cancelRequested.load(std::memory_order_relaxed) != 0; }
};

}  // namespace km::engine
