// The tabbed sheet of option pages in the main window.
#pragma once
#include <QTabWidget>

#include <array>

#include "ui/pages/option_pages.h"

namespace km::ui {

class PropertySheet : public QTabWidget {
public:
    /// Creates the seven pages in tab order and makes every page window exist.
    PropertySheet(PageHost& host, QWidget* parent = nullptr);

    OptionPage* Page(PageIndex index) const { return pages_[index]; }
    const std::array<OptionPage*, kPageCount>& Pages() const { return pages_; }

private:
    std::array<OptionPage*, kPageCount> pages_{};
};

}  // namespace km::ui
