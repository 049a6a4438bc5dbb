// The batch run: walks the file list in order, names each result, asks about existing
// files through the front end, converts, and writes the HTML page. Engine code with no UI:
// a front end runs it on a worker thread and implements RunObserver.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/pipeline.h"
#include "engine/run_observer.h"

namespace km::engine {

/// What a run did, for the front end's closing words.
struct RunSummary {
    int converted = 0;  // counted as converted (and listed on the HTML page)
    int kept = 0;       // existing results left as they were
    std::vector<std::filesystem::path> unreadable;     // skipped: cannot be read or decoded
    std::vector<std::filesystem::path> sameAsSource;   // skipped: the result would replace the source
    std::vector<std::filesystem::path> writeFailed;    // converted but the result could not be written
};

/// The warning that stops Convert before anything starts, or none.
std::optional<std::string_view> CheckBeforeConvert(const ConversionOptions& options, int fileCount);

/// True when result names the source file itself (same path, or the same file on disk).
bool IsSameFile(const std::filesystem::path& source, const std::filesystem::path& result);

class BatchRun {
public:
    BatchRun(ConversionOptions& options, Converter& converter, RunState& run, RunObserver* observer)
        : options_(options), converter_(converter), run_(run), observer_(observer) {}

    /// The conversion worker: converts every file of the list in order.
    void Run(const std::vector<std::filesystem::path>& files);
    /// The preview worker: renders one file (none: nothing selected) in preview mode.
    void RunPreview(const std::optional<std::filesystem::path>& file);

    const RunSummary& Summary() const { return summary_; }

private:
    ConvertResult ConvertTo(const std::filesystem::path& source, const std::filesystem::path& result,
                            DuplicateMode mode, int count, int index);
    std::filesystem::path NextFreePath(const std::filesystem::path& first,
                                       const std::filesystem::path& source, int& number) const;
    void ShowPlainCaption();

    ConversionOptions& options_;
    Converter& converter_;
    RunState& run_;
    RunObserver* observer_;
    RunSummary summary_;
    int runBarPosition_ = 0;
};

}  // namespace km::engine
