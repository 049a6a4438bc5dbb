/*
 * Sends synthetic key events to an EditFilePath and checks which characters reach its text.
 * Refused characters are tried both under their usual key codes and under other keys carrying the
 * same text, so the filter is shown to act on the text: Key_8 with "*" is refused, while Key_8
 * with "8" is typed. Typed characters outside the refused set, including a key code of 0 with
 * Korean text, must arrive. Text that comes in by pasting is not filtered.
 */
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/controls/edit_file_path.h"

namespace km::ui::test {
namespace {

// Sends a press and then a release with the same text, so the widget sees a whole keystroke.
void Press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &release);
}

TEST(EditFilePath, KeysOfCharactersNoFileNameHoldsDoNothing) {
    // The key codes of a US layout, and a layout that puts a refused character on another key.
    const struct { int key; Qt::KeyboardModifiers modifiers; const char* text; } refused[] = {
        {Qt::Key_Backslash, Qt::NoModifier, "\\"}, {Qt::Key_Bar, Qt::ShiftModifier, "|"},
        {Qt::Key_Slash, Qt::NoModifier, "/"},      {Qt::Key_Question, Qt::ShiftModifier, "?"},
        {Qt::Key_Asterisk, Qt::ShiftModifier, "*"}, {Qt::Key_Colon, Qt::ShiftModifier, ":"},
        {Qt::Key_QuoteDbl, Qt::ShiftModifier, "\""}, {Qt::Key_Less, Qt::ShiftModifier, "<"},
        {Qt::Key_Greater, Qt::ShiftModifier, ">"}, {Qt::Key_8, Qt::ShiftModifier, "*"},
        {Qt::Key_Semicolon, Qt::ShiftModifier, ":"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        // A new edit for each case keeps one refused key from affecting the next.
        EditFilePath edit;
        edit.setText(QStringLiteral("ab"));
        Press(edit, c.key, c.modifiers, QString::fromLatin1(c.text));
        EXPECT_EQ(edit.text(), QStringLiteral("ab"));
    }
}

TEST(EditFilePath, OtherCharactersAreTyped) {
    EditFilePath edit;
    // Space, ';', ',', "'", '-', '_' and '.' are all typed, so only the refused set is filtered.
    QTest::keyClicks(&edit, QStringLiteral("my photos-2018_01.a;b,c'd"));
    Press(edit, Qt::Key_8, Qt::NoModifier, QStringLiteral("8"));
    // Key code 0 with several characters of text stands for input with no key code; it is accepted
    // by its text.
    Press(edit, 0, Qt::NoModifier, QStringLiteral("사진"));
    EXPECT_EQ(edit.text(), QStringLiteral("my photos-2018_01.a;b,c'd8사진"));
    // Mixed: only the refused characters are missing.
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("my:pho*to<s>"));
    EXPECT_EQ(edit.text(), QStringLiteral("myphotos"));
}

TEST(EditFilePath, OffersNoContextMenuButPastingStillReachesTheText) {
    EditFilePath edit;
    edit.show();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&edit, &menu);
    // No active popup means that the context menu event opened no menu.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // What arrives by pasting is left for the page's read step to clean.
    QApplication::clipboard()->setText(QStringLiteral("a:b"));
    edit.paste();
    EXPECT_EQ(edit.text(), QStringLiteral("a:b"));
}

}  // namespace
}  // namespace km::ui::test
