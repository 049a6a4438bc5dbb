// What converting one file came to; shared by the batch run and the pipeline.
#pragma once

namespace km::engine {

enum class ConvertResult : int {
    Converted = 0,             // no existing result, or overwrite-all mode
    ConvertedAfterYes = 1,
    KeptExisting = 2,          // answer No, or skip-all mode
    ConvertedYesAll = 3,
    KeptExistingNoAll = 4,
    Cancelled = 5,
    OutOfMemory = 6,
    NotBatch = 7,              // the preview worker treats it like Cancelled
    Skipped = 8,               // unreadable, empty, or result path equal to the source
    NextNumber = 10,
    NextNumberAll = 11,
};

/// The answers of the duplicate question.
enum class DuplicateDecision : int {
    Yes = 1,
    No = 2,
    YesAll = 3,
    NoAll = 4,
    Cancel = 5,
    NextNumber = 10,
    NextNumberAll = 11,
};

/// How the batch run treats an existing result file.
enum class DuplicateMode : int { None = 0, Ask = 1, OverwriteAll = 2, SkipAll = 3 };

/// True for the results that count as a converted file.
constexpr bool CountsAsConverted(ConvertResult r) {
    return r == ConvertResult::Converted || r == ConvertResult::ConvertedAfterYes ||
           r == ConvertResult::ConvertedYesAll;
}

}  // namespace km::engine
