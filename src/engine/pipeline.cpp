#include "engine/pipeline.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

#include "engine/effects_stage.h"
#include "engine/engine_texts.h"
#include "engine/exif_carry_over.h"
#include "engine/image_io.h"
#include "engine/marks_stage.h"
#include "engine/output_naming.h"
#include "engine/text_format.h"
#include "imaging/box_resample.h"
#include "imaging/crop.h"
#include "imaging/orientation.h"
#include "skins/skin_folder.h"
#include "metadata/photo_metadata_reader.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace km::engine {

namespace {

bool CanOpenForReading(const std::filesystem::path& path) {
    return platform::CanReadRegularFile(path);
}

// The stored rotation option: 90, 180 or 270 degrees clockwise, 1 mirror, 2 flip.
Orientation ChosenTurn(const ConversionOptions& options) {
    if (!options.rotateEnabled) return Orientation::Normal;
    if (options.rotation >= 90) return platform::TurnBy(options.rotation);
    if (options.rotation == 1) return Orientation::Mirror;
    if (options.rotation == 2) return Orientation::Flip;
    return Orientation::Normal;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view token) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return std::search(text.begin(), text.end(), token.begin(), token.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

}  // namespace

bool AnyTextMarkEnabled(const ConversionOptions& options) {
    for (int i = 1; i < ConversionOptions::kMarkCount; i += 2) {
        if (options.markEnabled[i]) return true;
    }
    return false;
}

bool NeedsLensLookup(const ConversionOptions& options) {
    for (int i = 1; i < ConversionOptions::kMarkCount; i += 2) {
        if (!options.markEnabled[i] || options.marks[i].markTextClass != 0) continue;
        const std::string text = options.marks[i].SourceAnsi();
        for (const std::string_view token : {"[E7]", "[E7-1]", "[E7-2]", "[E7-3]"}) {
            if (ContainsIgnoringCase(text, token)) return true;
        }
    }
    return false;
}

bool NextNumberAllowed(const ConversionOptions& options) {
    return options.renameFiles != 0 && SchemeHasNumber(options.namingScheme);
}

StepProgress::StepProgress(RunObserver* observer, const RunState& run, int stepsPerFile, int count,
                           int index, int* runBarPosition)
    : observer_(observer), run_(run), steps_(std::max(stepsPerFile, 1)), count_(count),
      index_(index), runBarPosition_(runBarPosition) {}

void StepProgress::Step(int stages) {
    if (observer_ == nullptr || run_.CancelRequested()) return;
    done_ += static_cast<float>(stages);
    const float share = done_ / static_cast<float>(steps_);
    observer_->SetFileProgress(index_, std::min(static_cast<int>(share * 100), 100));
    if (count_ <= 0) return;
    const int overall = std::min(
        static_cast<int>((static_cast<float>(index_) / count_ + share / count_) * 100), 100);
    int shown = overall;
    if (runBarPosition_ != nullptr) {
        shown = std::max(*runBarPosition_, overall);
        if (shown > *runBarPosition_) {
            *runBarPosition_ = shown;
            observer_->SetRunProgress(shown);
        }
    }
    observer_->SetCounterText(FormatText(kTextProgressCounterFormat(), index_ + 1, count_, shown));
    if (shown >= 1 && shown <= 100) {
        observer_->SetCaption(FormatText(kTextRunCaptionFormat(), shown, kProgramVersion));
    }
}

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
    if (before && result != ConvertResult::Converted) Restore(std::move(*before));
    return result;
}

ConvertResult Converter::Convert(const Call& call) {
    // Extra steps this call adds live in its own counter, so stepsPerFile is never disturbed.
    StepProgress progress(call.observer, run_, options_.stepsPerFile, call.count, call.index,
                          call.runBarPosition);
    if (!call.rerender) {
        lastSaveFailed = false;
        lastWriteError.clear();
        lastResult.clear();
    }
    lastProblem = FileProblem::None;
    lastRefusedPicture.reset();
    markWarnings.clear();
    platform::ForgetRefusedPicture();
    // A frame enlarged for photo-print mode holds for this call only, whichever way it ends.
    const auto restoreFrame = [this] {
        if (frameEnlarged_ && frameSkin) skins::RestoreFramePieces(*frameSkin);
        frameEnlarged_ = false;
    };
    try {
        const ConvertResult result = Run(call, progress);
        restoreFrame();
        if (result == ConvertResult::Cancelled && lastProblem == FileProblem::None) lastProblem = FileProblem::Cancelled;
        return result;
    } catch (const std::bad_alloc&) {
        restoreFrame();
        ReleaseWork();
        return Fail(FileProblem::OutOfMemory, ConvertResult::OutOfMemory);
    }
}

ConvertResult Converter::Fail(FileProblem problem, ConvertResult code) {
    lastProblem = problem;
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
    return SaveResult(resultCanvas.IsEmpty() ? previewPicture : resultCanvas, result, fileType, carryExif);
}

bool Converter::SaveResult(imaging::PhotoBuffer& picture, const std::filesystem::path& result, int fileType,
                           bool carryExif) {
    if (fileType == -1) fileType = options_.fileType;
    const ExifCarry carry{lastRenderedFile, CarryOver(), &photoInfo};
    return SaveResultImage(picture, result, fileType, options_.jpegQuality, {},
                           carryExif && fileType == 0 ? &carry : nullptr);
}

bool Converter::Cancelled() const { return run_.CancelRequested() && !previewInProgress; }

platform::CancelToken Converter::PassCancel() const {
    return previewInProgress ? platform::CancelToken() : platform::CancelToken(&run_.cancelRequested);
}

void Converter::ReleaseWork() {
    cachedPhoto.reset();
    resultCanvas = {};
}

std::optional<ConvertResult> Converter::AskAboutExisting(const Call& call, const std::filesystem::path& result) {
    switch (call.duplicateMode) {
        case DuplicateMode::SkipAll: return ConvertResult::KeptExisting;
        case DuplicateMode::OverwriteAll: return std::nullopt;
        case DuplicateMode::Ask: break;
        case DuplicateMode::None: return std::nullopt;
    }
    const platform::PathParts parts = platform::SplitPath(result.string());
    run_.duplicateMessage = FormatText(kTextDuplicateQuestionFormat(), parts.name.c_str(), parts.extension.c_str());
    const DuplicateQuestion question{call.index, result, run_.duplicateMessage, NextNumberAllowed(options_)};
    // Without a front end to answer, the existing file is kept.
    const DuplicateDecision decision =
        call.observer != nullptr ? call.observer->AskDuplicate(question) : DuplicateDecision::No;
    run_.duplicateDecision = static_cast<int>(decision);
    switch (decision) {
        case DuplicateDecision::Yes: return ConvertResult::ConvertedAfterYes;
        case DuplicateDecision::YesAll: return ConvertResult::ConvertedYesAll;
        case DuplicateDecision::No: return ConvertResult::KeptExisting;
        case DuplicateDecision::NoAll: return ConvertResult::KeptExistingNoAll;
        case DuplicateDecision::NextNumber: return ConvertResult::NextNumber;
        case DuplicateDecision::NextNumberAll: return ConvertResult::NextNumberAll;
        case DuplicateDecision::Cancel: break;
    }
    return ConvertResult::Cancelled;
}

std::optional<ConvertResult> Converter::SaveAndPlace(const Call& call, ConvertResult& kept) {
    const ExifCarry carry{call.source, CarryOver(), &photoInfo};
    PendingResult file = WriteResultBeside(resultCanvas, call.result, options_.fileType, options_.jpegQuality,
                                           PassCancel(), options_.fileType == 0 ? &carry : nullptr, lastWriteError);
    if (file.IsEmpty()) {
        if (Cancelled()) return ConvertResult::Cancelled;  // stopped half way: nothing was written
        lastSaveFailed = true;
        lastProblem = FileProblem::WriteFailed;
        return std::nullopt;
    }
    // Only an answer given for this very file, or overwrite for all, replaces a file; one that
    // another run or thread put there while this file was converted is never lost.
    bool replace = kept == ConvertResult::ConvertedAfterYes || kept == ConvertResult::ConvertedYesAll ||
                   (call.duplicateMode == DuplicateMode::OverwriteAll && !call.nextFreeResult);
    std::filesystem::path target = call.result;
    for (;;) {
        switch (file.PlaceAt(target, replace, lastWriteError)) {
            case platform::Placement::Placed: lastResult = target; return std::nullopt;
            case platform::Placement::Failed:
                lastSaveFailed = true;
                lastProblem = FileProblem::WriteFailed;
                lastResult = target;
                return std::nullopt;
            case platform::Placement::NameTaken: break;
        }
        // Only a readable file counts as an existing result, as in the question before converting.
        if (!CanOpenForReading(target)) {
            replace = true;
            continue;
        }
        if (call.nextFreeResult) {
            const std::optional<std::filesystem::path> next = call.nextFreeResult(target);
            if (!next) return Fail(FileProblem::NoFreeNumber, ConvertResult::Skipped);
            target = *next;
            continue;
        }
        const std::optional<ConvertResult> answer = AskAboutExisting(call, target);
        if (answer != ConvertResult::ConvertedAfterYes && answer != ConvertResult::ConvertedYesAll) {
            return answer.value_or(ConvertResult::KeptExisting);
        }
        kept = *answer;
        replace = true;
    }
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
    if (!KeepsLengthWithFrame()) return true;
    framedSize = FramedSize(sourceWidth, sourceHeight);
    if (framedSize && options_.photoPrintMode) {
        // The enlarged frame is what gets drawn, so the picture is sized inside it.
        const int factor = skins::FrameEnlargeFactor(*frameSkin, framedSize->pictureWidth,
                                                     framedSize->pictureHeight, true);
        if (factor >= 2 && skins::EnlargeFrame(*frameSkin, framedSize->layout.orientation, factor,
                                               skins::EnlargedFrameFolder())) {
            frameEnlarged_ = true;
            framedSize = FramedSize(sourceWidth, sourceHeight);
        }
    }
    return framedSize.has_value();
}

imaging::Size Converter::TargetSize(int width, int height) const {
    if (framedSize) {
        return TurnsOnItsSide() ? imaging::Size{framedSize->resizeHeight, framedSize->resizeWidth}
                                : imaging::Size{framedSize->resizeWidth, framedSize->resizeHeight};
    }
    const imaging::ResizeRule rule{options_.resizeEnabled != 0,        options_.resizeAxis,
                                   options_.resizeLength,              options_.verticalResizeEnabled != 0,
                                   options_.verticalResizeAxis,        options_.verticalResizeLength};
    return imaging::ComputeTargetSize(rule, width, height, isLandscape);
}

imaging::PhotoBuffer Converter::Frame(imaging::PhotoBuffer photo) {
    skins::FrameSkin& skin = *frameSkin;
    if (framedSize) {
        // Sized inside the frame (already enlarged in photo-print mode): cut to the picture and
        // placed in the area the frame fitted to the result leaves.
        imaging::CropToWidthOrHeight(photo, options_.cropArea, framedSize->pictureWidth, framedSize->pictureHeight,
                                     PassCancel());
        skins::FrameLayout layout = framedSize->layout;
        layout.pictureX = layout.pictureArea.left + (layout.pictureArea.width - photo.Width()) / 2;
        layout.pictureY = layout.pictureArea.top + (layout.pictureArea.height - photo.Height()) / 2;
        return skins::ComposeFramedPicture(photo, skin, layout, frameBitmaps, PassCancel());
    }
    const int factor = skins::FrameEnlargeFactor(skin, photo.Width(), photo.Height(), options_.photoPrintMode != 0);
    const bool enlarged =
        factor >= 2 && skins::EnlargeFrame(skin, skins::FrameOrientationFor(photo.Width(), photo.Height()), factor,
                                           skins::EnlargedFrameFolder());
    const skins::FrameLayout layout =
        skins::LayoutFrameAround(skin, photo.Width(), photo.Height(), options_.squareFrame != 0);
    imaging::PhotoBuffer canvas = skins::ComposeFramedPicture(photo, skin, layout, frameBitmaps, PassCancel());
    if (enlarged) skins::RestoreFramePieces(skin);  // the record holds the file's sizes again
    return canvas;
}

void Converter::Turn(imaging::PhotoBuffer& photo) const {
    imaging::Orient(photo, TurnOf(), PassCancel());  // the caller checks for cancel afterwards
}

namespace {

// Reduced-scale JPEG decoding is only worth it for a strong reduction; decoding to at least
// twice the target keeps the filtered resize doing the real work (and the result close to
// the full-size path).
DecodeHint HintFor(const ConversionOptions& options, int sourceWidth, int sourceHeight,
                   imaging::Size target) {
    if (!options.resizeEnabled || options.multiPassResize || options.resizeAlgorithm == 0) return {};
    if (target.width * 4 > sourceWidth || target.height * 4 > sourceHeight) return {};
    return {target.width * 2, target.height * 2};
}

// Resize stages as stepsPerFile counts them: one for the single pass; multi-pass adds four
// for two passes and eight for three, spread over the passes.
int StepsForPass(int passes, int pass) {
    if (passes <= 1) return 0;
    const int extra = passes == 2 ? 4 : 8;
    return extra / passes + (pass < extra % passes ? 1 : 0);
}

}  // namespace

ConvertResult Converter::Run(const Call& call, StepProgress& progress) {
    ConvertResult kept = ConvertResult::Converted;
    imaging::PhotoBuffer photo;
    if (!call.rerender) {
        if (call.observer != nullptr) call.observer->SetFileProgress(call.index, 0);
        if (!CanOpenForReading(call.source)) return Fail(FileProblem::Unreadable, ConvertResult::Skipped);
        if (call.checkExisting && CanOpenForReading(call.result)) {
            if (const auto answer = AskAboutExisting(call, call.result)) {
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
        isLandscape = platform::SwapsSides(autoTurn) ? sourceHeight >= sourceWidth : sourceWidth >= sourceHeight;
        if (sourceWidth <= 0 || sourceHeight <= 0) return Fail(FileProblem::Unreadable, ConvertResult::Skipped);
        // What the file claims and what the options ask for are checked before anything is decoded.
        if (!platform::AdmitPicture(sourceWidth, sourceHeight)) return Fail(FileProblem::OutOfMemory, ConvertResult::OutOfMemory);

        if (!PrepareFramedSize()) return Fail(FileProblem::FrameTooLarge, ConvertResult::Skipped);
        const imaging::Size target = TargetSize(sourceWidth, sourceHeight);
        if (target.width > 0 && target.height > 0 && !platform::AdmitPicture(target.width, target.height))
            return Fail(FileProblem::OutOfMemory, ConvertResult::OutOfMemory);
        const DecodeHint hint = allowReducedDecoding ? HintFor(options_, sourceWidth, sourceHeight, target) : DecodeHint{};
        // A reduction in one pass takes the decoded rows as they come: the full-size picture,
        // the largest allocation of the call, is then never made.
        std::optional<imaging::PhotoBuffer> streamed;
        if (options_.resizeEnabled && info.isJpeg)
            streamed = LoadResizedSource(call.source, isSrgb, hint, target, options_.resizeAlgorithm,
                                         options_.multiPassResize != 0, PassCancel());
        platform::Bitmap source;
        if (!streamed) source = LoadSourceBitmap(call.source, isSrgb, hint, PassCancel());
        if (streamed ? streamed->IsEmpty() : source.IsEmpty()) {
            if (Cancelled()) return ConvertResult::Cancelled;
            // Decoders give an empty picture when its memory was refused: name that, not the file.
            return platform::LastRefusedPicture() ? Fail(FileProblem::OutOfMemory, ConvertResult::OutOfMemory)
                                                  : Fail(FileProblem::Unreadable, ConvertResult::Skipped);
        }
        progress.Step();
        if (options_.resizeEnabled) progress.Step();  // target size known
        if (Cancelled()) return ConvertResult::Cancelled;

        if (streamed) {
            progress.Step(StepsForPass(1, 0));  // the one pass
            photo = Cancelled() ? imaging::PhotoBuffer{} : std::move(*streamed);
        } else {
            const int passes = imaging::ResizePassCount(source.Width(), source.Height(), target.width,
                                                        target.height, options_.multiPassResize != 0);
            if (passes == 3) progress.AddSteps(4);
            int pass = 0;
            photo = imaging::ResizeSource(source, target.width, target.height, options_.resizeAlgorithm,
                                          options_.multiPassResize != 0, [&] {
                                              progress.Step(StepsForPass(passes, pass++));
                                              return !Cancelled();
                                          }, PassCancel());
            source = {};  // the decoded source is the largest allocation of the call
        }
        if (photo.IsEmpty() || Cancelled()) {
            ReleaseWork();
            return ConvertResult::Cancelled;
        }
        if (options_.resizeEnabled) progress.Step();
        if (!call.checkExisting) cachedPhoto = std::make_shared<const imaging::PhotoBuffer>(photo);  // preview mode keeps it
    } else {
        if (!cachedPhoto) return ConvertResult::NotBatch;
        // The frame, its length or the preview's turn may have changed since the preview: the
        // size inside the frame is worked out again and the kept photo brought to it.
        if (!PrepareFramedSize()) return Fail(FileProblem::FrameTooLarge, ConvertResult::Skipped);
        const imaging::Size target = framedSize ? TargetSize(sourceWidth, sourceHeight)
                                                : imaging::Size{cachedPhoto->Width(), cachedPhoto->Height()};
        photo = target == imaging::Size{cachedPhoto->Width(), cachedPhoto->Height()}
                    ? *cachedPhoto
                    : imaging::BoxResample(*cachedPhoto, target.width, target.height);
    }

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

    if (options_.cropEnabled && !(options_.keepResizeValue && options_.frameIndex >= 1) &&
        !imaging::CropToRatio(photo, options_.cropRatio, options_.cropArea, PassCancel())) {
        ReleaseWork();
        return ConvertResult::Cancelled;
    }

    photoSize = {photo.Width(), photo.Height()};
    resultCanvas = HasFrame() ? Frame(std::move(photo)) : std::move(photo);
    if (resultCanvas.IsEmpty() && Cancelled()) {  // the frame drawing stopped
        ReleaseWork();
        return ConvertResult::Cancelled;
    }
    if (HasFrame()) photoSize = framedSize ? imaging::Size{framedSize->pictureWidth, framedSize->pictureHeight}
                                           : photoSize;

    const std::filesystem::path& source = call.rerender ? lastRenderedFile : call.source;
    if (call.awaitMarksTurn && !call.awaitMarksTurn()) {
        ReleaseWork();
        return ConvertResult::Cancelled;
    }
    marksOffsetsReset = DrawImageMarks(options_, resultCanvas, markResizeRequest, markRects, &markWarnings);
    if (AnyTextMarkEnabled(options_)) {
        // Text marks read the photo again, with the lens library only when a text asks for the lens.
        metadata::ReadPhotoMetadata(source, false, {}, NeedsLensLookup(options_), photoInfo);
        marksOffsetsReset |=
            DrawTextMarks(options_, resultCanvas, photoInfo, source, markResizeRequest, markRects, &markWarnings);
    }
    if (call.marksDone) call.marksDone();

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
        previewPicture = resultCanvas;
        canvasSize = {resultCanvas.Width(), resultCanvas.Height()};
        progress.Step();
    }
    if (!call.rerender) lastRenderedFile = call.source;
    return kept;
}

}  // namespace km::engine
