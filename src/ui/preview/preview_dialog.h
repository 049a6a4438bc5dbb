// The preview window: one photo of the list converted with the current options, shown 1:1
// (panned when it is larger than the screen) or fitted, with the marks outlined for dragging
// and resizing, the photo's Exif rows beside it and four quick pages below. It renders
// nothing itself: the main window's converter renders, this window shows the picture and
// turns gestures and quick-page changes into option changes.
#pragma once
#include <QDialog>
#include <QImage>
#include <QPoint>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/convert_result.h"
#include "engine/run.h"
#include "ui/preview/preview_geometry.h"

class QPushButton;
class QTableWidget;
class QTabWidget;

namespace km::ui {

class MainWindow;
class QuickFramePage;
class QuickColorPage;
class QuickTextPage;
class QuickOptionPage;

class PreviewDialog : public QDialog {
public:
    enum ControlId : int {
        kCloseButton = 1,
        kConvertButton = 1005,
        kSaveAsButton = 1017,
        kPreviousButton = 1019,
        kNextButton = 1020,
        kExifList = 1023,
        kZoomButton = 1121,
    };
    static constexpr int kExifListWidth = 210;
    static constexpr int kBandHeight = 108;
    /// The bottom band's height at a client width: kBandHeight, or taller when the quick pages
    /// do not fit between the button columns and the buttons take a row below them instead.
    int BandHeightFor(int clientWidth) const;
    int BandHeight() const { return BandHeightFor(width()); }

    /// The main window's converter holds the first rendering of list item fileIndex.
    PreviewDialog(MainWindow& main, int fileIndex);
    ~PreviewDialog() override;

    MainWindow& Main() const { return main_; }
    int FileIndex() const { return fileIndex_; }
    bool Initialising() const { return initialising_; }
    /// Where the picture lies now (the same for paint and the mouse).
    PictureGeometry Geometry() const;
    /// A mark's rectangle on the screen as painted, empty when it was not drawn.
    imaging::MarkRect ScreenRect(int slot) const;
    int ScrollX() const { return scrollX_; }
    int ScrollY() const { return scrollY_; }
    /// The picture is larger than its area as shown, so it can be panned.
    bool TooLarge() const;
    /// The zoom the title shows: device pixels per picture pixel, in percent.
    double ZoomPercent() const;
    /// Ctrl+wheel: the zoom times factor, the picture point under at staying where it is.
    void ZoomBy(double factor, QPoint at);
    /// The 100 %/Fit button: one picture pixel on one device pixel, or the whole picture.
    void ToggleZoom();
    /// "Fit on Screen" was changed: the option decides the zoom again.
    void FollowFitOption();
    /// The whole picture shown (null while a rendering has only given its screen-sized one).
    const QImage& Picture() const { return picture_; }
    /// The picture at most as large as the screen, drawn while the whole one is not there and
    /// whenever the picture is shown shrunk.
    const QImage& ScreenPicture() const { return screenPicture_; }
    /// How often the window took a new picture from the converter.
    int Renderings() const { return renderings_; }
    /// How often a quick look stood in for a whole picture still on its way.
    int QuickLooks() const { return quickLooks_; }
    /// For tests and benchmarks: called on the worker after a change's quick look was handed
    /// to the window and before the whole picture is rendered.
    void SetBeforeWholeRendering(std::function<void()> hook) { beforeWhole_ = std::move(hook); }
    /// A rendering is in work.
    bool Rendering() const { return pending_ != nullptr; }
    /// Waits, handling every event but the user's, until no rendering is in work. False when
    /// it took longer than timeoutMs.
    bool FinishRendering(int timeoutMs = 120000);
    QTabWidget* QuickSheet() const { return quickSheet_; }
    QuickTextPage* TextPage() const { return textPage_; }

    /// The re-render step: the kept photo rendered with the options as they are now, on a
    /// worker, so the window never waits. Only the newest change is drawn: a rendering still
    /// in work for an older one is cancelled and its result dropped. failed is called when the
    /// newest rendering gives no picture (it carries over to later changes until one renders).
    void Render(std::function<void(engine::ConvertResult)> failed = {});
    /// Frame and rotation changes: through the preview worker when the length is kept with a
    /// frame (the size inside the frame changes), else as Render; the scroll starts over.
    /// Through the worker it returns the worker's result, else Converted (Render tells failed).
    engine::ConvertResult RenderViaWorker(std::function<void(engine::ConvertResult)> failed = {});
    /// Window size, placement and child positions; initialFill also fills the quick pages.
    void Layout(bool initialFill, bool refreshExif);
    void ResetScroll() { scrollX_ = scrollY_ = 0; }

    // Commands.
    void Step(int delta);  // navigation with wrapping
    void ConvertShown();
    void SaveAs();
    void Close();
    void reject() override { Close(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakePicture();
    void Rendered(const std::shared_ptr<engine::PreviewRendering>& job, int generation,
                  engine::ConvertResult result, QImage screen);
    void WholePictureReady(const std::shared_ptr<engine::PreviewRendering>& job, int generation, QImage full);
    void QuickLookReady(const std::shared_ptr<engine::PreviewRendering>& quick, int generation, QImage picture);
    void PutBackShown();
    QSize ViewBound() const;
    void DropRendering();
    QSize ScreenPictureBound() const;
    void UpdateTooLarge();
    engine::ConvertResult WorkerRender();
    void PlaceChildren();
    int LeftColumnWidth() const;
    int RightColumnWidth() const;
    void FillExifList();
    void SetTitle(double zoomPercent);
    int PictureAreaWidth() const;
    void PickedTextMark(int slot);
    void UpdateCursor(const QPoint& point);
    void DrawMarks(QImage& canvas) const;

    MainWindow& main_;
    QImage picture_;        // the whole picture
    QImage screenPicture_;  // the same, at most as large as the screen
    QSize pictureSize_;     // the whole picture's size, known before the whole picture is there
    int generation_ = 0;    // counts changes: only the newest one's rendering is drawn
    std::shared_ptr<engine::PreviewRendering> pending_;  // the newest rendering, until drawn
    std::shared_ptr<engine::PreviewRendering> pendingQuick_;  // its quick look, if it makes one
    // What was shown before a quick look stood in, put back when the whole rendering fails.
    struct Shown {
        QImage picture, screenPicture;
        QSize size;
        imaging::MarkRectTable markRects;
    };
    std::optional<Shown> beforeQuick_;
    std::function<void()> beforeWhole_;
    int quickLooks_ = 0;
    std::function<void(engine::ConvertResult)> failed_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
    int fileIndex_;
    int scrollX_ = 0, scrollY_ = 0;
    bool panning_ = false;
    QPoint lastPan_;
    int moveSlot_ = 0;  // slot + 1 of the mark being moved, 0 for none
    QPoint moveStart_, moveDelta_;
    int resizeSlot_ = 0;
    MarkGrip grip_ = MarkGrip::None;
    QPoint resizeStart_, resizeDelta_;
    // The zoom: as "Fit on Screen" says, fitted by the zoom button, or chosen (zoom_ device
    // pixels a picture pixel).
    enum class ZoomMode { ByOption, Fit, Chosen };
    ZoomMode zoomMode_ = ZoomMode::ByOption;
    double zoom_ = 1.0;
    bool initialising_ = true;
    QSize lastSize_;
    int renderings_ = 0;

    QTableWidget* exifList_;
    QPushButton* previous_;
    QPushButton* next_;
    QPushButton* convert_;
    QPushButton* saveAs_;
    QPushButton* close_;
    QPushButton* zoomButton_;
    QTabWidget* quickSheet_;
    QuickFramePage* framePage_;
    QuickColorPage* colorPage_;
    QuickTextPage* textPage_;
    QuickOptionPage* optionPage_;
};

}  // namespace km::ui
