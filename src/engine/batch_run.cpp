#include "engine/batch_run.h"

#include <fstream>
#include <system_error>

#include "engine/engine_texts.h"
#include "engine/html_page.h"
#include "engine/output_naming.h"
#include "engine/text_format.h"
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

bool StopsTheRun(ConvertResult r) {
    return r == ConvertResult::Cancelled || r == ConvertResult::OutOfMemory;
}

}  // namespace

std::optional<std::string_view> CheckBeforeConvert(const ConversionOptions& options, int fileCount) {
    if (fileCount < 1) return kTextAddFilesForConverting();
    if (options.resizeEnabled && options.resizeLength < 10) return kTextResolutionTooSmall();
    return std::nullopt;
}

// On a case-sensitive file system a name differing only in case is another file, so the
// check asks the file system whether both names reach the same file.
bool IsSameFile(const std::filesystem::path& source, const std::filesystem::path& result) {
    if (source == result) return true;
    std::error_code error;
    return std::filesystem::equivalent(source, result, error) && !error;
}

ConvertResult BatchRun::ConvertTo(const std::filesystem::path& source,
                                  const std::filesystem::path& result, DuplicateMode mode,
                                  int count, int index) {
    if (IsSameFile(source, result)) return ConvertResult::Skipped;
    Converter::Call call;
    call.observer = observer_;
    call.source = source;
    call.checkExisting = true;
    call.duplicateMode = mode;
    call.result = result;
    call.count = count;
    call.index = index;
    call.runBarPosition = &runBarPosition_;
    return converter_.ConvertOneFile(call);
}

std::filesystem::path BatchRun::NextFreePath(const std::filesystem::path& first,
                                             const std::filesystem::path& source, int& number) const {
    std::filesystem::path result;
    do {
        ++number;
        result = BuildOutputPath(options_, first, source, number);
    } while (Exists(result));
    return result;
}

void BatchRun::ShowPlainCaption() {
    if (observer_ != nullptr) observer_->SetCaption(FormatText(kTextCaptionFormat(), kProgramVersion));
}

void BatchRun::Run(const std::vector<std::filesystem::path>& files) {
    summary_ = {};
    runBarPosition_ = 0;
    const int count = static_cast<int>(files.size());
    DuplicateMode duplicateMode = DuplicateMode::Ask;
    bool nextNumberForAll = false;
    run_.runStatus = 0;
    if (count < 1) {
        if (observer_ != nullptr) observer_->RunFinished();
        return;
    }
    const std::filesystem::path& first = files.front();
    HtmlPage page;
    const bool pageOpen = options_.generateHtml && page.Open(options_, first);
    if (observer_ != nullptr) {
        observer_->SetCaption(FormatText(kTextRunCaptionFormat(), 0, kProgramVersion));
    }

    int number = 0;
    bool cancelled = false;
    for (int index = 0; index < count; ++index) {
        const std::filesystem::path& source = files[index];
        std::filesystem::path result = BuildOutputPath(options_, first, source, number);
        if (nextNumberForAll && Exists(result)) {
            --number;
            result = NextFreePath(first, source, number);
        }
        platform::CreateFolderPath(result.parent_path());
        if (observer_ != nullptr) {
            observer_->SetFileProgress(0);
            observer_->SetResultName(NameAndExtension(result));
            const int percent = index * 100 / count;
            observer_->SetCounterText(FormatText(kTextProgressCounterFormat(), index + 1, count, percent));
            if (percent > 0 && percent < 100) {
                observer_->SetCaption(FormatText(kTextRunCaptionFormat(), percent, kProgramVersion));
            } else {
                ShowPlainCaption();
            }
        }

        ConvertResult r = ConvertTo(source, result, duplicateMode, count, index);
        if (r == ConvertResult::NextNumber || r == ConvertResult::NextNumberAll) {
            result = NextFreePath(first, source, number);
            if (r == ConvertResult::NextNumberAll) {
                duplicateMode = DuplicateMode::OverwriteAll;
                nextNumberForAll = true;
            }
            if (observer_ != nullptr) observer_->SetResultName(NameAndExtension(result));
            r = ConvertTo(source, result, duplicateMode, count, index);
        }
        if (r == ConvertResult::ConvertedYesAll) duplicateMode = DuplicateMode::OverwriteAll;
        if (r == ConvertResult::KeptExistingNoAll) duplicateMode = DuplicateMode::SkipAll;
        if (StopsTheRun(r)) run_.runStatus = static_cast<int>(r);

        if (r == ConvertResult::KeptExisting || r == ConvertResult::KeptExistingNoAll) {
            ++summary_.kept;
        } else if (r == ConvertResult::Skipped) {
            (IsSameFile(source, result) ? summary_.sameAsSource : summary_.unreadable).push_back(source);
        } else if (CountsAsConverted(r) && converter_.lastSaveFailed) {
            // A result that was never written is not listed as converted.
            summary_.writeFailed.push_back(source);
        } else if (CountsAsConverted(r)) {
            ++summary_.converted;
            if (pageOpen) page.AddLine(summary_.converted, result);
        }

        if (run_.CancelRequested()) {
            cancelled = true;
            break;
        }
        if (observer_ != nullptr) {
            observer_->SetFileProgress(100);
            const int overall = (index + 1) * 100 / count;
            if (overall > runBarPosition_) {
                runBarPosition_ = overall;
                observer_->SetRunProgress(overall);
            }
            if (index + 1 >= count || StopsTheRun(r)) observer_->RunFinished();
        }
        if (run_.CancelRequested()) {
            cancelled = true;
            break;
        }
        ++number;  // every file consumes a number, whatever its result
        if (StopsTheRun(r)) break;
    }

    ShowPlainCaption();
    if (cancelled) {
        if (observer_ != nullptr) observer_->RunFinished();
        run_.runStatus = static_cast<int>(ConvertResult::Cancelled);
    }
    if (pageOpen) page.Close(summary_.converted);
}

void BatchRun::RunPreview(const std::optional<std::filesystem::path>& file) {
    summary_ = {};
    if (!file) {
        run_.runStatus = static_cast<int>(ConvertResult::Cancelled);
        if (observer_ != nullptr) observer_->RunFinished();
        return;
    }
    run_.runStatus = 0;
    if (observer_ != nullptr) {
        observer_->SetFileProgress(0);
        observer_->SetResultName(NameAndExtension(*file));
    }
    Converter::Call call;
    call.observer = observer_;
    call.source = *file;
    const ConvertResult r = converter_.ConvertOneFile(call);
    if (r == ConvertResult::Cancelled || r == ConvertResult::OutOfMemory || r == ConvertResult::NotBatch) {
        run_.runStatus = static_cast<int>(ConvertResult::Cancelled);
    } else if (r == ConvertResult::Skipped) {
        run_.runStatus = static_cast<int>(ConvertResult::Skipped);
    }
    if (observer_ == nullptr) return;
    if (!run_.CancelRequested()) {
        observer_->SetFileProgress(100);
        observer_->SetRunProgress(100);
    }
    observer_->RunFinished();
}

}  // namespace km::engine
