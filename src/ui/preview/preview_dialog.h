// The preview window: one photo of the list converted with the current options, shown 1:1
// (panned when it is larger than the screen) or fitted, with the marks outlined for dragging
// and resizing, the photo's Exif rows beside it and four quick pages below. It renders
// nothing itself: the main window's converter renders, this window shows the picture and
// turns gestures and quick-page changes into option changes.
#pragma once
#include <QDialog>
#include <QImage>
#include <QPoint>

#include "engine/convert_result.h"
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
    };
    static constexpr int kExifListWidth = 210;
    static constexpr int kBandHeight = 108;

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
    bool TooLarge() const { return tooLarge_; }
    const QImage& Picture() const { return picture_; }
    /// How often the window took a new picture from the converter.
    int Renderings() const { return renderings_; }
    QTabWidget* QuickSheet() const { return quickSheet_; }
    QuickTextPage* TextPage() const { return textPage_; }

    /// The re-render step (on this thread, from the kept photo) and the layout without the
    /// Exif list refreshed.
    void Render();
    /// Frame and rotation changes: through the preview worker when the length is kept with a
    /// frame (the size inside the frame changes), else as Render; the scroll starts over.
    engine::ConvertResult RenderViaWorker();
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakePicture();
    engine::ConvertResult WorkerRender();
    void PlaceChildren();
    void FillExifList();
    void SetTitle(double zoomPercent);
    int PictureAreaWidth() const;
    void PickedTextMark(int slot);
    void UpdateCursor(const QPoint& point);
    void DrawMarks(QImage& canvas) const;

    MainWindow& main_;
    QImage picture_;
    int fileIndex_;
    int scrollX_ = 0, scrollY_ = 0;
    bool panning_ = false;
    QPoint lastPan_;
    int moveSlot_ = 0;  // slot + 1 of the mark being moved, 0 for none
    QPoint moveStart_, moveDelta_;
    int resizeSlot_ = 0;
    MarkGrip grip_ = MarkGrip::None;
    QPoint resizeStart_, resizeDelta_;
    bool tooLarge_ = false;
    bool initialising_ = true;
    QSize lastSize_;
    int renderings_ = 0;

    QTableWidget* exifList_;
    QPushButton* previous_;
    QPushButton* next_;
    QPushButton* convert_;
    QPushButton* saveAs_;
    QPushButton* close_;
    QTabWidget* quickSheet_;
    QuickFramePage* framePage_;
    QuickColorPage* colorPage_;
    QuickTextPage* textPage_;
    QuickOptionPage* optionPage_;
};

}  // namespace km::ui
