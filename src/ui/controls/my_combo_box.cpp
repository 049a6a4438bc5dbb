#include "ui/controls/my_combo_box.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>

#include <algorithm>

namespace km::ui {

MyComboBox::MyComboBox(QWidget* parent) : QComboBox(parent) { setEditable(false); }

int MyComboBox::DropDownWidth() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    return widest + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) +
           metrics.horizontalAdvance(QLatin1Char('0'));
}

void MyComboBox::showPopup() {
    // The item view adds its own margins around each text; measured on the view as well, so
    // the widest text is never cut whatever the style draws around it.
    QAbstractItemView* list = view();
    const int viewNeeds = list->sizeHintForColumn(0) + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) +
                          2 * list->frameWidth();
    list->setMinimumWidth(std::max(DropDownWidth(), viewNeeds));
    QComboBox::showPopup();
}

}  // namespace km::ui
