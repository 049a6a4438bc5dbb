// Where the main window opens.
#pragma once
#include <QRect>

#include "settings/app_settings.h"

namespace km::ui {

/// The stored position, unless it lies outside the work area (x below -399 or y below -9, or
/// x or y within 20 pixels of the area's right or bottom edge, or beyond): then the window is
/// centred in the area. Either way the window is then moved just far enough to lie wholly in
/// the area (a window larger than the area keeps its top-left corner in it).
settings::WindowPos PlaceWindow(settings::WindowPos stored, const QRect& workArea, const QSize& windowSize);

}  // namespace km::ui
