// The seven pages of the property sheet in tab order. A page that is built replaces its
// placeholder in CreateOptionPages; the main window needs no change.
#pragma once
#include <array>

#include "ui/option_page.h"

namespace km::ui {

enum PageIndex : int {
    kFramePage = 0,
    kResizePage = 1,
    kSignaturePage = 2,
    kEffectPage = 3,
    kOutputPage = 4,
    kConfigPage = 5,
    kHelpPage = 6,
    kPageCount = 7,
};

/// The pages in tab order: frame, resize, signature, effect, output, configuration, help.
std::array<OptionPage*, kPageCount> CreateOptionPages(PageHost& host, QWidget* parent);

/// The order the fill step visits the pages: resize, frame, output, effect, configuration,
/// signature (the help page shows no options).
inline constexpr std::array<PageIndex, 7> kFillOrder{kResizePage, kFramePage,     kOutputPage, kEffectPage,
                                                     kConfigPage, kSignaturePage, kHelpPage};
/// The order the read step visits them: resize, effect, signature, frame, output, configuration.
inline constexpr std::array<PageIndex, 7> kReadOrder{kResizePage, kEffectPage, kSignaturePage, kFramePage,
                                                     kOutputPage, kConfigPage, kHelpPage};

}  // namespace km::ui
