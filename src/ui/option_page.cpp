#include "ui/option_page.h"

#include "ui/application.h"
#include "ui/ui_text.h"

namespace km::ui {

OptionPage::OptionPage(PageHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setMinimumSize(kPageWidthPx, kPageHeightPx);
}

void OptionPage::showEvent(QShowEvent* event) {
    if (!IsKorean()) {
        const QFont font = PageFont();
        setFont(font);
        for (QWidget* child : findChildren<QWidget*>()) child->setFont(font);
    }
    QWidget::showEvent(event);
}

}  // namespace km::ui
