// How the engine talks to a front end during a run: progress controls, caption, the
// duplicate question, what became of each file, warnings and the JPEG adapter's messages.
// The Qt windows and the command line implement it. Every report is a value (an index, a
// path, a count, a problem code with its values); the front ends word them with
// engine/run_wording.h, so both say the same.
#pragma once
#include <atomic>
#include <filesystem>
#include <optional>
#include <system_error>
#include <string>
#include <string_view>

#include "engine/convert_result.h"
#include "platform/graphics/raster.h"

namespace km::engine {

/// Why a file was not converted (None when it was, or when its result was kept by answer).
enum class FileProblem {
    None,
    Unreadable,     // cannot be opened or holds no decodable picture
    SameAsSource,   // the result path names the source itself
    FrameTooLarge,  // the frame leaves no room for the photo within the kept length
    NoFreeNumber,   // Next Number found no free name (the name holds no number, or all are taken)
    OutOfMemory,    // a picture of this file did not fit in memory
    OverPixelLimit, // a picture of this file (source, result, frame or mark) is over the pixel budget
    WriteFailed,    // converted, but the result file could not be written
    Cancelled,      // the run was cancelled while this file was converted
};

/// What became of one file of the list. Files are told in list order.
struct FileOutcome {
    int index = 0;                   // place in the list, from 0
    std::filesystem::path source;
    std::filesystem::path result;    // the result path tried last (empty when none was built)
    ConvertResult code = ConvertResult::Converted;
    FileProblem problem = FileProblem::None;
    std::optional<platform::RefusedPicture> refused;  // OutOfMemory, OverPixelLimit: the picture, when known
    std::error_code writeError;      // WriteFailed: why, when the system said
    bool nextNumber = false;         // the name took the next free number
    bool replaced = false;           // the result replaced (a dry run: would replace) a file there
    bool dryRun = false;             // decided only: nothing was read past its header or written
    long long milliseconds = 0;      // time spent converting it
    bool Converted() const { return problem == FileProblem::None && CountsAsConverted(code); }
};

/// A mark that is switched on but drew nothing, and why.
struct MarkWarning {
    enum class Reason { NoPicture, PictureUnreadable, PictureOverLimit, EmptyText };
    int markIndex = -1;             // index into ConversionOptions::marks
    Reason reason = Reason::NoPicture;
    std::filesystem::path picture;  // image marks: the picture that could not be read
    std::optional<platform::RefusedPicture> refused;  // PictureOverLimit: its size and the limit
};

/// Something the user should know although the file was converted (a mark left out).
struct RunWarning {
    int index = 0;                 // the file it happened with
    std::filesystem::path source;
    MarkWarning mark;
};

/// Where a run is: the file the counter shows (its place in the list, from 0), the files in
/// the list and the whole run's percent.
struct RunPosition {
    int index = 0;
    int count = 0;
    int percent = 0;
};

/// The duplicate question: the result file exists already.
struct DuplicateQuestion {
    int index = 0;                   // the file asked about
    std::filesystem::path existing;  // the result path that exists
    bool nextNumberAllowed = false;  // the name holds a number: Next Number may be offered
};

/// Every method is called on a thread of the run (the caller of Convert or one of its
/// workers), never on the front end's own thread unless it runs the conversion there itself;
/// a window marshals the calls to its thread (queued for the displays, blocking for
/// AskDuplicate). Calls come one at a time, never two at once. With several files in work
/// the per-file bar follows the oldest of them. Every method but AskDuplicate has a
/// do-nothing default.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void SetFileProgress(int index, int percent) {}         // bar of file index, 0..100
    virtual void SetRunProgress(int percent) {}                     // bar of the whole run, only rises
    virtual void SetResultName(int index, std::string_view name) {} // result name and extension
    virtual void SetPosition(const RunPosition& position) {}        // the counter (CounterText)
    /// The percent the main window's caption shows; nothing: the plain caption (CaptionText).
    virtual void SetCaptionPercent(std::optional<int> percent) {}
    /// Blocks until the user answers. Asked for one file at a time, in list order, once every
    /// earlier file is told.
    virtual DuplicateDecision AskDuplicate(const DuplicateQuestion& question) = 0;
    /// Once per file that the run reached, after its result is known.
    virtual void FileFinished(const FileOutcome& outcome) {}
    virtual void Warning(const RunWarning& warning) {}
    /// The JPEG adapter's message box (English only, as the adapter words it).
    virtual void JpegMessage(int index, std::string_view title, std::string_view text) {}
    virtual void RunFinished() {}                                   // closes the progress window
};

/// State shared between the front end and the worker. The front end sets cancelRequested
/// (any thread; a lock-free store, safe from a signal handler).
struct RunState {
    std::atomic<int> cancelRequested{0};
    std::atomic<int> runStatus{0};  // 0 running, 5 cancelled, 8 preview unreadable
    int duplicateDecision = 0;
    bool CancelRequested() const { return cancelRequested.load(std::memory_order_relaxed) != 0; }
};

}  // namespace km::engine
