// The program's message boxes: titled "kelvaMIRON" unless told otherwise, buttons in the UI
// language.
#pragma once
#include <QString>

class QWidget;

namespace km::ui {

/// A warning with an OK button; returns when the user closed it.
void ShowWarning(QWidget* parent, const QString& text, const QString& title = QStringLiteral("kelvaMIRON"));
/// An information box with an OK button.
void ShowInformation(QWidget* parent, const QString& text, const QString& title = QStringLiteral("kelvaMIRON"));
/// A question with Yes and No; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text, const QString& title = QStringLiteral("kelvaMIRON"));

}  // namespace km::ui
