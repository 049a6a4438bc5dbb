/*
 * Shows the converter's preview picture in a dialog where the user can zoom, pan, step through the
 * file list, drag or resize marks and write the shown result to a file. Renderings run on
 * background threads: Render starts an optional small quick look and a whole rendering, and each
 * result comes back through a queued call tagged with a generation number, so QuickLookReady,
 * Rendered and WholePictureReady act only on the newest change. beforeQuick_ keeps what was shown
 * before a quick look, so a failed or dropped rendering can put it back. Layout sizes the window
 * once and PlaceChildren arranges the buttons, quick pages and Exif list. paintEvent draws
 * everything into an off-screen canvas at device resolution, and the mouse handlers keep move,
 * resize and pan state that is applied on release.
 */
#include "ui/preview/preview_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>

#include <QDeadlineTimer>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/batch_run.h"
#include "engine/output_naming.h"
#include "imaging/box_resample.h"
#include "engine/run_texts.h"
#include "engine/text_format.h"
#include "metadata/exif_rows.h"
#include "metadata/photo_metadata_reader.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "ui/application.h"
#include "ui/controls/static_color.h"
#include "ui/dialogs/done_dialog.h"
#include "ui/dialogs/message_box.h"
#include "ui/file_list.h"
#include "ui/file_sources.h"
#include "ui/main_window.h"
#include "ui/preview/preview_texts.h"
#include "ui/preview/quick_pages.h"
#include "ui/qt_pictures.h"
#include "ui/ui_text.h"

namespace km::ui {

namespace {

// Lower bounds for the client area that Layout computes; the work area less the window frame still
// caps both, so a small screen can make the window smaller than these.
constexpr int kMinClientWidth = 725;
constexpr int kMinClientHeight = 172;
// Counted once in the client width in Layout, taken off the picture area in ViewBound, and part of
// each button column's width.
constexpr int kSideMargins = 20;
// The picture area and the Exif list reach this far down into the band; paintEvent fills the
// picture background to the same depth.
constexpr int kBandOverlap = 14;
constexpr int kButtonHeight = 23;
constexpr int kButtonRowHeight = kButtonHeight + 8;  // the buttons' own row in a narrow band
constexpr int kNavButtonWidth = 36;
constexpr int kCommandButtonWidth = 81;
// Minimum widths of the two Exif columns; FillExifList widens them to their contents but never
// narrows them below these.
constexpr int kItemColumnPx = 90, kInformationColumnPx = 116;
constexpr int kHandleHalf = 3;  // handles are 7 x 7 squares
// Length of each dash in a mark outline, in screen pixels: offsets 0 to 3 are white and 4 to 7 are
// black, and the pattern then repeats.
constexpr int kDashLength = 4;

// The program's own cursors: a hand for panning, crossed arrows for moving a mark.
QCursor HandCursor() { return QCursor(QPixmap(QStringLiteral(":/art/cursor-hand.png")), 10, 10); }
// Both cursors have their hotspot at (10, 10) in their pixmaps.
QCursor MoveCursor() { return QCursor(QPixmap(QStringLiteral(":/art/cursor-move.png")), 10, 10); }

// Corner grips get the diagonal shapes that match their corner, and side grips get horizontal
// shapes; every other grip, Top and Bottom included, falls to the vertical shape.
Qt::CursorShape ResizeCursor(MarkGrip grip) {
    switch (grip) {
    case MarkGrip::TopLeft:
    case MarkGrip::BottomRight: return Qt::SizeFDiagCursor;
    case MarkGrip::TopRight:
    case MarkGrip::BottomLeft: return Qt::SizeBDiagCursor;
    case MarkGrip::Left:
    case MarkGrip::Right: return Qt::SizeHorCursor;
    default: return Qt::SizeVerCursor;
    }
}

// delta is written only when the function returns true: backward keys give -1 and forward keys
// give +1. eventFilter passes delta to Step.
bool IsNavigationKey(int key, int& delta) {
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up: delta = -1; return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down: delta = 1; return true;
    default: return false;
    }
}

// Without a primary screen, a fixed 1024 x 768 area stands in so that sizing and placing still
// have bounds.
QRect WorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The screen-sized picture: shrunk on the worker with a box filter, so a shrunk view never
// scales the whole picture on the user-interface thread.
QImage ScreenSized(const imaging::PhotoBuffer& picture, QSize bound) {
    // A picture that already fits the bound gives a null image, which callers read as "draw the
    // whole picture". Example: 6000 x 4000 into 1920 x 1080 gives factors 0.32 and 0.27; the
    // smaller one wins, so the result is 1620 x 1080.
    const int w = picture.Width(), h = picture.Height();
    if (w <= bound.width() && h <= bound.height()) return {};
    const double factor = std::min(static_cast<double>(bound.width()) / w, static_cast<double>(bound.height()) / h);
    // The floor of one pixel keeps an extreme aspect ratio from producing an empty side.
    const int sw = std::max(1, static_cast<int>(w * factor)), sh = std::max(1, static_cast<int>(h * factor));
    return ToQImage(imaging::BoxResample(picture, sw, sh));
}

// The wait cursor lasts exactly as long as this object's scope, so an early return or a thrown
// exception still restores the cursor. Qt stacks override cursors, so nesting works.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Builds the Exif list, the buttons and the quick sheet, then takes the converter's current
// preview picture and lays out with a first fill. The last quick page is restored, clamped into
// the tab range. Stepping is disabled for a single file, and an application-wide event filter
// routes the keys of every child to eventFilter. initialising_ is cleared last, so handlers that
// check it treat the whole construction as initialising.
PreviewDialog::PreviewDialog(MainWindow& main, int fileIndex) : QDialog(&main), main_(main), fileIndex_(fileIndex) {
    setObjectName(QStringLiteral("129"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);  // paint covers everything; no background erase

    // Two columns: the item label and its information.
    exifList_ = new QTableWidget(0, 2, this);
    exifList_->setObjectName(QString::number(kExifList));
    exifList_->setHorizontalHeaderLabels({Tr(kTextExifItem), Tr(kTextExifInformation)});
    exifList_->setSelectionMode(QAbstractItemView::SingleSelection);
    exifList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    exifList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    exifList_->setShowGrid(true);
    exifList_->verticalHeader()->hide();
    exifList_->verticalHeader()->setDefaultSectionSize(18);
    exifList_->setColumnWidth(0, kItemColumnPx);
    exifList_->setColumnWidth(1, kInformationColumnPx);

    // autoDefault is off so that Enter does not press a button; eventFilter gives Enter to
    // stepping or to the text page instead.
    const auto button = [this](int id, const UiText& text) {
        auto* b = new QPushButton(Tr(text), this);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        b->setFixedHeight(kButtonHeight);
        return b;
    };
    previous_ = button(kPreviousButton, {"<", "<"});
    next_ = button(kNextButton, {">", ">"});
    convert_ = button(kConvertButton, kTextPreviewConvert);
    saveAs_ = button(kSaveAsButton, kTextPreviewSaveAs);
    close_ = button(kCloseButton, kTextPreviewClose);
    zoomButton_ = button(kZoomButton, kTextZoomActual);
    for (QPushButton* b : {previous_, next_}) b->setFixedWidth(kNavButtonWidth);
    // At least as wide as the band's layout has them; wider where a text needs it (a Korean
    // text with its Alt key).
    for (QPushButton* b : {convert_, saveAs_, close_, zoomButton_})
        b->setFixedWidth(std::max(kCommandButtonWidth, b->sizeHint().width()));
    zoomButton_->setToolTip(Tr(kToolTipZoom));
    connect(zoomButton_, &QPushButton::clicked, this, &PreviewDialog::ToggleZoom);
    connect(previous_, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { Step(1); });
    connect(convert_, &QPushButton::clicked, this, &PreviewDialog::ConvertShown);
    connect(saveAs_, &QPushButton::clicked, this, &PreviewDialog::SaveAs);
    connect(close_, &QPushButton::clicked, this, &PreviewDialog::Close);

    quickSheet_ = new QTabWidget(this);
    quickSheet_->setObjectName(QStringLiteral("quickSheet"));
    quickSheet_->setFont(SheetFont());
    framePage_ = new QuickFramePage(*this);
    colorPage_ = new QuickColorPage(*this);
    textPage_ = new QuickTextPage(*this);
    optionPage_ = new QuickOptionPage(*this);
    // Tab order is frame, colour, text, option; the saved quick page index refers to this order.
    for (QuickPage* page : std::initializer_list<QuickPage*>{framePage_, colorPage_, textPage_, optionPage_})
        quickSheet_->addTab(page, page->Title());

    // Must come before Layout, which sizes the window from pictureSize_.
    TakePicture();
    Layout(true, true);
    // The clamp keeps a saved index that is out of range from selecting no tab.
    quickSheet_->setCurrentIndex(std::clamp(main_.AppSettings().preview.quickPage, 0, quickSheet_->count() - 1));
    const bool several = main_.Files().Count() > 1;
    previous_->setEnabled(several);
    next_->setEnabled(several);
    // -100 is the value ZoomPercent gives when there is no picture; paintEvent later sets the
    // title with the real zoom.
    SetTitle(-100);
    main_.AddToolTip(convert_, Tr(kToolTipPreviewConvert));
    main_.AddToolTip(saveAs_, Tr(kToolTipPreviewSaveAs));
    // Installed on the application so that a key sent to any child is seen, including each time it
    // is passed up to a parent.
    qApp->installEventFilter(this);
    initialising_ = false;
}

// The filter goes first so that no key reaches a half-destroyed dialog. beforeQuick_ is cleared so
// that DropRendering restores nothing. DropRendering then moves the generation on and cancels the
// jobs. Each worker thread, finished or not, is joined, so none outlives the dialog; the cancels
// shorten that wait.
PreviewDialog::~PreviewDialog() {
    qApp->removeEventFilter(this);
    beforeQuick_.reset();  // nothing is shown again
    DropRendering();
    for (Worker& worker : workers_) worker.thread.join();
}

// The work area in device pixels, for example 1920 x 1040 at a ratio of 1.5 gives 2880 x 1560; it
// is the bound for screen-sized copies.
QSize PreviewDialog::ScreenPictureBound() const {
    return WorkArea().size() * devicePixelRatioF();
}

// The picture area without side margins or band, in device pixels; a collapsed area gives a
// default QSize rather than a negative one.
QSize PreviewDialog::ViewBound() const {
    const QSize area(PictureAreaWidth() - kSideMargins, height() - BandHeight());
    return area.isEmpty() ? QSize() : area * devicePixelRatioF();
}

// Copies the converter's current preview picture and makes its screen-sized copy here on the
// calling thread. Any saved quick-look state is dropped because it no longer matches. renderings_
// counts each picture taken in.
void PreviewDialog::TakePicture() {
    beforeQuick_.reset();
    const imaging::PhotoBuffer& picture = main_.Converter().previewPicture;
    picture_ = ToQImage(picture);
    screenPicture_ = ScreenSized(picture, ScreenPictureBound());
    pictureSize_ = picture_.size();
    ++renderings_;
}

// Cancels both pending jobs and starts a new whole rendering, with a quick one when the result is
// larger than the view. The new generation makes every older result be ignored. The failure
// callback is replaced only when one is given, so a later call without one keeps the earlier
// callback until a success, a failure or a drop clears it.
void PreviewDialog::Render(std::function<void(engine::ConvertResult)> failed) {
    if (failed) failed_ = std::move(failed);
    if (pending_) pending_->Cancel();
    if (pendingQuick_) pendingQuick_->Cancel();
    // Workers whose rendering is over are joined here; the others end at their next check.
    std::erase_if(workers_, [](Worker& worker) {
        if (!worker.done->load()) return false;
        worker.thread.join();
        return true;
    });
    auto job = main_.NewPreviewRendering();
    // A result larger than the view is first rendered small, about the view's size, so that a
    // change shows at once; the whole picture follows and replaces it.
    const double quickScale = main_.QuickLookScale(ViewBound());
    // The quick rendering exists only when QuickLookScale is below 1, that is, when the whole
    // result would be larger than the view.
    auto quick = quickScale < 1.0 ? main_.NewPreviewRendering(quickScale) : nullptr;
    pending_ = job;
    pendingQuick_ = quick;
    const int generation = ++generation_;
    const QSize bound = ScreenPictureBound();
    // Shared with the thread, which sets it as its very last step, after every result has been
    // posted.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Each posted call checks this guarded pointer, so a result that arrives after the dialog is
    // gone does nothing.
    QPointer<PreviewDialog> self(this);
    // Order on the thread: the quick look is rendered and posted, then the beforeWhole hook runs,
    // then the whole rendering. Rendered is posted with a screen-sized copy, which is null when
    // nothing was drawn or the picture fits the screen. WholePictureReady is posted only if the
    // job was drawn and is still not cancelled. The shared pointers keep both jobs alive until
    // their posted calls have run.
    std::thread thread([self, job, quick, generation, bound, done, beforeWhole = beforeWhole_] {
        // The quick look is skipped or thrown away once the whole job has been cancelled, so a
        // superseded change never shows.
        if (quick && quick->Render() == engine::ConvertResult::Converted && !job->CancelRequested()) {
            const QImage picture = ToQImage(quick->Pipeline().previewPicture);
            QMetaObject::invokeMethod(self, [self, quick, generation, picture] {
                if (self) self->QuickLookReady(quick, generation, picture);
            }, Qt::QueuedConnection);
            // beforeWhole_ is copied when the thread starts, so a later change to the member does
            // not reach this rendering.
            if (beforeWhole) beforeWhole();
        }
        const engine::ConvertResult result = job->Render();
        const bool drawn = result == engine::ConvertResult::Converted && !job->CancelRequested();
        // The screen-sized picture goes first; the whole one follows when it is larger.
        const QImage screen = drawn ? ScreenSized(job->Pipeline().previewPicture, bound) : QImage();
        QMetaObject::invokeMethod(self, [self, job, generation, result, screen] {
            if (self) self->Rendered(job, generation, result, screen);
        }, Qt::QueuedConnection);
        if (drawn && !job->CancelRequested()) {
            const QImage full = ToQImage(job->Pipeline().previewPicture);
            QMetaObject::invokeMethod(self, [self, job, generation, full] {
                if (self) self->WholePictureReady(job, generation, full);
            }, Qt::QueuedConnection);
        }
        done->store(true);
    });
    workers_.push_back({std::move(thread), std::move(done)});
}

// Ignored when stale or empty. Only the first quick look after a whole picture saves the shown
// state, so PutBackShown always returns to a finished picture. The whole size is found from the
// quick size and its scale: 1500 x 1000 at 0.25 gives 6000 x 4000.
void PreviewDialog::QuickLookReady(const std::shared_ptr<engine::PreviewRendering>& quick, int generation,
                                   QImage picture) {
    if (generation != generation_ || picture.isNull()) return;
    if (!beforeQuick_) beforeQuick_ = Shown{picture_, screenPicture_, pictureSize_, main_.Converter().markRects};
    // Shown in the place of the whole picture: its size, and the marks where it will have them.
    const double scale = quick->Scale();
    const QSize whole(static_cast<int>(std::lround(picture.width() / scale)),
                      static_cast<int>(std::lround(picture.height() / scale)));
    const QSize before = beforeQuick_->size;
    // The tolerance covers the rounding of the scaled rendering: at a scale of 0.25 a side may
    // differ by up to 5 pixels. Within it the old size is kept, so the view does not jump.
    const bool sameSize = std::abs(whole.width() - before.width()) <= 1 / scale + 1 &&
                          std::abs(whole.height() - before.height()) <= 1 / scale + 1;
    pictureSize_ = sameSize ? before : whole;
    const double fx = static_cast<double>(pictureSize_.width()) / picture.width();
    const double fy = static_cast<double>(pictureSize_.height()) / picture.height();
    // Marks are scaled up to whole-picture coordinates, with left and top truncated and right and
    // bottom rounded: at fx = 4, a left edge of 10 becomes 40.
    imaging::MarkRectTable rects = quick->Pipeline().markRects;
    for (imaging::MarkRect& r : rects) {
        if (r.IsEmpty()) continue;
        r = {static_cast<int>(r.left * fx), static_cast<int>(r.top * fy), static_cast<int>(std::lround(r.right * fx)),
             static_cast<int>(std::lround(r.bottom * fy))};
    }
    // The converter's mark rectangles are overwritten for now; PutBackShown restores the saved
    // ones if this rendering never completes.
    main_.Converter().markRects = rects;
    // With picture_ empty, paintEvent stretches the quick look over pictureSize_.
    picture_ = {};
    screenPicture_ = std::move(picture);
    ++quickLooks_;
    Layout(false, false);
    update();
}

void PreviewDialog::PutBackShown() {
    if (!beforeQuick_) return;
    picture_ = std::move(beforeQuick_->picture);
    screenPicture_ = std::move(beforeQuick_->screenPicture);
    pictureSize_ = beforeQuick_->size;
    main_.Converter().markRects = beforeQuick_->markRects;
    beforeQuick_.reset();
    Layout(false, false);
    update();
}

// Stale generations are ignored. On failure the pending jobs are forgotten, the saved picture is
// put back, and the failure callback is moved out and cleared so it runs once. Running out of
// memory is reported with the same problem text a batch conversion uses.
void PreviewDialog::Rendered(const std::shared_ptr<engine::PreviewRendering>& job, int generation,
                             engine::ConvertResult result, QImage screen) {
    if (generation != generation_) return;  // a newer change is rendering
    if (result != engine::ConvertResult::Converted) {
        pending_.reset();
        pendingQuick_.reset();
        PutBackShown();  // the picture a save writes stays the one shown
        std::function<void(engine::ConvertResult)> failed = std::move(failed_);
        failed_ = {};
        // The picture shown stays; a photo too large for memory is told as a conversion tells it.
        const engine::Converter& pipeline = job->Pipeline();
        if (result == engine::ConvertResult::OutOfMemory) {
            engine::RunSummary summary;
            summary.problems.push_back(engine::LastOutcome(pipeline, pipeline.lastRenderedFile, result));
            ShowWarning(this, MainWindow::ProblemsText(summary));
        }
        if (failed) failed(result);
        return;
    }
    // Marks are outlined where this rendering drew them from now on.
    main_.Converter().markRects = job->Pipeline().markRects;
    const imaging::PhotoBuffer& picture = job->Pipeline().previewPicture;
    pictureSize_ = QSize(picture.Width(), picture.Height());
    // A larger picture is shown from its screen-sized one until the whole one is there.
    if (!screen.isNull()) picture_ = {};
    screenPicture_ = std::move(screen);
    Layout(false, false);
    update();
}

// Ignored when stale. The current text mark's font is noted before main_ takes over the rendering.
// All pending state, the saved quick-look state and the failure callback are cleared, and the
// whole picture is installed.
void PreviewDialog::WholePictureReady(const std::shared_ptr<engine::PreviewRendering>& job, int generation,
                                      QImage full) {
    if (generation != generation_) return;
    const int tab = main_.Options().textMarkTab;
    const std::string fontBefore = main_.Options().marks[2 * tab + 1].FontAnsi();
    main_.TakePreviewRendering(*job);
    pending_.reset();
    pendingQuick_.reset();
    beforeQuick_.reset();
    failed_ = {};
    picture_ = std::move(full);
    // The screen-sized copy is kept only when it belongs to this picture size and is really
    // smaller than the whole picture. A copy left from a quick look or an older size is dropped,
    // as is one no smaller than the picture, which would win in paintEvent.
    if (pictureSize_ != picture_.size() || screenPicture_.isNull() ||
        (screenPicture_.width() >= picture_.width() && screenPicture_.height() >= picture_.height())) {
        screenPicture_ = {};
    }
    pictureSize_ = picture_.size();
    ++renderings_;
    // A resized text mark has a new font; the text page shows it.
    if (main_.Options().marks[2 * tab + 1].FontAnsi() != fontBefore) textPage_->FillText();
    Layout(false, false);
    update();
}

// Advancing the generation makes any result still on its way be ignored. Threads are not joined
// here; Render or the destructor reaps them.
void PreviewDialog::DropRendering() {
    ++generation_;
    if (pending_) pending_->Cancel();
    if (pendingQuick_) pendingQuick_->Cancel();
    pending_.reset();
    pendingQuick_.reset();
    PutBackShown();
    failed_ = {};
}

// Pumps queued events, except user input, until Rendered or WholePictureReady clears pending_. It
// returns false once the deadline passes, with the rendering still pending. Between rounds it
// sleeps 2 ms.
bool PreviewDialog::FinishRendering(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (pending_) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        if (pending_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int PreviewDialog::PictureAreaWidth() const {
    return width() - (main_.AppSettings().preview.viewExif ? kExifListWidth : 0);
}

// unit is logical pixels per picture pixel. At a device ratio of 2 and a chosen zoom of 1 it is
// 0.5, so one picture pixel covers one device pixel. Fitting applies in Fit mode, or in ByOption
// mode when the fit setting is on.
PictureGeometry PreviewDialog::Geometry() const {
    // 100 % is one picture pixel on one device pixel, also where a screen pixel has several.
    const double unit = (zoomMode_ == ZoomMode::Chosen ? zoom_ : 1.0) / devicePixelRatioF();
    const bool fit = zoomMode_ == ZoomMode::Fit ||
                     (zoomMode_ == ZoomMode::ByOption && main_.AppSettings().preview.fitOnScreen != 0);
    return ComputePictureGeometry(PictureAreaWidth(), height(), pictureSize_.width(), pictureSize_.height(), BandHeight(),
                                  fit, unit);
}

// True when the picture can be scrolled in either direction, which is what allows panning and the
// hand cursor.
bool PreviewDialog::TooLarge() const {
    const PictureGeometry g = Geometry();
    return g.MaxScrollX(pictureSize_.width()) > 0 || g.MaxScrollY(pictureSize_.height()) > 0;
}

double PreviewDialog::ZoomPercent() const {
    if (pictureSize_.isEmpty()) return -100;
    const PictureGeometry g = Geometry();
    // Fitted, the shown size counts (as wide or as high as it could be made).
    const double scale = g.fitted ? std::min(static_cast<double>(g.visibleWidth) / pictureSize_.width(),
                                           static_cast<double>(g.visibleHeight) / pictureSize_.height())
                                : g.scale;
    return std::round(scale * devicePixelRatioF() * 1000) / 10;
}

// Keeps the picture point under at where it is. That point is found in picture coordinates before
// the change, the zoom is set in device terms and clamped to 2 % to 1600 %, and the scroll is
// solved so the same point lands under at again. UpdateTooLarge then clamps the scroll.
void PreviewDialog::ZoomBy(double factor, QPoint at) {
    if (pictureSize_.isEmpty()) return;
    const PictureGeometry before = Geometry();
    const double px = scrollX_ + (at.x() - before.x0) / before.scale, py = scrollY_ + (at.y() - before.y0) / before.scale;
    const double dpr = devicePixelRatioF();
    zoom_ = std::clamp(before.scale * dpr * factor, 0.02, 16.0);
    // Snaps drift from a fitted start: a fit at 80.3 % times 1.25 gives 100.4 %, which becomes
    // exactly 100 %.
    if (std::abs(zoom_ - 1.0) < 0.01) zoom_ = 1.0;  // stepping passes 100 % exactly
    zoomMode_ = ZoomMode::Chosen;
    const PictureGeometry after = Geometry();
    scrollX_ = static_cast<int>(std::lround(px - (at.x() - after.x0) / after.scale));
    scrollY_ = static_cast<int>(std::lround(py - (at.y() - after.y0) / after.scale));
    UpdateTooLarge();
    update();
}

// At 100 % the picture goes back to fitting; at any other zoom, including a fitted one, it goes to
// exactly 100 %.
void PreviewDialog::ToggleZoom() {
    if (std::abs(ZoomPercent() - 100) < 0.05) {
        zoomMode_ = ZoomMode::Fit;
    } else {
        zoomMode_ = ZoomMode::Chosen;
        zoom_ = 1.0;
    }
    UpdateTooLarge();
    update();
}

// Hands the zoom back to the fit setting in the preferences; the scroll is clamped to the new
// range.
void PreviewDialog::FollowFitOption() {
    zoomMode_ = ZoomMode::ByOption;
    UpdateTooLarge();
    update();
}

// Only Ctrl with a vertical wheel zooms; anything else goes to QDialog. Each 120-unit notch
// multiplies the zoom by 1.25, so -240 gives 1.25^-2 = 0.64, about the point under the pointer.
void PreviewDialog::wheelEvent(QWheelEvent* event) {
    if (!event->modifiers().testFlag(Qt::ControlModifier) || event->angleDelta().y() == 0) {
        QDialog::wheelEvent(event);
        return;
    }
    const double steps = event->angleDelta().y() / 120.0;
    ZoomBy(std::pow(1.25, steps), event->position().toPoint());
    event->accept();
}

// slot indexes the converter's mark rectangles; an empty mark stays empty, and any other is mapped
// through the current geometry and scroll.
imaging::MarkRect PreviewDialog::ScreenRect(int slot) const {
    const imaging::MarkRect& rect = main_.Converter().markRects[slot];
    if (rect.IsEmpty()) return {};
    return ToScreen(rect, Geometry(), scrollX_, scrollY_);
}

// The file number is shown from 1. The title is set only when its text changes, because paintEvent
// calls this on every paint.
void PreviewDialog::SetTitle(double zoomPercent) {
    const std::string name = main_.Files().PathAt(fileIndex_).toStdString();
    const platform::PathParts parts = platform::SplitPath(name);
    const std::string title = engine::FormatText(kTextPreviewTitleFormat(), fileIndex_ + 1, main_.Files().Count(),
                                                 parts.name.c_str(), parts.extension.c_str(),
                                                 ZoomText(zoomPercent).c_str());
    if (windowTitle() != ToQString(title)) setWindowTitle(ToQString(title));
}

// Reads the current file's metadata afresh and rebuilds every row.
void PreviewDialog::FillExifList() {
    metadata::PhotoInfo info;
    const int count = main_.Files().Count();
    metadata::ReadPhotoMetadata(ToPath(main_.Files().PathAt(fileIndex_)), false, {}, true, info);
    const std::vector<metadata::ExifRow> rows = metadata::FillExifList(info, fileIndex_, count, platform::CurrentUiLanguage());
    exifList_->setRowCount(0);
    for (const metadata::ExifRow& row : rows) {
        const int at = exifList_->rowCount();
        exifList_->insertRow(at);
        exifList_->setItem(at, 0, new QTableWidgetItem(ToQString(row.label)));
        exifList_->setItem(at, 1, new QTableWidgetItem(ToQString(row.value)));
    }
    // Long labels and values are never cut: the columns grow and the list scrolls sideways.
    exifList_->resizeColumnsToContents();
    if (exifList_->columnWidth(0) < kItemColumnPx) exifList_->setColumnWidth(0, kItemColumnPx);
    if (exifList_->columnWidth(1) < kInformationColumnPx) exifList_->setColumnWidth(1, kInformationColumnPx);
}

// The client size is the picture at one device pixel per picture pixel, plus the Exif list,
// margins and band, capped by the work area less the frame. Only the first call, while lastSize_
// is empty, resizes and places the window. Every call places the children and clamps the scroll.
// The first fill runs with initialising_ held true and then restored.
void PreviewDialog::Layout(bool initialFill, bool refreshExif) {
    const bool showExif = main_.AppSettings().preview.viewExif != 0;
    if (showExif && refreshExif) FillExifList();
    exifList_->setVisible(showExif);

    const int listWidth = showExif ? kExifListWidth : 0;
    const double dpr = devicePixelRatioF();
    // Example: a 3000 x 2000 picture at a ratio of 1.5 needs 2000 x 1334 logical pixels.
    const int shownWidth = static_cast<int>(std::ceil(pictureSize_.width() / dpr));
    const int shownHeight = static_cast<int>(std::ceil(pictureSize_.height() / dpr));
    const QRect work = WorkArea();
    // The frame around the client area, as far as the window system tells it.
    const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
    const int clientWidth = std::min(std::max(shownWidth + listWidth, kMinClientWidth) + kSideMargins,
                                     work.width() - frame.width());
    QSize client(clientWidth, std::max(shownHeight + BandHeightFor(clientWidth), kMinClientHeight));
    client = client.boundedTo(work.size() - frame);
    // Sized for the first picture; then the window keeps its size (stepping, turning, frames)
    // and a picture larger than its area is panned or shrunk.
    if (lastSize_.isEmpty()) {
        lastSize_ = client;
        resize(client);
        QRect placed = frameGeometry();
        // The inner max keeps the clamp range valid when the window is wider or taller than the
        // work area; the window then sits at the area's left or top.
        placed.moveLeft(std::clamp(placed.left(), work.left(), std::max(work.left(), work.right() - placed.width() + 1)));
        placed.moveTop(std::clamp(placed.top(), work.top(), std::max(work.top(), work.bottom() - placed.height() + 1)));
        move(placed.topLeft());
    }
    PlaceChildren();
    UpdateTooLarge();
    if (initialFill) {
        const bool was = initialising_;
        initialising_ = true;
        for (QuickPage* page : std::initializer_list<QuickPage*>{framePage_, colorPage_, optionPage_, textPage_})
            page->Fill();
        initialising_ = was;
    }
}

// The columns of buttons on either side of the quick pages, margins included.
int PreviewDialog::LeftColumnWidth() const {
    // The two navigation buttons with their 6-pixel gap need 78 pixels, and the column is as wide
    // as its widest row.
    return std::max({convert_->width(), saveAs_->width(), 2 * kNavButtonWidth + 6}) + kSideMargins - 1;
}
int PreviewDialog::RightColumnWidth() const {
    return std::max(close_->width(), zoomButton_->width()) + kSideMargins - 1;
}

// When the space between the two button columns is narrower than the quick sheet's minimum, the
// band grows by a row for the buttons.
int PreviewDialog::BandHeightFor(int clientWidth) const {
    const int between = clientWidth - LeftColumnWidth() - RightColumnWidth();
    return between < quickSheet_->minimumSizeHint().width() ? kBandHeight + kButtonRowHeight : kBandHeight;
}

// Two arrangements, chosen by the band height. In each one the Exif list hugs the right edge and
// reaches into the band overlap.
void PreviewDialog::PlaceChildren() {
    const int w = width(), h = height();
    const int band = BandHeight();
    exifList_->setGeometry(w - kExifListWidth - 1, 0, kExifListWidth, h - band + kBandOverlap);
    if (band != kBandHeight) {
        // Too narrow for the pages between the buttons (a small screen at a large scale): the
        // pages take the band's whole width, the buttons a row below them.
        const int y = h - kButtonHeight - 5;
        previous_->move(10, y);
        next_->move(10 + kNavButtonWidth + 6, y);
        convert_->move(next_->geometry().right() + 11, y);
        saveAs_->move(convert_->geometry().right() + 7, y);
        close_->move(w - 10 - close_->width(), y);
        zoomButton_->move(close_->x() - 6 - zoomButton_->width(), y);
        const int top = h - band + 19;
        quickSheet_->setGeometry(10, top, w - 20, h - kButtonRowHeight - 3 - top);
        return;
    }
    // Wide band: at the left, navigation on top, Convert in the middle and Save As at the bottom;
    // at the right, Close at the bottom with the zoom button above it; the quick sheet fills the
    // space between.
    previous_->move(10, h - kButtonHeight - 52);
    next_->move(52, h - kButtonHeight - 52);
    convert_->move(10, h - kButtonHeight - 28);
    saveAs_->move(10, h - kButtonHeight - 5);
    close_->move(w - 10 - close_->width(), h - kButtonHeight - 5);
    zoomButton_->move(w - 10 - zoomButton_->width(), h - kButtonHeight - 28);
    const int top = h - band + 19;
    const int left = LeftColumnWidth();
    quickSheet_->setGeometry(left, top, w - left - RightColumnWidth(), h - 3 - top);
}

void PreviewDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A new size changes the picture geometry, so the children are placed again and the scroll is
    // clamped to the new range.
    PlaceChildren();
    UpdateTooLarge();
}

// Clamps the scroll into the range the current geometry allows; nothing is scrolled when the
// picture fits.
void PreviewDialog::UpdateTooLarge() {
    const PictureGeometry g = Geometry();
    scrollX_ = std::clamp(scrollX_, 0, g.MaxScrollX(pictureSize_.width()));
    scrollY_ = std::clamp(scrollY_, 0, g.MaxScrollY(pictureSize_.height()));
}

// Renders on the calling thread through main_.RenderPreview, with a wait cursor and the dialog
// disabled so no key or click comes in meanwhile. Any background rendering is dropped first, so a
// late result cannot overwrite this one.
engine::ConvertResult PreviewDialog::WorkerRender() {
    DropRendering();
    WaitCursor wait;
    setEnabled(false);
    const engine::ConvertResult status = main_.RenderPreview(fileIndex_, false);
    TakePicture();
    ResetScroll();
    setEnabled(true);
    return status;
}

// With keepResizeValue set, the rendering is done at once and its status returned. Otherwise
// Render starts a background rendering, this returns Converted at once, and a failure is reported
// through the callback.
engine::ConvertResult PreviewDialog::RenderViaWorker(std::function<void(engine::ConvertResult)> failed) {
    engine::ConvertResult status = engine::ConvertResult::Converted;
    if (main_.Options().keepResizeValue) {
        status = WorkerRender();
    } else {
        Render(std::move(failed));
    }
    ResetScroll();
    Layout(false, false);
    update();
    return status;
}

// Wraps around the list. Example: index 0, delta -1, count 5 gives ((-1 % 5) + 5) % 5 = 4. The
// turn is reset before rendering the new file. On Cancelled or Skipped the old index comes back,
// and on Skipped the old file is warned about and rendered again. After a success the main list
// selects the shown file.
void PreviewDialog::Step(int delta) {
    const int count = main_.Files().Count();
    if (count <= 1) return;
    const int old = fileIndex_;
    fileIndex_ = ((fileIndex_ + delta) % count + count) % count;
    main_.Converter().previewTurn = engine::Orientation::Normal;
    engine::ConvertResult status = WorkerRender();
    Layout(false, true);
    update();
    SetTitle(-100);
    if (status == engine::ConvertResult::Cancelled || status == engine::ConvertResult::Skipped) {
        fileIndex_ = old;
        if (status == engine::ConvertResult::Skipped) {
            ShowWarning(this, Tr(kTextWrongImageFile));
            WorkerRender();
            Layout(false, true);
            update();
            SetTitle(-100);
        }
        return;
    }
    FileList& list = main_.List();
    list.clearSelection();
    list.selectRow(fileIndex_);
    // NoUpdate moves the current index without touching the selection just made.
    list.selectionModel()->setCurrentIndex(list.Files().index(fileIndex_, 0), QItemSelectionModel::NoUpdate);
}

// Waits for the newest change to finish, then writes to the path a batch conversion would use,
// creating its folder. If something is already there, the user is asked before it is overwritten.
// A failed write is reported as a warning; a successful one shows the finished dialog.
void PreviewDialog::ConvertShown() {
    // What is written is what the newest change shows, never the picture before it.
    FinishRendering();
    const std::vector<std::filesystem::path> files = main_.Files().Paths();
    // The file list may have changed under the dialog; an index outside it writes nothing.
    if (fileIndex_ < 0 || fileIndex_ >= static_cast<int>(files.size())) return;
    const std::filesystem::path result =
        engine::BuildOutputPath(main_.Options(), files.front(), files[fileIndex_], fileIndex_);
    platform::CreateFolderPath(result.parent_path());
    if (platform::CanReadRegularFile(result) || std::filesystem::exists(result)) {
        const std::string question = engine::FormatText(kTextOverwritePathQuestion(), result.string().c_str());
        if (!AskYesNo(this, ToQString(question))) return;
    }
    bool saved = false;
    {
        WaitCursor wait;
        saved = main_.Converter().SaveResult(main_.Converter().previewPicture, result, -1, true);
    }
    if (!saved) {
        // Reported, not hidden behind the finished message.
        const std::string text = engine::FormatText(engine::kTextFileWriteFailed(),
                                                    files[fileIndex_].filename().string().c_str(),
                                                    result.string().c_str());
        ShowWarning(this, ToQString(text));
        return;
    }
    DoneDialog(this).exec();
}

void PreviewDialog::SaveAs() {
    FinishRendering();
    // The name Convert would write, in the output folder when it exists already: the usual
    // place to keep a variant beside the batch's results.
    const std::vector<std::filesystem::path> files = main_.Files().Paths();
    std::filesystem::path suggested;
    if (fileIndex_ >= 0 && fileIndex_ < static_cast<int>(files.size()))
        suggested = engine::BuildOutputPath(main_.Options(), files.front(), files[fileIndex_], fileIndex_);
    std::error_code error;
    const bool outputThere = !suggested.empty() && std::filesystem::is_directory(suggested.parent_path(), error);
    QFileDialog dialog(this, QString(),
                       outputThere ? FromPath(suggested.parent_path()) : ToQString(main_.AppSettings().lastOpenedFolder));
    dialog.setObjectName(QStringLiteral("SaveAsDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const UiText& filter : kTextSaveFilters) filters << Tr(filter);
    dialog.setNameFilters(filters);
    if (!suggested.empty()) {
        const QString extension = FromPath(suggested.extension()).toLower();
        for (const QString& filter : filters)
            if (filter.contains(QStringLiteral("*") + extension + QStringLiteral(")")) ||
                (extension == QStringLiteral(".tif") && filter.contains(QStringLiteral("*.tiff)"))))
                dialog.selectNameFilter(filter);
        dialog.selectFile(FromPath(suggested.filename()));
    }
    ShowFileColumnsWhole(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // indexOf gives -1 for a filter not in the list; it is clamped to 0 below.
    const int filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    const SaveAsTarget target = ResolveSaveAsName(ToUtf8(dialog.selectedFiles().front()), std::max(filterIndex, 0));
    const std::filesystem::path path = ToPath(ToQString(target.path));
    // The dialog asked about the name as typed; a name it did not see is asked about here.
    if (target.extensionAdded && std::filesystem::exists(path) && !AskYesNo(this, Tr(kTextOverwriteQuestion))) return;
    bool saved = false;
    {
        WaitCursor wait;
        saved = main_.Converter().SaveResult(main_.Converter().previewPicture, path, target.fileType, true);
    }
    if (!saved) {
        const std::string text = engine::FormatText(engine::kTextFileWriteFailed(),
                                                    main_.Files().PathAt(fileIndex_).toStdString().c_str(),
                                                    target.path.c_str());
        ShowWarning(this, ToQString(text));
    }
}

// Drops any rendering, removes the tooltips the constructor registered with the main window, and
// saves the current quick page for the next preview.
void PreviewDialog::Close() {
    DropRendering();
    main_.RemoveToolTip(convert_);
    main_.RemoveToolTip(saveAs_);
    main_.AppSettings().preview.quickPage = quickSheet_->currentIndex();
    done(QDialog::Rejected);
}

// Acts only on key presses to widgets of this window while it is enabled, so keys are ignored
// during a WorkerRender. Ctrl+S opens Save As. Other keys may step through files.
bool PreviewDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this || !isEnabled()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_S && key->modifiers().testFlag(Qt::ControlModifier)) {
        SaveAs();
        return true;
    }
    // The text of a text mark is typed here: Enter applies it, the other keys edit. The keys a
    // one-line edit leaves unused (Up, Down, Page Up, Page Down) move the caret to the start or
    // the end; none of them, nor any key the edit passes on to its page, steps to another file.
    const QString textEditName = QString::number(QuickTextPage::kTextEdit);
    if (widget->objectName() == textEditName) {
        auto* edit = qobject_cast<QLineEdit*>(widget);
        const bool select = key->modifiers().testFlag(Qt::ShiftModifier);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: textPage_->ApplyText(); return true;
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            // With Shift held, home and end extend the selection instead of only moving the caret.
            if (edit) edit->home(select);
            return true;
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            if (edit) edit->end(select);
            return true;
        default: return false;
        }
    }
    // A key the text edit does not handle is passed up to its parents and seen here again; while
    // the edit has focus, those passes never step.
    if (const QWidget* focus = QApplication::focusWidget();
        focus && focus->objectName() == textEditName && widget->isAncestorOf(focus))
        return false;
    int delta = 0;
    if (!IsNavigationKey(key->key(), delta)) return false;
    Step(delta);
    return true;
}

// --- paint -------------------------------------------------------------------------------

void PreviewDialog::paintEvent(QPaintEvent*) {
    const auto& prefs = main_.AppSettings().preview;
    const int W = width(), H = height();
    // Drawn at the screen's own resolution, so 100 % is one picture pixel on one device pixel.
    const double dpr = devicePixelRatioF();
    QImage canvas(QSize(W, H) * dpr, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(dpr);
    const QColor face = palette().color(QPalette::Button);
    {
        QPainter p(&canvas);
        const int areaHeight = H - BandHeight() + kBandOverlap;
        p.fillRect(0, 0, W, areaHeight, prefs.backgroundOn ? FromColorRef(prefs.backgroundColor) : face);
        double zoom = -100;
        // Draws only when there is a size and at least one of the two images.
        if (!pictureSize_.isEmpty() && !(picture_.isNull() && screenPicture_.isNull())) {
            const PictureGeometry g = Geometry();
            const int w = pictureSize_.width();
            const double deviceScale = g.scale * dpr;
            // Shrunk, the screen-sized picture holds every pixel the screen can show; it also
            // stands in while the whole picture is on its way.
            const bool screenSized = picture_.isNull() ||
                                     (!screenPicture_.isNull() && screenPicture_.width() + 0.5 >= w * deviceScale);
            const QImage& from = screenSized ? screenPicture_ : picture_;
            // Maps picture coordinates onto the chosen image: a 2880-wide copy of a 6000-wide
            // picture gives f = 0.48, so a scroll of 1000 starts the source at 480.
            const double f = static_cast<double>(from.width()) / w;
            const QRectF source(scrollX_ * f, scrollY_ * f, g.visibleWidth / g.scale * f, g.visibleHeight / g.scale * f);
            const QRect target(g.x0, g.y0, g.visibleWidth, g.visibleHeight);
            // Smoothing is off only when the whole picture is drawn at exactly one picture pixel
            // per device pixel.
            if (screenSized || std::abs(deviceScale - 1.0) > 1e-9) p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, from, source);
            zoom = ZoomPercent();
        }
        SetTitle(zoom);
        // At 100 % the button offers Fit, otherwise Actual; ToggleZoom acts in the same way.
        const QString zoomText = Tr(std::abs(zoom - 100) < 0.05 ? kTextZoomFit : kTextZoomActual);
        if (zoomButton_->text() != zoomText) zoomButton_->setText(zoomText);
        // The painter is ended first because DrawMarks writes pixels straight into the canvas.
        p.end();
        if (prefs.editMarks) DrawMarks(canvas);
        QPainter band(&canvas);
        band.fillRect(0, areaHeight, W, H - areaHeight, face);
    }
    QPainter screen(this);
    screen.drawImage(0, 0, canvas);
}

// Outlines are drawn in logical pixels scaled by the rounded device ratio: at 1.5 the ratio rounds
// to 2, so each logical pixel covers 2 x 2 device pixels. Writes outside the canvas are skipped,
// and reads are clamped to its edges.
void PreviewDialog::DrawMarks(QImage& canvas) const {
    // Outlines are drawn in screen pixels: each one covers unit x unit device pixels.
    const int unit = std::max(1, static_cast<int>(std::lround(canvas.devicePixelRatio())));
    const auto put = [&canvas, unit](int x, int y, QRgb colour) {
        for (int dy = 0; dy < unit; ++dy) {
            for (int dx = 0; dx < unit; ++dx) {
                const int px = x * unit + dx, py = y * unit + dy;
                if (px >= 0 && py >= 0 && px < canvas.width() && py < canvas.height()) canvas.setPixel(px, py, colour);
            }
        }
    };
    const auto get = [&canvas, unit](int x, int y) {
        return canvas.pixel(std::clamp(x * unit, 0, canvas.width() - 1), std::clamp(y * unit, 0, canvas.height() - 1));
    };
    const auto dash = [](int offset) { return (offset / kDashLength) % 2 == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); };
    // Each handle is a 7 x 7 square outline. HandleIsBlack picks black or white from the canvas
    // colours at the four corners, which are read before the handle is drawn.
    const auto handle = [&](int cx, int cy) {
        int red[4], green[4], blue[4];
        const QRgb corners[4] = {get(cx - kHandleHalf, cy - kHandleHalf), get(cx + kHandleHalf, cy - kHandleHalf),
                                 get(cx - kHandleHalf, cy + kHandleHalf), get(cx + kHandleHalf, cy + kHandleHalf)};
        for (int i = 0; i < 4; ++i) {
            red[i] = qRed(corners[i]);
            green[i] = qGreen(corners[i]);
            blue[i] = qBlue(corners[i]);
        }
        const QRgb colour = HandleIsBlack(red, green, blue) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        for (int d = -kHandleHalf; d <= kHandleHalf; ++d) {
            put(cx + d, cy - kHandleHalf, colour);
            put(cx + d, cy + kHandleHalf, colour);
            put(cx - kHandleHalf, cy + d, colour);
            put(cx + kHandleHalf, cy + d, colour);
        }
    };
    // moveSlot_ and resizeSlot_ are 1-based, and 0 means no drag. A live delta is start minus
    // pointer, so subtracting it makes the outline follow the pointer.
    for (int slot = 0; slot < 8; ++slot) {
        imaging::MarkRect r = ScreenRect(slot);
        if (r.IsEmpty()) continue;
        if (moveSlot_ == slot + 1) {
            r = {r.left - moveDelta_.x(), r.top - moveDelta_.y(), r.right - moveDelta_.x(), r.bottom - moveDelta_.y()};
        }
        if (resizeSlot_ == slot + 1) r = ApplyResizeRule(r, grip_, resizeDelta_.x(), resizeDelta_.y());
        const bool image = IsImageSlot(slot);
        const int right = r.right - 1, bottom = r.bottom - 1;  // last column and row
        const int midX = (r.left + right) / 2, midY = (r.top + bottom) / 2;
        // Three pixels at each end are left for the corner handles. An image mark also leaves 5
        // pixels free around each midpoint for its side handles.
        for (int x = r.left + 3; x < r.right - 3; ++x) {
            if (image && std::abs(x - midX) <= 2) continue;
            put(x, r.top, dash(x - r.left));
            put(x, bottom, dash(x - r.left));
        }
        for (int y = r.top + 3; y < r.bottom - 3; ++y) {
            if (image && std::abs(y - midY) <= 2) continue;
            put(r.left, y, dash(y - r.top));
            put(right, y, dash(y - r.top));
        }
        handle(r.left, r.top);
        handle(right, r.top);
        handle(r.left, bottom);
        handle(right, bottom);
        if (image) {
            handle(midX, r.top);
            handle(midX, bottom);
            handle(r.left, midY);
            handle(right, midY);
        }
    }
}

// --- mouse -------------------------------------------------------------------------------

void PreviewDialog::PickedTextMark(int slot) {
    if (IsImageSlot(slot)) return;
    main_.Options().textMarkTab = slot;
    textPage_->FillText();
    main_.RunSignatureFillStep();
}

// Left button only. While marks are editable and the point is within the picture's rows, the first
// slot hit in order 0 to 7 starts a move from inside or a resize from a grip. Otherwise panning
// starts when the picture can scroll and the point is on it.
void PreviewDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
    const QPoint point = event->position().toPoint();
    const PictureGeometry g = Geometry();
    const bool overPictureRows = point.y() >= g.y0 && point.y() <= g.y0 + g.visibleHeight;
    if (main_.AppSettings().preview.editMarks && overPictureRows) {
        for (int slot = 0; slot < 8; ++slot) {
            const imaging::MarkRect r = ScreenRect(slot);
            if (r.IsEmpty()) continue;
            const MarkGrip grip = HitMark(r, point.x(), point.y(), IsImageSlot(slot));
            if (grip == MarkGrip::None) continue;
            moveDelta_ = resizeDelta_ = QPoint();
            if (grip == MarkGrip::Inside) {
                moveSlot_ = slot + 1;
                moveStart_ = point;
            } else {
                resizeSlot_ = slot + 1;
                grip_ = grip;
                resizeStart_ = point;
            }
            PickedTextMark(slot);
            return;
        }
    }
    const QRect visible(g.x0, g.y0, g.visibleWidth, g.visibleHeight);
    if (TooLarge() && visible.contains(point)) {
        panning_ = true;
        lastPan_ = point;
    }
}

// Uses the same priority as a press: a mark's grip or inside first, then the hand over a picture
// that can scroll, then the arrow.
void PreviewDialog::UpdateCursor(const QPoint& point) {
    const PictureGeometry g = Geometry();
    if (main_.AppSettings().preview.editMarks) {
        for (int slot = 0; slot < 8; ++slot) {
            const imaging::MarkRect r = ScreenRect(slot);
            if (r.IsEmpty()) continue;
            const MarkGrip grip = HitMark(r, point.x(), point.y(), IsImageSlot(slot));
            if (grip == MarkGrip::None) continue;
            if (grip == MarkGrip::Inside) setCursor(MoveCursor()); else setCursor(ResizeCursor(grip));
            return;
        }
    }
    const QRect visible(g.x0, g.y0, g.visibleWidth, g.visibleHeight);
    if (TooLarge() && visible.contains(point)) {
        setCursor(HandCursor());
        return;
    }
    setCursor(Qt::ArrowCursor);
}

// A resize drag comes first, then a move drag, then panning; the two drags only repaint, with the
// outline drawn from the live delta.
void PreviewDialog::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (resizeSlot_ != 0) {
        resizeDelta_ = resizeStart_ - point;
        setCursor(ResizeCursor(grip_));
        update();
        return;
    }
    if (moveSlot_ != 0) {
        moveDelta_ = moveStart_ - point;
        update();
        return;
    }
    if (panning_) {
        // Picture pixels the pointer moved over; a part of one waits for the next move.
        const PictureGeometry g = Geometry();
        // Only whole picture pixels are scrolled, and lastPan_ moves by just what they cover. At a
        // scale of 2, a 5-pixel move scrolls 2 and keeps 1 pixel for the next move.
        const int dx = static_cast<int>((lastPan_.x() - point.x()) / g.scale);
        const int dy = static_cast<int>((lastPan_.y() - point.y()) / g.scale);
        scrollX_ = std::clamp(scrollX_ + dx, 0, g.MaxScrollX(pictureSize_.width()));
        scrollY_ = std::clamp(scrollY_ + dy, 0, g.MaxScrollY(pictureSize_.height()));
        lastPan_ -= QPoint(static_cast<int>(dx * g.scale), static_cast<int>(dy * g.scale));
        update();
    }
    UpdateCursor(point);
}

// The drag state is taken and cleared first, so every exit ends the drag. With marks not editable,
// or while initialising, the release only repaints. A resize always counts as a change, while a
// move counts only when EndMarkMove says so. A change starts a background rendering without a new
// failure callback and refills the text page.
void PreviewDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QDialog::mouseReleaseEvent(event);
    const int resized = resizeSlot_, moved = moveSlot_;
    const QPoint resizeDelta = resizeDelta_, moveDelta = moveDelta_;
    const MarkGrip grip = grip_;
    moveSlot_ = resizeSlot_ = 0;
    grip_ = MarkGrip::None;
    panning_ = false;
    if (!main_.AppSettings().preview.editMarks || initialising_) {
        update();
        return;
    }
    const PictureGeometry g = Geometry();
    const int sx = scrollX_, sy = scrollY_;
    bool changed = false;
    if (resized != 0) {
        const int slot = resized - 1;
        EndMarkResize(main_.Options(), main_.Converter().markResizeRequest, slot, main_.Converter().markRects[slot],
                      sx, sy, g.scale, grip, resizeDelta.x(), resizeDelta.y());
        changed = true;
    } else if (moved != 0) {
        changed = EndMarkMove(main_.Options(), moved - 1, moveDelta.x(), moveDelta.y(), g.scale);
    }
    if (changed) {
        Render();
        textPage_->FillText();
        main_.RunSignatureFillStep();
    }
    update();
}

}  // namespace km::ui
