#include "ui/window_placement.h"

namespace km::ui {

settings::WindowPos PlaceWindow(settings::WindowPos stored, const QRect& workArea, const QSize& windowSize) {
    const int right = workArea.x() + workArea.width(), bottom = workArea.y() + workArea.height();
    const bool outside = stored.x < -399 || stored.y < -9 || stored.x >= right - 20 || stored.y >= bottom - 20;
    if (!outside) return stored;
    return {(workArea.width() - windowSize.width()) / 2, (workArea.height() - windowSize.height()) / 2};
}

}  // namespace km::ui
