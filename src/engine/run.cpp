/*
 * Checks options before a run, picks the stored frame skin and drives a BatchRun over one
 * Converter and its RunState, and turns a run's summary into message texts. Convert, Preview and
 * Rerender each call PrepareSkin first and reset cancelRequested to 0 before any file is touched.
 * A preview re-rendering copies the kept preview into a separate ConversionRun with its own copy
 * of the options, can shrink the cached photo and the mark sizes by a scale, renders, and hands
 * the picture, mark positions and corrected marks back through TakeRendering.
 */
#include "engine/run.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/engine_texts.h"
#include "engine/marks_stage.h"
#include "engine/option_fields.h"
#include "engine/output_naming.h"
#include "engine/run_texts.h"
#include "engine/text_format.h"
#include "imaging/box_resample.h"
#include "imaging/font_description.h"
#include "platform/paths.h"
#include "skins/skin_folder.h"

namespace km::engine {

namespace {

// A length below 10 pixels is refused, as the Convert command always did; 10 itself is fine.
constexpr int kMinResizeLength = 10;

// Keeps the leading path components all folders share, e.g. "/a/b/c" and "/a/b/d" give "/a/b".
// Folders with no common start give an empty path. front() needs a non-empty list, which
// ResultFoldersText ensures.
std::filesystem::path CommonParent(const std::vector<std::filesystem::path>& folders) {
    std::filesystem::path common = folders.front();
    for (const std::filesystem::path& folder : folders) {
        std::filesystem::path shared;
        auto a = common.begin(), b = folder.begin();
        for (; a != common.end() && b != folder.end() && *a == *b; ++a, ++b) shared /= *a;
        common = shared;
    }
    return common;
}

// Values enter through checks that repair them, so one outside its range here came from code
// that bypassed them: the run refuses rather than guess.
std::optional<StartProblem> OutOfRangeField(const ConversionOptions& options) {
    // Only the first field found outside its range is reported; the search stops there.
    for (const OptionField& field : OptionFields()) {
        const FieldKind kind = KindOf(field);
        if (kind == FieldKind::MarkText) continue;  // a record text always fits its record
        for (int i = 0; i < InstanceCount(field); ++i) {
            const FieldRef ref{&field, i};
            // Text fields are checked by their text, every other kind by its number, once per
            // instance of the field.
            const bool allowed = kind == FieldKind::Text ? IsAllowedText(field, TextOf(options, ref))
                                                         : IsAllowedNumber(field, NumberOf(options, ref));
            if (allowed) continue;
            const std::string value = ValueText(options, ref);
            return StartProblem{FieldName(ref),
                                FormatText(kTextValueNotAllowed(), FieldName(ref).c_str(), value.c_str(),
                                           RangeText(field, platform::CurrentUiLanguage()).c_str())};
        }
    }
    return std::nullopt;
}

}  // namespace

// Each call creates one level only, so the parent must be made before the child; hence this order.
void PrepareProgramFolders(const std::filesystem::path& programFolder) {
    const std::filesystem::path skin = programFolder / "skin";
    platform::CreateFolderOneLevel(skin);
    platform::CreateFolderOneLevel(skin / "thumbnail");
    platform::CreateFolderOneLevel(skin / "thumbnail" / "temp");
}

SkinChoice FindStoredSkin(const skins::SkinCatalogue& catalogue, const std::string& frameFile,
                          const std::filesystem::path& skinFolder) {
    if (frameFile.empty()) return {};
    const int index = skins::FindSkinIndex(catalogue, skins::ResolveSkinName(frameFile, skinFolder));
    // An index of 0 or below counts as not found, so catalogue entry 0 is never chosen by name.
    if (index <= 0) return {0, {}, false};
    // The stored name is replaced by the definition path of the skin found.
    return {index, catalogue.skins[index].definitionPath.string(), true};
}

bool SelectStoredSkin(ConversionOptions& options, const skins::SkinCatalogue& catalogue,
                      const std::filesystem::path& skinFolder) {
    // Writes index and file even when nothing was found, which leaves index 0 and clears the
    // frame.
    const SkinChoice choice = FindStoredSkin(catalogue, options.frameFile, skinFolder);
    options.frameIndex = choice.frameIndex;
    options.frameFile = choice.frameFile;
    return choice.found;
}

// Checks run in order and the first failure is returned; its first text names the option field at
// fault, empty when it is the file count.
std::optional<StartProblem> CheckRunStart(const ConversionOptions& options, int fileCount,
                                          const skins::SkinCatalogue* catalogue,
                                          const std::filesystem::path& skinFolder) {
    if (fileCount < 1) return StartProblem{"", std::string(kTextAddFilesForConverting())};
    // A length of 9 is refused, 10 passes; the length is only checked while resizing is on.
    if (options.resizeEnabled && options.resizeLength < kMinResizeLength) {
        return StartProblem{"resizeLength", std::string(kTextResolutionTooSmall())};
    }
    // Portrait photos take their own length when it is switched on; a tiny one is as meaningless.
    if (options.resizeEnabled && options.verticalResizeEnabled && options.verticalResizeLength < kMinResizeLength) {
        return StartProblem{"verticalResizeLength", std::string(kTextResolutionTooSmall())};
    }
    // An empty fixed folder would put every result into the root folder.
    if (options.folderMode == 2 && options.outputPath.empty()) {
        return StartProblem{"outputPath", std::string(kTextOutputFolderEmpty())};
    }
    if (!options.frameFile.empty()) {
        // Without a catalogue any named frame is refused.
        const bool found = catalogue != nullptr && FindStoredSkin(*catalogue, options.frameFile, skinFolder).found;
        if (!found) return StartProblem{"frameFile", FormatText(kTextFrameNotFound(), options.frameFile.c_str())};
    }
    return OutOfRangeField(options);
}

// extraUnreadable adds files the run could not read to the summary's own Unreadable count.
std::string SummaryText(const RunSummary& summary, int extraUnreadable) {
    return FormatText(kTextRunSummary(), summary.converted, summary.kept,
                      summary.Count(FileProblem::Unreadable) + extraUnreadable,
                      summary.Count(FileProblem::SameAsSource), summary.Failed());
}

std::string ResultFoldersText(const RunSummary& summary) {
    const auto& folders = summary.resultFolders;
    if (folders.empty()) return {};
    if (folders.size() == 1) return FormatText(kTextResultsIn(), folders.front().string().c_str());
    // Several folders are reported by their count and the deepest parent they share.
    return FormatText(kTextResultsBelow(), static_cast<int>(folders.size()),
                      CommonParent(folders).string().c_str());
}

// An empty skinFolder falls back to skins::SkinFolder().
ConversionRun::ConversionRun(ConversionOptions& options, const skins::SkinCatalogue* catalogue,
                             std::filesystem::path skinFolder)
    : options_(options), catalogue_(catalogue),
      skinFolder_(skinFolder.empty() ? skins::SkinFolder() : std::move(skinFolder)),
      converter_(options, state_) {}

std::optional<StartProblem> ConversionRun::PrepareSkin() {
    // With no catalogue, only an empty frameFile passes, giving index 0 and no skin.
    const SkinChoice choice = catalogue_ != nullptr ? FindStoredSkin(*catalogue_, options_.frameFile, skinFolder_)
                                                    : SkinChoice{0, {}, options_.frameFile.empty()};
    if (!choice.found) {
        return StartProblem{"frameFile", FormatText(kTextFrameNotFound(), options_.frameFile.c_str())};
    }
    options_.frameIndex = choice.frameIndex;
    options_.frameFile = choice.frameFile;
    if (choice.frameIndex >= 1) {
        // catalogue_ is non-null here, since an index of 1 or more only comes from FindStoredSkin.
        converter_.frameSkin = catalogue_->skins[choice.frameIndex];
    } else {
        converter_.frameSkin.reset();
    }
    return std::nullopt;
}

RunOutcome ConversionRun::Convert(const std::vector<std::filesystem::path>& files, RunObserver& observer,
                                  const RunControl& control) {
    RunOutcome outcome;
    outcome.refused = CheckRunStart(options_, static_cast<int>(files.size()), catalogue_, skinFolder_);
    if (!outcome.refused) outcome.refused = PrepareSkin();
    if (outcome.refused) return outcome;
    // With ComputeStepsPerFile at 5, each file counts 7 steps in convert mode.
    options_.stepsPerFile = ComputeStepsPerFile(options_) + 2;  // the two steps of the run around each file
    state_.cancelRequested = 0;
    // Lives for the whole batch and ends when Convert returns.
    const MarkPicturesForRun markPictures;
    BatchRun batch(options_, converter_, state_, &observer);
    batch.SetControl(control);
    batch.Run(files);
    outcome.summary = batch.Summary();
    return outcome;
}

RunOutcome ConversionRun::Preview(const std::optional<std::filesystem::path>& file, RunObserver& observer) {
    RunOutcome outcome;
    outcome.refused = PrepareSkin();
    if (outcome.refused) return outcome;
    // A preview has no run steps around its file, so nothing is added.
    options_.stepsPerFile = ComputeStepsPerFile(options_);
    state_.cancelRequested = 0;
    BatchRun batch(options_, converter_, state_, &observer);
    batch.RunPreview(file);
    outcome.summary = batch.Summary();
    return outcome;
}

ConvertResult ConversionRun::Rerender() {
    // Any skin problem ends the re-render as Skipped, without a message.
    if (PrepareSkin()) return ConvertResult::Skipped;
    state_.cancelRequested = 0;  // a cancelled preview before must not stop this one
    Converter::Call call;
    // No source, observer or result: the converter works from its kept preview photo.
    call.rerender = true;
    return converter_.ConvertOneFile(call);
}

// Moves the picture, warnings and frame bitmaps out of the rendering, so it cannot hand them over
// twice.
void ConversionRun::TakeRendering(PreviewRendering& rendering) {
    Converter& from = rendering.run_.converter_;
    converter_.previewPicture = std::move(from.previewPicture);
    converter_.resultCanvas = {};  // the picture shown is the one a save writes
    converter_.markRects = from.markRects;
    converter_.canvasSize = from.canvasSize;
    converter_.photoSize = from.photoSize;
    converter_.framedSize = from.framedSize;
    converter_.marksOffsetsReset = from.marksOffsetsReset;
    converter_.markWarnings = std::move(from.markWarnings);
    converter_.frameBitmaps = std::move(from.frameBitmaps);
    // A size change is used once; one asked again after the rendering started waits for the next.
    const MarkResizeRequest& asked = rendering.askedResize_;
    MarkResizeRequest& now = converter_.markResizeRequest;
    // The request is cleared only when the rendering used it up (its own index went to -1) and the
    // current one still equals the one it started with; a request changed in between stays for the
    // next rendering.
    if (from.markResizeRequest.markIndex == -1 && now.markIndex == asked.markIndex && now.first == asked.first &&
        now.second == asked.second) {
        now.markIndex = -1;
    }
    // The marks stage puts marks back on the photo and resizes them. Every change to a mark
    // starts a newer rendering, so the marks taken here are the options' own, corrected.
    const ConversionOptions& corrected = rendering.options_;
    // The whole marks list and all four image mark sizes are copied back from the rendering's
    // options.
    options_.marks = corrected.marks;
    for (int k = 0; k < 4; ++k) {
        options_.imageMarkWidth[k] = corrected.imageMarkWidth[k];
        options_.imageMarkHeight[k] = corrected.imageMarkHeight[k];
    }
}

namespace {

// std::lround rounds halves away from zero: 5 at scale 0.5 gives 2.5, then 3.
int Scaled(int value, double scale) { return static_cast<int>(std::lround(value * scale)); }

// Mark sizes and offsets are in result pixels: a picture shrunk by scale takes them shrunk
// alike. Text sizes go by the font's point size.
void ScaleMarks(ConversionOptions& options, MarkResizeRequest& request, double scale) {
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    for (int i = 0; i < static_cast<int>(options.marks.size()); ++i) {
        SignatureMark& mark = options.marks[i];
        mark.markOffsetX = Scaled(mark.markOffsetX, scale);
        mark.markOffsetY = Scaled(mark.markOffsetY, scale);
        // Even indices are image marks with no font; only odd ones, the text marks, get their
        // point size scaled.
        if (i % 2 == 0) continue;
        imaging::FontDescription font = imaging::ParseFontDescription(mark.FontAnsi(), mark.TextCodePage(language));
        // A 9-point font at scale 0.1 gives 0.9, rounds to 1, and never falls below 1.
        font.sizePoints = std::max(1, Scaled(font.sizePoints, scale));
        mark.SetFontAnsi(imaging::FormatFontDescription(font));
    }
    for (int k = 0; k < 4; ++k) {
        options.imageMarkWidth[k] = std::max(1, Scaled(options.imageMarkWidth[k], scale));
        options.imageMarkHeight[k] = std::max(1, Scaled(options.imageMarkHeight[k], scale));
    }
    // An image mark's new size is in pixels; a text mark's is a percentage of its own.
    if (request.markIndex >= 0 && request.markIndex % 2 == 0) {
        request.first = std::max(1, Scaled(request.first, scale));
        request.second = std::max(1, Scaled(request.second, scale));
    }
}

}  // namespace

// A scale outside (0, 1) becomes 1.0, meaning no shrinking; run_ works on this object's own copy
// of the options.
PreviewRendering::PreviewRendering(const ConversionRun& from, const ConversionOptions& options, double scale)
    : scale_(scale < 1.0 && scale > 0.0 ? scale : 1.0), options_(options),
      run_(options_, from.catalogue_, from.skinFolder_) {
    const Converter& kept = from.converter_;
    Converter& mine = run_.converter_;
    // Copies the kept photo, sizes, metadata and mark positions, then the fields Kept() leaves
    // out.
    mine.Restore(kept.Kept());
    mine.previewTurn = kept.previewTurn;
    mine.markResizeRequest = kept.markResizeRequest;
    mine.allowReducedDecoding = kept.allowReducedDecoding;
    mine.frameBitmaps = kept.frameBitmaps;
    // The unscaled request is remembered for TakeRendering to compare against.
    askedResize_ = kept.markResizeRequest;
    if (scale_ < 1.0) ScaleMarks(options_, mine.markResizeRequest, scale_);
}

ConvertResult PreviewRendering::Render() {
    // Cancel is checked before, between and after the costly steps.
    if (cancelled_.load()) return ConvertResult::Cancelled;
    if (scale_ < 1.0) {
        // Shrunk here, on the worker: the kept photo itself is shared and stays as it is.
        Converter& mine = run_.converter_;
        const imaging::PhotoBuffer& photo = *mine.cachedPhoto;
        // Replaces only this rendering's pointer with a new shrunk buffer, each side at least 1
        // pixel.
        mine.cachedPhoto = std::make_shared<const imaging::PhotoBuffer>(imaging::BoxResample(
            photo, std::max(1, Scaled(photo.Width(), scale_)), std::max(1, Scaled(photo.Height(), scale_))));
        if (cancelled_.load()) return ConvertResult::Cancelled;
    }
    const ConvertResult result = run_.Rerender();
    // A cancel that came during the re-render reports Cancelled even when it finished.
    return cancelled_.load() ? ConvertResult::Cancelled : result;
}

// Sets the flag Render checks and passes the request to the run, so a pass under way can stop too.
void PreviewRendering::Cancel() noexcept {
    cancelled_.store(true);
    run_.RequestCancel();
}

// For 800x600 bounds and a 4000x3000 photo: min(800/4000, 600/3000) = 0.2; a 3000x4000 photo gives
// the same, since long side meets long bound.
double QuickLookScale(const ConversionRun& run, const ConversionOptions& options, int boundWidth, int boundHeight) {
    const std::shared_ptr<const imaging::PhotoBuffer>& photo = run.Pipeline().cachedPhoto;
    if (!photo || photo->IsEmpty() || boundWidth <= 0 || boundHeight <= 0) return 1.0;
    // A frame with the kept length is always rendered at full size.
    if (options.keepResizeValue && options.frameIndex >= 1) return 1.0;
    // Either way round, since turns may still stand the picture on its side.
    const int longSide = std::max(photo->Width(), photo->Height()), shortSide = std::min(photo->Width(), photo->Height());
    const double scale = std::min(static_cast<double>(std::max(boundWidth, boundHeight)) / longSide,
                                  static_cast<double>(std::min(boundWidth, boundHeight)) / shortSide);
    // Never above 1.0: a photo that already fits is not enlarged.
    return scale < 1.0 ? scale : 1.0;
}

}  // namespace km::engine
