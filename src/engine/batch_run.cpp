#include "engine/batch_run.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "engine/engine_texts.h"
#include "engine/html_page.h"
#include "engine/jpeg_file.h"
#include "engine/output_naming.h"
#include "engine/run_texts.h"
#include "engine/text_format.h"
#include "platform/file_placement.h"
#include "platform/paths.h"

namespace km::engine {

namespace {

bool Exists(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return file.is_open();
}

std::string NameAndExtension(const std::filesystem::path& path) {
    const platform::PathParts parts = platform::SplitPath(path.string());
    return parts.name + parts.extension;
}

// The system's reason in the UI language for the usual cases, in its own words otherwise.
std::string WriteErrorText(const std::error_code& error) {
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

std::string ProblemMessage(const FileOutcome& outcome, const std::optional<platform::RefusedPicture>& refused,
                           const std::error_code& writeError) {
    const std::string source = outcome.source.string();
    const std::string result = outcome.result.string();
    switch (outcome.problem) {
        case FileProblem::None:
        case FileProblem::Cancelled: return {};
        case FileProblem::Unreadable: return FormatText(kTextFileUnreadable(), source.c_str());
        case FileProblem::SameAsSource: return FormatText(kTextFileSameAsSource(), source.c_str());
        case FileProblem::FrameTooLarge: return FormatText(kTextFileFrameTooLarge(), source.c_str());
        case FileProblem::NoFreeNumber: return FormatText(kTextFileNoFreeNumber(), source.c_str(), result.c_str());
        case FileProblem::WriteFailed:
            return FormatText(kTextFileWriteFailed(), source.c_str(), result.c_str(), WriteErrorText(writeError).c_str());
        case FileProblem::OutOfMemory:
            if (!refused) return FormatText(kTextFileOutOfMemory(), source.c_str());
            return FormatText(kTextFilePictureTooLarge(), source.c_str(), static_cast<long long>(refused->width),
                              static_cast<long long>(refused->height),
                              static_cast<long long>((refused->bytes + (1 << 20) - 1) >> 20));
        case FileProblem::OverPixelLimit:
            if (!refused) return FormatText(kTextFileOutOfMemory(), source.c_str());
            return FormatText(kTextFileOverPixelLimit(), source.c_str(), static_cast<long long>(refused->width),
                              static_cast<long long>(refused->height), FormatMegapixels(refused->pixelLimit).c_str(),
                              platform::kMaxPictureSide);
    }
    return {};
}

}  // namespace

int RunSummary::Count(FileProblem problem) const {
    return static_cast<int>(std::count_if(problems.begin(), problems.end(),
                                          [problem](const FileOutcome& o) { return o.problem == problem; }));
}

int RunSummary::Failed() const {
    return static_cast<int>(problems.size()) - Count(FileProblem::Unreadable) - Count(FileProblem::SameAsSource);
}

// On a case-sensitive file system a name differing only in case is another file, so the
// check asks the file system whether both names reach the same file.
bool IsSameFile(const std::filesystem::path& source, const std::filesystem::path& result) {
    if (source == result) return true;
    std::error_code error;
    return std::filesystem::equivalent(source, result, error) && !error;
}

ConvertResult BatchRun::ConvertTo(FileOutcome& outcome, const std::filesystem::path& first, DuplicateMode mode,
                                  int count, int* nextNumber) {
    if (IsSameFile(outcome.source, outcome.result)) {
        outcome.problem = FileProblem::SameAsSource;
        return ConvertResult::Skipped;
    }
    Converter::Call call;
    call.observer = observer_;
    call.source = outcome.source;
    call.checkExisting = true;
    call.duplicateMode = mode;
    call.result = outcome.result;
    call.count = count;
    call.index = outcome.index;
    call.runBarPosition = &runBarPosition_;
    if (nextNumber != nullptr) {
        call.nextFreeResult = [&](const std::filesystem::path&) {
            std::optional<std::filesystem::path> next = NextFreePath(first, outcome.source, *nextNumber);
            if (next && observer_ != nullptr) observer_->SetResultName(outcome.index, NameAndExtension(*next));
            if (next && IsSameFile(outcome.source, *next)) next.reset();
            return next;
        };
    }
    const ConvertResult r = converter_.ConvertOneFile(call);
    outcome.problem = converter_.lastProblem;
    if (!converter_.lastResult.empty()) outcome.result = converter_.lastResult;
    TellWarnings(outcome.index, outcome.source);
    return r;
}

void BatchRun::PrepareFolder(const std::filesystem::path& folder) {
    if (std::find(preparedFolders_.begin(), preparedFolders_.end(), folder) != preparedFolders_.end()) return;
    preparedFolders_.push_back(folder);
    platform::RemoveStaleTemporaries(folder);
}

// A name without a number, or a folder holding every number tried, ends the search.
std::optional<std::filesystem::path> BatchRun::NextFreePath(const std::filesystem::path& first,
                                                            const std::filesystem::path& source,
                                                            int& number) const {
    std::filesystem::path previous = BuildOutputPath(options_, first, source, number);
    for (int tries = 0; tries < kMaxNumberTries; ++tries) {
        ++number;
        std::filesystem::path result = BuildOutputPath(options_, first, source, number);
        if (result == previous) return std::nullopt;
        if (!Exists(result)) return result;
        previous = std::move(result);
    }
    return std::nullopt;
}

void BatchRun::ShowPlainCaption() {
    if (observer_ != nullptr) observer_->SetCaption(FormatText(kTextCaptionFormat(), kProgramVersion));
}

void BatchRun::ShowFileStart(int index, int count, const std::filesystem::path& result) {
    if (observer_ == nullptr) return;
    observer_->SetFileProgress(index, 0);
    observer_->SetResultName(index, NameAndExtension(result));
    const int percent = index * 100 / count;
    observer_->SetCounterText(FormatText(kTextProgressCounterFormat(), index + 1, count, percent));
    if (percent > 0 && percent < 100) {
        observer_->SetCaption(FormatText(kTextRunCaptionFormat(), percent, kProgramVersion));
    } else {
        ShowPlainCaption();
    }
}

void BatchRun::TellWarnings(int index, const std::filesystem::path& source) {
    for (const MarkWarning& w : converter_.markWarnings) {
        RunWarning warning{index, source, w.markIndex, {}};
        const int number = w.markIndex / 2 + 1;  // marks alternate image, text: both kinds count from 1
        if (w.reason == MarkWarning::Reason::EmptyText) {
            warning.message = FormatText(kTextTextMarkEmpty(), source.string().c_str(), number);
        } else {
            if (std::find(imageMarksWarned_.begin(), imageMarksWarned_.end(), w.markIndex) != imageMarksWarned_.end()) {
                continue;
            }
            imageMarksWarned_.push_back(w.markIndex);
            if (w.reason == MarkWarning::Reason::NoPicture) {
                warning.message = FormatText(kTextImageMarkNoPicture(), number);
            } else if (w.reason == MarkWarning::Reason::PictureOverLimit && w.refused) {
                warning.message = FormatText(kTextImageMarkOverLimit(), number, w.picture.string().c_str(),
                                             static_cast<long long>(w.refused->width),
                                             static_cast<long long>(w.refused->height),
                                             FormatMegapixels(w.refused->pixelLimit).c_str(), platform::kMaxPictureSide);
            } else {
                warning.message = FormatText(kTextImageMarkUnreadable(), number, w.picture.string().c_str());
            }
        }
        if (observer_ != nullptr) observer_->Warning(warning);
    }
}

void BatchRun::Record(FileOutcome outcome) {
    outcome.message = ProblemMessage(outcome, converter_.lastRefusedPicture, converter_.lastWriteError);
    if (outcome.problem == FileProblem::Cancelled) {
        summary_.cancelled = true;
    } else if (outcome.problem != FileProblem::None) {
        summary_.problems.push_back(outcome);
    } else if (CountsAsConverted(outcome.code)) {
        ++summary_.converted;
        const std::filesystem::path folder = outcome.result.parent_path();
        if (!outcome.result.empty() && std::find(summary_.resultFolders.begin(), summary_.resultFolders.end(),
                                                 folder) == summary_.resultFolders.end()) {
            summary_.resultFolders.push_back(folder);
        }
    } else if (outcome.code == ConvertResult::KeptExisting || outcome.code == ConvertResult::KeptExistingNoAll) {
        ++summary_.kept;
    }
    if (observer_ != nullptr) observer_->FileFinished(outcome);
}

void BatchRun::Run(const std::vector<std::filesystem::path>& files) {
    summary_ = {};
    runBarPosition_ = 0;
    imageMarksWarned_.clear();
    preparedFolders_.clear();
    const int count = static_cast<int>(files.size());
    DuplicateMode duplicateMode = DuplicateMode::Ask;
    bool nextNumberForAll = false;
    run_.runStatus = 0;
    if (count < 1) {
        if (observer_ != nullptr) observer_->RunFinished();
        return;
    }
    int current = 0;  // the file the JPEG adapter's messages belong to
    const ScopedJpegMessageSink sink([this, &current](std::string_view title, std::string_view text) {
        if (observer_ != nullptr) observer_->JpegMessage(current, title, text);
    });
    const std::filesystem::path& first = files.front();
    HtmlPage page;
    const bool pageOpen = options_.generateHtml && page.Open(options_, first);
    if (observer_ != nullptr) {
        observer_->SetCaption(FormatText(kTextRunCaptionFormat(), 0, kProgramVersion));
    }

    int number = 0;
    for (int index = 0; index < count; ++index) {
        current = index;
        FileOutcome outcome{index, files[index]};
        const std::filesystem::path& source = outcome.source;
        std::optional<std::filesystem::path> result = BuildOutputPath(options_, first, source, number);
        if (nextNumberForAll && Exists(*result)) {
            --number;
            outcome.result = *result;
            result = NextFreePath(first, source, number);
        }
        ConvertResult r = ConvertResult::Skipped;
        outcome.problem = FileProblem::NoFreeNumber;
        if (result) {
            outcome.result = *result;
            platform::CreateFolderPath(result->parent_path());
            PrepareFolder(result->parent_path());
            ShowFileStart(index, count, *result);
            r = ConvertTo(outcome, first, duplicateMode, count, nextNumberForAll ? &number : nullptr);
        }
        if (r == ConvertResult::NextNumber || r == ConvertResult::NextNumberAll) {
            result = NextFreePath(first, source, number);
            if (r == ConvertResult::NextNumberAll) {
                duplicateMode = DuplicateMode::OverwriteAll;
                nextNumberForAll = true;
            }
            r = ConvertResult::Skipped;
            outcome.problem = FileProblem::NoFreeNumber;
            if (result) {
                outcome.result = *result;
                if (observer_ != nullptr) observer_->SetResultName(index, NameAndExtension(*result));
                r = ConvertTo(outcome, first, duplicateMode, count, nextNumberForAll ? &number : nullptr);
            }
        }
        if (r == ConvertResult::ConvertedYesAll) duplicateMode = DuplicateMode::OverwriteAll;
        if (r == ConvertResult::KeptExistingNoAll) duplicateMode = DuplicateMode::SkipAll;
        if (r == ConvertResult::Cancelled) run_.runStatus = static_cast<int>(r);
        outcome.code = r;
        const bool converted = outcome.problem == FileProblem::None && CountsAsConverted(r);
        const std::filesystem::path written = outcome.result;
        Record(std::move(outcome));
        if (converted && pageOpen) page.AddLine(summary_.converted, written);

        if (run_.CancelRequested()) break;
        if (observer_ != nullptr) {
            observer_->SetFileProgress(index, 100);
            const int overall = (index + 1) * 100 / count;
            if (overall > runBarPosition_) {
                runBarPosition_ = overall;
                observer_->SetRunProgress(overall);
            }
        }
        if (run_.CancelRequested()) break;
        ++number;  // every file consumes a number, whatever its result
        if (r == ConvertResult::Cancelled) break;
    }

    ShowPlainCaption();
    if (run_.CancelRequested() || summary_.cancelled) {
        summary_.cancelled = true;
        run_.runStatus = static_cast<int>(ConvertResult::Cancelled);
    }
    if (pageOpen) page.Close(summary_.converted);
    if (observer_ != nullptr) observer_->RunFinished();
}

void BatchRun::RunPreview(const std::optional<std::filesystem::path>& file) {
    summary_ = {};
    imageMarksWarned_.clear();
    if (!file) {
        run_.runStatus = static_cast<int>(ConvertResult::Cancelled);
        summary_.cancelled = true;
        if (observer_ != nullptr) observer_->RunFinished();
        return;
    }
    const ScopedJpegMessageSink sink([this](std::string_view title, std::string_view text) {
        if (observer_ != nullptr) observer_->JpegMessage(0, title, text);
    });
    run_.runStatus = 0;
    if (observer_ != nullptr) {
        observer_->SetFileProgress(0, 0);
        observer_->SetResultName(0, NameAndExtension(*file));
    }
    Converter::Call call;
    call.observer = observer_;
    call.source = *file;
    const ConvertResult r = converter_.ConvertOneFile(call);
    TellWarnings(0, *file);
    // Out of memory ends the preview like a cancel; its outcome below carries the message.
    if (r == ConvertResult::Cancelled || r == ConvertResult::OutOfMemory || r == ConvertResult::NotBatch) {
        run_.runStatus = static_cast<int>(ConvertResult::Cancelled);
    } else if (r == ConvertResult::Skipped) {
        run_.runStatus = static_cast<int>(ConvertResult::Skipped);
    }
    FileOutcome outcome{0, *file, {}, r, converter_.lastProblem};
    Record(std::move(outcome));
    if (observer_ == nullptr) return;
    if (!run_.CancelRequested()) {
        observer_->SetFileProgress(0, 100);
        observer_->SetRunProgress(100);
    }
    observer_->RunFinished();
}

}  // namespace km::engine
