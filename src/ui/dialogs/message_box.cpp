/*
 * Wraps QMessageBox in modal helpers whose button captions come from the program's own texts.
 * Warnings and information share one helper with a single OK. AskYesNo is true only when Yes is
 * chosen. ReplacedValuesText turns a list of replaced settings into message text, which
 * ShowReplacedValues shows as a warning.
 */
#include "ui/dialogs/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "ui/ui_text.h"

namespace km::ui {

namespace {

constexpr UiText kYes{"&Yes", "예(&Y)"};
constexpr UiText kNo{"&No", "아니오(&N)"};
constexpr UiText kReplacedIntro{"Some stored settings were outside their range and have been replaced:",
                                "저장된 설정 중 범위를 벗어난 값을 바꾸었습니다:"};
constexpr UiText kReplacedMore{"(%1 values in all)", "(모두 %1개)"};
// At most this many replacements are listed by name.
constexpr std::size_t kListedReplaced = 10;

void Show(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& title) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(Tr(kTextOk));
    box.exec();
}

}  // namespace

void ShowWarning(QWidget* parent, const QString& text, const QString& title) {
    Show(parent, QMessageBox::Warning, text, title);
}

void ShowInformation(QWidget* parent, const QString& text, const QString& title) {
    Show(parent, QMessageBox::Information, text, title);
}

bool AskYesNo(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(Tr(kYes));
    box.button(QMessageBox::No)->setText(Tr(kNo));
    // Any result other than Yes counts as No.
    return box.exec() == QMessageBox::Yes;
}

QString ReplacedValuesText(const std::vector<engine::ReplacedValue>& replaced) {
    // An empty list gives an empty string.
    if (replaced.empty()) return {};
    QStringList lines{Tr(kReplacedIntro)};
    for (std::size_t i = 0; i < replaced.size() && i < kListedReplaced; ++i)
        lines << ToQString(engine::DescribeReplacement(replaced[i], platform::CurrentUiLanguage()));
    // Example: 13 replacements give the intro, the first 10 lines, then "(13 values in all)".
    if (replaced.size() > kListedReplaced) lines << Tr(kReplacedMore).arg(replaced.size());
    return lines.join(QLatin1Char('\n'));
}

void ShowReplacedValues(QWidget* parent, const std::vector<engine::ReplacedValue>& replaced, const QString& title) {
    // Nothing is shown when no value was replaced.
    if (!replaced.empty()) ShowWarning(parent, ReplacedValuesText(replaced), title);
}

}  // namespace km::ui
