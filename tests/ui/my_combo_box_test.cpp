#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "ui/controls/my_combo_box.h"

namespace km::ui::test {
namespace {

TEST(MyComboBox, OpensWideEnoughForItsLongestItem) {
    const QString longest = QStringLiteral("[E2] ([E3], [E4], [E5])");
    QWidget window;
    auto* box = new MyComboBox(&window);
    box->addItems({QStringLiteral("Custom"), QStringLiteral("[E1]"), QStringLiteral("[E2]"),
                   QStringLiteral("[E2] ([E3], [E4])"), longest});
    box->setGeometry(10, 10, 60, 22);  // far narrower than the longest item
    window.resize(300, 200);
    window.show();
    const QFontMetrics metrics(box->font());
    EXPECT_GE(box->DropDownWidth(), metrics.horizontalAdvance(longest) + metrics.horizontalAdvance(QLatin1Char('0')));

    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible());
    // The item's text fits the open list's visible width, so nothing of it is cut.
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
    EXPECT_GE(list->viewport()->width(), metrics.horizontalAdvance(longest));
    box->hidePopup();
}

}  // namespace
}  // namespace km::ui::test
