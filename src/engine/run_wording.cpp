/*
 * Turns the values a run reports into the UI-language texts both front ends show: a file's
 * problem, a mark warning, the duplicate question, the progress counter and the caption. Each
 * function reads one report struct and fills a format through FormatText, keeping no state, so
 * they may be called in any order.
 */
#include "engine/run_wording.h"

#include <system_error>

#include "engine/engine_texts.h"
#include "engine/run_texts.h"
#include "engine/text_format.h"
#include "platform/paths.h"

namespace km::engine {

namespace {

// The system's reason in the UI language for the usual cases, in its own words otherwise.
std::string WriteErrorText(const std::error_code& error) {
    // No error code means the system gave no reason, so the generic encoder text is used.
    // Otherwise the value is read as a std::errc, and any value outside the cases below gets the
    // system's own message.
    if (!error) return std::string(kTextWriteErrorUnknown());
    switch (static_cast<std::errc>(error.value())) {
        case std::errc::no_space_on_device:
        case std::errc::file_too_large: return std::string(kTextWriteErrorNoRoom());
        case std::errc::permission_denied:
        case std::errc::operation_not_permitted:
        case std::errc::read_only_file_system: return std::string(kTextWriteErrorNotAllowed());
        case std::errc::no_such_file_or_directory:
        case std::errc::not_a_directory: return std::string(kTextWriteErrorNoFolder());
        case std::errc::not_enough_memory: return std::string(kTextWriteErrorNoMemory());
        default: return error.message();
    }
}

}  // namespace

std::string OutcomeText(const FileOutcome& outcome) {
    const std::optional<platform::RefusedPicture>& refused = outcome.refused;
    const std::string source = outcome.source.string();
    const std::string result = outcome.result.string();
    switch (outcome.problem) {
        case FileProblem::None:
        // Converted files, results kept by the duplicate answer (problem None) and cancelled files
        // get no text.
        case FileProblem::Cancelled: return {};
        case FileProblem::Unreadable: return FormatText(kTextFileUnreadable(), source.c_str());
        case FileProblem::SameAsSource: return FormatText(kTextFileSameAsSource(), source.c_str());
        case FileProblem::FrameTooLarge: return FormatText(kTextFileFrameTooLarge(), source.c_str());
        case FileProblem::NoFreeNumber: return FormatText(kTextFileNoFreeNumber(), source.c_str(), result.c_str());
        case FileProblem::WriteFailed:
            return FormatText(kTextFileWriteFailed(), source.c_str(), result.c_str(), WriteErrorText(outcome.writeError).c_str());
        case FileProblem::OutOfMemory:
            if (!refused) return FormatText(kTextFileOutOfMemory(), source.c_str());
            // Bytes are rounded up to whole megabytes: 12,000,000 bytes is about 11.44 MB and
            // shows as 12.
            return FormatText(kTextFilePictureTooLarge(), source.c_str(), static_cast<long long>(refused->width),
                              static_cast<long long>(refused->height),
                              static_cast<long long>((refused->bytes + (1 << 20) - 1) >> 20));
        case FileProblem::OverPixelLimit:
            // Without the refused picture's sizes, the over-limit report falls back to the plain
            // out-of-memory text.
            if (!refused) return FormatText(kTextFileOutOfMemory(), source.c_str());
            // A positive decoderPixels means the limit was reached by counting the decoder's own
            // memory, so that count is shown in place of the side limit.
            if (refused->decoderPixels > 0)
                return FormatText(kTextFileOverPixelLimitDecoding(), source.c_str(), static_cast<long long>(refused->width),
                                  static_cast<long long>(refused->height), FormatMegapixels(refused->decoderPixels).c_str(),
                                  FormatMegapixels(refused->pixelLimit).c_str());
            return FormatText(kTextFileOverPixelLimit(), source.c_str(), static_cast<long long>(refused->width),
                              static_cast<long long>(refused->height), FormatMegapixels(refused->pixelLimit).c_str(),
                              platform::kMaxPictureSide);
    }
    // Reached only for a problem value outside the listed ones.
    return {};
}

std::string WarningText(const RunWarning& warning) {
    const MarkWarning& w = warning.mark;
    // For example, markIndex 4 and 5 both give mark 3.
    const int number = w.markIndex / 2 + 1;  // marks alternate image, text: both kinds count from 1
    switch (w.reason) {
        case MarkWarning::Reason::EmptyText:
            return FormatText(kTextTextMarkEmpty(), warning.source.string().c_str(), number);
        case MarkWarning::Reason::NoPicture: return FormatText(kTextImageMarkNoPicture(), number);
        case MarkWarning::Reason::PictureOverLimit:
            // Without the refused size the over-limit text cannot be filled, so this falls through
            // to the unreadable text, as PictureUnreadable does.
            if (!w.refused) break;
            return FormatText(kTextImageMarkOverLimit(), number, w.picture.string().c_str(),
                              static_cast<long long>(w.refused->width), static_cast<long long>(w.refused->height),
                              FormatMegapixels(w.refused->pixelLimit).c_str(), platform::kMaxPictureSide);
        case MarkWarning::Reason::PictureUnreadable: break;
    }
    return FormatText(kTextImageMarkUnreadable(), number, w.picture.string().c_str());
}

std::string DuplicateQuestionText(const DuplicateQuestion& question) {
    // Only the existing file's name and extension are shown, not its folder.
    const platform::PathParts parts = platform::SplitPath(question.existing.string());
    return FormatText(kTextDuplicateQuestionFormat(), parts.name.c_str(), parts.extension.c_str());
}

std::string CounterText(const RunPosition& position) {
    // The counter counts from 1: index 0 of 5 files reads as the first of 5.
    return FormatText(kTextProgressCounterFormat(), position.index + 1, position.count, position.percent);
}

std::string CaptionText(std::optional<int> percent) {
    return percent ? FormatText(kTextRunCaptionFormat(), *percent, kProgramVersion)
                   : FormatText(kTextCaptionFormat(), kProgramVersion);
}

}  // namespace km::engine
