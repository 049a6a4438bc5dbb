// Result placement, the step after a photo's chain in a conversion: the duplicate question,
// and the finished picture written and put at its result name in one step that never
// replaces a file it was not told to.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include "engine/convert_result.h"
#include "engine/image_io.h"
#include "engine/run_observer.h"
#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"

namespace km::engine {

/// How a file's existing result is dealt with, and who answers.
struct PlacementRequest {
    RunObserver* observer = nullptr;  // none: nobody to ask, the existing file is kept
    int index = 0;                    // the file asked about
    DuplicateMode duplicateMode = DuplicateMode::None;
    bool nextNumberAllowed = false;   // the name holds a number: Next Number may be offered
    /// Set while Next Number holds for all: the next free name after one taken (none: give up).
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& taken)> nextFreeResult;
};

/// The duplicate question for result by request.duplicateMode: nothing when the file is to be
/// written, else the result that ends the file (Yes answers give their code too); the answer
/// is left in run.
std::optional<ConvertResult> AskAboutExisting(const PlacementRequest& request, const std::filesystem::path& result,
                                              RunState& run);

/// How the result file is encoded.
struct EncodeRequest {
    int fileType = 0;
    int jpegQuality = 95;
    const ExifCarry* carry = nullptr;  // a JPEG's Exif from its source; none for other types
};

/// What placing a finished picture came to.
struct PlacedResult {
    std::optional<ConvertResult> ended;  // set: the file ends with this code, not as converted
    FileProblem problem = FileProblem::None;  // WriteFailed or NoFreeNumber
    std::filesystem::path result;             // where it was put, or tried last; empty: nothing written
    std::error_code writeError;               // why it could not be written, when the system said
};

/// Writes picture beside result, then puts it there: replacing a file only as answered (kept
/// gets a later Yes answer) or by overwrite for all; a name another program took meanwhile is
/// asked about again or given the next free number. cancelled says whether to stop.
PlacedResult PlaceResult(imaging::PhotoBuffer& picture, const std::filesystem::path& result,
                         const EncodeRequest& encode, const PlacementRequest& request, ConvertResult& kept,
                         RunState& run, const platform::CancelToken& cancel, const std::function<bool()>& cancelled);

}  // namespace km::engine
