/*
 * Draws the four image marks and four text marks on a result canvas, writing back into the options
 * the offsets and sizes each draw settles on. Image marks use the even indices of the mark array
 * and text marks the odd ones. A process-wide cache keeps decoded mark pictures, keyed by path,
 * size, write time and pixel limit, so concurrent workers decode each picture once. The cache is
 * active only while at least one MarkPicturesForRun exists; outside a run every Load decodes
 * afresh. A resize request from the preview applies to the one mark it names and is cleared once
 * used.
 */
#include "engine/marks_stage.h"

#include <memory>
#include <mutex>
#include <optional>

#include "engine/image_io.h"
#include "imaging/image_marks.h"
#include "imaging/text_marks.h"
#include "metadata/mark_text.h"
#include "platform/codepage.h"
#include "platform/ui_language.h"

namespace km::engine {
namespace {

// A decoded mark picture, or why there is none, for one file as it was when it was read.
struct DecodedMark {
    // The cache key: path, byte size and write time as read before decoding, and the pixel limit
    // in force at that moment.
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    std::int64_t pixelLimit = 0;
    // Shared with every caller that hits the cache. Load always sets it, though the bitmap may be
    // empty.
    std::shared_ptr<const platform::Bitmap> picture;
    // What LastRefusedPicture reported after this decode. DrawImageMarks reads its pixelLimit to
    // tell an over-budget picture from an unreadable one.
    std::optional<platform::RefusedPicture> refused;
};

// While a run lasts, each mark picture is decoded once for all its photos and workers (a large
// HEIF took seconds each time); outside a run every drawing reads the file afresh.
class MarkPictures {
public:
    // Runs nest: the cache stays active while the count is above zero.
    void BeginRun() {
        const std::lock_guard lock(mutex_);
        ++runs_;
    }
    void EndRun() {
        const std::lock_guard lock(mutex_);
        // The last run to end empties the cache, so later drawings read their files afresh.
        if (--runs_ == 0) decoded_.clear();
    }
    std::shared_ptr<const DecodedMark> Load(const std::filesystem::path& path) {
        std::error_code error;
        auto mark = std::make_shared<DecodedMark>();
        mark->path = path;
        // Size and time are read before the lock is taken. The time is read only if the size
        // succeeded. On either failure the picture is still decoded, but it is neither looked up
        // nor kept.
        mark->size = std::filesystem::file_size(path, error);
        if (!error) mark->time = std::filesystem::last_write_time(path, error);
        // Part of the key, so a changed limit forces a new decode instead of reusing one made
        // under the old budget.
        mark->pixelLimit = platform::PixelLimit();
        // Decoding under the lock: the other workers want the same picture and wait for it.
        const std::lock_guard lock(mutex_);
        // A linear scan over at most eight entries. All four key parts must match, so an edited
        // file decodes again.
        if (runs_ > 0 && !error) {
            for (const auto& known : decoded_) {
                if (known->path == mark->path && known->size == mark->size && known->time == mark->time &&
                    known->pixelLimit == mark->pixelLimit)
                    return known;
            }
        }
        // Clearing the refusal before the decode and reading it right after, both under the lock,
        // ties the record to this decode among callers of Load.
        platform::ForgetRefusedPicture();
        // The mark picture keeps its alpha: no colour management, as the decoder gives it.
        mark->picture = std::make_shared<const platform::Bitmap>(LoadSourceBitmap(path, true));
        mark->refused = platform::LastRefusedPicture();
        if (runs_ > 0 && !error) {
            constexpr std::size_t kKept = 8;  // four marks, and a file that changed meanwhile
            // Oldest first: with eight kept, a ninth picture erases the earliest entry pushed.
            if (decoded_.size() >= kKept) decoded_.erase(decoded_.begin());
            decoded_.push_back(mark);
        }
        return mark;
    }

private:
    std::mutex mutex_;
    // Number of live MarkPicturesForRun objects.
    int runs_ = 0;
    std::vector<std::shared_ptr<const DecodedMark>> decoded_;
};

MarkPictures& TheMarkPictures() {
    // A function-local static, built on first use, whose initialisation the language guards
    // against concurrent first calls.
    static MarkPictures pictures;
    return pictures;
}

}  // namespace

// Constructor and destructor bracket a run, so the count stays balanced even when a run ends by an
// exception.
MarkPicturesForRun::MarkPicturesForRun() { TheMarkPictures().BeginRun(); }
MarkPicturesForRun::~MarkPicturesForRun() { TheMarkPictures().EndRun(); }

bool DrawImageMarks(ConversionOptions& options, imaging::PhotoBuffer& canvas, MarkResizeRequest& request,
                    imaging::MarkRectTable& rects, std::vector<MarkWarning>* warnings) {
    bool offsetsReset = false;
    for (int k = 0; k < 4; ++k) {
        // k counts image marks 0-3, and i is that mark's index among all the marks: 0, 2, 4 or 6.
        const int i = 2 * k;
        // Cleared first so a disabled mark leaves no rectangle from an earlier call.
        rects[imaging::ImageMarkSlot(k)] = {};
        if (!options.markEnabled[i]) continue;
        SignatureMark& mark = options.marks[i];
        const std::filesystem::path path = mark.SourceText(platform::CurrentUiLanguage());
        // An empty path skips loading, but the mark is still drawn below with the empty kNone
        // picture.
        const std::shared_ptr<const DecodedMark> decoded = path.empty() ? nullptr : TheMarkPictures().Load(path);
        static const platform::Bitmap kNone;
        const platform::Bitmap& picture = decoded ? *decoded->picture : kNone;
        if (picture.IsEmpty() && warnings != nullptr) {
            // A picture over the budget is left out like an unreadable one, but said so.
            const auto refused = decoded ? decoded->refused : std::nullopt;
            const bool overLimit = refused && refused->pixelLimit > 0;
            // The reasons are checked in this order: no path, then over the pixel budget, else
            // unreadable. The refusal details go along only in the budget case.
            warnings->push_back({i, path.empty()   ? MarkWarning::Reason::NoPicture
                                    : overLimit    ? MarkWarning::Reason::PictureOverLimit
                                                   : MarkWarning::Reason::PictureUnreadable,
                                 path, overLimit ? refused : std::nullopt});
        }
        // DrawImageMark may correct these settings, for instance resetting offsets that put the
        // mark wholly outside. They are copied back into the options after the draw.
        imaging::ImageMarkSettings settings{mark.markPosition, mark.markOffsetX, mark.markOffsetY,
                                            mark.markTransparency, options.imageMarkWidth[k],
                                            options.imageMarkHeight[k]};
        std::optional<imaging::MarkSize> size;
        // The preview's size applies only to the mark it names. Here first and second are width
        // and height in percent.
        if (request.markIndex == i) size = imaging::MarkSize{request.first, request.second};
        const imaging::MarkOutcome outcome = imaging::DrawImageMark(canvas, picture, settings, size);
        // Cleared once consumed, so a later call does not apply the same request again.
        if (outcome.requestUsed) request.markIndex = -1;
        mark.markOffsetX = settings.offsetX;
        mark.markOffsetY = settings.offsetY;
        options.imageMarkWidth[k] = settings.widthPercent;
        options.imageMarkHeight[k] = settings.heightPercent;
        rects[imaging::ImageMarkSlot(k)] = outcome.rect;
        offsetsReset |= outcome.offsetsReset;
    }
    return offsetsReset;
}

bool DrawTextMarks(ConversionOptions& options, imaging::PhotoBuffer& canvas, const metadata::PhotoInfo& info,
                   const std::filesystem::path& source, MarkResizeRequest& request,
                   imaging::MarkRectTable& rects, std::vector<MarkWarning>* warnings) {
    bool offsetsReset = false;
    // Read once so every text mark of this photo uses the same language and code page choice.
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    for (int k = 0; k < 4; ++k) {
        // Text marks are the odd indices 1, 3, 5 and 7.
        const int i = 2 * k + 1;
        rects[imaging::TextMarkSlot(k)] = {};
        if (!options.markEnabled[i]) continue;
        SignatureMark& mark = options.marks[i];
        // Texts, font included, stay in the mark's own code page until they are drawn.
        const platform::CodePage codePage = mark.TextCodePage(language);
        // Placeholders in the mark's source text are filled from the photo's info and its source
        // path.
        const std::string text =
            metadata::ExpandMarkText(mark.SourceAnsi(), mark.markTextClass, info, source, language, codePage);
        // A blank text is reported, but the draw below still runs and its outcome is still stored.
        if (metadata::IsBlankMarkText(text) && warnings != nullptr) warnings->push_back({i, MarkWarning::Reason::EmptyText, {}, std::nullopt});
        imaging::TextMarkSettings settings{mark.markKind,      mark.markPosition, mark.markOffsetX,
                                           mark.markOffsetY,   mark.markTransparency, mark.FontAnsi(),
                                           mark.markColor,     mark.markShadow != 0, mark.markShadowColor};
        std::optional<int> percent;
        // For a text mark only request.first is used, as the new font size percentage.
        if (request.markIndex == i) percent = request.first;
        const imaging::MarkOutcome outcome = imaging::DrawTextMark(canvas, text, settings, percent, language, codePage);
        // A used request has changed settings.font, which is saved back as the mark's font. The
        // offsets are saved either way.
        if (outcome.requestUsed) {
            request.markIndex = -1;
            mark.SetFontAnsi(settings.font);
        }
        mark.markOffsetX = settings.offsetX;
        mark.markOffsetY = settings.offsetY;
        rects[imaging::TextMarkSlot(k)] = outcome.rect;
        offsetsReset |= outcome.offsetsReset;
    }
    return offsetsReset;
}

}  // namespace km::engine
