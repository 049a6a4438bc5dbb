#include "ui/window_placement.h"

#include <algorithm>

namespace km::ui {

settings::WindowPos PlaceWindow(settings::WindowPos stored, const QRect& workArea, const QSize& windowSize) {
    const int right = workArea.x() + workArea.width(), bottom = workArea.y() + workArea.height();
    const bool outside = stored.x < -399 || stored.y < -9 || stored.x >= right - 20 || stored.y >= bottom - 20;
    settings::WindowPos placed = stored;
    if (outside)
        placed = {workArea.x() + (workArea.width() - windowSize.width()) / 2,
                  workArea.y() + (workArea.height() - windowSize.height()) / 2};
    // A position saved on a larger screen would leave the bottom buttons out of reach: the
    // whole window is brought inside, its top-left corner first when it cannot fit.
    placed.x = std::max(std::min(placed.x, right - windowSize.width()), workArea.x());
    placed.y = std::max(std::min(placed.y, bottom - windowSize.height()), workArea.y());
    return placed;
}

}  // namespace km::ui
