// The single-image pipeline: one source photo in, one result picture out, with every
// option of ConversionOptions. Convert, preview and re-render modes share one path.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/convert_result.h"
#include "engine/exif_carry_over.h"
#include "engine/marks_stage.h"
#include "engine/run_observer.h"
#include "engine/stages/result_placement.h"
#include "imaging/photo_buffer.h"
#include "imaging/resize.h"
#include "metadata/photo_info.h"
#include "platform/cancel_token.h"
#include "platform/graphics/orientation.h"
#include "skins/frame_composition.h"
#include "skins/frame_skin.h"

namespace km::engine {

using platform::Orientation;

/// Counts finished stages of one file and drives the progress controls from them.
class StepProgress {
public:
    StepProgress(RunObserver* observer, const RunState& run, int stepsPerFile, int count, int index,
                 int* runBarPosition);
    /// One stage finished: moves the bars, the counter label and the caption.
    void Step(int stages = 1);
    void AddSteps(int extra) { steps_ += extra; }

private:
    RunObserver* observer_;
    const RunState& run_;
    int steps_;
    int count_, index_;
    int* runBarPosition_;  // the whole-run bar only moves upward; its position outlives the file
    float done_ = 0;
};

/// The state the pipeline keeps between calls (the main window's fields in the desktop program).
class Converter {
public:
    Converter(ConversionOptions& options, RunState& run) : options_(options), run_(run) {}

    struct Call {
        RunObserver* observer = nullptr;   // none: no progress window
        std::filesystem::path source;      // empty for re-render
        bool checkExisting = false;        // convert mode
        DuplicateMode duplicateMode = DuplicateMode::None;
        std::filesystem::path result;      // convert mode only
        int count = 0, index = 0;          // feed the whole-run progress only
        bool rerender = false;
        int* runBarPosition = nullptr;     // shared whole-run bar position, or none
        /// Set while Next Number holds for all: when result was taken by someone else before
        /// the finished file could be put there, gives the next free name (none: give up).
        std::function<std::optional<std::filesystem::path>(const std::filesystem::path& taken)> nextFreeResult;
        // Several files in work: the marks stage waits for its turn in list order (false:
        // cancelled while waiting) and hands the turn on, since a mark's corrections carry
        // over to the next file.
        std::function<bool()> awaitMarksTurn;
        std::function<void()> marksDone;
    };
    /// Runs the pipeline in the mode the call describes.
    ConvertResult ConvertOneFile(const Call& call);
    /// Writes the last result (the canvas, else the preview picture) as fileType (-1: the
    /// option); with carryExif a JPEG also gets the last rendered source's Exif. False when
    /// nothing could be written.
    bool SaveResult(const std::filesystem::path& result, int fileType, bool carryExif);
    /// The same for a given picture (the one a window shows) of the last rendered source.
    bool SaveResult(imaging::PhotoBuffer& picture, const std::filesystem::path& result, int fileType,
                    bool carryExif);

    /// What a preview keeps of its photo for re-rendering. A preview-mode call that gives no
    /// picture (cancelled, unreadable, too large) puts it back, so the photo shown before stays
    /// the one re-rendered and saved.
    struct KeptPreview {
        std::shared_ptr<const imaging::PhotoBuffer> photo;
        int sourceWidth = 0, sourceHeight = 0;
        bool isLandscape = true;
        Orientation autoTurn = Orientation::Normal;
        metadata::PhotoInfo photoInfo;
        std::filesystem::path file;
        imaging::MarkRectTable markRects{};
        imaging::Size canvasSize, photoSize;
        std::optional<skins::FramedPictureSize> framedSize;
    };
    KeptPreview Kept() const;
    void Restore(KeptPreview kept);

    // Read by the preview window and the batch run.
    int sourceWidth = 0, sourceHeight = 0;
    bool isLandscape = true;
    Orientation autoTurn = Orientation::Normal;  // the Exif orientation's; Normal when off or none
    // Resized photo before turns; preview only. Shared, never changed: a re-render on a worker
    // reads it while the window goes on.
    std::shared_ptr<const imaging::PhotoBuffer> cachedPhoto;
    std::optional<skins::FramedPictureSize> framedSize;  // with a frame and the kept length
    imaging::PhotoBuffer resultCanvas;                 // photo plus frame, marks drawn into it
    imaging::PhotoBuffer previewPicture;
    imaging::Size canvasSize, photoSize;
    std::filesystem::path lastRenderedFile;
    Orientation previewTurn = Orientation::Normal;  // the preview's rotate buttons, after every other turn
    /// Adds a clockwise turn by angleDegrees (counted in quarters) to previewTurn.
    void TurnPreview(int angleDegrees) { previewTurn = platform::Then(previewTurn, platform::TurnBy(angleDegrees)); }
    MarkResizeRequest markResizeRequest;  // the preview's size change for one mark
    imaging::MarkRectTable markRects{};   // where each mark was drawn, for dragging in the preview
    bool marksOffsetsReset = false;       // a mark lay off the canvas and was put back at its anchor
    bool previewInProgress = false; // a rendering for the preview window runs to its end
    bool lastSaveFailed = false;    // the result file of the last convert-mode call was not written
    std::error_code lastWriteError; // why, when the system said
    std::filesystem::path lastResult;  // where the last convert-mode call put its result file
    // Why the last call gave no result, the picture that did not fit in memory (OutOfMemory),
    // and the marks it had to leave out; the run turns them into messages.
    FileProblem lastProblem = FileProblem::None;
    std::optional<platform::RefusedPicture> lastRefusedPicture;
    std::vector<MarkWarning> markWarnings;
    metadata::PhotoInfo photoInfo;  // the current photo's metadata (and the reader's cache)
    std::optional<skins::FrameSkin> frameSkin;  // the skin of options.frameIndex (>= 1), if any
    skins::FrameBitmapCache frameBitmaps;       // decoded frame bitmaps, kept across a batch
    bool allowReducedDecoding = true;  // big JPEGs may decode at 1/2..1/8 scale for strong reductions

private:
    ConvertResult Convert(const Call& call);
    ConvertResult Run(const Call& call, StepProgress& progress);
    ConvertResult Fail(FileProblem problem, ConvertResult code);
    /// Writes the finished canvas and puts it at the call's result (or the next free name);
    /// nothing when that went as the earlier answer said, else the file's new result code.
    std::optional<ConvertResult> SaveAndPlace(const Call& call, ConvertResult& kept);
    PlacementRequest Placement(const Call& call) const;
    bool HasFrame() const { return frameSkin.has_value() && options_.frameIndex >= 1; }
    bool KeepsLengthWithFrame() const { return HasFrame() && options_.keepResizeValue; }
    std::optional<skins::FramedPictureSize> FramedSize(int width, int height) const;
    /// Sets framedSize when the length is kept with a frame; false when the frame leaves no room.
    bool PrepareFramedSize();
    /// Every turn this call makes as one: automatic, then chosen, then the preview's.
    Orientation TurnOf() const;
    bool TurnsOnItsSide() const;
    imaging::Size TargetSize(int width, int height) const;
    bool Cancelled() const;
    /// What long pixel passes ask between rows; never set while a preview renders to its end.
    platform::CancelToken PassCancel() const;
    void Turn(imaging::PhotoBuffer& photo) const;
    void ReleaseWork();
    CarryOverOptions CarryOver() const;

    ConversionOptions& options_;
    RunState& run_;
    bool frameEnlarged_ = false;  // frameSkin holds photo-print pieces until the call ends
};

/// True when one of the four text marks is switched on.
bool AnyTextMarkEnabled(const ConversionOptions& options);
/// True when an enabled custom text mark asks for the lens ("[E7]", "[E7-1]" … "[E7-3]").
bool NeedsLensLookup(const ConversionOptions& options);
/// True when the result name holds a running number, so Next Number can find a free name.
bool NextNumberAllowed(const ConversionOptions& options);

}  // namespace km::engine
