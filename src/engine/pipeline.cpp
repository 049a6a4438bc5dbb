/*
 * Runs one photo through the conversion stages, either for a batch or for the preview.
 * ConvertOneFile calls Convert, which resets the per-call report fields, sets up a StepProgress,
 * calls Run and catches out-of-memory. Run reads the metadata, probes the source and decodes it at
 * its target size, then turns it and applies effects, crop, frame and marks. At the end it either
 * saves and places the result (checkExisting) or keeps it as previewPicture. A fresh preview keeps
 * the resized but not yet turned photo in cachedPhoto, so a rerender call starts from it and
 * repeats only the turn and the later stages. A cancel request is honoured only outside a preview.
 */
#include "engine/pipeline.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

#include "engine/effects_stage.h"
#include "engine/exif_carry_over.h"
#include "engine/image_io.h"
#include "engine/marks_stage.h"
#include "engine/output_naming.h"
#include "engine/stages/crop_stage.h"
#include "engine/stages/decode_stage.h"
#include "engine/stages/frame_stage.h"
#include "engine/stages/resize_stage.h"
#include "engine/stages/result_placement.h"
#include "imaging/box_resample.h"
#include "imaging/orientation.h"
#include "skins/skin_folder.h"
#include "metadata/photo_metadata_reader.h"
#include "platform/regular_file.h"

namespace km::engine {

namespace {

bool CanOpenForReading(const std::filesystem::path& path) {
    return platform::CanReadRegularFile(path);
}

// The stored rotation option: 90, 180 or 270 degrees clockwise, 1 mirror, 2 flip.
Orientation ChosenTurn(const ConversionOptions& options) {
    // Values 1 and 2 mean mirror and flip. Any other value below 90 gives no turn.
    if (!options.rotateEnabled) return Orientation::Normal;
    if (options.rotation >= 90) return platform::TurnBy(options.rotation);
    if (options.rotation == 1) return Orientation::Mirror;
    if (options.rotation == 2) return Orientation::Flip;
    return Orientation::Normal;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view token) {
    // Bytes are lowered through unsigned char so that characters above 127 never reach tolower as
    // negative values.
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), token.begin(), token.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

}  // namespace

bool AnyTextMarkEnabled(const ConversionOptions& options) {
    // Only the odd mark slots 1, 3, 5 and 7 are looked at; NeedsLensLookup walks the same slots.
    for (int i = 1; i < ConversionOptions::kMarkCount; i += 2) {
        if (options.markEnabled[i]) return true;
    }
    return false;
}

bool NeedsLensLookup(const ConversionOptions& options) {
    for (int i = 1; i < ConversionOptions::kMarkCount; i += 2) {
        // Only the source texts of enabled marks whose markTextClass is 0 are searched. The tokens
        // match in any case, so "[e7]" counts.
        if (!options.markEnabled[i] || options.marks[i].markTextClass != 0) continue;
        const std::string text = options.marks[i].SourceAnsi();
        for (const std::string_view token : {"[E7]", "[E7-1]", "[E7-2]", "[E7-3]"}) {
            if (ContainsIgnoringCase(text, token)) return true;
        }
    }
    return false;
}

bool NextNumberAllowed(const ConversionOptions& options) {
    // The next free numbered name is offered only when renaming is on and the scheme holds a
    // running number. Placement passes this to PlaceResult.
    return options.renameFiles != 0 && SchemeHasNumber(options.namingScheme);
}

StepProgress::StepProgress(RunObserver* observer, const RunState& run, int stepsPerFile, int count,
                           int index, int* runBarPosition)
    : observer_(observer), run_(run), steps_(std::max(stepsPerFile, 1)), count_(count),
      index_(index), runBarPosition_(runBarPosition) {}

void StepProgress::Step(int stages) {
    // Nothing is reported once a cancel has been requested, so the bars stay where they stood.
    if (observer_ == nullptr || run_.CancelRequested()) return;
    done_ += static_cast<float>(stages);
    // Example: 10 steps per file with 5 done, for file index 1 of 4. The file bar shows 50, and
    // the overall value is (1/4 + 0.5/4) * 100 = 37.
    const float share = done_ / static_cast<float>(steps_);
    observer_->SetFileProgress(index_, std::min(static_cast<int>(share * 100), 100));
    // A count of 0 or less reports only the file bar.
    if (count_ <= 0) return;
    const int overall = std::min(
        static_cast<int>((static_cast<float>(index_) / count_ + share / count_) * 100), 100);
    int shown = overall;
    // With runBarPosition, the shown value never falls below what the run bar has already reached,
    // and the run bar is only sent when it grows.
    if (runBarPosition_ != nullptr) {
        shown = std::max(*runBarPosition_, overall);
        if (shown > *runBarPosition_) {
            *runBarPosition_ = shown;
            observer_->SetRunProgress(shown);
        }
    }
    observer_->SetPosition({index_, count_, shown});
    if (shown >= 1 && shown <= 100) observer_->SetCaptionPercent(shown);
}

// Kept and Restore copy the same eleven members: the preview state that a preview step without a
// picture must not lose.
Converter::KeptPreview Converter::Kept() const {
    return {cachedPhoto, sourceWidth, sourceHeight, isLandscape, autoTurn,  photoInfo,
            lastRenderedFile, markRects, canvasSize, photoSize,   framedSize};
}

void Converter::Restore(KeptPreview kept) {
    cachedPhoto = std::move(kept.photo);
    sourceWidth = kept.sourceWidth;
    sourceHeight = kept.sourceHeight;
    isLandscape = kept.isLandscape;
    autoTurn = kept.autoTurn;
    photoInfo = std::move(kept.photoInfo);
    lastRenderedFile = std::move(kept.file);
    markRects = kept.markRects;
    canvasSize = kept.canvasSize;
    photoSize = kept.photoSize;
    framedSize = std::move(kept.framedSize);
}

ConvertResult Converter::ConvertOneFile(const Call& call) {
    // A preview step that gives no picture leaves the photo shown before re-renderable.
    const bool previewMode = !call.rerender && !call.checkExisting;
    std::optional<KeptPreview> before;
    if (previewMode && cachedPhoto) before = Kept();
    ConvertResult result = Convert(call);
    // Any result other than Converted, such as Cancelled or Skipped, puts the earlier photo's
    // state back so that a rerender still draws it.
    if (before && result != ConvertResult::Converted) Restore(std::move(*before));
    return result;
}

ConvertResult Converter::Convert(const Call& call) {
    // Extra steps this call adds live in its own counter, so stepsPerFile is never disturbed.
    StepProgress progress(call.observer, run_, options_.stepsPerFile, call.count, call.index,
                          call.runBarPosition);
    // A rerender keeps the last save report and result; a fresh call clears them.
    if (!call.rerender) {
        lastSaveFailed = false;
        lastWriteError.clear();
        lastResult.clear();
    }
    lastProblem = FileProblem::None;
    lastRefusedPicture.reset();
    markWarnings.clear();
    // Clearing the platform's record of a refused picture means Fail and Run only see refusals
    // made during this call.
    platform::ForgetRefusedPicture();
    // A frame enlarged for photo-print mode holds for this call only, whichever way it ends.
    const auto restoreFrame = [this] {
        if (frameEnlarged_ && frameSkin) skins::RestoreFramePieces(*frameSkin);
        frameEnlarged_ = false;
    };
    try {
        // restoreFrame runs both on a normal return and on out-of-memory, so an enlarged frame is
        // undone on either path.
        const ConvertResult result = Run(call, progress);
        restoreFrame();
        // A cancel that comes with no earlier problem is recorded as FileProblem::Cancelled.
        if (result == ConvertResult::Cancelled && lastProblem == FileProblem::None) lastProblem = FileProblem::Cancelled;
        return result;
    } catch (const std::bad_alloc&) {
        restoreFrame();
        // Dropping the cached photo and the canvas frees their memory before the failure is
        // reported.
        ReleaseWork();
        return Fail(FileProblem::OutOfMemory, ConvertResult::OutOfMemory);
    }
}

ConvertResult Converter::Fail(FileProblem problem, ConvertResult code) {
    lastProblem = problem;
    // A memory refusal whose record carries a positive pixelLimit is reported as OverPixelLimit
    // instead of OutOfMemory.
    if (problem == FileProblem::OutOfMemory) {
        lastRefusedPicture = platform::LastRefusedPicture();
        if (lastRefusedPicture && lastRefusedPicture->pixelLimit > 0) lastProblem = FileProblem::OverPixelLimit;
    }
    return code;
}

CarryOverOptions Converter::CarryOver() const {
    // The page shows "keep" whenever a resolution is not chosen, whatever was stored.
    return {options_.noExif == 0, options_.setDpi ? options_.dpiChoice : 0, options_.noAutoRotate != 0,
            options_.removeLocation != 0};
}

bool Converter::SaveResult(const std::filesystem::path& result, int fileType, bool carryExif) {
    // Falls back to previewPicture when resultCanvas is empty, as it is after a batch save.
    return SaveResult(resultCanvas.IsEmpty() ? previewPicture : resultCanvas, result, fileType, carryExif);
}

bool Converter::SaveResult(imaging::PhotoBuffer& picture, const std::filesystem::path& result, int fileType,
                           bool carryExif) {
    // -1 means the options' file type. Exif is carried only into JPEG (fileType 0), only when
    // carryExif asks for it, and it is read from lastRenderedFile.
    if (fileType == -1) fileType = options_.fileType;
    const ExifCarry carry{lastRenderedFile, CarryOver(), &photoInfo};
    return SaveResultImage(picture, result, fileType, options_.jpegQuality, {},
                           carryExif && fileType == 0 ? &carry : nullptr);
}

// During a preview, a run's cancel request is ignored. PassCancel hands lower stages an empty
// token for the same case.
bool Converter::Cancelled() const { return run_.CancelRequested() && !previewInProgress; }

platform::CancelToken Converter::PassCancel() const {
    return previewInProgress ? platform::CancelToken() : platform::CancelToken(&run_.cancelRequested);
}

void Converter::ReleaseWork() {
    cachedPhoto.reset();
    resultCanvas = {};
}

PlacementRequest Converter::Placement(const Call& call) const {
    return {call.observer, call.index, call.duplicateMode, NextNumberAllowed(options_), call.nextFreeResult};
}

std::optional<ConvertResult> Converter::SaveAndPlace(const Call& call, ConvertResult& kept) {
    const ExifCarry carry{call.source, CarryOver(), &photoInfo};
    const EncodeRequest encode{options_.fileType, options_.jpegQuality, options_.fileType == 0 ? &carry : nullptr};
    // PlaceResult gets both the token and the Cancelled check. kept carries the earlier
    // existing-file answer in and out.
    PlacedResult placed = PlaceResult(resultCanvas, call.result, encode, Placement(call), kept, run_, PassCancel(),
                                      [this] { return Cancelled(); });
    lastWriteError = placed.writeError;
    lastResult = std::move(placed.result);
    if (placed.problem != FileProblem::None) lastProblem = placed.problem;
    if (placed.problem == FileProblem::WriteFailed) lastSaveFailed = true;
    // nullopt means the result was placed and Run goes on; a value ends Run with that value.
    return placed.ended;
}

Orientation Converter::TurnOf() const {
    // The chosen rotation acts on the picture as shown after the automatic turn.
    return platform::Then(platform::Then(autoTurn, ChosenTurn(options_)), previewTurn);
}

bool Converter::TurnsOnItsSide() const { return platform::SwapsSides(TurnOf()); }

std::optional<skins::FramedPictureSize> Converter::FramedSize(int width, int height) const {
    // The frame's length refers to the picture as shown, after every turn the call makes.
    const bool odd = TurnsOnItsSide();
    skins::FramedPictureRequest request;
    request.length = options_.resizeLength;
    request.axis = options_.resizeAxis;
    request.sourceWidth = odd ? height : width;
    request.sourceHeight = odd ? width : height;
    request.cropEnabled = options_.cropEnabled != 0;
    request.cropRatio = options_.cropRatio;
    request.squareFrame = options_.squareFrame != 0;
    return skins::ComputeFramedPictureSize(*frameSkin, request);
}

bool Converter::PrepareFramedSize() {
    framedSize.reset();
    // Without a kept length under a frame there is nothing to compute, and that counts as success.
    if (!KeepsLengthWithFrame()) return true;
    framedSize = FramedSize(sourceWidth, sourceHeight);
    if (framedSize && options_.photoPrintMode) {
        // The enlarged frame is what gets drawn, so the picture is sized inside it.
        const int factor = skins::FrameEnlargeFactor(*frameSkin, framedSize->pictureWidth,
                                                     framedSize->pictureHeight, true);
        // Only a factor of 2 or more enlarges the frame. After enlarging, the size is worked out
        // again against the enlarged pieces, and frameEnlarged_ makes Convert restore them when
        // the call ends.
        if (factor >= 2 && skins::EnlargeFrame(*frameSkin, framedSize->layout.orientation, factor,
                                               skins::EnlargedFrameFolder())) {
            frameEnlarged_ = true;
            framedSize = FramedSize(sourceWidth, sourceHeight);
        }
    }
    // False when the picture cannot be sized inside the frame, and Run then skips the file as
    // FrameTooLarge.
    return framedSize.has_value();
}

imaging::Size Converter::TargetSize(int width, int height) const {
    if (framedSize) {
        // The framed size describes the picture as shown, but resizing happens before Turn. So for
        // a turn on its side, the sides are swapped back.
        return TurnsOnItsSide() ? imaging::Size{framedSize->resizeHeight, framedSize->resizeWidth}
                                : imaging::Size{framedSize->resizeWidth, framedSize->resizeHeight};
    }
    const imaging::ResizeRule rule{options_.resizeEnabled != 0,        options_.resizeAxis,
                                   options_.resizeLength,              options_.verticalResizeEnabled != 0,
                                   options_.verticalResizeAxis,        options_.verticalResizeLength};
    // isLandscape is the orientation as shown, worked out in Run.
    return imaging::ComputeTargetSize(rule, width, height, isLandscape);
}

void Converter::Turn(imaging::PhotoBuffer& photo) const {
    imaging::Orient(photo, TurnOf(), PassCancel());  // the caller checks for cancel afterwards
}

ConvertResult Converter::Run(const Call& call, StepProgress& progress) {
    // kept holds the existing-file answer and becomes the result when every stage succeeds.
    ConvertResult kept = ConvertResult::Converted;
    imaging::PhotoBuffer photo;
    if (!call.rerender) {
        if (call.observer != nullptr) call.observer->SetFileProgress(call.index, 0);
        if (!CanOpenForReading(call.source)) return Fail(FileProblem::Unreadable, ConvertResult::Skipped);
        // An existing result is only asked about when the call checks and the result can be read.
        // Any answer other than yes or yes-to-all ends the call with that answer.
        if (call.checkExisting && CanOpenForReading(call.result)) {
            if (const auto answer = AskAboutExisting(Placement(call), call.result, run_)) {
                if (*answer != ConvertResult::ConvertedAfterYes &&
                    *answer != ConvertResult::ConvertedYesAll) {
                    return *answer;
                }
                kept = *answer;
            }
        }
        progress.Step();

        metadata::ReadPhotoMetadata(call.source, false, {}, true, photoInfo);
        const int orientation = photoInfo.orientation;
        const bool isSrgb = photoInfo.isSrgb != 0;
        progress.Step();

        const SourceInfo info = ProbeSourceImage(call.source);
        // A HEIF with its own turn is decoded upright; its Exif orientation tells the same turn.
        autoTurn = options_.noAutoRotate || info.turnsItself
                       ? Orientation::Normal
                       : platform::OrientationFromExif(orientation).value_or(Orientation::Normal);
        sourceWidth = info.width;
        sourceHeight = info.height;
        // isLandscape describes the picture as shown: a 4000x3000 source turned 90 degrees is
        // portrait, so the value is false.
        isLandscape = platform::SwapsSides(autoTurn) ? sourceHeight >= sourceWidth : sourceWidth >= sourceHeight;
        if (sourceWidth <= 0 || sourceHeight <= 0) return Fail(FileProblem::Unreadable, ConvertResult::Skipped);
        // What the file claims and what the options ask for are checked before anything is decoded.
        if (!platform::AdmitPicture(sourceWidth, sourceHeight)) return Fail(FileProblem::OutOfMemory, ConvertResult::OutOfMemory);

        if (!PrepareFramedSize()) return Fail(FileProblem::FrameTooLarge, ConvertResult::Skipped);
        const imaging::Size target = TargetSize(sourceWidth, sourceHeight);
        // A target with a zero side skips this admission check.
        if (target.width > 0 && target.height > 0 && !platform::AdmitPicture(target.width, target.height))
            return Fail(FileProblem::OutOfMemory, ConvertResult::OutOfMemory);
        DecodedSource decoded = DecodeSource(
            {call.source, info.isJpeg, isSrgb, {sourceWidth, sourceHeight}, target, allowReducedDecoding}, options_,
            PassCancel());
        if (decoded.IsEmpty()) {
            if (Cancelled()) return ConvertResult::Cancelled;
            // Decoders give an empty picture when its memory was refused: name that, not the file.
            return platform::LastRefusedPicture() ? Fail(FileProblem::OutOfMemory, ConvertResult::OutOfMemory)
                                                  : Fail(FileProblem::Unreadable, ConvertResult::Skipped);
        }
        progress.Step();
        if (options_.resizeEnabled) progress.Step();  // target size known
        if (Cancelled()) return ConvertResult::Cancelled;

        // Stages report through StageSteps. The first callback counts finished stages and returns
        // false to stop on cancel; the second adds steps to this call's total.
        const StageSteps steps{[&](int stages) {
                                   progress.Step(stages);
                                   return !Cancelled();
                               },
                               [&](int stages) { progress.AddSteps(stages); }};
        photo = ResizeDecoded(std::move(decoded), target, options_, steps, PassCancel());
        if (photo.IsEmpty() || Cancelled()) {
            ReleaseWork();
            return ConvertResult::Cancelled;
        }
        if (options_.resizeEnabled) progress.Step();
        // The cached photo is resized but not yet turned, so a rerender can apply a different
        // turn.
        if (!call.checkExisting) cachedPhoto = std::make_shared<const imaging::PhotoBuffer>(photo);  // preview mode keeps it
    } else {
        // A rerender without a preview photo has nothing to draw and returns NotBatch.
        if (!cachedPhoto) return ConvertResult::NotBatch;
        // The frame, its length or the preview's turn may have changed since the preview: the
        // size inside the frame is worked out again and the kept photo brought to it.
        if (!PrepareFramedSize()) return Fail(FileProblem::FrameTooLarge, ConvertResult::Skipped);
        const imaging::Size target = framedSize ? TargetSize(sourceWidth, sourceHeight)
                                                : imaging::Size{cachedPhoto->Width(), cachedPhoto->Height()};
        // Example: a framed target of 1200x800 against a cached 1280x853 photo is box-resampled,
        // while equal sizes just copy the cache.
        photo = target == imaging::Size{cachedPhoto->Width(), cachedPhoto->Height()}
                    ? *cachedPhoto
                    : imaging::BoxResample(*cachedPhoto, target.width, target.height);
    }

    // Turning comes after resizing on both branches and applies TurnOf's combined turn.
    Turn(photo);
    if (options_.resizeEnabled) progress.Step();
    if (options_.rotateEnabled) progress.Step();  // the chosen rotation counts as its own step
    if (Cancelled()) {
        ReleaseWork();
        return ConvertResult::Cancelled;
    }

    const bool finished = ApplyEffects(options_, photo, [&] {
        progress.Step();
        return !Cancelled();
    }, PassCancel());
    if (!finished) {
        ReleaseWork();
        return ConvertResult::Cancelled;
    }

    // A false answer from CropPhoto ends the call as Cancelled.
    if (!CropPhoto(photo, options_, PassCancel())) {
        ReleaseWork();
        return ConvertResult::Cancelled;
    }

    photoSize = {photo.Width(), photo.Height()};
    resultCanvas = HasFrame() ? FramePhoto(std::move(photo), *frameSkin, framedSize, options_, frameBitmaps, PassCancel())
                              : std::move(photo);
    if (resultCanvas.IsEmpty() && Cancelled()) {  // the frame drawing stopped
        ReleaseWork();
        return ConvertResult::Cancelled;
    }
    // With a frame, photoSize becomes the picture area inside it when a framed size was computed;
    // otherwise it stays the unframed photo size.
    if (HasFrame()) photoSize = framedSize ? imaging::Size{framedSize->pictureWidth, framedSize->pictureHeight}
                                           : photoSize;

    // A rerender draws its marks for the file that was last rendered.
    const std::filesystem::path& source = call.rerender ? lastRenderedFile : call.source;
    // A false answer from awaitMarksTurn ends the call as Cancelled before any mark is drawn.
    if (call.awaitMarksTurn && !call.awaitMarksTurn()) {
        ReleaseWork();
        return ConvertResult::Cancelled;
    }
    // Image marks are drawn before text marks. marksOffsetsReset is true when either drawing call
    // returns true.
    marksOffsetsReset = DrawImageMarks(options_, resultCanvas, markResizeRequest, markRects, &markWarnings);
    if (AnyTextMarkEnabled(options_)) {
        // Text marks read the photo again, with the lens library only when a text asks for the lens.
        metadata::ReadPhotoMetadata(source, false, {}, NeedsLensLookup(options_), photoInfo);
        marksOffsetsReset |=
            DrawTextMarks(options_, resultCanvas, photoInfo, source, markResizeRequest, markRects, &markWarnings);
    }
    if (call.marksDone) call.marksDone();

    // For a batch, the result is saved and placed, then only the canvas size is kept and the
    // canvas and the cached photo are freed.
    if (call.checkExisting) {
        if (const auto answer = SaveAndPlace(call, kept)) {
            ReleaseWork();
            return *answer;
        }
        progress.Step();
        canvasSize = {resultCanvas.Width(), resultCanvas.Height()};
        resultCanvas = {};
        cachedPhoto.reset();
    } else {
        // For a preview, the canvas is copied into previewPicture and resultCanvas stays for
        // SaveResult.
        previewPicture = resultCanvas;
        canvasSize = {resultCanvas.Width(), resultCanvas.Height()};
        progress.Step();
    }
    // Only fresh calls update lastRenderedFile, so a rerender keeps pointing at the photo it
    // redraws.
    if (!call.rerender) lastRenderedFile = call.source;
    return kept;
}

}  // namespace km::engine
