// One conversion run for every front end. The window and the command line hand it the file
// list, the options and an observer; every check, count and message of a run is made here,
// so both front ends convert, refuse and report alike.
//
// Threads: Convert and Preview block and run on the calling thread, which should be a worker
// of the front end's choosing; the observer is called on that thread (see run_observer.h).
// RequestCancel may be called from any thread. One ConversionRun converts one list at a time.
#pragma once
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/batch_run.h"
#include "engine/conversion_options.h"
#include "engine/pipeline.h"
#include "engine/run_observer.h"
#include "skins/skin_catalogue.h"

namespace km::engine {

/// At program start, before the catalogue is loaded: the skin folder of programFolder, its
/// thumbnail folder and the folder of enlarged frames (failures ignored, as every folder creation).
void PrepareProgramFolders(const std::filesystem::path& programFolder);

/// Why a run must not start: the option field at fault, spelt as the option field table
/// spells it ("resizeLength"; empty for the file list), and the warning in the UI language.
struct StartProblem {
    std::string field;
    std::string message;
};

/// The first reason that makes a run meaningless, or nothing when it may start. A frameFile
/// is looked up in catalogue as FindStoredSkin does (no catalogue: any frameFile is refused).
std::optional<StartProblem> CheckRunStart(const ConversionOptions& options, int fileCount,
                                          const skins::SkinCatalogue* catalogue,
                                          const std::filesystem::path& skinFolder);

/// A skin of the catalogue chosen by a frameFile value.
struct SkinChoice {
    int frameIndex = 0;     // 0: "No Frame"
    std::string frameFile;  // the chosen skin's definition path; empty for "No Frame"
    bool found = true;      // false: frameFile named a skin the catalogue does not hold
};
/// The entry frameFile names: a definition path, or a name in skinFolder (".ini" may be left
/// out), compared regardless of case. Empty frameFile: "No Frame", found.
SkinChoice FindStoredSkin(const skins::SkinCatalogue& catalogue, const std::string& frameFile,
                          const std::filesystem::path& skinFolder);
/// After the catalogue is loaded or rebuilt: selects the stored skin (frameIndex, frameFile
/// as its full path), or clears it to "No Frame" when the catalogue lacks it. False when the
/// stored skin was cleared.
bool SelectStoredSkin(ConversionOptions& options, const skins::SkinCatalogue& catalogue,
                      const std::filesystem::path& skinFolder);

/// What a run came to.
struct RunOutcome {
    std::optional<StartProblem> refused;  // set: nothing started, nothing was written
    RunSummary summary;
};

/// "converted %d, kept %d, unreadable %d, same as source %d, failed %d" in the UI language;
/// extraUnreadable counts files the front end could not even put on the list.
std::string SummaryText(const RunSummary& summary, int extraUnreadable = 0);
/// Where the results went: "results in FOLDER", or for several folders their count and
/// common parent; empty when nothing was converted.
std::string ResultFoldersText(const RunSummary& summary);

class PreviewRendering;

class ConversionRun {
public:
    /// options and catalogue must outlive the run. options are read, and the pipeline's mark
    /// corrections are written back into them; catalogue is where frameFile is looked up (may
    /// be null when no frame is chosen), skinFolder resolves bare skin names (empty: the
    /// program's skin folder).
    explicit ConversionRun(ConversionOptions& options, const skins::SkinCatalogue* catalogue = nullptr,
                           std::filesystem::path skinFolder = {});

    /// The conversion worker: refuses a meaningless start (outcome.refused, observer not
    /// called), else converts every file (control.jobs at once, as if in list order), asking,
    /// reporting and counting through observer. A new call clears an earlier cancel.
    RunOutcome Convert(const std::vector<std::filesystem::path>& files, RunObserver& observer,
                       const RunControl& control = {});
    /// The preview worker: renders file in preview mode into Pipeline().previewPicture (none:
    /// nothing selected, counted as cancelled). State().runStatus tells the preview window
    /// what happened (0, 5 cancelled, 8 unreadable); the file's outcome is told as in Convert.
    RunOutcome Preview(const std::optional<std::filesystem::path>& file, RunObserver& observer);
    /// The preview's quick re-render on the calling thread: the photo kept by the last
    /// Preview (decoded and resized) goes through turns, effects, frame and marks again with
    /// the options and frame as they are now. NotBatch when no preview was made; Skipped when
    /// frameFile names no skin of the catalogue or the frame leaves no room.
    ConvertResult Rerender();

    /// Any thread, also a signal handler (one atomic store): stop at the next check.
    void RequestCancel() noexcept { state_.cancelRequested.store(1, std::memory_order_relaxed); }
    /// The run state: runStatus after a call; a progress window may set cancelRequested itself.
    RunState& State() { return state_; }
    const RunState& State() const { return state_; }
    /// The pipeline state kept between calls (preview picture, cached photo, mark
    /// rectangles, preview rotation) for the preview window's re-render.
    Converter& Pipeline() { return converter_; }
    const Converter& Pipeline() const { return converter_; }
    /// Makes a finished rendering (PreviewRendering) the preview's: its picture, its mark
    /// rectangles and warnings, and the mark corrections it made, written into the options.
    void TakeRendering(PreviewRendering& rendering);

private:
    friend class PreviewRendering;
    std::optional<StartProblem> PrepareSkin();

    ConversionOptions& options_;
    const skins::SkinCatalogue* catalogue_;
    std::filesystem::path skinFolder_;
    RunState state_;
    Converter converter_;
};

/// One re-render of the photo the last preview kept, apart from the run that kept it: it owns
/// a copy of the options and of what the preview kept (the photo itself is shared and never
/// changed), so a worker may render while the window goes on changing options. The window
/// hands it to ConversionRun::TakeRendering only when no newer change came meanwhile.
class PreviewRendering {
public:
    /// On the thread that owns from and options. A scale below 1 makes a quick look, only for
    /// the eye: the kept photo shrunk by scale goes through the same stages, mark sizes and
    /// offsets shrunk alike so that the marks sit where the whole picture has them. A quick
    /// look is never taken (TakeRendering) nor saved.
    PreviewRendering(const ConversionRun& from, const ConversionOptions& options, double scale = 1.0);
    PreviewRendering(const PreviewRendering&) = delete;
    PreviewRendering& operator=(const PreviewRendering&) = delete;
    /// Any thread, once: what ConversionRun::Rerender would give.
    ConvertResult Render();
    /// Any thread: the rendering stops at its next check and gives Cancelled.
    void Cancel() noexcept;
    bool CancelRequested() const noexcept { return cancelled_.load(); }
    const Converter& Pipeline() const { return run_.Pipeline(); }
    const ConversionOptions& Options() const { return options_; }
    /// Pixels of this rendering per pixel of the whole picture: 1, or a quick look's scale.
    double Scale() const { return scale_; }

private:
    friend class ConversionRun;
    double scale_ = 1.0;
    ConversionOptions options_;
    ConversionRun run_;
    MarkResizeRequest askedResize_;  // the request as it was when the rendering was made
    std::atomic<bool> cancelled_{false};
};

/// The scale of a quick look that fits the picture kept by run's last preview into bound
/// (pixels, either way round): below 1 only when that picture is larger. 1 when no quick look
/// is worth making: nothing kept, a picture that fits, or a frame that keeps the length (its
/// sizes are worked out from the source's).
double QuickLookScale(const ConversionRun& run, const ConversionOptions& options, int boundWidth, int boundHeight);

}  // namespace km::engine
