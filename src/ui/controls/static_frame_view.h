// The frame preview box: the selected photo's small picture (or the sample photo) inside the
// frame chosen in the skin list, drawn by the engine's frame composition at the box's size.
#pragma once
#include <QImage>
#include <QWidget>

#include "skins/frame_composition.h"

class QComboBox;

namespace km::ui {

class PageHost;

class StaticFrameView : public QWidget {
public:
    /// The side of the photo area; the picture is 12 pixels larger.
    static constexpr int kSidePx = 130;
    static constexpr int kCompactSidePx = 100;

    /// compact: the properties window's box, which always shows the sample photo.
    StaticFrameView(PageHost& host, const QComboBox& skinList, bool compact, QWidget* parent = nullptr);

    /// The picture the next paint shows. Showing the sample photo makes its size the selected
    /// photo's size, as the frame sizes follow that photo.
    QImage Render();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PageHost& host_;
    const QComboBox& skinList_;
    bool compact_;
    skins::FrameBitmapCache frames_;
};

}  // namespace km::ui
