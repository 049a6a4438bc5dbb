/*
 * Settles what happens when a finished picture's result name is taken, and puts the picture there.
 * PlaceResult first writes the picture beside the result, then moves it onto the name, replacing
 * only on a Yes answer held in kept or on overwrite for all. A name found taken leads to the next
 * free number, a fresh question through AskAboutExisting, or an overwrite of an unreadable file,
 * looping until the picture is placed or the file ends.
 */
#include "engine/stages/result_placement.h"

#include "platform/regular_file.h"

namespace km::engine {

std::optional<ConvertResult> AskAboutExisting(const PlacementRequest& request, const std::filesystem::path& result,
                                              RunState& run) {
    // SkipAll keeps the file; OverwriteAll and None let it be written; none of them asks.
    switch (request.duplicateMode) {
        case DuplicateMode::SkipAll: return ConvertResult::KeptExisting;
        case DuplicateMode::OverwriteAll: return std::nullopt;
        case DuplicateMode::Ask: break;
        case DuplicateMode::None: return std::nullopt;
    }
    const DuplicateQuestion question{request.index, result, request.nextNumberAllowed};
    // Without a front end to answer, the existing file is kept.
    const DuplicateDecision decision =
        request.observer != nullptr ? request.observer->AskDuplicate(question) : DuplicateDecision::No;
    // The answer is stored before it is mapped, so Cancel and the No answers are recorded too.
    run.duplicateDecision = static_cast<int>(decision);
    switch (decision) {
        case DuplicateDecision::Yes: return ConvertResult::ConvertedAfterYes;
        case DuplicateDecision::YesAll: return ConvertResult::ConvertedYesAll;
        case DuplicateDecision::No: return ConvertResult::KeptExisting;
        case DuplicateDecision::NoAll: return ConvertResult::KeptExistingNoAll;
        case DuplicateDecision::NextNumber: return ConvertResult::NextNumber;
        case DuplicateDecision::NextNumberAll: return ConvertResult::NextNumberAll;
        case DuplicateDecision::Cancel: break;
    }
    // Cancel, and any value outside the listed ones, ends the file as Cancelled.
    return ConvertResult::Cancelled;
}

PlacedResult PlaceResult(imaging::PhotoBuffer& picture, const std::filesystem::path& result,
                         const EncodeRequest& encode, const PlacementRequest& request, ConvertResult& kept,
                         RunState& run, const platform::CancelToken& cancel, const std::function<bool()>& cancelled) {
    PlacedResult placed;
    PendingResult file = WriteResultBeside(picture, result, encode.fileType, encode.jpegQuality, cancel, encode.carry,
                                           placed.writeError);
    if (file.IsEmpty()) {
        // An empty pending file means either a stop or a failed write; the cancelled callback
        // tells which.
        if (cancelled()) {
            placed.ended = ConvertResult::Cancelled;  // stopped half way: nothing was written
        } else {
            placed.problem = FileProblem::WriteFailed;
        }
        return placed;
    }
    // Only an answer given for this very file, or overwrite for all, replaces a file; one that
    // another run or thread put there while this file was converted is never lost.
    bool replace = kept == ConvertResult::ConvertedAfterYes || kept == ConvertResult::ConvertedYesAll ||
                   (request.duplicateMode == DuplicateMode::OverwriteAll && !request.nextFreeResult);
    // Each pass tries target; a taken name moves on to a free number, a new answer or an overwrite
    // of an unreadable file.
    std::filesystem::path target = result;
    for (;;) {
        switch (file.PlaceAt(target, replace, placed.writeError)) {
            case platform::Placement::Placed: placed.result = target; return placed;
            case platform::Placement::Failed:
                placed.problem = FileProblem::WriteFailed;
                placed.result = target;
                return placed;
            case platform::Placement::NameTaken: break;
        }
        // Only a readable file counts as an existing result, as in the question before converting.
        if (!platform::CanReadRegularFile(target)) {
            // Something unreadable at the name is replaced on the next try rather than asked
            // about.
            replace = true;
            continue;
        }
        if (request.nextFreeResult) {
            const std::optional<std::filesystem::path> next = request.nextFreeResult(target);
            if (!next) {
                placed.problem = FileProblem::NoFreeNumber;
                // With no free number left the file is skipped and the problem reported.
                placed.ended = ConvertResult::Skipped;
                return placed;
            }
            target = *next;
            continue;
        }
        const std::optional<ConvertResult> answer = AskAboutExisting(request, target, run);
        // Only a Yes answer lets the loop try again; with no answer at all the file counts as
        // kept.
        if (answer != ConvertResult::ConvertedAfterYes && answer != ConvertResult::ConvertedYesAll) {
            placed.ended = answer.value_or(ConvertResult::KeptExisting);
            return placed;
        }
        // kept carries the new answer back to the caller, and the same target is tried again with
        // replacing on.
        kept = *answer;
        replace = true;
    }
}

}  // namespace km::engine
