/*
 * Sends key clicks to an EditReadOnly and checks that keys which would edit the text, including
 * paste, cut and undo shortcuts, leave it unchanged, while the cursor keys still move and Ctrl+C
 * still copies.
 */
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/controls/edit_read_only.h"

namespace km::ui::test {
namespace {

TEST(EditReadOnly, KeysThatWouldChangeTheTextDoNothing) {
    const struct { int key; Qt::KeyboardModifiers modifiers; const char* name; } keys[] = {
        {Qt::Key_X, Qt::NoModifier, "x"},          {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
        {Qt::Key_Delete, Qt::NoModifier, "Delete"}, {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
        {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"}, {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
        {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Insert"},
    };
    // The clipboard holds text, so an accepted Ctrl+V or Shift+Insert would visibly change the
    // edit.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    for (const auto& c : keys) {
        SCOPED_TRACE(c.name);
        EditReadOnly edit;
        edit.setText(QStringLiteral("/photos/out"));
        // With everything selected, an accepted character, Backspace or Delete would replace the
        // whole text.
        edit.selectAll();
        QTest::keyClick(&edit, static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_EQ(edit.text(), QStringLiteral("/photos/out"));
    }
}

TEST(EditReadOnly, HomeEndArrowsWalkAndCtrlCCopies) {
    EditReadOnly edit;
    edit.setText(QStringLiteral("/photos/out"));
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_End);
    // "/photos/out" has 11 characters, so End puts the cursor at 11.
    EXPECT_EQ(edit.cursorPosition(), 11);
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_EQ(edit.cursorPosition(), 10);
    QTest::keyClick(&edit, Qt::Key_Home);
    EXPECT_EQ(edit.cursorPosition(), 0);
    QTest::keyClick(&edit, Qt::Key_Right);
    EXPECT_EQ(edit.cursorPosition(), 1);
    // The clipboard is set first, so the expected value can only come from the copy.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // setSelection(1, 6) selects six characters starting at index 1, which are "photos".
    edit.setSelection(1, 6);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("photos"));
}

}  // namespace
}  // namespace km::ui::test
