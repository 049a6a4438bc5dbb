#include "ui/option_page.h"

#include <QLayout>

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
    // The page keeps the original dialog's size unless its rows need more in the font shown
    // (Korean at a large scale): rows are never squeezed below their own height.
    if (layout() != nullptr) setMinimumSize(QSize(kPageWidthPx, kPageHeightPx).expandedTo(layout()->minimumSize()));
    QWidget::showEvent(event);
}

}  // namespace km::ui
