#include "ui/property_sheet.h"

#include <QTabBar>

#include "ui/application.h"
#include "ui/ui_text.h"

namespace km::ui {

PropertySheet::PropertySheet(PageHost& host, QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("sheet"));
    setUsesScrollButtons(false);
    pages_ = CreateOptionPages(host, this);
    for (OptionPage* page : pages_) addTab(page, page->Title());
    // The sheet's font reaches every child; each page then sets its own when it is shown.
    if (!IsKorean()) setFont(SheetFont());
    tabBar()->setFont(SheetFont());
    tabBar()->setExpanding(false);
}

}  // namespace km::ui
